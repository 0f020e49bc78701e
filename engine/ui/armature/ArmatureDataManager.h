// The armature data cache: ".ExportJson" files loaded once, armatures found by name.
#pragma once

#include "engine/ui/armature/ArmatureData.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace engine {

// Process-wide; main thread only.
class ArmatureDataManager {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    // Loads the file (found through FileUtils) and the sprite sheets it lists. An armature name
    // already cached is replaced. Loading a file already loaded does nothing and succeeds.
    // False, with an error line, when the file is missing or malformed (nothing is added).
    bool addArmatureFileInfo(const std::string& file);
    void removeArmatureFileInfo(const std::string& file);
    std::shared_ptr<const ArmatureData> getArmatureData(const std::string& name) const;
    bool isFileLoaded(const std::string& file) const;

private:
    ArmatureDataManager() = default;
    std::map<std::string, std::shared_ptr<const ArmatureData>> m_armatures;
    std::map<std::string, std::set<std::string>> m_files; // full path -> armature names
};

} // namespace engine
