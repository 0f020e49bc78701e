// Armature data cache.
#include "engine/ui/armature/ArmatureDataManager.h"

#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/ui/textures/SpriteFrameCache.h"

namespace engine {

namespace {
std::unique_ptr<ArmatureDataManager>& instanceSlot() {
    static std::unique_ptr<ArmatureDataManager> instance;
    return instance;
}
} // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new ArmatureDataManager());
        Lifetime::add("ArmatureDataManager", [] { instanceSlot().reset(); });
    }
    return slot.get();
}

void ArmatureDataManager::destroyInstance() {
    Lifetime::remove("ArmatureDataManager");
    instanceSlot().reset();
}

bool ArmatureDataManager::addArmatureFileInfo(const std::string& file) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(file);
    if (path.empty()) {
        logError("ArmatureDataManager: \"%s\" not found in the search paths", file.c_str());
        return false;
    }
    if (m_files.count(path)) {
        return true;
    }
    auto data = files->getDataFromFile(path);
    if (!data) {
        return false;
    }
    auto parsed = ArmatureFileData::parse(std::string(data->begin(), data->end()), path);
    if (!parsed) {
        return false;
    }
    for (const auto& sheet : parsed->spriteSheets) {
        std::string sheetPath = files->fullPathFromRelativeFile(sheet, path);
        if (sheetPath.empty() ||
            !SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheetPath)) {
            logError("ArmatureDataManager: sheet \"%s\" of \"%s\" could not be loaded",
                     sheet.c_str(), path.c_str());
        }
    }
    std::set<std::string>& names = m_files[path];
    for (auto& armature : parsed->armatures) {
        armature.sourcePath = path;
        const std::string name = armature.name; // the move below empties armature.name
        names.insert(name);
        m_armatures[name] = std::make_shared<const ArmatureData>(std::move(armature));
    }
    return true;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    auto it = m_files.find(path.empty() ? file : path);
    if (it == m_files.end()) {
        return;
    }
    for (const auto& name : it->second) {
        auto a = m_armatures.find(name);
        if (a != m_armatures.end() && a->second->sourcePath == it->first) {
            m_armatures.erase(a);
        }
    }
    m_files.erase(it);
}

std::shared_ptr<const ArmatureData>
ArmatureDataManager::getArmatureData(const std::string& name) const {
    auto it = m_armatures.find(name);
    return it == m_armatures.end() ? nullptr : it->second;
}

bool ArmatureDataManager::isFileLoaded(const std::string& file) const {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    return !path.empty() && m_files.count(path) > 0;
}

} // namespace engine
