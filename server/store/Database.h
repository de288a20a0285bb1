#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The server's storage interface. SQLite and PostgreSQL both sit behind it and run the very
// same SQL text: parameters are written $1, $2, ... (SQLite reads them as named parameters),
// values are 64-bit integers, text or bytes (most binary fields are kept as base64 text; bytes
// are for the few large sealed ones), and the few spellings that differ are the schema
// placeholders of `Schema`. A column of bytes reads as their text, byte for byte.
namespace qvsync::store {

enum class Dialect { Sqlite, Postgres };

// Bytes for a column of bytes (BLOB, BYTEA). It points at them: they must outlive the statement.
struct Blob {
    std::string_view bytes;
};

using Value = std::variant<std::monostate, int64_t, std::string, Blob>;
inline const Value kNull{};

class Row {
public:
    explicit Row(std::vector<std::optional<std::string>> columns) : _columns(std::move(columns)) { }
    bool isNull(size_t i) const { return !_columns.at(i); }
    const std::string &text(size_t i) const;
    int64_t integer(size_t i) const;
    std::optional<std::string> optText(size_t i) const { return _columns.at(i); }
    std::optional<int64_t> optInteger(size_t i) const;
    size_t size() const { return _columns.size(); }

private:
    std::vector<std::optional<std::string>> _columns;
};

// One row as the store hands it over, valid only while the visitor of `Database::each` runs: the
// column texts (none for NULL) in the connection's own memory, without copies.
class RowView {
public:
    std::optional<std::string_view> at(size_t i) const { return _cells.at(i); }
    std::string_view text(size_t i) const;
    int64_t integer(size_t i) const;
    size_t size() const { return _cells.size(); }

    std::vector<std::optional<std::string_view>> &cells() { return _cells; }

private:
    std::vector<std::optional<std::string_view>> _cells;
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A unique or primary-key constraint refused the write.
class ConflictError : public StoreError {
public:
    using StoreError::StoreError;
};

// A statement of a batch, and what it gave: its rows, and the rows it changed (for a statement
// that writes).
struct Batched {
    std::string_view sql;
    std::vector<Value> params;
};
struct BatchResult {
    std::vector<Row> rows;
    int64_t changed = 0;
};

class Database {
public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    virtual std::vector<Row> query(std::string_view sql, const std::vector<Value> &params = {}) = 0;
    // Hands each result row to `visit` as it is read, for results too large to copy row by row.
    virtual void each(std::string_view sql, const std::vector<Value> &params,
                      const std::function<void(const RowView &)> &visit);
    // The number of rows changed.
    virtual int64_t execute(std::string_view sql, const std::vector<Value> &params = {}) = 0;
    // Statements of which none needs another's result: PostgreSQL sends them in one pipeline, one
    // round trip for the lot, and SQLite runs them one after another. Throws at the first that
    // fails, and none after it runs; inside a transaction, the transaction has then failed and
    // must be rolled back. At most `kMaxBatch`: their answers must fit in the connection's
    // buffers while the statements are still being sent.
    std::vector<BatchResult> batch(const std::vector<Batched> &statements);
    static constexpr size_t kMaxBatch = 1024;
    // Several statements without parameters (schema changes).
    virtual void script(std::string_view sql) = 0;
    virtual void begin() = 0;
    // A transaction that no other writer, in this process or another, runs beside.
    virtual void beginExclusive() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Wakes whoever listens on `channel` once the transaction commits (PostgreSQL NOTIFY, so
    // every server process on the database hears it; SQLite serves one process, which is told
    // through `Notifications`).
    virtual void notify(std::string_view channel, std::string_view payload) = 0;
    // False once the connection is broken; the pool then drops it.
    virtual bool healthy() const { return true; }

    std::optional<Row> one(std::string_view sql, const std::vector<Value> &params = {});

protected:
    // `batch` once the number of statements is checked.
    virtual std::vector<BatchResult> runBatch(const std::vector<Batched> &statements) = 0;
};

// Runs `work` inside a transaction; rolls back when it throws.
template<typename F> auto inTransaction(Database &db, F &&work, bool exclusive = false)
{
    exclusive ? db.beginExclusive() : db.begin();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            db.commit();
        } else {
            auto result = work();
            db.commit();
            return result;
        }
    } catch (...) {
        try {
            db.rollback();
        } catch (...) { }
        throw;
    }
}

// Wake-ups within one process: what SQLite connections notify reaches the subscribers here
// after the commit.
class LocalNotifications {
public:
    using Listener = std::function<void(const std::string &channel, const std::string &payload)>;
    static int subscribe(Listener listener);
    static void unsubscribe(int id);
    static void publish(const std::string &channel, const std::string &payload);
};

// Opens connections to one store; every server thread takes its own from the pool.
class Pool {
public:
    using Opener = std::function<std::unique_ptr<Database>()>;
    Pool(Opener opener, Dialect dialect) : _opener(std::move(opener)), _dialect(dialect) { }
    Dialect dialect() const { return _dialect; }

    class Lease {
    public:
        Lease(Pool &pool, std::unique_ptr<Database> db) : _pool(&pool), _db(std::move(db)) { }
        Lease(Lease &&) = default;
        ~Lease();
        Database &operator*() const { return *_db; }
        Database *operator->() const { return _db.get(); }
        // A connection whose session broke is not handed out again.
        void discard() { _db.reset(); }

    private:
        Pool *_pool;
        std::unique_ptr<Database> _db;
    };
    Lease acquire();
    // Opens connections until `count` are idle: a server that starts into a burst of requests
    // (every device reconnecting) would otherwise open them all in that burst, each request that
    // finds none idle waiting for a new session of the database. Throws StoreError when one
    // cannot be opened; those opened so far stay.
    void keepOpen(size_t count);

private:
    Opener _opener;
    Dialect _dialect;
    std::mutex _mutex;
    std::vector<std::unique_ptr<Database>> _idle;
};

// "sqlite:<file>" is not used: a path opens SQLite, a conninfo string ("host=... dbname=...")
// or a postgresql:// URI opens PostgreSQL.
std::unique_ptr<Database> openSqlite(const std::string &path);
std::unique_ptr<Database> openPostgres(const std::string &conninfo);

// A PostgreSQL connection that LISTENs on channels and waits for NOTIFY; the vault watch uses
// it to hear pushes made by any server process.
class PostgresListener {
public:
    explicit PostgresListener(const std::string &conninfo);
    ~PostgresListener();
    void listen(std::string_view channel);
    struct Notice {
        std::string channel;
        std::string payload;
    };
    // Waits up to `timeoutMs` (-1: no limit) for the next notification. With a `wakeFd`, none
    // once that descriptor is readable: a notification already read comes first, one still on
    // the line after it.
    std::optional<Notice> wait(int timeoutMs, int wakeFd = -1);
    int socket() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace qvsync::store
