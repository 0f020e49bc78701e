// The engine's key-value settings store: typed values under arbitrary string keys, kept in one
// XML file (format in docs/store.md) that is replaced atomically and only on flush().
#pragma once

#include <map>
#include <string>
#include <variant>

namespace engine {

// Process-wide singleton, made on first use. Engine thread only; no locking.
//
// Values are typed (bool, int, float, double, string). A getter answers its default when the key
// is absent or holds a value it cannot represent; a bool reads as an integer 1 or 0 and an integer
// as a bool (non-zero is true); int, float and double read as one another. Setting a key replaces
// its value and type. Keys are any byte string without NUL (the empty key too); a key or string
// value holding NUL is refused with a logged error.
//
// File handling: setStorePath() loads the file. A missing file gives an empty store, silently. A
// file that cannot be read or parsed is kept aside as "<file>.corrupt-<UTC time>" (never
// overwritten), the error is logged and the store starts empty. flush() writes a temporary file
// beside the store, syncs it to disk, renames it over the store and syncs the folder, so a crash
// leaves either the old or the new file. A store path that is a symbolic link is written through
// to the file it leads to. A store file without write permission for its owner is the player's
// wish that it stays as it is: flushes leave it alone and say so once. One owned by another user
// is never taken from them: as root it is replaced keeping its owner, otherwise the flush fails.
// Until a path is set, values live in memory only and flush() fails with a logged error.
class UserDefault {
public:
    // File name of the store inside the platform's writable folder.
    static constexpr const char* kDefaultFileName = "UserDefault.xml";

    static UserDefault* getInstance();
    // Tests: destroys the singleton, dropping unflushed values; the next getInstance() makes a
    // fresh, path-less store.
    static void destroyInstance();

    // Points the store at `path` and loads it; values not yet flushed are dropped. Also removes
    // temporary files a crash mid-flush left beside it a minute or more ago (a younger one may
    // be another game's flush in progress).
    void setStorePath(const std::string& path);
    const std::string& getStorePath() const { return m_path; }

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f) const;
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const { return m_values.count(key) != 0; }
    void deleteValueForKey(const std::string& key);

    // Writes the store to its file when anything changed since the last load or flush. Returns
    // false and keeps the values pending when the file cannot be written; the error is logged
    // once, at the first failure after a load or a successful flush.
    bool flush();
    // True from a flush that could not write the file until one that could: the values in
    // memory are not on disk.
    bool lastFlushFailed() const { return m_flushFailed; }
    // True while the last flush left a read-only store file alone: the values in memory are not
    // on disk, by the player's choice (not a failure).
    bool isReadOnly() const { return m_readOnly; }

    using Value = std::variant<bool, int, float, double, std::string>;

private:
    UserDefault() = default;
    void set(const std::string& key, Value value);
    void load();
    // False when the store file must not be replaced now (read-only, another user's); logged.
    bool mayReplace(const std::string& target);

    std::string m_path;
    std::map<std::string, Value> m_values;
    bool m_dirty = false;
    bool m_flushFailed = false;
    bool m_readOnly = false;
    bool m_toldReadOnly = false;
};

} // namespace engine
