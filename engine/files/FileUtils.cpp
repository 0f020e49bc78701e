// File lookup over search paths and sub-folders.
#include "engine/files/FileUtils.h"

#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {
std::unique_ptr<FileUtils>& instanceSlot() {
    static std::unique_ptr<FileUtils> instance;
    return instance;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}
} // namespace

FileUtils* FileUtils::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new FileUtils());
        Lifetime::add("FileUtils", [] { instanceSlot().reset(); });
    }
    return slot.get();
}

void FileUtils::destroyInstance() {
    Lifetime::remove("FileUtils");
    instanceSlot().reset();
}

FileUtils::FileUtils() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    m_defaultRoot = withSlash(ec ? std::string(".") : cwd.string());
}

std::string FileUtils::withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    m_defaultRoot = withSlash(path.empty() ? std::string("./") : path);
    m_cache.clear();
}

std::string FileUtils::absoluteSearchPath(const std::string& path) const {
    if (isAbsolutePath(path)) {
        return withSlash(path);
    }
    return withSlash(m_defaultRoot + path);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string normal = withSlash(path);
    if (std::find(m_searchPaths.begin(), m_searchPaths.end(), normal) != m_searchPaths.end()) {
        return;
    }
    if (front) {
        m_searchPaths.insert(m_searchPaths.begin(), normal);
    } else {
        m_searchPaths.push_back(normal);
    }
    m_cache.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_searchPaths.clear();
    for (const auto& p : paths) {
        addSearchPath(p);
    }
    m_cache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::vector<std::string> out;
    out.push_back(m_defaultRoot);
    for (const auto& p : m_searchPaths) {
        std::string abs = absoluteSearchPath(p);
        if (std::find(out.begin(), out.end(), abs) == out.end()) {
            out.push_back(abs);
        }
    }
    return out;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    m_resolutions.clear();
    for (const auto& r : order) {
        m_resolutions.push_back(r == "." ? std::string() : withSlash(r));
    }
    m_cache.clear();
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return {};
    }
    if (isAbsolutePath(filename)) {
        return isRegularFile(filename) ? filename : std::string();
    }
    if (auto it = m_cache.find(filename); it != m_cache.end()) {
        if (isRegularFile(it->second)) {
            return it->second;
        }
        m_cache.erase(it);
    }
    // The folder itself comes after its sub-folders unless the order places it explicitly.
    std::vector<std::string> folders = m_resolutions;
    if (std::find(folders.begin(), folders.end(), std::string()) == folders.end()) {
        folders.emplace_back();
    }
    for (const auto& searchPath : getSearchPaths()) {
        for (const auto& folder : folders) {
            std::string candidate = searchPath + folder + filename;
            if (isRegularFile(candidate)) {
                m_cache[filename] = candidate;
                return candidate;
            }
        }
    }
    return {};
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeTo) const {
    if (!isAbsolutePath(filename)) {
        fs::path beside = fs::path(relativeTo).parent_path() / filename;
        if (!relativeTo.empty() && isRegularFile(beside.string())) {
            return beside.lexically_normal().string();
        }
    }
    return fullPathForFilename(filename);
}

std::optional<std::vector<unsigned char>>
FileUtils::getDataFromFile(const std::string& filename) const {
    std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        logError("FileUtils: \"%s\" not found in the search paths", filename.c_str());
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("FileUtils: cannot open \"%s\"", path.c_str());
        return std::nullopt;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        logError("FileUtils: read error in \"%s\"", path.c_str());
        return std::nullopt;
    }
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    auto data = getDataFromFile(filename);
    if (!data) {
        return {};
    }
    return std::string(data->begin(), data->end());
}

void FileUtils::setWritablePath(const std::string& path) {
    m_writablePath = withSlash(path);
}

} // namespace engine
