// The score history on SQLite.
#include "platform/history/ScoreHistory.h"

#include "engine/base/AtomicFile.h"
#include "engine/base/Log.h"
#include "platform/history/Leaderboard.h"
#include "platform/history/SqliteSchema.h"
#include "platform/history/SqliteStatement.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace history {

namespace {

constexpr int kBusyMs = 2000;
constexpr const char* kImportedKey = "leaderboard_json_imported";
// "FBSH" in PRAGMA application_id: a database of another program is not taken for a history.
constexpr std::int64_t kApplicationId = 0x46425348;

// The score history's statements log their failures.
class Statement : public SqliteStatement {
public:
    Statement(sqlite3* db, const char* sql) : SqliteStatement(db, sql, "score history") {}
};

bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        engine::logError("score history: %s", error != nullptr ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        return false;
    }
    return true;
}

// BEGIN IMMEDIATE … COMMIT; rolled back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : m_db(db), m_open(exec(db, "BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (m_open) {
            exec(m_db, "ROLLBACK");
        }
    }
    bool ok() const { return m_open; }
    bool commit() {
        if (!m_open) {
            return false;
        }
        m_open = !exec(m_db, "COMMIT");
        return !m_open;
    }

private:
    sqlite3* m_db;
    bool m_open;
};

// The schema, one step per version: step i takes a file of version i to version i + 1.
constexpr const char* kMigrations[ScoreHistory::kSchemaVersion] = {
    // 1: the plays, the totals board and the history's own notes.
    "CREATE TABLE plays ("
    " id INTEGER PRIMARY KEY,"
    " builtin_index INTEGER,"
    " path TEXT NOT NULL,"
    " file_size INTEGER,"
    " file_mtime INTEGER,"
    " title TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " chart_size INTEGER NOT NULL,"
    " perfect INTEGER NOT NULL,"
    " nice INTEGER NOT NULL,"
    " great INTEGER NOT NULL,"
    " miss INTEGER NOT NULL,"
    " storms INTEGER NOT NULL,"
    " accuracy REAL NOT NULL,"
    " longest_streak INTEGER NOT NULL,"
    " grade INTEGER,"
    " won INTEGER NOT NULL,"
    " played_at TEXT NOT NULL);"
    "CREATE TABLE totals (id INTEGER PRIMARY KEY, total INTEGER NOT NULL,"
    " recorded_at TEXT NOT NULL);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);",
    // 2: a difficulty, the replay file of a play, and lookups by song.
    "ALTER TABLE plays ADD COLUMN difficulty TEXT;"
    "ALTER TABLE plays ADD COLUMN replay TEXT;"
    "CREATE INDEX plays_by_song ON plays (builtin_index, path, file_size, file_mtime);",
    // 3: whether a lost play went on to its end with no fail.
    "ALTER TABLE plays ADD COLUMN no_fail INTEGER NOT NULL DEFAULT 0;",
    // 4: the key judgements and the ticks of held holds apart (perfect .. miss are their sums);
    // NULL in the plays stored before. Those plays' grades are given again by the grade steps
    // of their stored accuracy (PlayRules::grade; S S S for nothing but perfects), as the split
    // that the grade now takes is not known for them.
    "ALTER TABLE plays ADD COLUMN key_perfect INTEGER;"
    "ALTER TABLE plays ADD COLUMN key_nice INTEGER;"
    "ALTER TABLE plays ADD COLUMN key_great INTEGER;"
    "ALTER TABLE plays ADD COLUMN key_miss INTEGER;"
    "ALTER TABLE plays ADD COLUMN hold_ticks INTEGER;"
    "ALTER TABLE plays ADD COLUMN hold_breaks INTEGER;"
    "UPDATE plays SET grade = CASE"
    " WHEN nice = 0 AND great = 0 AND miss = 0 THEN 6"
    " WHEN round(accuracy * 100) >= 9900 THEN 5 WHEN round(accuracy * 100) >= 9500 THEN 4"
    " WHEN round(accuracy * 100) >= 9000 THEN 3 WHEN round(accuracy * 100) >= 8000 THEN 2"
    " WHEN round(accuracy * 100) >= 7000 THEN 1 ELSE 0 END WHERE won = 1;",
    // 5: the playback rate of a play, and each song's own audio offset.
    "ALTER TABLE plays ADD COLUMN rate REAL NOT NULL DEFAULT 1.0;"
    "CREATE TABLE song_offsets (builtin_index INTEGER, path TEXT NOT NULL, file_size INTEGER,"
    " file_mtime INTEGER, offset_ms REAL NOT NULL);"
    "CREATE INDEX song_offsets_by_song ON song_offsets (builtin_index, path, file_size,"
    " file_mtime);",
};

// The schema this game makes at `version` (1 to kSchemaVersion), made once in memory.
const std::string& schemaAt(int version) {
    static const std::vector<std::string> schemas = [] {
        std::vector<std::string> out(ScoreHistory::kSchemaVersion + 1);
        std::string sql;
        for (int v = 0; v < ScoreHistory::kSchemaVersion; ++v) {
            sql += kMigrations[v];
            out[std::size_t(v) + 1] = sqliteSchemaOf(sql);
        }
        return out;
    }();
    return schemas[std::size_t(version)];
}

constexpr const char* kPlayColumns =
    "builtin_index, path, file_size, file_mtime, title, difficulty, score, chart_size, perfect, "
    "nice, great, miss, storms, longest_streak, accuracy, grade, won, played_at, replay, no_fail, "
    "key_perfect, key_nice, key_great, key_miss, hold_ticks, hold_breaks, rate";

// A song's rows: the built-in index, or no index and the same path, size and time.
constexpr const char* kSameSong =
    "((?1 >= 0 AND builtin_index = ?1) OR (?1 < 0 AND builtin_index IS NULL AND path = ?2 AND "
    "file_size IS ?3 AND file_mtime IS ?4))";

// Rows of difficulty ?6; plays recorded before difficulties were all of the Normal chart.
constexpr const char* kSameDifficulty =
    " AND (difficulty = ?6 OR (difficulty IS NULL AND ?6 = 'normal'))";

void bindSong(Statement& s, const ScoreHistory::Song& song) {
    s.bind(1, song.builtinIndex >= 0 ? song.builtinIndex : -1);
    s.bind(2, song.path);
    s.bind(3, song.size);
    s.bind(4, song.mtime);
}

ScoreHistory::Play playOf(const Statement& s) {
    ScoreHistory::Play p;
    p.song.builtinIndex = s.isNull(0) ? -1 : s.integer(0);
    p.song.path = s.text(1);
    p.song.size = s.optionalInt(2);
    p.song.mtime = s.optionalInt(3);
    p.title = s.text(4);
    if (!s.isNull(5)) {
        p.difficulty = s.text(5);
    }
    p.score = s.integer(6);
    p.chartSize = s.integer(7);
    p.perfect = s.integer(8);
    p.nice = s.integer(9);
    p.great = s.integer(10);
    p.miss = s.integer(11);
    p.storms = s.integer(12);
    p.longestStreak = s.integer(13);
    p.accuracy = s.real(14);
    p.grade = s.isNull(15) ? -1 : s.integer(15);
    p.won = s.integer(16) != 0;
    p.date = s.text(17);
    p.replay = s.text(18);
    p.noFail = s.integer(19) != 0;
    if (!s.isNull(20)) {
        p.keys = ScoreHistory::KeyCounts{s.integer(20), s.integer(21), s.integer(22),
                                         s.integer(23), s.integer(24), s.integer(25)};
    }
    p.rate = s.real(26);
    return p;
}

std::string keepAside(const std::string& path) {
    std::string error;
    const std::string aside = engine::keepFileAside(path, &error);
    if (aside.empty()) {
        engine::logError("score history: %s cannot be kept aside (%s)", path.c_str(),
                         error.c_str());
    }
    return aside;
}

} // namespace

ScoreHistory::ScoreHistory(std::string dataDir, std::function<std::time_t()> now)
    : m_dataDir(std::move(dataDir)), m_now(std::move(now)) {}

ScoreHistory::~ScoreHistory() {
    close();
}

void ScoreHistory::close() {
    if (m_db != nullptr) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

std::string ScoreHistory::now() const {
    const std::time_t t = m_now ? m_now() : std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

ScoreHistory::Song ScoreHistory::songOf(int builtinIndex, const std::string& path) {
    Song song;
    song.builtinIndex = builtinIndex >= 0 ? builtinIndex : -1;
    song.path = path;
    struct stat st {};
    if (song.builtinIndex < 0 && ::stat(path.c_str(), &st) == 0) {
        song.size = std::int64_t(st.st_size);
        song.mtime = std::int64_t(st.st_mtime);
    }
    return song;
}

namespace {

// SQLite's whole check of the file: true when it says "ok"; `rc` is SQLITE_ROW when it ran.
bool check(sqlite3* db, int& rc) {
    SqliteStatement s(db, "PRAGMA integrity_check(1)");
    rc = s.step();
    return rc == SQLITE_ROW && s.text(0) == "ok";
}

} // namespace

bool ScoreHistory::openFile(bool& damaged, bool& checkFailed) {
    checkFailed = false;
    damaged = sqliteHeaderUnwritable(file());
    if (damaged) {
        return false;
    }
    const std::string path = file();
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        engine::logError("score history: cannot open %s (%s)", path.c_str(),
                         m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyMs);
    sqlite3_extended_result_codes(m_db, 1);
    // The file's own check: a file that is no database or a damaged one fails it. Its failures
    // are told in plain words by the caller (damage) or here, not as SQL. The whole check, as
    // the lighter one misses indexes out of step with their tables (lookups by song would miss
    // plays). A file that runs the check and fails it may be ours with damaged indexes: the
    // caller rebuilds them once it knows the file is a history.
    int rc = SQLITE_OK;
    checkFailed = !check(m_db, rc);
    const int primary = rc & 0xff;
    // SQLITE_ERROR on this statement: a schema or file format that SQLite cannot read;
    // SQLITE_NOMEM: sizes in the file that SQLite will not allocate (nothing a history holds).
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
        primary == SQLITE_NOMEM) {
        damaged = true;
        return false;
    }
    if (rc != SQLITE_ROW) {
        // Busy past the wait, unreadable: the file is left as it is.
        engine::logError("score history: cannot read %s (%s); it is left as it is and this run "
                         "keeps no history",
                         path.c_str(), sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

namespace {

// What a history file holds, from its header and its schema.
struct FileState {
    enum What {
        Ready,   // this game's history at the current version
        Migrate, // empty, or this game's at an older version: brought up to date
        Newer,   // this game's history of a later version: left alone
        Foreign, // another program's database, or a schema this game never made
        Failed,  // could not be read (locked, unreadable): logged, left alone
    };
    What what = Failed;
    int version = 0;
    std::string why; // Foreign: what the file is, in the player's words
};

FileState examine(sqlite3* db) {
    Statement header(db, "SELECT (SELECT application_id FROM pragma_application_id),"
                         " (SELECT user_version FROM pragma_user_version),"
                         " (SELECT count(*) FROM sqlite_master)");
    if (header.step() != SQLITE_ROW) {
        return {};
    }
    const std::int64_t id = header.int64(0);
    const std::int64_t version = header.int64(1);
    const std::int64_t objects = header.int64(2);
    const bool ours = id == kApplicationId;
    if (id != 0 && !ours) {
        return {FileState::Foreign, 0, "another program's database"};
    }
    if (version == 0 && objects == 0) {
        return {FileState::Migrate, 0, {}};
    }
    if (ours && version > ScoreHistory::kSchemaVersion) {
        return {FileState::Newer, int(std::min<std::int64_t>(version, 1 << 30)), {}};
    }
    if (version < 1 || version > ScoreHistory::kSchemaVersion) {
        return {FileState::Foreign, 0, ours ? "a history without its version" : "not a history"};
    }
    const std::optional<std::string> schema = sqliteSchema(db);
    if (!schema) {
        return {};
    }
    if (*schema != schemaAt(int(version))) {
        return {FileState::Foreign, 0,
                ours ? "a history with a damaged schema" : "another program's database"};
    }
    // Histories written before the application id (version 1 to 3, id 0) are this game's too.
    return {ours && version == ScoreHistory::kSchemaVersion ? FileState::Ready : FileState::Migrate,
            int(version),
            {}};
}

} // namespace

bool ScoreHistory::open() {
    if (m_db != nullptr) {
        return true;
    }
    if (m_unusable) {
        return false;
    }
    if (!engine::ensureFolder(m_dataDir)) {
        m_unusable = true;
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool damaged = false;
        bool checkFailed = false;
        std::string why = "damaged or not a database";
        if (openFile(damaged, checkFailed)) {
            const Prepared prepared = prepare(why, checkFailed);
            if (prepared == Prepared::Ready) {
                importLeaderboard();
                return true;
            }
            if (prepared == Prepared::Unusable) {
                break;
            }
        } else if (!damaged) {
            break; // busy, unreadable, ...: logged; the file is left as it is
        }
        close();
        if (attempt > 0 || !startAnew(why)) {
            break;
        }
    }
    close();
    m_unusable = true;
    return false;
}

bool ScoreHistory::startAnew(const std::string& why) {
    const std::string aside = keepAside(file());
    if (aside.empty()) {
        return false;
    }
    // A journal left beside the file belongs to it, not to the new history.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        if (std::filesystem::exists(file() + suffix, ec)) {
            keepAside(file() + suffix);
        }
    }
    engine::logError("score history: %s could not be used as the score history (%s); it is kept "
                     "aside as %s and a new history begins",
                     file().c_str(), why.c_str(), aside.c_str());
    return true;
}

sqlite3* ScoreHistory::db() {
    return open() ? m_db : nullptr;
}

int ScoreHistory::schemaVersion() {
    if (m_db == nullptr) {
        return 0;
    }
    Statement s(m_db, "PRAGMA user_version");
    return s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

ScoreHistory::Prepared ScoreHistory::prepare(std::string& why, bool checkFailed) {
    FileState state = examine(m_db);
    if (checkFailed && state.what != FileState::Newer) {
        // Only a history of this game is mended; anything else is kept aside untouched, and a
        // newer game's file is left to it, damaged or not (below).
        if (state.what == FileState::Foreign) {
            why = state.why;
            return Prepared::Foreign;
        }
        if (state.what != FileState::Ready && state.what != FileState::Migrate) {
            return Prepared::Foreign; // damaged: `why` says so already
        }
    }
    if (state.what == FileState::Migrate || (checkFailed && state.what == FileState::Ready)) {
        // The indexes' rebuild and the migration in one transaction: a file that neither mends
        // is kept aside as it was.
        Transaction t(m_db);
        if (!t.ok()) {
            return Prepared::Unusable;
        }
        // Again under the write lock: another game may have just brought it up to date.
        state = examine(m_db);
        const bool migrate = state.what == FileState::Migrate;
        if (migrate || state.what == FileState::Ready) {
            int rc = SQLITE_OK;
            if (checkFailed &&
                (sqlite3_exec(m_db, "REINDEX", nullptr, nullptr, nullptr) != SQLITE_OK ||
                 !check(m_db, rc))) {
                return Prepared::Foreign; // damaged beyond its indexes
            }
            for (int v = migrate ? state.version : kSchemaVersion; v < kSchemaVersion; ++v) {
                if (!exec(m_db, kMigrations[v])) {
                    // Rolled back. A lock, a full disk or a read-only file leaves the file as
                    // it is; any other failure is a file the steps cannot take (one this game
                    // did not write): it is kept aside.
                    const int code = sqlite3_errcode(m_db) & 0xff;
                    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL ||
                        code == SQLITE_IOERR || code == SQLITE_READONLY || code == SQLITE_NOMEM ||
                        code == SQLITE_CANTOPEN) {
                        engine::logError("score history: %s cannot be brought to schema %d",
                                         file().c_str(), v + 1);
                        return Prepared::Unusable;
                    }
                    why = "a history this game cannot bring up to date";
                    return Prepared::Foreign;
                }
            }
            char pragmas[96];
            std::snprintf(pragmas, sizeof pragmas,
                          "PRAGMA user_version = %d; PRAGMA application_id = %lld", kSchemaVersion,
                          (long long)kApplicationId);
            if ((migrate && !exec(m_db, pragmas)) || !t.commit()) {
                return Prepared::Unusable;
            }
            if (checkFailed) {
                engine::logWarning("score history: %s had damaged indexes; they are made again "
                                   "from its plays",
                                   file().c_str());
            }
            if (migrate && state.version > 0 && state.version < kSchemaVersion) {
                engine::log("score history: %s migrated to schema %d", file().c_str(),
                            kSchemaVersion);
            } else if (migrate && state.version > 0) {
                engine::log("score history: %s given its application id", file().c_str());
            }
            return Prepared::Ready;
        }
    }
    switch (state.what) {
    case FileState::Ready:
        return Prepared::Ready;
    case FileState::Newer:
        engine::logError("score history: %s is of a newer game (schema %d, this one knows %d); it "
                         "is left as it is and this run keeps no history",
                         file().c_str(), state.version, kSchemaVersion);
        return Prepared::Unusable;
    case FileState::Foreign:
        why = state.why;
        return Prepared::Foreign;
    default:
        return Prepared::Unusable;
    }
}

void ScoreHistory::importLeaderboard() {
    {
        Statement done(m_db, "SELECT 1 FROM meta WHERE key = ?1");
        done.bind(1, std::string(kImportedKey));
        if (done.step() == SQLITE_ROW) {
            return;
        }
    }
    Leaderboard board(m_dataDir);
    std::string text;
    const int err = engine::readWholeFile(board.file(), text);
    if (err != 0 && err != ENOENT) {
        engine::logError("score history: cannot read %s (%s); its totals are imported later",
                         board.file().c_str(), std::strerror(err));
        return;
    }
    // A corrupt file is kept aside by the board's own reader; its usable entries come over.
    const std::vector<Leaderboard::Entry> entries =
        err == ENOENT ? std::vector<Leaderboard::Entry>{} : board.entries();
    Transaction t(m_db);
    if (!t.ok()) {
        return;
    }
    for (const Leaderboard::Entry& e : entries) {
        Statement one(m_db, "INSERT INTO totals (total, recorded_at) VALUES (?1, ?2)");
        one.bind(1, e.total);
        one.bind(2, e.date);
        if (!one.run()) {
            return;
        }
    }
    Statement mark(m_db, "INSERT INTO meta (key, value) VALUES (?1, ?2)");
    mark.bind(1, std::string(kImportedKey));
    mark.bind(2, err == ENOENT ? std::string("none") : now());
    if (mark.run() && t.commit() && !entries.empty()) {
        engine::log("score history: %zu totals imported from %s", entries.size(),
                    board.file().c_str());
    }
}

std::int64_t ScoreHistory::recordPlay(const Play& play) {
    const std::int64_t id = insertPlay(play);
    m_writeFailed = m_writeFailed || id == 0;
    return id;
}

bool ScoreHistory::recordTotal(std::int64_t total, const std::string& date) {
    const bool ok = insertTotal(total, date);
    m_writeFailed = m_writeFailed || !ok;
    return ok;
}

std::int64_t ScoreHistory::insertPlay(const Play& play) {
    sqlite3* handle = db();
    if (handle == nullptr) {
        return 0;
    }
    Transaction t(handle);
    Statement s(handle,
                "INSERT INTO plays (builtin_index, path, file_size, file_mtime, title, difficulty, "
                "score, chart_size, perfect, nice, great, miss, storms, longest_streak, accuracy, "
                "grade, won, played_at, replay, no_fail, key_perfect, key_nice, key_great, "
                "key_miss, hold_ticks, hold_breaks, rate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, "
                "?25, ?26, ?27)");
    if (!t.ok() || !s.ok()) {
        return 0;
    }
    if (play.song.builtinIndex >= 0) {
        s.bind(1, play.song.builtinIndex);
    } else {
        s.bindNull(1);
    }
    s.bind(2, play.song.path);
    s.bind(3, play.song.size);
    s.bind(4, play.song.mtime);
    s.bind(5, play.title);
    s.bind(6, play.difficulty);
    s.bind(7, play.score);
    s.bind(8, play.chartSize);
    s.bind(9, play.perfect);
    s.bind(10, play.nice);
    s.bind(11, play.great);
    s.bind(12, play.miss);
    s.bind(13, play.storms);
    s.bind(14, play.longestStreak);
    s.bind(15, play.accuracy);
    if (play.won && play.grade >= 0) {
        s.bind(16, play.grade);
    } else {
        s.bindNull(16);
    }
    s.bind(17, play.won ? 1 : 0);
    s.bind(18, play.date.empty() ? now() : play.date);
    if (play.replay.empty()) {
        s.bindNull(19);
    } else {
        s.bind(19, play.replay);
    }
    s.bind(20, play.noFail ? 1 : 0);
    if (play.keys) {
        const KeyCounts& k = *play.keys;
        int column = 21;
        for (int value : {k.perfect, k.nice, k.great, k.miss, k.holdTicks, k.holdBreaks}) {
            s.bind(column++, value);
        }
    } else {
        for (int column = 21; column <= 26; ++column) {
            s.bindNull(column);
        }
    }
    s.bind(27, play.rate);
    if (!s.run()) {
        return 0;
    }
    const std::int64_t id = sqlite3_last_insert_rowid(handle);
    return t.commit() ? id : 0;
}

bool ScoreHistory::setReplay(std::int64_t playId, const std::string& file) {
    if (playId <= 0) {
        return false;
    }
    sqlite3* handle = db();
    bool found = false;
    bool written = false;
    if (handle != nullptr) {
        Transaction t(handle);
        Statement s(handle, "UPDATE plays SET replay = ?1 WHERE id = ?2");
        if (t.ok() && s.ok()) {
            s.bind(1, file);
            s.bind(2, playId);
            written = s.run();
            found = written && sqlite3_changes(handle) == 1;
            written = written && t.commit();
        }
    }
    // A play that is not there is the caller's mistake, not a failed write.
    m_writeFailed = m_writeFailed || !written;
    return written && found;
}

bool ScoreHistory::insertTotal(std::int64_t total, const std::string& date) {
    sqlite3* handle = db();
    if (handle == nullptr) {
        return false;
    }
    Transaction t(handle);
    Statement s(handle, "INSERT INTO totals (total, recorded_at) VALUES (?1, ?2)");
    if (!t.ok() || !s.ok()) {
        return false;
    }
    s.bind(1, total);
    s.bind(2, date.empty() ? now() : date);
    return s.run() && t.commit();
}

std::vector<ScoreHistory::Play> ScoreHistory::bestPlays(const Song& song, std::size_t count,
                                                        const std::string& difficulty,
                                                        std::optional<double> rate) {
    std::vector<Play> out;
    sqlite3* handle = db();
    if (handle == nullptr) {
        return out;
    }
    const std::string sql = std::string("SELECT ") + kPlayColumns + " FROM plays WHERE " +
                            kSameSong + (difficulty.empty() ? "" : kSameDifficulty) +
                            (rate ? " AND abs(rate - ?7) < 0.001" : "") +
                            " ORDER BY won DESC, no_fail ASC, score DESC, id ASC LIMIT ?5";
    Statement s(handle, sql.c_str());
    bindSong(s, song);
    s.bind(5, std::int64_t(count));
    if (!difficulty.empty()) {
        s.bind(6, difficulty);
    }
    if (rate) {
        s.bind(7, *rate);
    }
    while (s.step() == SQLITE_ROW) {
        out.push_back(playOf(s));
    }
    return out;
}

std::vector<ScoreHistory::Play> ScoreHistory::allPlays() {
    std::vector<Play> out;
    sqlite3* handle = db();
    if (handle == nullptr) {
        return out;
    }
    const std::string sql = std::string("SELECT ") + kPlayColumns + " FROM plays ORDER BY id";
    Statement s(handle, sql.c_str());
    while (s.step() == SQLITE_ROW) {
        out.push_back(playOf(s));
    }
    return out;
}

int ScoreHistory::bestGrade(const Song& song, const std::string& difficulty) {
    sqlite3* handle = db();
    if (handle == nullptr) {
        return -1;
    }
    const std::string sql = std::string("SELECT MAX(grade) FROM plays WHERE won = 1 AND ") +
                            kSameSong + (difficulty.empty() ? "" : kSameDifficulty);
    Statement s(handle, sql.c_str());
    bindSong(s, song);
    if (!difficulty.empty()) {
        s.bind(6, difficulty);
    }
    return s.step() == SQLITE_ROW && !s.isNull(0) ? s.integer(0) : -1;
}

std::vector<ScoreHistory::PlayedSong> ScoreHistory::playedSongs() {
    std::vector<PlayedSong> out;
    sqlite3* handle = db();
    if (handle == nullptr) {
        return out;
    }
    // SQLite gives the bare columns of the row where MAX(id) is found: the latest play's title.
    Statement s(handle, "SELECT builtin_index, path, file_size, file_mtime, title, MAX(id) AS last "
                        "FROM plays GROUP BY builtin_index, "
                        "CASE WHEN builtin_index IS NULL THEN path END, "
                        "CASE WHEN builtin_index IS NULL THEN file_size END, "
                        "CASE WHEN builtin_index IS NULL THEN file_mtime END "
                        "ORDER BY last DESC");
    while (s.step() == SQLITE_ROW) {
        PlayedSong p;
        p.song.builtinIndex = s.isNull(0) ? -1 : s.integer(0);
        p.song.path = s.text(1);
        p.song.size = s.optionalInt(2);
        p.song.mtime = s.optionalInt(3);
        p.title = s.text(4);
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<ScoreHistory::SongStat> ScoreHistory::songStats(const std::string& difficulty) {
    std::vector<SongStat> out;
    sqlite3* handle = db();
    if (handle == nullptr) {
        return out;
    }
    // Per song: the best grade of its won plays at the difficulty, and its latest play.
    Statement s(handle,
                "SELECT builtin_index, path, file_size, file_mtime, "
                "MAX(CASE WHEN won = 1 AND (difficulty = ?1 OR (difficulty IS NULL AND ?1 = "
                "'normal')) THEN grade END), MAX(played_at) FROM plays GROUP BY builtin_index, "
                "CASE WHEN builtin_index IS NULL THEN path END, "
                "CASE WHEN builtin_index IS NULL THEN file_size END, "
                "CASE WHEN builtin_index IS NULL THEN file_mtime END");
    s.bind(1, difficulty);
    while (s.step() == SQLITE_ROW) {
        SongStat stat;
        stat.song.builtinIndex = s.isNull(0) ? -1 : s.integer(0);
        stat.song.path = s.text(1);
        stat.song.size = s.optionalInt(2);
        stat.song.mtime = s.optionalInt(3);
        stat.bestGrade = s.isNull(4) ? -1 : s.integer(4);
        stat.lastPlayed = s.text(5);
        out.push_back(std::move(stat));
    }
    return out;
}

std::optional<double> ScoreHistory::songOffset(const Song& song) {
    sqlite3* handle = db();
    if (handle == nullptr) {
        return std::nullopt;
    }
    const std::string sql =
        std::string("SELECT offset_ms FROM song_offsets WHERE ") + kSameSong + " LIMIT 1";
    Statement s(handle, sql.c_str());
    bindSong(s, song);
    if (s.step() == SQLITE_ROW) {
        return s.real(0);
    }
    return std::nullopt;
}

bool ScoreHistory::setSongOffset(const Song& song, double ms) {
    sqlite3* handle = db();
    if (handle == nullptr) {
        return false;
    }
    Transaction t(handle);
    const std::string remove = std::string("DELETE FROM song_offsets WHERE ") + kSameSong;
    Statement gone(handle, remove.c_str());
    if (!t.ok() || !gone.ok()) {
        return false;
    }
    bindSong(gone, song);
    if (!gone.run()) {
        return false;
    }
    if (ms != 0.0) {
        Statement add(handle, "INSERT INTO song_offsets (builtin_index, path, file_size, "
                              "file_mtime, offset_ms) VALUES (?1, ?2, ?3, ?4, ?5)");
        if (song.builtinIndex >= 0) {
            add.bind(1, song.builtinIndex);
        } else {
            add.bindNull(1);
        }
        add.bind(2, song.path);
        add.bind(3, song.size);
        add.bind(4, song.mtime);
        add.bind(5, ms);
        if (!add.run()) {
            return false;
        }
    }
    return t.commit();
}

std::vector<ScoreHistory::Total> ScoreHistory::bestTotals(std::size_t count) {
    std::vector<Total> out;
    sqlite3* handle = db();
    if (handle == nullptr) {
        return out;
    }
    Statement s(handle, "SELECT total, recorded_at FROM totals ORDER BY total DESC, recorded_at "
                        "ASC, id ASC LIMIT ?1");
    s.bind(1, std::int64_t(count));
    while (s.step() == SQLITE_ROW) {
        out.push_back({s.int64(0), s.text(1)});
    }
    return out;
}

std::string ScoreHistory::totalsTable() {
    return Leaderboard::tableOf(bestTotals(10));
}

} // namespace history
