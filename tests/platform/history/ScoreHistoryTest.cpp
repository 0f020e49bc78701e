// The score history database: plays and totals written and read back after a reopen, the ranking
// of won and lost plays, songs told apart by file, the migration of our older schemas, damaged
// and foreign files kept aside, a newer game's file left alone, and the one import of
// leaderboard.json.
#include "platform/history/ScoreHistory.h"

#include "tests/media/AudioFiles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using history::ScoreHistory;
namespace fs = std::filesystem;

// Binary mode keeps the bytes exact, since tests compare whole database files with this. A file
// that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the next
// line can read the file or open it with SQLite. It does not make the folder: a test writing into
// dir() creates that first.
void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a file as another program would (no checks of ours in between).
void rawSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs the statements in turn and stops at the first that fails, so a long script
    // can be applied in part.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The text belongs to SQLite, so it is copied before sqlite3_free. The result is checked after
    // the close because a failed ASSERT returns at once and would leave the file open. That return
    // leaves this helper, while the calling test goes on.
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Names in the folder starting with `prefix`, sorted.
std::vector<std::string> named(const std::string& dir, const std::string& prefix) {
    // These are bare file names, so callers put dir() in front to read one. The folder must exist,
    // or the iterator throws.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Searching backwards from position 0 can match at the very start or not at all, which
        // makes this a plain "starts with" test.
        if (name.rfind(prefix, 0) == 0) {
            out.push_back(name);
        }
    }
    // A directory is listed in no particular order, so the names are sorted to give the same
    // result on each run.
    std::sort(out.begin(), out.end());
    return out;
}

// True when a captured line holds `text`.
bool logged(const testing_support::LogCapture& log, const std::string& text) {
    // Both iterators below must come from the same vector, so the lines are held in a local
    // instead of being asked for twice.
    const std::vector<std::string> lines = log.texts();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

// "FBSH": the history's application id.
constexpr std::int64_t kApplicationId = 0x46425348;

// The schema as each version of the game made it: step 0 the first, then each migration.
const char* const kSchemaSql[] = {
    "CREATE TABLE plays (id INTEGER PRIMARY KEY, builtin_index INTEGER, path TEXT NOT NULL, "
    "file_size INTEGER, file_mtime INTEGER, title TEXT NOT NULL, score INTEGER NOT NULL, "
    "chart_size INTEGER NOT NULL, perfect INTEGER NOT NULL, nice INTEGER NOT NULL, great INTEGER "
    "NOT NULL, miss INTEGER NOT NULL, storms INTEGER NOT NULL, accuracy REAL NOT NULL, "
    "longest_streak INTEGER NOT NULL, grade INTEGER, won INTEGER NOT NULL, played_at TEXT NOT "
    "NULL);"
    "CREATE TABLE totals (id INTEGER PRIMARY KEY, total INTEGER NOT NULL, recorded_at TEXT NOT "
    "NULL);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);",
    "ALTER TABLE plays ADD COLUMN difficulty TEXT;"
    "ALTER TABLE plays ADD COLUMN replay TEXT;"
    "CREATE INDEX plays_by_song ON plays (builtin_index, path, file_size, file_mtime);",
    "ALTER TABLE plays ADD COLUMN no_fail INTEGER NOT NULL DEFAULT 0;",
    "ALTER TABLE plays ADD COLUMN key_perfect INTEGER;"
    "ALTER TABLE plays ADD COLUMN key_nice INTEGER;"
    "ALTER TABLE plays ADD COLUMN key_great INTEGER;"
    "ALTER TABLE plays ADD COLUMN key_miss INTEGER;"
    "ALTER TABLE plays ADD COLUMN hold_ticks INTEGER;"
    "ALTER TABLE plays ADD COLUMN hold_breaks INTEGER;",
    "ALTER TABLE plays ADD COLUMN rate REAL NOT NULL DEFAULT 1.0;"
    "CREATE TABLE song_offsets (builtin_index INTEGER, path TEXT NOT NULL, file_size INTEGER,"
    " file_mtime INTEGER, offset_ms REAL NOT NULL);"
    "CREATE INDEX song_offsets_by_song ON song_offsets (builtin_index, path, file_size,"
    " file_mtime);",
};
// Entry i takes a file from version i to i + 1, so five entries mean version 5. Raising
// kSchemaVersion without adding its step here stops the build, which keeps the migration test
// covering the newest version.
static_assert(std::size(kSchemaSql) == ScoreHistory::kSchemaVersion,
              "a fixture step for every schema version the game has written");
// There is no column list, so the 18 values must match the 18 columns of step 0 in order. It has
// to run right after that step: once step 1 adds two columns, SQLite refuses the insert.
constexpr const char* kFirstPlay =
    "INSERT INTO plays VALUES (1, 2, 'res/music/Gut_Check.mp3', NULL, NULL, 'Gut Check', 12345, "
    "50, 40, 5, 5, 0, 1, 90.0, 50, 3, 1, '2025-12-01 08:00:00');";

// PRAGMA `name` of a file, read as another program would.
std::int64_t pragma(const std::string& file, const std::string& name) {
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    // Read-only, so asking about a missing file does not create it and looking at a history does
    // not change its bytes.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            value = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    // Closed on the failure path too, because sqlite3_open_v2 can hand back a handle even when it
    // fails.
    sqlite3_close(db);
    return value;
}

// Shared by the history tests. GoogleTest builds a new fixture for each test, so each has its own
// TempDir and no history carries over from one test to the next.
class ScoreHistoryTest : public ::testing::Test {
protected:
    std::string dir() const { return tmp.file("data"); }
    // A play with fixed counts that add up to the chart size (80 + 10 + 5 + 5 = 100). Date,
    // difficulty, replay, key counts and rate keep their defaults, and a test sets those it is
    // about. The path is the same for any index: tests look built-in songs up with an empty path,
    // so the index alone must identify them.
    ScoreHistory::Play play(int builtinIndex, int score, bool won, int grade = -1) const {
        ScoreHistory::Play p;
        p.song = ScoreHistory::songOf(builtinIndex, "res/music/Run.mp3");
        p.title = "Run";
        p.score = score;
        p.chartSize = 100;
        p.perfect = 80;
        p.nice = 10;
        p.great = 5;
        p.miss = 5;
        p.storms = 2;
        p.longestStreak = 61;
        p.accuracy = 88.33;
        p.won = won;
        p.grade = grade;
        return p;
    }
    media::test::TempDir tmp;
};

TEST_F(ScoreHistoryTest, PlaysAndTotalsAreReadBackAfterAReopenAndRankedWonBeforeLost) {
    const std::string song = tmp.file("song.ogg");
    writeAll(song, "first version of the file");
    {
        ScoreHistory history(dir(), [] { return std::time_t(1767225600); }); // 2026-01-01 UTC
        // A grade is passed although the play is lost, so that the later check for -1 shows it is
        // dropped and not merely absent from the start.
        ScoreHistory::Play lost = play(3, 90000, false, 5);
        lost.date = "2026-02-01 10:00:00";
        ASSERT_GT(history.recordPlay(lost), 0);
        ScoreHistory::Play won = play(3, 40000, true, 2);
        const std::int64_t wonId = history.recordPlay(won);
        ASSERT_GT(wonId, 0);
        EXPECT_TRUE(history.setReplay(wonId, "/tmp/run.json")) << "named once it is saved";
        // The database is new and holds a handful of rows, so an id 100 further on has none.
        // Naming a replay for a missing play must report false.
        EXPECT_FALSE(history.setReplay(wonId + 100, "/tmp/none.json"));
        ASSERT_GT(history.recordPlay(play(3, 50000, true, 4)), 0);
        // The highest score of the four, on a play neither won nor free of no-fail, so it comes
        // first if the ranking looks at the score alone.
        ScoreHistory::Play noFail = play(3, 99000, false);
        noFail.noFail = true;
        ASSERT_GT(history.recordPlay(noFail), 0);
        ScoreHistory::Play device = play(-1, 7000, true, 1);
        device.song = ScoreHistory::songOf(-1, song);
        // The quotes and the SQL inside must come back letter for letter. Pasted into a statement
        // as text, the first single quote would end the string there.
        device.title = "It's \"quoted\"'); DROP TABLE plays; --";
        ASSERT_GT(history.recordPlay(device), 0);
        // The two totals of 300 are recorded with the later date first, so the order expected
        // below cannot come from the order of recording.
        ASSERT_TRUE(history.recordTotal(300, "2026-01-05 09:00:00"));
        ASSERT_TRUE(history.recordTotal(900));
        ASSERT_TRUE(history.recordTotal(300, "2026-01-04 09:00:00"));
        EXPECT_EQ(history.schemaVersion(), ScoreHistory::kSchemaVersion);
    }

    // The first object is gone with its scope, so everything read from here on comes from the
    // file.
    ScoreHistory history(dir());
    const std::vector<ScoreHistory::Play> best = history.bestPlays(ScoreHistory::songOf(3, ""), 10);
    ASSERT_EQ(best.size(), 4u);
    // The order expected is won before lost, then without no-fail before with it, then the higher
    // score: 50000 and 40000 (won), 90000 (lost), 99000 (lost with no-fail).
    EXPECT_EQ(best[0].score, 50000);
    EXPECT_EQ(best[1].score, 40000);
    EXPECT_EQ(best[2].score, 90000) << "a lost play never ranks above a won one";
    EXPECT_EQ(best[3].score, 99000) << "nor a no-fail play above one without it";
    EXPECT_TRUE(best[3].noFail);
    EXPECT_FALSE(best[2].noFail);
    EXPECT_FALSE(best[2].won);
    EXPECT_EQ(best[2].grade, -1) << "a lost play has no grade";
    EXPECT_EQ(best[2].date, "2026-02-01 10:00:00");
    EXPECT_EQ(best[1].replay, "/tmp/run.json");
    EXPECT_EQ(best[0].replay, "");
    EXPECT_FALSE(best[0].difficulty.has_value());
    // This play was recorded without a date, so the date was filled in on recording, from the
    // fixed clock given to the first object.
    EXPECT_EQ(best[0].date.substr(0, 4), "2026");
    EXPECT_EQ(best[0].perfect, 80);
    EXPECT_EQ(best[0].nice, 10);
    EXPECT_EQ(best[0].great, 5);
    EXPECT_EQ(best[0].miss, 5);
    EXPECT_EQ(best[0].storms, 2);
    EXPECT_EQ(best[0].longestStreak, 61);
    EXPECT_DOUBLE_EQ(best[0].accuracy, 88.33);
    EXPECT_EQ(history.bestPlays(ScoreHistory::songOf(3, ""), 1).size(), 1u);
    // The won plays have grades 2 and 4, which gives 4. The 5 passed with the lost play must not
    // count.
    EXPECT_EQ(history.bestGrade(ScoreHistory::songOf(3, "")), 4) << "lost plays give no grade";
    EXPECT_EQ(history.bestGrade(ScoreHistory::songOf(4, "")), -1);

    const std::vector<ScoreHistory::PlayedSong> songs = history.playedSongs();
    ASSERT_EQ(songs.size(), 2u);
    // "Latest" means recorded last: the device play carries the clock's date of 2026-01-01,
    // earlier than the lost play's 2026-02-01, and still comes first.
    EXPECT_EQ(songs[0].song.path, song) << "the latest played first";
    EXPECT_EQ(songs[0].title, "It's \"quoted\"'); DROP TABLE plays; --");
    EXPECT_EQ(songs[1].song.builtinIndex, 3);
    EXPECT_EQ(history.bestPlays(ScoreHistory::songOf(-1, song), 10).size(), 1u);
    // The same path holding another file is another song: one of another size, and one of the
    // same size written later (a song replaced by another encoding of the same length).
    const ScoreHistory::Song before = ScoreHistory::songOf(-1, song);
    writeAll(song, "other version of the file");
    // Both texts are 25 bytes long, so the size cannot tell the two files apart and the check
    // below rests on the modification time alone.
    ASSERT_EQ(fs::file_size(song), std::uintmax_t(*before.size));
    // The two writes can fall within the same second, so the time is moved on by five seconds to
    // make sure it differs from the stored one.
    fs::last_write_time(song, fs::last_write_time(song) + std::chrono::seconds(5));
    EXPECT_TRUE(history.bestPlays(ScoreHistory::songOf(-1, song), 10).empty());
    EXPECT_EQ(history.bestGrade(ScoreHistory::songOf(-1, song)), -1);
    writeAll(song, "the second, longer version of the file");
    EXPECT_TRUE(history.bestPlays(ScoreHistory::songOf(-1, song), 10).empty());
    EXPECT_EQ(history.bestGrade(ScoreHistory::songOf(-1, song)), -1);

    const std::vector<ScoreHistory::Total> totals = history.bestTotals(10);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].total, 900);
    EXPECT_EQ(totals[1].date, "2026-01-04 09:00:00") << "the earlier of equal totals first";
    EXPECT_NE(history.totalsTable().find("900"), std::string::npos);
}

TEST_F(ScoreHistoryTest, TheBestGradeAndPlaysAreTakenAtOneDifficultyAndOldRowsAreNormal) {
    ScoreHistory history(dir());
    ScoreHistory::Play old = play(5, 1000, true, 3); // a row from before difficulties
    ASSERT_GT(history.recordPlay(old), 0);
    ScoreHistory::Play hard = play(5, 2000, true, 5);
    hard.difficulty = "hard";
    ASSERT_GT(history.recordPlay(hard), 0);
    ScoreHistory::Play easy = play(5, 500, true, 1);
    easy.difficulty = "easy";
    ASSERT_GT(history.recordPlay(easy), 0);
    const ScoreHistory::Song song = ScoreHistory::songOf(5, "");
    EXPECT_EQ(history.bestGrade(song), 5) << "any difficulty";
    // A play without a difficulty answers for "normal". Of the grades 3 (none set), 5 (hard) and 1
    // (easy), that leaves 3, while a query without a difficulty takes the best of all three.
    EXPECT_EQ(history.bestGrade(song, "normal"), 3);
    EXPECT_EQ(history.bestGrade(song, "hard"), 5);
    EXPECT_EQ(history.bestGrade(song, "easy"), 1);
    EXPECT_EQ(history.bestGrade(ScoreHistory::songOf(6, ""), "hard"), -1);

    // Collects the scores in the order bestPlays ranks them. An empty difficulty stands for all of
    // them.
    auto scores = [&](const std::string& difficulty) {
        std::vector<int> out;
        for (const ScoreHistory::Play& p : history.bestPlays(song, 10, difficulty)) {
            out.push_back(p.score);
        }
        return out;
    };
    EXPECT_EQ(scores(""), (std::vector<int>{2000, 1000, 500}));
    EXPECT_EQ(scores("normal"), std::vector<int>{1000});
    EXPECT_EQ(scores("hard"), std::vector<int>{2000});
    EXPECT_EQ(scores("easy"), std::vector<int>{500});
}

// Plays keep their key judgements and hold ticks apart. A history from before keeps its plays
// without them, and their grades are given again from their stored accuracy by the grade steps
// (the old table gave D to a 99.66 % play and S S S to one with nine misses).
TEST_F(ScoreHistoryTest, KeyJudgementsAndTicksAreKeptApartAndOlderGradesFollowTheirAccuracy) {
    {
        ScoreHistory history(dir());
        ScoreHistory::Play p = play(4, 50600, true, 4);
        // In order: perfect, nice, great, miss, hold ticks, hold breaks. The values differ from
        // the 80, 10, 5 and 5 that play() puts in the sums, so a mix-up of the two sets of columns
        // shows.
        p.keys = ScoreHistory::KeyCounts{301, 25, 0, 2, 26, 1};
        ASSERT_GT(history.recordPlay(p), 0);
        ASSERT_GT(history.recordPlay(play(4, 100, false)), 0);
        const std::vector<ScoreHistory::Play> plays = history.allPlays();
        ASSERT_EQ(plays.size(), 2u);
        ASSERT_TRUE(plays[0].keys.has_value());
        EXPECT_EQ(plays[0].keys->perfect, 301);
        EXPECT_EQ(plays[0].keys->nice, 25);
        EXPECT_EQ(plays[0].keys->great, 0);
        EXPECT_EQ(plays[0].keys->miss, 2);
        EXPECT_EQ(plays[0].keys->holdTicks, 26);
        EXPECT_EQ(plays[0].keys->holdBreaks, 1);
        EXPECT_FALSE(plays[1].keys.has_value());
    }
    // The first history was closed with its scope. Its plays have to go, because the checks
    // further down match rows to the table by position.
    fs::remove_all(dir());
    fs::create_directories(dir());
    const std::string file = dir() + "/" + ScoreHistory::kFileName;
    // A history of schema 3, written before the split: its plays with the old grades.
    {
        ScoreHistory fresh(dir());
        ASSERT_TRUE(fresh.open());
    }
    // Turns a current file back into version 3 by undoing the last two steps: the six key and hold
    // columns, then the rate and the offsets table, whose index goes with it. Lowering
    // user_version is what makes the next open migrate the file again. The application id stays,
    // so this is an older file that already carries it.
    rawSql(file, "ALTER TABLE plays DROP COLUMN key_perfect; ALTER TABLE plays DROP COLUMN "
                 "key_nice; ALTER TABLE plays DROP COLUMN key_great; ALTER TABLE plays DROP "
                 "COLUMN key_miss; ALTER TABLE plays DROP COLUMN hold_ticks; ALTER TABLE plays "
                 "DROP COLUMN hold_breaks; ALTER TABLE plays DROP COLUMN rate; DROP TABLE "
                 "song_offsets; PRAGMA user_version = 3;");
    // One stored play and what should become of it: oldGrade is written to the file, grade is
    // expected after the migration, and -1 stands for no grade (NULL).
    struct Old {
        int perfect, nice, great, miss;
        double accuracy;
        int won, oldGrade, grade;
    };
    // The new grade follows the accuracy alone: 100 gives 6, 99.66 gives 5, 97.47 and 96.91 give
    // 4, 82.4 gives 2 and 49.99 gives 0. The stored grades disagree in both directions, so a
    // migration that merely raised or lowered them would fail.
    const Old olds[] = {
        {360, 0, 0, 0, 100.0, 1, 6, 6},  // nothing but perfects stays S S S
        {300, 3, 0, 0, 99.66, 1, 0, 5},  // was D
        {280, 40, 0, 0, 96.91, 1, 0, 4}, // was D
        {330, 20, 0, 9, 97.47, 1, 6, 4}, // nine misses, was S S S
        {160, 100, 60, 5, 82.4, 1, 5, 2}, {100, 50, 20, 10, 75.0, 0, -1, -1}, // lost: no grade
        {30, 30, 30, 30, 49.99, 1, 0, 0},
    };
    std::string sql;
    for (const Old& o : olds) {
        // The columns are named, so those left out take NULL or their default (no_fail becomes 0).
        // std::to_string writes the accuracy with six decimals, 99.66 as 99.660000, which reads
        // back as the same double and lets the later comparison hold.
        sql += "INSERT INTO plays (builtin_index, path, title, score, chart_size, perfect, nice, "
               "great, miss, storms, accuracy, longest_streak, grade, won, played_at) VALUES (1, "
               "'res/music/Run.mp3', 'Run', 1000, 100, " +
               std::to_string(o.perfect) + ", " + std::to_string(o.nice) + ", " +
               std::to_string(o.great) + ", " + std::to_string(o.miss) + ", 0, " +
               std::to_string(o.accuracy) + ", 10, " +
               (o.oldGrade < 0 ? std::string("NULL") : std::to_string(o.oldGrade)) + ", " +
               std::to_string(o.won) + ", '2025-12-01 08:00:00');";
    }
    rawSql(file, sql);
    ScoreHistory history(dir());
    ASSERT_TRUE(history.open());
    EXPECT_EQ(history.schemaVersion(), ScoreHistory::kSchemaVersion);
    const std::vector<ScoreHistory::Play> plays = history.allPlays();
    ASSERT_EQ(plays.size(), std::size(olds));
    // Row i is compared with table entry i, which relies on allPlays giving the plays in the order
    // they were inserted.
    for (std::size_t i = 0; i < plays.size(); ++i) {
        EXPECT_EQ(plays[i].grade, olds[i].grade) << olds[i].accuracy << " %";
        EXPECT_EQ(plays[i].perfect, olds[i].perfect) << "the sums stay";
        EXPECT_DOUBLE_EQ(plays[i].accuracy, olds[i].accuracy);
        EXPECT_FALSE(plays[i].keys.has_value());
    }
    EXPECT_EQ(history.bestGrade(ScoreHistory::songOf(1, "")), 6);
}

// Our own files from before the application id, at each schema version the game has written:
// each is migrated in place and given the id, its plays kept, nothing kept aside.
TEST_F(ScoreHistoryTest, OurOlderSchemasAreMigratedKeepingTheirPlaysAndGivenTheId) {
    for (int version = 1; version <= ScoreHistory::kSchemaVersion; ++version) {
        SCOPED_TRACE("schema " + std::to_string(version));
        fs::remove_all(dir());
        fs::create_directories(dir());
        const std::string file = dir() + "/" + ScoreHistory::kFileName;
        // The play goes in at version 1, before the later steps run, so it is a row those steps
        // had to carry along, as in a file that was really updated.
        rawSql(file, kSchemaSql[0] + std::string(kFirstPlay) +
                         "INSERT INTO meta VALUES "
                         "('leaderboard_json_imported', "
                         "'none');");
        // Brings the file up to the version under test: for version 3 this runs entries 1 and 2,
        // and for version 1 none.
        for (int v = 1; v < version; ++v) {
            rawSql(file, kSchemaSql[v]);
        }
        // Creating and altering tables does not touch user_version, so it is set by hand. Without
        // it the file would claim version 0.
        rawSql(file, "PRAGMA user_version = " + std::to_string(version));
        ASSERT_EQ(pragma(file, "application_id"), 0);

        // Made before the history so that it also catches what is logged while the file is opened
        // and migrated.
        testing_support::LogCapture log;
        ScoreHistory history(dir());
        ASSERT_TRUE(history.open());
        EXPECT_EQ(history.schemaVersion(), ScoreHistory::kSchemaVersion);
        const std::vector<ScoreHistory::Play> plays = history.allPlays();
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].title, "Gut Check");
        EXPECT_EQ(plays[0].score, 12345);
        EXPECT_EQ(plays[0].grade, 3);
        EXPECT_FALSE(plays[0].difficulty.has_value());
        EXPECT_EQ(plays[0].replay, "");
        EXPECT_FALSE(plays[0].noFail);
        EXPECT_FALSE(plays[0].keys.has_value()) << "the split of an older play is not known";
        EXPECT_DOUBLE_EQ(plays[0].rate, 1.0) << "an older play was at 1";
        ScoreHistory::Play next = play(2, 20000, true, 6);
        next.replay = "replay.input";
        ASSERT_GT(history.recordPlay(next), 0);
        EXPECT_EQ(history.bestPlays(ScoreHistory::songOf(2, ""), 5)[0].replay, "replay.input");
        // The message is expected for versions 1 to 4 and must be missing for the current one,
        // which needs no step and is merely given the id.
        EXPECT_EQ(logged(log, "migrated to schema " + std::to_string(ScoreHistory::kSchemaVersion)),
                  version < ScoreHistory::kSchemaVersion);
        for (const testing_support::LogCapture::Line& line : log.lines()) {
            EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        }
        history.close();
        EXPECT_EQ(pragma(file, "application_id"), kApplicationId);
        EXPECT_TRUE(named(dir(), std::string(ScoreHistory::kFileName) + ".corrupt-").empty());
    }
}

// Files that are no history of this game: each is kept aside byte for byte, said once in plain
// words (no SQL), and a new history is made; the next run finds that one without a word.
TEST_F(ScoreHistoryTest, AForeignOrBrokenFileIsKeptAsideOnceAndANewHistoryStarts) {
    struct Case {
        const char* what;
        std::string sql;
    };
    const std::string ours = "PRAGMA application_id = " + std::to_string(kApplicationId) + ";";
    // No single mark is enough to accept a file. The right id does not excuse a missing table, the
    // right tables do not excuse another program's id, and a version number must fit the tables:
    // the last case has the tables of step 0 but claims 2, without the columns and index that step
    // 1 adds.
    const std::vector<Case> cases = {
        {"a plays(x) table at version 3 without meta", "CREATE TABLE plays (x); PRAGMA "
                                                       "user_version = 3;"},
        {"another program's table at version 0", "CREATE TABLE notes (id, body); INSERT INTO "
                                                 "notes VALUES (1, 'mine');"},
        {"our schema under another program's id",
         kSchemaSql[0] + std::string("PRAGMA user_version = 1; PRAGMA application_id = 7;")},
        {"our id with a table missing", "CREATE TABLE plays (x); PRAGMA user_version = 3;" + ours},
        {"our id at version 0 with tables", "CREATE TABLE totals (x);" + ours},
        {"our schema at version 1 claiming 2", kSchemaSql[0] + std::string("PRAGMA user_version "
                                                                           "= 2;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir());
        fs::create_directories(dir());
        const std::string file = dir() + "/" + ScoreHistory::kFileName;
        rawSql(file, c.sql);
        // Read once rawSql has closed the file, so this is its complete content, to be compared
        // with the copy kept aside.
        const std::string before = readAll(file);
        {
            testing_support::LogCapture log;
            ScoreHistory history(dir());
            EXPECT_TRUE(history.allPlays().empty());
            ASSERT_GT(history.recordPlay(play(1, 777, true, 2)), 0);
            ASSERT_TRUE(history.recordTotal(55));
            const std::vector<std::string> lines = log.texts();
            // Three calls used the history by now, yet the notice must appear once, not once per
            // call.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) {
                                        return l.find("kept aside") != std::string::npos;
                                    }),
                      1);
            // Each case creates a table, so its SQL holds the word CREATE, and a log line quoting
            // the file's schema or a failing statement would be caught here.
            for (const std::string& line : lines) {
                EXPECT_EQ(line.find("CREATE"), std::string::npos) << "no SQL text: " << line;
            }
        }
        const std::vector<std::string> aside =
            named(dir(), std::string(ScoreHistory::kFileName) + ".corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readAll(dir() + "/" + aside[0]), before);

        testing_support::LogCapture log;
        ScoreHistory again(dir());
        EXPECT_EQ(again.allPlays().size(), 1u);
        EXPECT_EQ(again.bestTotals(5).size(), 1u);
        // The message after << is built when the check fails, so texts()[0] is reached when there
        // is at least one line to show.
        EXPECT_TRUE(log.lines().empty()) << log.texts()[0];
        EXPECT_EQ(pragma(file, "application_id"), kApplicationId);
    }
}

TEST_F(ScoreHistoryTest, ADamagedFileIsKeptAsideUnderANewNameEachTimeAndANewHistoryStarts) {
    fs::create_directories(dir());
    const std::string file = dir() + "/" + ScoreHistory::kFileName;
    // A real history with its second page (the plays table) overwritten.
    {
        ScoreHistory history(dir());
        for (int i = 0; i < 50; ++i) {
            ASSERT_GT(history.recordPlay(play(1, i, true, 0)), 0);
        }
    }
    const std::string good = readAll(file);
    std::string broken = good;
    // The overwritten range is the second page of 4096 bytes, SQLite's default page size, so the
    // file must reach past byte 8192.
    ASSERT_GT(broken.size(), 8192u);
    // A table or index page starts with a type byte of 2, 5, 10 or 13. 0x5a is 90, so SQLite
    // reports the page as corrupt when it reads it, while the header on page 1 stays intact.
    std::fill(broken.begin() + 4096, broken.begin() + 8192, '\x5a');
    // The header's write version (byte 18) above 2: SQLite reads such a file but never writes it.
    std::string unwritable = good;
    // Reading such a file succeeds, so a check that just reads would accept it and the next play
    // could not be saved. It must count as damaged when it is opened.
    unwritable[18] = 3;
    // The header's schema format (bytes 44-47) beyond any SQLite's: its schema cannot be read.
    std::string unreadableSchema = good;
    // The field is big-endian, so changing its last byte is enough to turn a small format number
    // into 99.
    unreadableSchema[47] = 99;
    // The header's text encoding (bytes 56-59) none of SQLite's 1 to 3.
    std::string unknownEncoding = good;
    unknownEncoding[59] = 8;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {{"not a database", "this is no database\n"},
                                     {"a damaged page", broken},
                                     {"a format SQLite will not write", unwritable},
                                     {"a schema format SQLite cannot read", unreadableSchema},
                                     {"a text encoding SQLite does not write", unknownEncoding}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the history that the previous round left here, which was closed when that round
        // ended. The folder is not emptied in between, so the files kept aside add up.
        writeAll(file, c.bytes);
        testing_support::LogCapture log;
        ScoreHistory history(dir());
        EXPECT_TRUE(history.allPlays().empty());
        EXPECT_TRUE(logged(log, "kept aside"));
        ASSERT_GT(history.recordPlay(play(1, 777, true, 2)), 0);
        ASSERT_EQ(history.allPlays().size(), 1u);
    }
    const std::vector<std::string> aside =
        named(dir(), std::string(ScoreHistory::kFileName) + ".corrupt-");
    ASSERT_EQ(aside.size(), cases.size()) << "a damaged file does not replace an earlier one";
    std::vector<std::string> kept;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        kept.push_back(readAll(dir() + "/" + aside[i]));
        expected.push_back(cases[i].bytes);
    }
    // The names need not sort in the order of the cases, so both lists are sorted by content and
    // compared as sets of files.
    std::sort(kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected) << "each damaged file is kept as it was";
}

// An index out of step with its table (rows the index lacks: a lookup by song would miss them,
// which SQLite's quick check does not see) is made again from the table; nothing is kept aside.
TEST_F(ScoreHistoryTest, AnIndexOutOfStepWithItsPlaysIsMadeAgainLosingNothing) {
    const std::string file = dir() + "/" + ScoreHistory::kFileName;
    {
        ScoreHistory history(dir());
        ASSERT_GT(history.recordPlay(play(2, 100, true, 1)), 0);
    }
    // Hide the index from SQLite, add a play it does not learn of, then show it again.
    std::int64_t rootPage = 0;
    std::string indexSql;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT rootpage, sql FROM sqlite_master WHERE name = "
                                     "'plays_by_song'",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        // The root page is where the index starts in the file. It is noted so that the schema row
        // can later point to the same, by then outdated, pages.
        rootPage = sqlite3_column_int64(s, 0);
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // into a string first.
        indexSql = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // Deleting the schema row hides the index but leaves its pages alone, where DROP INDEX would
    // free them. Each rawSql call opens a new connection that reads the schema afresh, so the
    // insert that follows does not know of the index.
    rawSql(file, "PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE name = "
                 "'plays_by_song';");
    rawSql(file, "INSERT INTO plays (builtin_index, path, title, score, chart_size, perfect, nice, "
                 "great, miss, storms, accuracy, longest_streak, grade, won, played_at) VALUES (2, "
                 "'res/music/Run.mp3', 'Run', 900, 100, 90, 5, 5, 0, 1, 95.0, 100, 5, 1, "
                 "'2026-12-24 10:00:00');");
    // writable_schema holds for one connection, so it is switched on again. The restored index
    // lists one play while the table has two.
    rawSql(file, "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('index', "
                 "'plays_by_song', 'plays', " +
                     std::to_string(rootPage) + ", '" + indexSql + "');");

    testing_support::LogCapture log;
    ScoreHistory history(dir());
    const std::vector<ScoreHistory::Play> best = history.bestPlays(ScoreHistory::songOf(2, ""), 5);
    // Read through the outdated index, the song would show just the play of 100 points.
    ASSERT_EQ(best.size(), 2u) << "both plays of the song are found";
    EXPECT_EQ(best[0].score, 900);
    EXPECT_TRUE(logged(log, "damaged indexes"));
    EXPECT_TRUE(named(dir(), std::string(ScoreHistory::kFileName) + ".corrupt-").empty());
}

TEST_F(ScoreHistoryTest, AHistoryOfANewerGameIsLeftUntouched) {
    fs::create_directories(dir());
    const std::string file = dir() + "/" + ScoreHistory::kFileName;
    // Our id with a version above ours marks a newer game's file. That is what sets it apart from
    // the foreign files, which are moved aside.
    rawSql(file, "CREATE TABLE future (x); PRAGMA user_version = 99; PRAGMA application_id = " +
                     std::to_string(kApplicationId) + ";");
    const std::string before = readAll(file);
    testing_support::LogCapture log;
    ScoreHistory history(dir());
    // Refused writes are reported as 0 for a play and false for a total, and reads come back
    // empty, so the caller goes on without a history.
    EXPECT_EQ(history.recordPlay(play(0, 1, true, 0)), 0);
    EXPECT_FALSE(history.recordTotal(5));
    EXPECT_TRUE(history.bestTotals(10).empty());
    EXPECT_TRUE(logged(log, "newer game"));
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(named(dir(), std::string(ScoreHistory::kFileName) + ".corrupt-").empty());
}

TEST_F(ScoreHistoryTest, AnExistingLeaderboardFileIsImportedOnce) {
    fs::create_directories(dir());
    // Three entries, the middle one with a text for its total. It is passed over without stopping
    // the import, so two totals arrive.
    writeAll(dir() + "/leaderboard.json",
             R"({"entries": [{"total": 1500, "date": "2026-03-01"}, {"total": "x"},)"
             R"( {"total": 2500, "date": "2026-03-02"}]})");
    {
        ScoreHistory history(dir());
        const std::vector<ScoreHistory::Total> totals = history.bestTotals(10);
        ASSERT_EQ(totals.size(), 2u);
        EXPECT_EQ(totals[0].total, 2500);
        EXPECT_EQ(totals[0].date, "2026-03-02");
        ASSERT_TRUE(history.recordTotal(100));
    }
    ScoreHistory again(dir());
    // Two imported totals and the 100 recorded since. A second import would make it five.
    EXPECT_EQ(again.bestTotals(10).size(), 3u) << "not imported a second time";
    EXPECT_TRUE(fs::exists(dir() + "/leaderboard.json")) << "the old file stays as it was";
}

} // namespace

namespace {

// Plays rank apart by rate; a song's own offset is kept by its identity (a device file by its
// path, size and time: a changed file is another song, with no offset); what the song list sorts
// by comes per song.
TEST_F(ScoreHistoryTest, PlaysRankApartByRateAndEachSongKeepsItsOwnOffset) {
    ScoreHistory history(dir());
    // The score falls as the rows go on while the dates rise, and the best grade sits on the
    // middle row, so a mix-up of score, grade and date shows in the checks below.
    ScoreHistory::Play slow = play(3, 30000, true, 4);
    slow.rate = 0.8;
    slow.date = "2026-12-20 10:00:00";
    ScoreHistory::Play fast = play(3, 20000, true, 5);
    fast.rate = 1.5;
    fast.date = "2026-12-21 10:00:00";
    ScoreHistory::Play normal = play(3, 10000, true, 2);
    normal.date = "2026-12-25 10:00:00";
    for (const auto& p : {slow, fast, normal}) {
        ASSERT_GT(history.recordPlay(p), 0);
    }
    const ScoreHistory::Song run = ScoreHistory::songOf(3, "");
    EXPECT_EQ(history.bestPlays(run, 8).size(), 3u) << "every rate";
    // The empty difficulty asks for any, so the rate alone narrows the result.
    const auto atFast = history.bestPlays(run, 8, "", 1.5);
    ASSERT_EQ(atFast.size(), 1u);
    EXPECT_EQ(atFast[0].score, 20000);
    EXPECT_DOUBLE_EQ(atFast[0].rate, 1.5);
    // The lowest score of the three, yet first at its rate, because the two plays at other rates
    // are left out before ranking.
    EXPECT_EQ(history.bestPlays(run, 8, "", 1.0)[0].score, 10000);

    // Offsets: set, read back after a reopen, changed, removed by 0.
    const std::string file = tmp.file("song.wav");
    writeAll(file, "RIFF....");
    // The size and time are taken from the file now. The variable goes on describing this content,
    // so after the file is rewritten songOf has to be called again to see the change.
    const ScoreHistory::Song device = ScoreHistory::songOf(-1, file);
    EXPECT_FALSE(history.songOffset(device));
    ASSERT_TRUE(history.setSongOffset(device, 25.0));
    ASSERT_TRUE(history.setSongOffset(run, -10.0));
    // The same object is used after close(): the next call opens the file again by itself, so the
    // offsets below are read from disk.
    history.close();
    EXPECT_DOUBLE_EQ(history.songOffset(device).value_or(0), 25.0);
    EXPECT_DOUBLE_EQ(history.songOffset(run).value_or(0), -10.0);
    // The index on song_offsets is not unique, so the schema does not prevent two rows for a song.
    // A second call has to take the place of the first.
    ASSERT_TRUE(history.setSongOffset(device, 30.0));
    EXPECT_DOUBLE_EQ(history.songOffset(device).value_or(0), 30.0) << "one offset a song";
    // The text grows from 8 to 17 bytes, so the size alone makes this another song, whatever the
    // file time says.
    writeAll(file, "RIFF.... and more");
    EXPECT_FALSE(history.songOffset(ScoreHistory::songOf(-1, file))) << "a changed file";
    ASSERT_TRUE(history.setSongOffset(run, 0.0));
    EXPECT_FALSE(history.songOffset(run)) << "0 removes it";

    // The song list's sort keys.
    const auto stats = history.songStats("normal");
    // The three plays at three rates fold into one row for the song, and plays without a
    // difficulty count as normal here too.
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].song.builtinIndex, 3);
    // The best grade and the latest date come from different plays: 5 from the one at rate 1.5,
    // the date from the one at rate 1.
    EXPECT_EQ(stats[0].bestGrade, 5);
    EXPECT_EQ(stats[0].lastPlayed, "2026-12-25 10:00:00");
}

} // namespace
