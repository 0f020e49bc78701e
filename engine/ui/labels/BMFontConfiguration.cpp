// AngelCode BMFont text format parsing.
#include "engine/ui/labels/BMFontConfiguration.h"

#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace engine {

namespace {

// Splits one line into its tag and key=value pairs; quoted values may hold spaces.
bool splitLine(const std::string& line, std::string& tag, std::map<std::string, std::string>& kv) {
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
    };
    skipSpace();
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        ++i;
    }
    tag = line.substr(start, i - start);
    while (true) {
        skipSpace();
        if (i >= line.size()) {
            return true;
        }
        size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ') {
            ++i;
        }
        if (i >= line.size() || line[i] != '=') {
            return false;
        }
        std::string key = line.substr(keyStart, i - keyStart);
        ++i;
        std::string value;
        if (i < line.size() && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                return false;
            }
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t valueStart = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                ++i;
            }
            value = line.substr(valueStart, i - valueStart);
        }
        kv[key] = value;
    }
}

bool toInt(const std::map<std::string, std::string>& kv, const char* key, int& out, bool required) {
    auto it = kv.find(key);
    if (it == kv.end()) {
        return !required;
    }
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(it->second.c_str(), &end, 10);
    if (errno != 0 || end == it->second.c_str() || *end != '\0' || v < -1000000 || v > 1000000) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

constexpr const char* kServiceName = "BMFontConfiguration";

std::map<std::string, std::shared_ptr<const BMFontConfiguration>>& cache() {
    static std::map<std::string, std::shared_ptr<const BMFontConfiguration>> c;
    return c;
}

} // namespace

std::optional<BMFontConfiguration> BMFontConfiguration::parse(const std::string& text,
                                                              const std::string& what) {
    BMFontConfiguration font;
    bool haveCommon = false;
    bool havePage = false;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string tag;
        std::map<std::string, std::string> kv;
        if (!splitLine(line, tag, kv)) {
            logError("BMFont \"%s\": line %d is malformed", what.c_str(), lineNo);
            return std::nullopt;
        }
        bool ok = true;
        if (tag == "common") {
            int pages = 1;
            ok = toInt(kv, "lineHeight", font.m_lineHeight, true) &&
                 toInt(kv, "base", font.m_base, false) && toInt(kv, "pages", pages, false);
            if (ok && pages != 1) {
                logError("BMFont \"%s\": %d pages; one page is supported", what.c_str(), pages);
                return std::nullopt;
            }
            haveCommon = ok;
        } else if (tag == "page") {
            int id = 0;
            ok = toInt(kv, "id", id, true) && kv.count("file") && !kv["file"].empty();
            if (ok && id != 0) {
                logError("BMFont \"%s\": page id %d; one page (id 0) is supported", what.c_str(),
                         id);
                return std::nullopt;
            }
            font.m_pageFile = kv["file"];
            havePage = ok;
        } else if (tag == "char") {
            int id = 0;
            int page = 0;
            BMFontGlyph g;
            ok = toInt(kv, "id", id, true) && toInt(kv, "x", g.x, true) &&
                 toInt(kv, "y", g.y, true) && toInt(kv, "width", g.width, true) &&
                 toInt(kv, "height", g.height, true) && toInt(kv, "xoffset", g.xoffset, false) &&
                 toInt(kv, "yoffset", g.yoffset, false) &&
                 toInt(kv, "xadvance", g.xadvance, true) && toInt(kv, "page", page, false);
            ok = ok && id >= 0 && g.width >= 0 && g.height >= 0 && g.x >= 0 && g.y >= 0;
            if (ok) {
                font.m_glyphs[static_cast<uint32_t>(id)] = g;
            }
        } else if (tag == "kerning") {
            int first = 0;
            int second = 0;
            int amount = 0;
            ok = toInt(kv, "first", first, true) && toInt(kv, "second", second, true) &&
                 toInt(kv, "amount", amount, true) && first >= 0 && second >= 0;
            if (ok) {
                font.m_kerning[{static_cast<uint32_t>(first), static_cast<uint32_t>(second)}] =
                    amount;
            }
        }
        if (!ok) {
            logError("BMFont \"%s\": bad \"%s\" line %d", what.c_str(), tag.c_str(), lineNo);
            return std::nullopt;
        }
    }
    if (!haveCommon || !havePage) {
        logError("BMFont \"%s\": missing the %s line", what.c_str(),
                 haveCommon ? "page" : "common");
        return std::nullopt;
    }
    return font;
}

std::shared_ptr<const BMFontConfiguration> BMFontConfiguration::load(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(fntFile);
    if (path.empty()) {
        logError("BMFont: \"%s\" not found in the search paths", fntFile.c_str());
        return nullptr;
    }
    if (auto it = cache().find(path); it != cache().end()) {
        return it->second;
    }
    auto data = files->getDataFromFile(path);
    if (!data) {
        return nullptr;
    }
    auto parsed = parse(std::string(data->begin(), data->end()), path);
    if (!parsed) {
        return nullptr;
    }
    parsed->m_pagePath = files->fullPathFromRelativeFile(parsed->m_pageFile, path);
    if (parsed->m_pagePath.empty()) {
        logError("BMFont \"%s\": page \"%s\" not found", path.c_str(), parsed->m_pageFile.c_str());
        return nullptr;
    }
    auto shared = std::make_shared<const BMFontConfiguration>(std::move(*parsed));
    if (cache().empty()) {
        Lifetime::add(kServiceName, [] { cache().clear(); });
    }
    cache()[path] = shared;
    return shared;
}

void BMFontConfiguration::purgeCache() {
    Lifetime::remove(kServiceName);
    cache().clear();
}

const BMFontGlyph* BMFontConfiguration::glyph(uint32_t codePoint) const {
    auto it = m_glyphs.find(codePoint);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int BMFontConfiguration::kerning(uint32_t first, uint32_t second) const {
    auto it = m_kerning.find({first, second});
    return it == m_kerning.end() ? 0 : it->second;
}

std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    while (i < n) {
        unsigned char c = s[i];
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (i + len > n) {
            out.push_back(0xFFFD);
            break;
        }
        bool valid = true;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i += valid ? len : 1;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

} // namespace engine
