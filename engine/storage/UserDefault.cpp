// The settings store: typed values in memory, loaded from and flushed atomically to one XML file.
#include "engine/storage/UserDefault.h"

#include "engine/base/AtomicFile.h"
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/base/NumberText.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

UserDefault* g_instance = nullptr;
constexpr const char* kServiceName = "UserDefault";

constexpr const char* kRootName = "userDefault";

bool hasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// Element names of the file, one per value type (index of the variant).
constexpr const char* kTypeNames[] = {"bool", "int", "float", "double", "string"};

template <typename T>
std::string formatNumber(T value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string formatValue(const UserDefault::Value& value) {
    switch (value.index()) {
    case 0:
        return std::get<bool>(value) ? "true" : "false";
    case 1:
        return formatNumber(std::get<int>(value));
    case 2:
        return formatNumber(std::get<float>(value));
    case 3:
        return formatNumber(std::get<double>(value));
    default:
        return std::get<std::string>(value);
    }
}

bool parseNumber(std::string_view text, int& out) {
    if (text.empty()) {
        return false;
    }
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parseNumber(std::string_view text, float& out) {
    return parseFloat(text, out);
}

bool parseNumber(std::string_view text, double& out) {
    return parseDouble(text, out);
}

// Parses one value element; false when its name or text is not one this store writes.
bool parseValue(std::string_view type, std::string_view text, UserDefault::Value& out) {
    if (type == "bool") {
        if (text == "true" || text == "false") {
            out = text == "true";
            return true;
        }
        return false;
    }
    if (type == "int") {
        int v = 0;
        return parseNumber(text, v) ? (out = v, true) : false;
    }
    if (type == "float") {
        float v = 0;
        return parseNumber(text, v) ? (out = v, true) : false;
    }
    if (type == "double") {
        double v = 0;
        return parseNumber(text, v) ? (out = v, true) : false;
    }
    if (type == "string") {
        out = std::string(text);
        return true;
    }
    return false;
}

// Leftover temporary files younger than this may be another game's flush in progress.
constexpr int kTempMinAgeSeconds = 60;

// The file the store's path leads to (through symbolic links); the path itself when the links
// cannot be followed (the flush then says why).
std::string storeFile(const std::string& path) {
    const std::string target = resolveLinks(path);
    return target.empty() ? path : target;
}

// Moves an unusable store file out of the way, so that no flush overwrites it. Through a link,
// the file it leads to is kept aside and the link stays.
void keepAside(const std::string& path, const std::string& reason) {
    std::string error;
    const std::string target = keepFileAside(storeFile(path), &error);
    if (target.empty()) {
        logError("UserDefault: %s: %s; could not keep it aside (%s); starting empty", path.c_str(),
                 reason.c_str(), error.c_str());
        return;
    }
    logError("UserDefault: %s: %s; kept aside as %s; starting empty", path.c_str(), reason.c_str(),
             target.c_str());
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

} // namespace

UserDefault* UserDefault::getInstance() {
    if (g_instance == nullptr) {
        g_instance = new UserDefault();
        // At shutdown pending values are written first: a shutdown loses nothing.
        Lifetime::add(kServiceName, [] {
            if (!g_instance->m_path.empty()) {
                g_instance->flush();
            }
            delete g_instance;
            g_instance = nullptr;
        });
    }
    return g_instance;
}

void UserDefault::destroyInstance() {
    Lifetime::remove(kServiceName);
    delete g_instance;
    g_instance = nullptr;
}

void UserDefault::setStorePath(const std::string& path) {
    m_path = path;
    m_values.clear();
    m_dirty = false;
    m_flushFailed = false;
    m_readOnly = false;
    m_toldReadOnly = false;
    if (!m_path.empty()) {
        removeAtomicTemps(storeFile(m_path), kTempMinAgeSeconds);
        load();
    }
}

void UserDefault::load() {
    std::string linkError;
    if (resolveLinks(m_path, &linkError).empty()) {
        // Nothing to keep aside: the links are the player's, and no flush can get past them.
        logError("UserDefault: %s; starting empty", linkError.c_str());
        return;
    }
    std::string data;
    const int err = readWholeFile(m_path, data);
    if (err == ENOENT) {
        return;
    }
    if (err != 0) {
        keepAside(m_path, std::string("cannot read: ") + std::strerror(err));
        return;
    }

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(data.data(), data.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        keepAside(m_path, std::string("cannot parse: ") + parsed.description() + " at byte " +
                              std::to_string(parsed.offset));
        return;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), kRootName) != 0) {
        keepAside(m_path,
                  std::string("root element is <") + root.name() + ">, not <" + kRootName + ">");
        return;
    }
    std::map<std::string, Value> values;
    for (const pugi::xml_node& node : root.children()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        const pugi::xml_attribute key = node.attribute("key");
        const pugi::xml_attribute value = node.attribute("value");
        Value v;
        if (!key || !value || !parseValue(node.name(), value.value(), v)) {
            keepAside(m_path, std::string("bad entry <") + node.name() + "> at byte " +
                                  std::to_string(node.offset_debug()));
            return;
        }
        values[key.value()] = std::move(v);
    }
    m_values = std::move(values);
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    if (const bool* b = std::get_if<bool>(&it->second)) {
        return *b;
    }
    if (const int* i = std::get_if<int>(&it->second)) {
        return *i != 0;
    }
    return defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    if (const int* i = std::get_if<int>(&it->second)) {
        return *i;
    }
    if (const bool* b = std::get_if<bool>(&it->second)) {
        return *b ? 1 : 0;
    }
    return defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    if (const double* d = std::get_if<double>(&it->second)) {
        return *d;
    }
    if (const float* f = std::get_if<float>(&it->second)) {
        return *f;
    }
    if (const int* i = std::get_if<int>(&it->second)) {
        return *i;
    }
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    if (const float* f = std::get_if<float>(&it->second)) {
        return *f;
    }
    if (const double* d = std::get_if<double>(&it->second)) {
        return static_cast<float>(*d);
    }
    if (const int* i = std::get_if<int>(&it->second)) {
        return static_cast<float>(*i);
    }
    return defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key,
                                         const std::string& defaultValue) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    if (const std::string* s = std::get_if<std::string>(&it->second)) {
        return *s;
    }
    return defaultValue;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    set(key, value);
}
void UserDefault::setIntegerForKey(const std::string& key, int value) {
    set(key, value);
}
void UserDefault::setFloatForKey(const std::string& key, float value) {
    set(key, value);
}
void UserDefault::setDoubleForKey(const std::string& key, double value) {
    set(key, value);
}
void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    if (hasNul(value)) {
        logError("UserDefault: the value for key \"%s\" holds a NUL byte; not stored", key.c_str());
        return;
    }
    set(key, value);
}

void UserDefault::set(const std::string& key, Value value) {
    if (hasNul(key)) {
        logError("UserDefault: key \"%s...\" holds a NUL byte; not stored", key.c_str());
        return;
    }
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_values.emplace(key, std::move(value));
        m_dirty = true;
    } else if (it->second != value) {
        it->second = std::move(value);
        m_dirty = true;
    }
}

void UserDefault::deleteValueForKey(const std::string& key) {
    if (m_values.erase(key) != 0) {
        m_dirty = true;
    }
}

bool UserDefault::flush() {
    if (m_path.empty()) {
        logError("UserDefault: no store path set; %zu values not saved", m_values.size());
        return false;
    }
    if (!m_dirty) {
        return true;
    }

    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child(kRootName);
    root.append_attribute("version") = 1;
    for (const auto& [key, value] : m_values) {
        pugi::xml_node node = root.append_child(kTypeNames[value.index()]);
        node.append_attribute("key") = key.c_str();
        node.append_attribute("value") = formatValue(value).c_str();
    }
    StringWriter writer;
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);

    std::string error;
    const std::string target = storeFile(m_path);
    if (!mayReplace(target)) {
        return false;
    }
    if (!writeFileAtomically(m_path, writer.text, &error)) {
        if (!m_flushFailed) {
            logError("UserDefault: cannot save %s (%s); %zu values kept in memory", m_path.c_str(),
                     error.c_str(), m_values.size());
        }
        m_flushFailed = true;
        return false;
    }
    m_flushFailed = false;
    m_dirty = false;
    return true;
}

bool UserDefault::mayReplace(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_readOnly = false;
        return true; // a new file, or one the write itself will report
    }
    // The mode bits, not access(): root may write anything, yet a file its owner made read-only
    // is kept as it is for root too.
    m_readOnly = (st.st_mode & S_IWUSR) == 0;
    if (m_readOnly) {
        if (!m_toldReadOnly) {
            logWarning("UserDefault: %s is read-only, so settings and progress are not saved "
                       "(make it writable to save them)",
                       target.c_str());
            m_toldReadOnly = true;
        }
        return false;
    }
    if (st.st_uid != ::geteuid() && ::geteuid() != 0) {
        // Replacing it would make it this user's; only root can give it back to its owner.
        if (!m_flushFailed) {
            logError("UserDefault: cannot save %s: it belongs to another user (uid %u) and would "
                     "be taken from them; %zu values kept in memory",
                     target.c_str(), unsigned(st.st_uid), m_values.size());
        }
        m_flushFailed = true;
        return false;
    }
    return true;
}

} // namespace engine
