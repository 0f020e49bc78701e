// The include checker: walks the tree, resolves each include to a file of the tree and applies
// the layer order and the libraries' links.
#include "tests/layering/IncludeLayers.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace layering {

namespace fs = std::filesystem;

namespace {

using Owners = std::set<std::string>;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, separator)) {
        out.push_back(item);
    }
    return out;
}

bool under(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

const char* const kLayerNames[] = {"engine",   "media", "Classes/Lumo", "Classes/Game",
                                   "platform", "tools", "tests/bench"};

bool isSource(const fs::path& p) {
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"};
    return kExtensions.count(p.extension().string()) > 0;
}

// Which libraries own which file: compiled files directly, headers as check() describes.
class Ownership {
public:
    explicit Ownership(const Libraries& libraries) {
        for (const auto& [name, lib] : libraries) {
            for (const std::string& source : lib.sources) {
                m_byFile[source].insert(name);
                m_byFolder[fs::path(source).parent_path().generic_string()].insert(name);
            }
        }
    }

    Owners of(const std::string& file) const {
        if (auto it = m_byFile.find(file); it != m_byFile.end()) {
            return it->second;
        }
        fs::path p(file);
        for (const char* ext : {".cpp", ".cc", ".c"}) {
            if (auto it = m_byFile.find(fs::path(p).replace_extension(ext).generic_string());
                it != m_byFile.end()) {
                return it->second;
            }
        }
        for (fs::path dir = p.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (auto it = m_byFolder.find(dir.generic_string()); it != m_byFolder.end()) {
                return it->second;
            }
        }
        return {};
    }

private:
    std::map<std::string, Owners> m_byFile;
    std::map<std::string, Owners> m_byFolder;
};

// Each library with every library it may include from: itself and what it links, transitively.
std::map<std::string, Owners> reachable(const Libraries& libraries) {
    std::map<std::string, Owners> out;
    for (const auto& entry : libraries) {
        Owners& seen = out[entry.first];
        std::vector<std::string> todo = {entry.first};
        while (!todo.empty()) {
            const std::string next = todo.back();
            todo.pop_back();
            auto it = libraries.find(next);
            if (it == libraries.end() || !seen.insert(next).second) {
                continue;
            }
            todo.insert(todo.end(), it->second.links.begin(), it->second.links.end());
        }
    }
    return out;
}

std::string join(const Owners& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : " or ") + n;
    }
    return out;
}

} // namespace

bool readLibraries(const std::string& path, Libraries& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields = split(line, '\t');
        fields.resize(std::max<std::size_t>(fields.size(), 3));
        if (fields.size() != 3 || fields[0].empty()) {
            error = path + ":" + std::to_string(number) + ": not name<TAB>sources<TAB>links";
            return false;
        }
        Library& lib = out[fields[0]];
        for (std::string& s : split(fields[1], ';')) {
            if (!s.empty()) {
                lib.sources.push_back(std::move(s));
            }
        }
        for (std::string& s : split(fields[2], ';')) {
            if (!s.empty()) {
                lib.links.push_back(std::move(s));
            }
        }
    }
    return true;
}

int layerRank(const std::string& path) {
    if (under(path, "tests") || under(path, "bench")) {
        return 6;
    }
    for (int rank = 0; rank < 6; ++rank) {
        if (under(path, kLayerNames[rank])) {
            return rank;
        }
    }
    return -1;
}

std::vector<std::string> check(const std::string& root, const Libraries& libraries) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    const fs::path base = fs::path(root).lexically_normal();
    const Ownership ownership(libraries);
    const auto allowed = reachable(libraries);
    std::vector<std::string> problems;
    for (const char* top : {"engine", "media", "Classes", "platform", "tools", "tests", "bench"}) {
        std::error_code ec;
        if (!fs::is_directory(base / top, ec)) {
            continue;
        }
        for (auto it = fs::recursive_directory_iterator(base / top, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || !isSource(it->path())) {
                continue;
            }
            const std::string file = it->path().lexically_relative(base).generic_string();
            const int rank = layerRank(file);
            const Owners owners = ownership.of(file);
            std::ifstream in(it->path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch m;
                if (line.find("include") == std::string::npos ||
                    !std::regex_search(line, m, kInclude)) {
                    continue;
                }
                fs::path target = (base / m[1].str()).lexically_normal();
                if (!fs::is_regular_file(target, ec)) {
                    target = (it->path().parent_path() / m[1].str()).lexically_normal();
                    if (!fs::is_regular_file(target, ec)) {
                        continue; // not a file of the tree
                    }
                }
                const std::string included = target.lexically_relative(base).generic_string();
                const std::string where =
                    file + ":" + std::to_string(number) + ": includes " + included + ": ";
                const int targetRank = layerRank(included);
                if (targetRank > rank) {
                    problems.push_back(where + kLayerNames[targetRank] + " is above " +
                                       (rank < 0 ? std::string("the layers") : kLayerNames[rank]));
                    continue;
                }
                const Owners targetOwners = ownership.of(included);
                if (targetOwners.empty()) {
                    continue;
                }
                for (const std::string& owner : owners) {
                    const Owners& reach = allowed.at(owner);
                    bool linked = false;
                    for (const std::string& t : targetOwners) {
                        linked = linked || reach.count(t) > 0;
                    }
                    if (!linked) {
                        problems.push_back(where + owner + " does not link " + join(targetOwners));
                    }
                }
            }
        }
    }
    return problems;
}

} // namespace layering
