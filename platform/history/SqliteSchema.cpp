// Schemas as text, read from a database's own catalogue.
#include "platform/history/SqliteSchema.h"

#include "platform/history/SqliteStatement.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <fstream>

namespace history {

// Renders a database's catalogue as plain text, so two schemas can be compared as strings.
// sqliteSchema reads an open database, while sqliteSchemaOf runs SQL in a throwaway in-memory one
// and passes it through the same reader, so both texts share one format. sqliteHeaderUnwritable
// works apart from these, reading the file's raw bytes without opening it through SQLite.
std::optional<std::string> sqliteSchema(sqlite3* db, int* rc) {
    std::string out;
    SqliteStatement objects(db,
                            "SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name");
    int step = SQLITE_OK;
    while ((step = objects.step()) == SQLITE_ROW) {
        const std::string type = objects.text(0);
        const std::string name = objects.text(1);
        out += type + " " + name + " on " + objects.text(2) + ":";
        SqliteStatement columns(db, type == "table"
                                        ? "SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                          "pragma_table_info(?1)"
                                        : "SELECT name, desc, coll, key, cid FROM "
                                          "pragma_index_xinfo(?1)");
        // Bound as a parameter, so a name with quotes or spaces needs no escaping.
        columns.bind(1, name);
        int column = SQLITE_OK;
        while ((column = columns.step()) == SQLITE_ROW) {
            for (int c = 0; c < 5; ++c) {
                // Appended piece by piece: GCC 12 at -O3 warns falsely on a temporary's
                // concatenation here (-Wrestrict).
                out += c == 0 ? ' ' : '|';
                out += columns.isNull(c) ? std::string("NULL") : columns.text(c);
            }
        }
        // Anything but SQLITE_DONE means the rows stopped early, and a partial text would pass for
        // a different schema, so it is dropped.
        if (column != SQLITE_DONE) {
            if (rc != nullptr) {
                *rc = column;
            }
            return std::nullopt;
        }
        out += "\n";
    }
    if (step != SQLITE_DONE) {
        if (rc != nullptr) {
            *rc = step;
        }
        return std::nullopt;
    }
    return out;
}

std::string sqliteSchemaOf(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK &&
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        out = sqliteSchema(db).value_or("");
    }
    // The statements inside sqliteSchema are finalized by now, and sqlite3_close also accepts the
    // handle of a failed open.
    sqlite3_close(db);
    return out;
}

bool sqliteHeaderUnwritable(const std::string& path) {
    unsigned char header[60] = {};
    std::ifstream in(path, std::ios::binary);
    // Sixteen bytes take in the literal's closing NUL, which is part of the signature; a file
    // under 60 bytes fails the read.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0) {
        return false;
    }
    // Stored big-endian: bytes 0, 0, 0, 2 give 2.
    const std::uint32_t encoding = (std::uint32_t(header[56]) << 24) |
                                   (std::uint32_t(header[57]) << 16) |
                                   (std::uint32_t(header[58]) << 8) | std::uint32_t(header[59]);
    return header[18] < 1 || header[18] > 2 || encoding < 1 || encoding > 3;
}

} // namespace history
