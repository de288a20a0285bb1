#include "zelvik/storage/SqliteStatement.h"

#include "zelvik/storage/StorageError.h"

#include <sqlite3.h>

namespace zelvik::storage {

SqliteStatement::SqliteStatement(sqlite3 *db, std::string_view sql) : _db(db)
{
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &_stmt, nullptr) != SQLITE_OK) fail("prepare");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(_stmt); }

SqliteStatement &SqliteStatement::bind(int index, std::string_view text)
{
    if (sqlite3_bind_text64(_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail("bind");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, std::span<const uint8_t> blob)
{
    // A zero-length blob is still a blob, not NULL.
    static const uint8_t empty = 0;
    if (sqlite3_bind_blob64(_stmt, index, blob.empty() ? &empty : blob.data(), blob.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail("bind");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) fail("bind");
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    if (sqlite3_bind_null(_stmt, index) != SQLITE_OK) fail("bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail("step");
}

void SqliteStatement::run()
{
    while (step()) { }
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(_stmt, column) == SQLITE_NULL; }

int64_t SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(_stmt, column); }

std::string SqliteStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(_stmt, column))) : std::string();
}

std::span<const uint8_t> SqliteStatement::columnBlob(int column) const
{
    const auto *blob = static_cast<const uint8_t *>(sqlite3_column_blob(_stmt, column));
    const int size = sqlite3_column_bytes(_stmt, column);
    return blob ? std::span(blob, static_cast<size_t>(size)) : std::span<const uint8_t>();
}

void SqliteStatement::fail(const char *what) const
{
    const std::string message = sqlite3_errmsg(_db);
    if (_stmt) sqlite3_reset(_stmt);
    throw StorageError(std::string("vault database error (") + what + "): " + message);
}

} // namespace zelvik::storage
