#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zelvik::storage {

// One prepared SQLite statement. Every value reaches SQL through a bound parameter; the text
// of a statement is always a constant of ours. Parameters are numbered from 1, columns from 0.
class SqliteStatement final {
public:
    SqliteStatement(sqlite3 *db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int index, std::string_view text);
    SqliteStatement &bind(int index, std::span<const uint8_t> blob);
    SqliteStatement &bind(int index, int64_t value);
    SqliteStatement &bindNull(int index);

    // True while a row is available; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows, then resets it.
    void run();
    // Ready for another run with fresh bindings.
    void reset();

    bool isNull(int column) const;
    int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    std::span<const uint8_t> columnBlob(int column) const;

private:
    [[noreturn]] void fail(const char *what) const;

    sqlite3 *_db = nullptr;
    sqlite3_stmt *_stmt = nullptr;
};

} // namespace zelvik::storage
