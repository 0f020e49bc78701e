#!/usr/bin/env python3
"""Writes the seed files of fuzz_history_file and fuzz_library_index (tests/fuzz/corpus/).

Each seed is a small database (512-byte pages) the stores may meet: the game's own files at each
schema version, with and without their application id, other programs' files, a newer game's,
and the shapes of the faults found so far. Run from anywhere: python3 tests/fuzz/make_sqlite_seeds.py
"""
import os
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HISTORY_ID = 0x46425348  # "FBSH"
INDEX_ID = 0x46424C49  # "FBLI"

HISTORY_STEPS = [
    "CREATE TABLE plays (id INTEGER PRIMARY KEY, builtin_index INTEGER, path TEXT NOT NULL,"
    " file_size INTEGER, file_mtime INTEGER, title TEXT NOT NULL, score INTEGER NOT NULL,"
    " chart_size INTEGER NOT NULL, perfect INTEGER NOT NULL, nice INTEGER NOT NULL, great INTEGER"
    " NOT NULL, miss INTEGER NOT NULL, storms INTEGER NOT NULL, accuracy REAL NOT NULL,"
    " longest_streak INTEGER NOT NULL, grade INTEGER, won INTEGER NOT NULL, played_at TEXT NOT"
    " NULL);"
    "CREATE TABLE totals (id INTEGER PRIMARY KEY, total INTEGER NOT NULL, recorded_at TEXT NOT"
    " NULL);"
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
]
CURRENT = len(HISTORY_STEPS)

HISTORY_ROWS = [
    "INSERT INTO plays (builtin_index, path, file_size, file_mtime, title, score, chart_size,"
    " perfect, nice, great, miss, storms, accuracy, longest_streak, grade, won, played_at) VALUES"
    " (4, 'res/music/Run.mp3', NULL, NULL, 'Run', 50000, 100, 80, 10, 5, 5, 2, 88.3, 61, 4, 1,"
    " '2026-12-01 08:00:00');",
    "INSERT INTO plays (builtin_index, path, file_size, file_mtime, title, score, chart_size,"
    " perfect, nice, great, miss, storms, accuracy, longest_streak, grade, won, played_at) VALUES"
    " (NULL, '/m/a b.flac', 4096, 1766000000, 'It''s', 7000, 40, 10, 5, 5, 10, 0, 40.0, 9, NULL,"
    " 0, '2026-12-02 09:00:00');",
    "INSERT INTO totals (total, recorded_at) VALUES (900, '2026-12-01 08:01:00'),"
    " (300, '2026-12-02 09:01:00');",
    "INSERT INTO meta VALUES ('leaderboard_json_imported', 'none');",
]

INDEX_SCHEMA = (
    "CREATE TABLE roots (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);"
    "CREATE TABLE folders (root INTEGER NOT NULL, path TEXT NOT NULL, mtime INTEGER NOT NULL,"
    " ctime INTEGER NOT NULL, PRIMARY KEY (root, path)) WITHOUT ROWID;"
    "CREATE TABLE files (root INTEGER NOT NULL, folder TEXT NOT NULL, name TEXT NOT NULL,"
    " size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, skipped TEXT,"
    " title TEXT, artist TEXT, seconds INTEGER, PRIMARY KEY (root, folder, name)) WITHOUT ROWID;"
)


def make(path, sql, wal=False):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA page_size = 512")
    if wal:
        db.execute("PRAGMA journal_mode = WAL")
    db.executescript(sql)
    if wal:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    for suffix in ("-wal", "-shm", "-journal"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


def history(folder):
    def ours(version, app_id=HISTORY_ID, rows=True):
        sql = "".join(HISTORY_STEPS[:version])
        if rows:
            sql += "".join(HISTORY_ROWS)  # columns of the first version: they fit every version
        return sql + "PRAGMA user_version = %d; PRAGMA application_id = %d;" % (version, app_id)

    seeds = {
        "current.sqlite3": ours(CURRENT),
        "current-wal.sqlite3": ours(CURRENT),
        "v3-with-the-id.sqlite3": ours(3),
        "our-schema-another-id.sqlite3": ours(CURRENT, 7),
    }
    for version in range(1, CURRENT + 1):
        seeds["v%d-before-the-id.sqlite3" % version] = ours(version, 0)
    seeds.update({
        "empty-database.sqlite3": "CREATE TABLE t (x); DROP TABLE t;",
        "plays-x-at-v3-no-meta.sqlite3": "CREATE TABLE plays (x); PRAGMA user_version = 3;",
        "foreign-table-at-v0.sqlite3": "CREATE TABLE notes (id, body);"
                                       " INSERT INTO notes VALUES (1, 'mine');",
        "newer-game.sqlite3": "CREATE TABLE future (x); PRAGMA user_version = 99;"
                              " PRAGMA application_id = %d;" % HISTORY_ID,
        "our-id-table-missing.sqlite3": "CREATE TABLE plays (x); PRAGMA user_version = 3;"
                                        " PRAGMA application_id = %d;" % HISTORY_ID,
    })
    for name, sql in seeds.items():
        make(os.path.join(folder, name), sql, wal="wal" in name)
    with open(os.path.join(folder, "not-a-database.txt"), "w") as f:
        f.write("this is no database\n")
    open(os.path.join(folder, "empty-file"), "w").close()


def index(folder):
    music = "/tmp/fallbeat-fuzz-music"  # the fixture folder fuzz_library_index scans
    rows = (
        "INSERT INTO roots VALUES (1, '%s');"
        "INSERT INTO folders VALUES (1, '', 1766000000000000000, 1766000000000000000);"
        "INSERT INTO folders VALUES (1, 'album', 1766000000000000000, -1);"
        "INSERT INTO files VALUES (1, '', 'one.wav', 9000, 1766000000000000000,"
        " 1766000000000000000, NULL, 'One', 'Artist', 3);"
        "INSERT INTO files VALUES (1, 'album', 'two.flac', 12000, 1766000000000000000, -1,"
        " NULL, 'Two', '', 2);"
        "INSERT INTO files VALUES (1, '', 'notes.txt', 10, 1766000000000000000,"
        " 1766000000000000000, 'not an audio file', NULL, NULL, NULL);"
        "INSERT INTO files VALUES (1, 'gone', 'old.mp3', 10, 1, 1, 'truncated', NULL, NULL, NULL);"
    ) % music
    seeds = {
        "current.sqlite3": INDEX_SCHEMA + rows +
        "PRAGMA application_id = %d; PRAGMA user_version = 1;" % INDEX_ID,
        "current-empty.sqlite3": INDEX_SCHEMA +
        "PRAGMA application_id = %d; PRAGMA user_version = 1;" % INDEX_ID,
        "another-version.sqlite3": INDEX_SCHEMA +
        "PRAGMA application_id = %d; PRAGMA user_version = 2;" % INDEX_ID,
        "no-id.sqlite3": INDEX_SCHEMA + rows + "PRAGMA user_version = 1;",
        "a-history.sqlite3": "".join(HISTORY_STEPS) +
        "PRAGMA user_version = %d; PRAGMA application_id = %d;" % (CURRENT, HISTORY_ID),
        "our-id-tables-missing.sqlite3": "CREATE TABLE roots (x);"
        " PRAGMA application_id = %d; PRAGMA user_version = 1;" % INDEX_ID,
    }
    for name, sql in seeds.items():
        make(os.path.join(folder, name), sql)
    with open(os.path.join(folder, "not-a-database.txt"), "w") as f:
        f.write("this is no database\n")


def main():
    corpus = os.path.join(HERE, "corpus")
    for target, fill in (("fuzz_history_file", history), ("fuzz_library_index", index)):
        folder = os.path.join(corpus, target)
        os.makedirs(folder, exist_ok=True)
        fill(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
