#include "server/store/Database.h"

#include <sqlite3.h>

#include <utility>

namespace qvsync::store {

namespace {

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const std::string &path)
    {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
            std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
            sqlite3_close(_db);
            throw StoreError("cannot open the database " + path + ": " + message);
        }
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, 10000);
        script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteDatabase() override { sqlite3_close(_db); }

    Dialect dialect() const override { return Dialect::Sqlite; }

    std::vector<Row> query(std::string_view sql, const std::vector<Value> &params) override
    {
        Statement st(*this, sql, params);
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(st.handle);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc);
            const int n = sqlite3_column_count(st.handle);
            std::vector<std::optional<std::string>> columns;
            columns.reserve(n);
            for (int i = 0; i < n; ++i) {
                if (sqlite3_column_type(st.handle, i) == SQLITE_NULL) {
                    columns.emplace_back();
                } else {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.handle, i));
                    columns.emplace_back(std::string(text, sqlite3_column_bytes(st.handle, i)));
                }
            }
            rows.emplace_back(std::move(columns));
        }
        return rows;
    }

    int64_t execute(std::string_view sql, const std::vector<Value> &params) override
    {
        query(sql, params);
        return sqlite3_changes64(_db);
    }

    void script(std::string_view sql) override
    {
        char *error = nullptr;
        const std::string text(sql);
        if (sqlite3_exec(_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError(message);
        }
    }

    // Writers take the lock at the start: a deferred transaction that reads and then writes can
    // fail at once in WAL mode instead of waiting.
    void begin() override { script("BEGIN IMMEDIATE"); }
    void beginExclusive() override { script("BEGIN IMMEDIATE"); }
    void commit() override
    {
        script("COMMIT");
        auto pending = std::exchange(_pending, {});
        for (auto &[channel, payload] : pending) LocalNotifications::publish(channel, payload);
    }
    void rollback() override
    {
        _pending.clear();
        script("ROLLBACK");
    }
    void notify(std::string_view channel, std::string_view payload) override
    {
        if (sqlite3_get_autocommit(_db)) {
            LocalNotifications::publish(std::string(channel), std::string(payload));
        } else {
            _pending.emplace_back(channel, payload);
        }
    }

private:
    struct Statement {
        Statement(SqliteDatabase &owner, std::string_view sql, const std::vector<Value> &params)
        {
            if (sqlite3_prepare_v2(owner._db, sql.data(), static_cast<int>(sql.size()), &handle, nullptr) != SQLITE_OK)
                owner.fail(sqlite3_errcode(owner._db));
            for (size_t i = 0; i < params.size(); ++i) {
                const std::string name = "$" + std::to_string(i + 1);
                const int index = sqlite3_bind_parameter_index(handle, name.c_str());
                if (index == 0) continue; // a parameter the statement does not use
                int rc = SQLITE_OK;
                if (const auto *n = std::get_if<int64_t>(&params[i])) {
                    rc = sqlite3_bind_int64(handle, index, *n);
                } else if (const auto *t = std::get_if<std::string>(&params[i])) {
                    rc = sqlite3_bind_text(handle, index, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
                } else {
                    rc = sqlite3_bind_null(handle, index);
                }
                if (rc != SQLITE_OK) owner.fail(rc);
            }
        }
        ~Statement() { sqlite3_finalize(handle); }
        sqlite3_stmt *handle = nullptr;
    };

    [[noreturn]] void fail(int rc)
    {
        const std::string message = sqlite3_errmsg(_db);
        if ((rc & 0xff) == SQLITE_CONSTRAINT &&
            (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
             sqlite3_extended_errcode(_db) == SQLITE_CONSTRAINT_UNIQUE ||
             sqlite3_extended_errcode(_db) == SQLITE_CONSTRAINT_PRIMARYKEY))
            throw ConflictError(message);
        throw StoreError(message);
    }

    sqlite3 *_db = nullptr;
    std::vector<std::pair<std::string, std::string>> _pending;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string &path) { return std::make_unique<SqliteDatabase>(path); }

} // namespace qvsync::store
