// The schema of a SQLite database as text: how the desktop host's stores tell a file they made
// from one they did not.
#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace history {

// Every table and index of `db` with its columns (name, type, constraints, default; an index's
// columns and order), in a fixed order. Nothing when the schema cannot be read, with the failure's
// SQLite code in `rc` (when given).
std::optional<std::string> sqliteSchema(sqlite3* db, int* rc = nullptr);

// The schema that running `sql` makes in an empty database ("" when it fails). Any thread.
std::string sqliteSchemaOf(const std::string& sql);

// True when the database file's header says SQLite may read it but not write it (a write
// version above 2), or names no text encoding SQLite writes (1 to 3): no file a store of ours
// made, and SQLite would open it read-only. False for any other file (or none).
bool sqliteHeaderUnwritable(const std::string& path);

} // namespace history
