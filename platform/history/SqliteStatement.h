// One prepared SQLite statement of the desktop host's stores (score history, library index).
#pragma once

#include "engine/base/Log.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace history {

// Finalized when it goes. Values are bound by position (1-based). The result code of the last
// prepare or step is kept (`rc`), so a caller can tell a lock from damage; with a log prefix a
// failed prepare or step is also logged as an error ("PREFIX: message").
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql, const char* logPrefix = nullptr)
        : m_db(db), m_logPrefix(logPrefix) {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
        if (m_rc != SQLITE_OK) {
            m_stmt = nullptr;
            if (m_logPrefix != nullptr) {
                engine::logError("%s: %s (in: %s)", m_logPrefix, sqlite3_errmsg(db), sql);
            }
        }
    }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3* db() const { return m_db; }
    int rc() const { return m_rc; }

    void bind(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, int v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    void bind(int i, const std::string& v) {
        sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
    void bindNull(int i) { sqlite3_bind_null(m_stmt, i); }
    template <typename T>
    void bind(int i, const std::optional<T>& v) {
        if (v) {
            bind(i, *v);
        } else {
            bindNull(i);
        }
    }

    // SQLITE_ROW, SQLITE_DONE or the failure's code (that of the prepare when it failed).
    int step() {
        if (m_stmt == nullptr) {
            return m_rc;
        }
        m_rc = sqlite3_step(m_stmt);
        if (m_rc != SQLITE_ROW && m_rc != SQLITE_DONE && m_logPrefix != nullptr) {
            engine::logError("%s: %s", m_logPrefix, sqlite3_errmsg(m_db));
        }
        return m_rc;
    }
    // Runs a statement without rows and makes it ready for the next values.
    bool run() {
        const bool done = step() == SQLITE_DONE;
        if (m_stmt != nullptr) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
        return done;
    }

    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::int64_t int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    int integer(int col) const { return int(sqlite3_column_int64(m_stmt, col)); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    std::string text(int col) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return t != nullptr ? std::string(t, std::size_t(sqlite3_column_bytes(m_stmt, col)))
                            : std::string();
    }
    std::optional<std::int64_t> optionalInt(int col) const {
        return isNull(col) ? std::nullopt : std::optional<std::int64_t>(int64(col));
    }

private:
    sqlite3* m_db;
    const char* m_logPrefix;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

} // namespace history
