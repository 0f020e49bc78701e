// The music folder's index on SQLite, and the scan that keeps it.
#include "platform/desktop/host/LibraryIndex.h"
#include "platform/history/SqliteSchema.h"
#include "platform/history/SqliteStatement.h"

#include "engine/base/Log.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr int kBusyMs = 2000;
// "FBLI" in PRAGMA application_id: a database of another program is not taken for an index.
constexpr int kApplicationId = 0x46424c49;
// Stored in place of a change time that was not settled when it was read: it matches no file.
constexpr std::int64_t kUnsettled = -1;

struct Stamp {
    std::int64_t size = 0;
    std::int64_t mtime = 0; // ns since the epoch
    std::int64_t ctime = 0;
    bool operator==(const Stamp&) const = default;
};

std::int64_t ns(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Stamp stampOf(const struct stat& st) {
    return {std::int64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

// The stamp as stored: a time at or after `settleBefore` may still change within its clock
// tick, so it is kept as unsettled and compared equal to nothing.
Stamp settled(Stamp s, std::int64_t settleBefore) {
    if (s.mtime >= settleBefore || s.ctime >= settleBefore) {
        s.ctime = kUnsettled;
    }
    return s;
}

struct StoredFile {
    Stamp stamp;
    std::string skipped; // "" for a track
    std::string title;
    std::string artist;
    std::int32_t seconds = 0;
};

struct StoredFolder {
    Stamp stamp;
    bool hasRow = false; // false: only known as the folder of stored files
    std::unordered_map<std::string, StoredFile> files;
    std::vector<std::string> subfolders;
    bool visited = false;
};

using Stored = std::unordered_map<std::string, StoredFolder>;

std::string parentOf(const std::string& rel) {
    const std::size_t slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

std::string join(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
}

// The connection; closed when it goes.
class Db {
public:
    Db() = default;
    ~Db() { close(); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return m_db; }
    sqlite3** out() { return &m_db; }
    void close() {
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// A failed call's result code and message, so the caller can tell a lock from damage.
struct Failure {
    int code = SQLITE_OK;
    std::string message;
    bool busy() const { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }
};

Failure failure(sqlite3* db, int code) {
    return {code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
}

// The index's statements keep their failure for the caller to judge (a lock is no damage).
class Statement : public history::SqliteStatement {
public:
    using history::SqliteStatement::SqliteStatement;
    Failure failure() const { return desktop::failure(db(), rc()); }
};

std::optional<Failure> exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return failure(db, rc);
    }
    return std::nullopt;
}

constexpr const char* kTables =
    "CREATE TABLE roots (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);"
    "CREATE TABLE folders (root INTEGER NOT NULL, path TEXT NOT NULL, mtime INTEGER NOT NULL,"
    " ctime INTEGER NOT NULL, PRIMARY KEY (root, path)) WITHOUT ROWID;"
    "CREATE TABLE files (root INTEGER NOT NULL, folder TEXT NOT NULL, name TEXT NOT NULL,"
    " size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, skipped TEXT,"
    " title TEXT, artist TEXT, seconds INTEGER, PRIMARY KEY (root, folder, name)) WITHOUT ROWID;";
const std::string kSchema = std::string("BEGIN IMMEDIATE;") + kTables +
                            "PRAGMA application_id = 1178750025;"
                            "PRAGMA user_version = 1;"
                            "COMMIT;";
static_assert(kApplicationId == 1178750025 && LibraryIndex::kSchemaVersion == 1,
              "the schema's pragmas spell these out");

// What opening the file found.
enum class Opened { Ready, Unusable, Locked };

Opened openIndex(const std::string& file, Db& db, std::string& problem) {
    if (history::sqliteHeaderUnwritable(file)) {
        problem = "a database SQLite may read but not write";
        return Opened::Unusable;
    }
    const int rc = sqlite3_open_v2(file.c_str(), db.out(),
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = failure(db.get(), rc).message;
        db.close();
        return Opened::Unusable;
    }
    sqlite3_busy_timeout(db.get(), kBusyMs);
    Statement header(db.get(), "SELECT (SELECT application_id FROM pragma_application_id),"
                               " (SELECT user_version FROM pragma_user_version),"
                               " (SELECT count(*) FROM sqlite_master)");
    if (header.step() != SQLITE_ROW) {
        const Failure f = header.failure();
        problem = f.message;
        return f.busy() ? Opened::Locked : Opened::Unusable;
    }
    const std::int64_t application = header.int64(0);
    const std::int64_t version = header.int64(1);
    const std::int64_t objects = header.int64(2);
    if (application == kApplicationId && version == LibraryIndex::kSchemaVersion) {
        // Its tables as this game makes them: a file of the right id and version whose tables
        // differ would take no update, and every scan would open every file again.
        static const std::string ours = history::sqliteSchemaOf(kTables);
        int rc = SQLITE_OK;
        const std::optional<std::string> schema = history::sqliteSchema(db.get(), &rc);
        if (!schema) {
            const Failure f = failure(db.get(), rc);
            problem = f.message;
            return f.busy() ? Opened::Locked : Opened::Unusable;
        }
        if (*schema != ours) {
            problem = "an index with tables this game does not make";
            return Opened::Unusable;
        }
        // A damaged index can miss rows or hold them twice: songs would vanish from the list.
        // The whole check, as the lighter one misses an index out of step with its table (a
        // root looked up by path and not found, then added twice); about 4 ms for 20,000 songs.
        Statement check(db.get(), "PRAGMA integrity_check(1)");
        if (check.step() != SQLITE_ROW) {
            const Failure f = check.failure();
            problem = f.message;
            return f.busy() ? Opened::Locked : Opened::Unusable;
        }
        if (check.text(0) != "ok") {
            problem = "damaged: " + check.text(0);
            return Opened::Unusable;
        }
        return Opened::Ready;
    }
    if (application == 0 && version == 0 && objects == 0) {
        if (const std::optional<Failure> f = exec(db.get(), kSchema.c_str())) {
            exec(db.get(), "ROLLBACK");
            problem = f->message;
            return f->busy() ? Opened::Locked : Opened::Unusable;
        }
        return Opened::Ready;
    }
    problem = application != kApplicationId
                  ? std::string("not a music index")
                  : "an index of version " + std::to_string(version) + ", not " +
                        std::to_string(LibraryIndex::kSchemaVersion);
    return Opened::Unusable;
}

void removeIndexFiles(const std::string& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(file + suffix, ec);
    }
}

// The stored entries of the music folder `rootKey`; its row id in `rootId` (0: none yet).
std::optional<Failure> load(sqlite3* db, const std::string& rootKey, std::int64_t& rootId,
                            Stored& stored) {
    rootId = 0;
    Statement root(db, "SELECT id FROM roots WHERE path = ?1");
    root.bind(1, rootKey);
    const int rc = root.step();
    if (rc == SQLITE_DONE) {
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        return root.failure();
    }
    rootId = root.int64(0);

    Statement folders(db, "SELECT path, mtime, ctime FROM folders WHERE root = ?1");
    folders.bind(1, rootId);
    int step = SQLITE_OK;
    while ((step = folders.step()) == SQLITE_ROW) {
        StoredFolder& f = stored[folders.text(0)];
        f.stamp = {0, folders.int64(1), folders.int64(2)};
        f.hasRow = true;
    }
    if (step != SQLITE_DONE) {
        return folders.failure();
    }
    Statement files(db, "SELECT folder, name, size, mtime, ctime, skipped, title, artist, seconds"
                        " FROM files WHERE root = ?1");
    files.bind(1, rootId);
    while ((step = files.step()) == SQLITE_ROW) {
        StoredFile f;
        f.stamp = {files.int64(2), files.int64(3), files.int64(4)};
        if (!files.isNull(5)) {
            f.skipped = files.text(5);
        }
        f.title = files.text(6);
        f.artist = files.text(7);
        f.seconds = std::int32_t(files.int64(8));
        if (f.skipped.empty() && (files.isNull(6) || f.title.empty() || f.seconds < 0)) {
            f.stamp.ctime = kUnsettled; // no usable track: read the file again
        }
        stored[files.text(0)].files.emplace(files.text(1), std::move(f));
    }
    if (step != SQLITE_DONE) {
        return files.failure();
    }
    for (const auto& [path, folder] : stored) {
        if (!path.empty() && folder.hasRow) {
            const auto parent = stored.find(parentOf(path));
            if (parent != stored.end()) {
                parent->second.subfolders.push_back(path.substr(path.rfind('/') + 1));
            }
        }
    }
    return std::nullopt;
}

// What a scan changes in the index.
struct Updates {
    struct FolderRow {
        std::string path;
        Stamp stamp;
    };
    struct FileRow {
        std::string folder;
        std::string name;
        Stamp stamp;
        MusicLibrary::FileResult result;
    };
    std::vector<FolderRow> folders;
    std::vector<FileRow> files;
    std::vector<std::pair<std::string, std::string>> removedFiles; // folder, name
    std::vector<std::string> removedFolders;
    bool empty() const {
        return folders.empty() && files.empty() && removedFiles.empty() && removedFolders.empty();
    }
};

std::optional<Failure> write(sqlite3* db, const std::string& rootKey, std::int64_t rootId,
                             const Updates& u) {
    if (const std::optional<Failure> f = exec(db, "BEGIN IMMEDIATE")) {
        return f;
    }
    auto fail = [db](const Failure& f) {
        exec(db, "ROLLBACK");
        return std::optional<Failure>(f);
    };
    if (rootId == 0) {
        Statement add(db, "INSERT INTO roots (path) VALUES (?1)");
        add.bind(1, rootKey);
        if (!add.run()) {
            return fail(add.failure());
        }
        rootId = sqlite3_last_insert_rowid(db);
    }
    Statement folder(db, "INSERT OR REPLACE INTO folders VALUES (?1, ?2, ?3, ?4)");
    for (const Updates::FolderRow& row : u.folders) {
        folder.bind(1, rootId);
        folder.bind(2, row.path);
        folder.bind(3, row.stamp.mtime);
        folder.bind(4, row.stamp.ctime);
        if (!folder.run()) {
            return fail(folder.failure());
        }
    }
    Statement file(db, "INSERT OR REPLACE INTO files VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                       "?10)");
    for (const Updates::FileRow& row : u.files) {
        file.bind(1, rootId);
        file.bind(2, row.folder);
        file.bind(3, row.name);
        file.bind(4, row.stamp.size);
        file.bind(5, row.stamp.mtime);
        file.bind(6, row.stamp.ctime);
        if (row.result.track) {
            file.bindNull(7);
            file.bind(8, row.result.track->title);
            file.bind(9, row.result.track->artist);
            file.bind(10, std::int64_t(row.result.track->seconds));
        } else {
            file.bind(7, row.result.skipped);
        }
        if (!file.run()) {
            return fail(file.failure());
        }
    }
    Statement removeFile(db, "DELETE FROM files WHERE root = ?1 AND folder = ?2 AND name = ?3");
    for (const auto& [path, name] : u.removedFiles) {
        removeFile.bind(1, rootId);
        removeFile.bind(2, path);
        removeFile.bind(3, name);
        if (!removeFile.run()) {
            return fail(removeFile.failure());
        }
    }
    Statement removeFolder(db, "DELETE FROM folders WHERE root = ?1 AND path = ?2");
    Statement removeFolderFiles(db, "DELETE FROM files WHERE root = ?1 AND folder = ?2");
    for (const std::string& path : u.removedFolders) {
        for (Statement* s : {&removeFolder, &removeFolderFiles}) {
            s->bind(1, rootId);
            s->bind(2, path);
            if (!s->run()) {
                return fail(s->failure());
            }
        }
    }
    if (const std::optional<Failure> f = exec(db, "COMMIT")) {
        return fail(*f);
    }
    return std::nullopt;
}

LibraryIndex::ListFault& listFault() {
    static LibraryIndex::ListFault fault;
    return fault;
}

// One walk of the music folder against the stored entries.
class Walk {
public:
    Walk(const std::string& musicDir, Stored& stored, std::int64_t settleBefore,
         std::atomic<int>* examined, const std::atomic<bool>* stop)
        : m_root(musicDir), m_stored(stored), m_settleBefore(settleBefore), m_examined(examined),
          m_stop(stop) {}

    // Walks the whole tree from the root of stamp `rootStamp`; false when stopped.
    bool run(const Stamp& rootStamp) {
        std::vector<std::pair<std::string, Stamp>> pending = {{std::string(), rootStamp}};
        while (!pending.empty()) {
            auto [rel, stamp] = std::move(pending.back());
            pending.pop_back();
            if (!visit(rel, stamp, pending)) {
                return false;
            }
        }
        return true;
    }

    // After a whole walk with every folder listed: the stored folders not met again are gone.
    void dropUnvisited() {
        for (const auto& [path, folder] : m_stored) {
            if (!folder.visited) {
                m_updates.removedFolders.push_back(path);
            }
        }
    }

    // A folder could not be listed to its end.
    bool incomplete() const { return m_incomplete; }
    Updates& updates() { return m_updates; }
    std::vector<MusicLibrary::Track>& tracks() { return m_tracks; }
    int files = 0;
    int fromIndex = 0;
    int read = 0;
    int folders = 0;
    int foldersListed = 0;

private:
    struct Found {
        std::string name;
        Stamp stamp;
    };

    bool stopped() const { return m_stop != nullptr && m_stop->load(std::memory_order_relaxed); }

    fs::path pathOf(const std::string& rel) const { return rel.empty() ? m_root : m_root / rel; }

    bool visit(const std::string& rel, const Stamp& stamp,
               std::vector<std::pair<std::string, Stamp>>& pending) {
        ++folders;
        const auto it = m_stored.find(rel);
        StoredFolder* old = it != m_stored.end() ? &it->second : nullptr;
        if (old != nullptr) {
            old->visited = true;
        }
        const fs::path dir = pathOf(rel);
        std::vector<Found> files;
        std::vector<Found> subfolders;
        bool reused = old != nullptr && old->hasRow && old->stamp == stamp;
        if (reused) {
            reused = reuseListing(*old, dir, files, subfolders);
        }
        bool complete = true;
        if (!reused) {
            complete = list(dir, files, subfolders);
        }
        for (Found& sub : subfolders) {
            pending.emplace_back(join(rel, sub.name), sub.stamp);
        }
        for (Found& f : files) {
            if (stopped()) {
                return false;
            }
            StoredFile* known = nullptr;
            if (old != nullptr) {
                const auto k = old->files.find(f.name);
                known = k != old->files.end() ? &k->second : nullptr;
            }
            bool elsewhere = false;
            if (known == nullptr && !reused) {
                known = moved(f);
                elsewhere = known != nullptr;
            }
            take(rel, dir, f, known, elsewhere);
        }
        if (!reused && complete) {
            m_updates.folders.push_back({rel, settled(stamp, m_settleBefore)});
            if (old != nullptr && !old->files.empty()) {
                std::unordered_set<std::string> listed;
                for (const Found& f : files) {
                    listed.insert(f.name);
                }
                for (const auto& [name, file] : old->files) {
                    if (listed.count(name) == 0) {
                        m_updates.removedFiles.emplace_back(rel, name);
                    }
                }
            }
        }
        return true;
    }

    // The stored listing of an unchanged folder, each entry checked to be still there (an
    // audio file with its stamp now); false when one is not, and the folder is listed instead.
    static bool reuseListing(const StoredFolder& old, const fs::path& dir,
                             std::vector<Found>& files, std::vector<Found>& subfolders) {
        struct stat st {};
        for (const std::string& name : old.subfolders) {
            if (::lstat((dir / name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                return false;
            }
            subfolders.push_back({name, {0, ns(st.st_mtim), ns(st.st_ctim)}});
        }
        for (const auto& [name, file] : old.files) {
            if (!MusicLibrary::isAudioExtension(name)) {
                files.push_back({name, file.stamp}); // its content does not matter
                continue;
            }
            if (::stat((dir / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                return false;
            }
            files.push_back({name, stampOf(st)});
        }
        return true;
    }

    // Lists a folder as MusicLibrary::scan does: regular files and files linked to, and
    // folders (not those linked to). False when the listing could not be finished; a folder
    // that may not be read lists as empty, as the full scan skips it.
    bool list(const fs::path& dir, std::vector<Found>& files, std::vector<Found>& subfolders) {
        ++foldersListed;
        files.clear();
        subfolders.clear();
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec == std::errc::permission_denied) {
            return true;
        }
        int entry = 0;
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            if (listFault() && (ec = listFault()(dir.string(), entry++))) {
                break;
            }
            const fs::directory_entry& entry = *it;
            std::error_code typeEc;
            const fs::file_type type = entry.symlink_status(typeEc).type();
            struct stat st {};
            const std::string name = entry.path().filename().string();
            if (type == fs::file_type::directory) {
                if (::lstat(entry.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    subfolders.push_back({name, {0, ns(st.st_mtim), ns(st.st_ctim)}});
                }
            } else if (type == fs::file_type::regular || type == fs::file_type::symlink) {
                if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    files.push_back({name, stampOf(st)});
                }
            }
        }
        if (ec) {
            engine::logWarning("desktop host: cannot list the music folder %s: %s", dir.c_str(),
                               ec.message().c_str());
            m_incomplete = true;
            return false;
        }
        return true;
    }

    // A stored file of the same name and stamp in another folder: one of a renamed folder (a
    // folder's rename leaves its files' times as they were), or one moved back and forth.
    StoredFile* moved(const Found& f) {
        if (!MusicLibrary::isAudioExtension(f.name)) {
            return nullptr;
        }
        if (!m_byStamp) {
            m_byStamp.emplace();
            for (auto& [path, folder] : m_stored) {
                for (auto& [name, file] : folder.files) {
                    m_byStamp->emplace(stampKey(name, file.stamp), &file);
                }
            }
        }
        const auto it = m_byStamp->find(stampKey(f.name, f.stamp));
        return it != m_byStamp->end() ? it->second : nullptr;
    }

    static std::string stampKey(const std::string& name, const Stamp& s) {
        return name + '/' + std::to_string(s.size) + '/' + std::to_string(s.mtime) + '/' +
               std::to_string(s.ctime);
    }

    // One file: from the index when its stamp is the stored one, else read (and its skip logged).
    // `elsewhere`: `known` is the entry of another folder, so this one gets its own.
    void take(const std::string& rel, const fs::path& dir, const Found& f, StoredFile* known,
              bool elsewhere) {
        const std::string path = (dir / f.name).string();
        if (!MusicLibrary::isAudioExtension(f.name)) {
            if (known == nullptr) {
                engine::log("desktop host: skipped %s: %s", path.c_str(), MusicLibrary::kNotAudio);
                MusicLibrary::FileResult notAudio;
                notAudio.skipped = MusicLibrary::kNotAudio;
                m_updates.files.push_back({rel, f.name, f.stamp, std::move(notAudio)});
            }
            return;
        }
        ++files;
        if (m_examined != nullptr) {
            m_examined->fetch_add(1, std::memory_order_relaxed);
        }
        if (known != nullptr && known->stamp == f.stamp) {
            ++fromIndex;
            MusicLibrary::FileResult result;
            if (known->skipped.empty()) {
                result.track =
                    MusicLibrary::Track{known->title, path, known->artist, known->seconds};
                m_tracks.push_back(*result.track);
            } else {
                result.skipped = known->skipped;
            }
            if (elsewhere) {
                m_updates.files.push_back({rel, f.name, f.stamp, std::move(result)});
            }
            return;
        }
        ++read;
        MusicLibrary::FileResult result = MusicLibrary::readFile(path, std::uint64_t(f.stamp.size));
        if (result.track) {
            m_tracks.push_back(*result.track);
        } else {
            engine::log("desktop host: skipped %s: %s", path.c_str(), result.skipped.c_str());
        }
        m_updates.files.push_back(
            {rel, f.name, settled(f.stamp, m_settleBefore), std::move(result)});
    }

    fs::path m_root;
    Stored& m_stored;
    std::int64_t m_settleBefore;
    std::atomic<int>* m_examined;
    const std::atomic<bool>* m_stop;
    Updates m_updates;
    std::vector<MusicLibrary::Track> m_tracks;
    bool m_incomplete = false;
    // Every stored file by name and stamp, made when first needed.
    std::optional<std::unordered_map<std::string, StoredFile*>> m_byStamp;
};

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string rootKeyOf(const std::string& dir) {
    std::error_code ec;
    std::string key = fs::absolute(dir, ec).lexically_normal().string();
    if (ec) {
        key = dir;
    }
    while (key.size() > 1 && key.back() == '/') {
        key.pop_back();
    }
    return key;
}

} // namespace

void LibraryIndex::setListFaultForTests(ListFault fault) {
    listFault() = std::move(fault);
}

LibraryIndex::LibraryIndex(std::string dataDir, double settleSeconds)
    : m_dataDir(std::move(dataDir)), m_settleNs(std::int64_t(settleSeconds * 1e9)) {}

void LibraryIndex::tellFailure(const std::string& text) {
    // Told once as an error (a data folder that cannot be written stays so); then as info.
    if (!m_toldFailure) {
        engine::logError("desktop host: %s", text.c_str());
        m_toldFailure = true;
    } else {
        engine::log("desktop host: %s", text.c_str());
    }
}

LibraryIndex::Scan LibraryIndex::scan(const std::string& musicDir, std::atomic<int>* examined,
                                      const std::atomic<bool>* stop) {
    const auto started = std::chrono::steady_clock::now();
    Scan result;
    struct stat rootStat {};
    if (::stat(musicDir.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) {
        // The stored entries stay: a folder on a drive not mounted now may come back.
        engine::log("desktop host: music folder %s not found, no device songs", musicDir.c_str());
        return result;
    }
    const std::string rootKey = rootKeyOf(musicDir);
    const std::string indexFile = file();

    Db db;
    Stored stored;
    std::int64_t rootId = 0;
    std::error_code dirEc;
    if (!m_dataDir.empty()) {
        fs::create_directories(m_dataDir, dirEc);
    }
    if (m_dataDir.empty()) {
        // No data folder: no index.
    } else if (!fs::is_directory(m_dataDir)) {
        tellFailure("cannot make the data folder " + m_dataDir + " (" + dirEc.message() +
                    "); reading every music file without the index");
    } else {
        for (int attempt = 0; attempt < 2 && db.get() == nullptr; ++attempt) {
            std::string problem;
            const Opened opened = openIndex(indexFile, db, problem);
            std::optional<Failure> loadFailure;
            if (opened == Opened::Ready) {
                loadFailure = load(db.get(), rootKey, rootId, stored);
                if (!loadFailure) {
                    break;
                }
                problem = loadFailure->message;
            }
            db.close();
            stored.clear();
            if (opened == Opened::Locked || (loadFailure && loadFailure->busy())) {
                engine::logWarning("desktop host: the music index %s is locked (%s); reading "
                                   "every file without it",
                                   indexFile.c_str(), problem.c_str());
                break;
            }
            if (attempt == 0) {
                engine::logWarning("desktop host: the music index %s is unusable (%s); making it "
                                   "again",
                                   indexFile.c_str(), problem.c_str());
                removeIndexFiles(indexFile);
            } else {
                tellFailure("cannot make the music index " + indexFile + " (" + problem +
                            "); reading every file without it");
            }
        }
    }
    result.indexed = db.get() != nullptr;

    Walk walk(musicDir, stored, nowNs() - m_settleNs, examined, stop);
    result.stopped = !walk.run({0, ns(rootStat.st_mtim), ns(rootStat.st_ctim)});
    Updates& updates = walk.updates();
    if (result.stopped) {
        // Only the files read so far are kept: the folders are listed again next time.
        updates.folders.clear();
        updates.removedFiles.clear();
    } else if (walk.incomplete()) {
        // A folder without its listing would be missing from its parent's stored one: every
        // folder is listed again next time (its files are still known).
        updates.folders.clear();
    } else {
        walk.dropUnvisited();
    }
    if (db.get() != nullptr && !updates.empty()) {
        if (const std::optional<Failure> f = write(db.get(), rootKey, rootId, updates)) {
            tellFailure("cannot update the music index " + indexFile + " (" + f->message + ")");
            const int code = f->code & 0xff;
            if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
                db.close();
                removeIndexFiles(indexFile); // made again by the next scan
            }
        }
    }

    result.tracks = std::move(walk.tracks());
    MusicLibrary::sortTracks(result.tracks);
    result.files = walk.files;
    result.fromIndex = walk.fromIndex;
    result.read = walk.read;
    result.folders = walk.folders;
    result.foldersListed = walk.foldersListed;
    result.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (result.stopped) {
        engine::log("desktop host: music scan of %s stopped after %d files (%.0f ms)",
                    musicDir.c_str(), result.files, result.ms);
    } else {
        engine::log("desktop host: %zu songs in %s (%d from the index, %d read; %d of %d folders "
                    "listed; %.0f ms)",
                    result.tracks.size(), musicDir.c_str(), result.fromIndex, result.read,
                    result.foldersListed, result.folders, result.ms);
    }
    return result;
}

} // namespace desktop
