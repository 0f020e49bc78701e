// File lookup over search paths and sub-folders, whole-file reads, and the writable path.
// A process-wide singleton used on the engine's main thread only.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Resolves file names against an ordered list of search paths. The first search path is the
// default root (settable by the platform or a test); added paths come after it (or before
// it with `front`). Inside each search path the sub-folders of the resolution order are tried
// first, in order, then the search path itself. A relative search path is taken relative to
// the default root. A name may carry folders ("sounds/Opening_Night.mp3"); it is resolved the
// same way. An absolute name is used as it is.
class FileUtils {
public:
    static FileUtils* getInstance();
    // Drops the instance and everything set on it (tests start clean with it).
    static void destroyInstance();

    // The folder every relative search path hangs from. Default: the current directory.
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const { return m_defaultRoot; }

    // Appends (or, with front, prepends) a search path; the default root always stays in the
    // list. Adding a path already in the list does nothing.
    void addSearchPath(const std::string& path, bool front = false);
    // Replaces the added search paths (the default root stays first).
    void setSearchPaths(const std::vector<std::string>& paths);
    // The effective search paths, absolute, the default root first, each ending in '/'.
    std::vector<std::string> getSearchPaths() const;

    // Sub-folders tried inside every search path, in order, before the path itself. Replaces
    // the previous order; "" (or ".") in the list stands for the path itself at that position.
    void setSearchResolutionsOrder(const std::vector<std::string>& order);
    const std::vector<std::string>& getSearchResolutionsOrder() const { return m_resolutions; }

    // Full path of an existing regular file, or "" when the name is found nowhere.
    std::string fullPathForFilename(const std::string& filename) const;
    // Resolves `filename` relative to the folder of `relativeTo` (a full path) first, then
    // through the search paths. Used for files named inside other files.
    std::string fullPathFromRelativeFile(const std::string& filename,
                                         const std::string& relativeTo) const;
    bool isFileExist(const std::string& filename) const {
        return !fullPathForFilename(filename).empty();
    }
    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

    // Whole-file reads through the lookup. A missing or unreadable file logs an error and
    // yields nullopt (or "" for the string form).
    std::optional<std::vector<unsigned char>> getDataFromFile(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;

    // The folder where the game may write (settings, caches). Set by the platform; tests use a
    // temporary folder. Always ends in '/' once set; "" until then.
    void setWritablePath(const std::string& path);
    const std::string& getWritablePath() const { return m_writablePath; }

    // Forgets cached lookups (call after files were added or removed on disk).
    void purgeCachedEntries() { m_cache.clear(); }

private:
    FileUtils();
    static std::string withSlash(std::string path);
    std::string absoluteSearchPath(const std::string& path) const;

    std::string m_defaultRoot;
    std::vector<std::string> m_searchPaths; // as added, without the default root
    std::vector<std::string> m_resolutions;
    std::string m_writablePath;
    mutable std::unordered_map<std::string, std::string> m_cache; // name -> found full path
};

} // namespace engine
