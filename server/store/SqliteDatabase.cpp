#include "server/store/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace qvsync::store {

namespace {

// The writers of one file in this process: they queue here for each other rather than in
// SQLite's busy handler, which polls with sleeps of up to 100 ms while a neighbour thread holds
// the write lock. Other processes on the file still meet the busy handler.
std::shared_ptr<std::timed_mutex> writersOf(const std::string &path)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<std::timed_mutex>> writers;
    std::lock_guard lock(mutex);
    auto &slot = writers[path];
    auto writer = slot.lock();
    if (!writer) slot = writer = std::make_shared<std::timed_mutex>();
    return writer;
}

// Checkpoints of one file (the log copied into the file, both synced), on a thread of their own.
// SQLite's own runs inside the commit that takes the log past 1,000 pages, while the process's
// writers queue behind it: a sent copy of megabytes paid about 20 ms for it. Passive, like
// SQLite's: it never waits for readers or writers, and the log restarts once one completed.
class Checkpointer {
public:
    static constexpr int kPages = 1000;

    explicit Checkpointer(std::string path) : _path(std::move(path)), _thread([this] { run(); }) { }
    ~Checkpointer()
    {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
    }
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    // SQLite's hook after each commit in WAL mode, with the pages the log holds.
    static int committed(void *self, sqlite3 *, const char *, int pages)
    {
        if (pages >= kPages) static_cast<Checkpointer *>(self)->due();
        return SQLITE_OK;
    }

private:
    void due()
    {
        {
            std::lock_guard lock(_mutex);
            _due = true;
        }
        _wake.notify_one();
    }

    void run()
    {
        sqlite3 *db = nullptr;
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _due || _stopping; });
            if (_stopping) break;
            _due = false;
            lock.unlock();
            // A connection checkpoints nothing before it has read the file once.
            if (!db &&
                (sqlite3_open_v2(_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                     SQLITE_OK ||
                 sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)) {
                sqlite3_close(db);
                db = nullptr;
            }
            // Busy (another checkpoint runs) or failed: the next commit past the mark asks again.
            if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(db);
    }

    const std::string _path;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _due = false;
    bool _stopping = false;
    std::thread _thread;
};

std::shared_ptr<Checkpointer> checkpointerOf(const std::string &path)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<Checkpointer>> checkpointers;
    std::lock_guard lock(mutex);
    auto &slot = checkpointers[path];
    auto checkpointer = slot.lock();
    if (!checkpointer) slot = checkpointer = std::make_shared<Checkpointer>(path);
    return checkpointer;
}

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const std::string &path) : _writers(writersOf(path))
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
        // Each connection keeps more of the file's pages than SQLite's 2 MB: a pull reads a
        // vault's items in a run. (Mapping the file instead was slower under load here.)
        script("PRAGMA cache_size=-16384;");
        // In place of SQLite's checkpoint inside the commit (replaced by setting the hook).
        if (path != ":memory:" && path.rfind("file:", 0) != 0) {
            _checkpointer = checkpointerOf(path);
            sqlite3_wal_hook(_db, &Checkpointer::committed, _checkpointer.get());
        }
    }
    ~SqliteDatabase() override
    {
        for (auto &[sql, statement] : _statements) sqlite3_finalize(statement);
        sqlite3_close(_db);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    std::vector<Row> query(std::string_view sql, const std::vector<Value> &params) override
    {
        Statement st(*this, sql, params);
        return rowsOf(st);
    }

    std::vector<BatchResult> runBatch(const std::vector<Batched> &statements) override
    {
        std::vector<BatchResult> results;
        results.reserve(statements.size());
        for (const auto &s : statements) {
            Statement st(*this, s.sql, s.params);
            BatchResult result;
            result.rows = rowsOf(st);
            result.changed = sqlite3_stmt_readonly(st.handle) ? 0 : sqlite3_changes64(_db);
            results.push_back(std::move(result));
        }
        return results;
    }

    void each(std::string_view sql, const std::vector<Value> &params,
              const std::function<void(const RowView &)> &visit) override
    {
        Statement st(*this, sql, params);
        RowView view;
        for (;;) {
            const int rc = sqlite3_step(st.handle);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc);
            const int n = sqlite3_column_count(st.handle);
            auto &cells = view.cells();
            cells.clear();
            for (int i = 0; i < n; ++i) {
                if (sqlite3_column_type(st.handle, i) == SQLITE_NULL) {
                    cells.emplace_back();
                } else {
                    cells.emplace_back(cellOf(st.handle, i));
                }
            }
            visit(view);
        }
    }

    int64_t execute(std::string_view sql, const std::vector<Value> &params) override
    {
        Statement st(*this, sql, params);
        for (;;) {
            const int rc = sqlite3_step(st.handle);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc);
        }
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
    void begin() override { beginWriting(); }
    void beginExclusive() override { beginWriting(); }
    void commit() override
    {
        execute("COMMIT", {});
        endWriting();
        auto pending = std::exchange(_pending, {});
        for (auto &[channel, payload] : pending) LocalNotifications::publish(channel, payload);
    }
    void rollback() override
    {
        _pending.clear();
        try {
            execute("ROLLBACK", {});
        } catch (...) {
            endWriting();
            throw;
        }
        endWriting();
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
    void beginWriting()
    {
        // A thread that somehow holds the lock through another connection is not kept waiting
        // for ever: after the busy time-out it goes on to SQLite's own locking.
        _writing = std::unique_lock(*_writers, std::defer_lock);
        if (!_writing.try_lock_for(std::chrono::seconds(10))) _writing = {};
        try {
            execute("BEGIN IMMEDIATE", {});
        } catch (...) {
            endWriting();
            throw;
        }
    }
    void endWriting()
    {
        if (_writing.owns_lock()) _writing.unlock();
    }

    // A statement of the connection's cache (compiled once, reset after each use), or a statement
    // of its own when the cached one is still being stepped (a query run while reading another).
    struct Statement {
        Statement(SqliteDatabase &owner, std::string_view sql, const std::vector<Value> &params)
        {
            handle = owner.prepared(sql, cached);
            for (size_t i = 0; i < params.size(); ++i) {
                const int index = sqlite3_bind_parameter_index(handle, parameterName(i));
                if (index == 0) continue; // a parameter the statement does not use
                int rc = SQLITE_OK;
                if (const auto *n = std::get_if<int64_t>(&params[i])) {
                    rc = sqlite3_bind_int64(handle, index, *n);
                } else if (const auto *t = std::get_if<std::string>(&params[i])) {
                    // The values outlive the statement's use: no copy is needed.
                    rc = sqlite3_bind_text64(handle, index, t->data(), t->size(), SQLITE_STATIC, SQLITE_UTF8);
                } else if (const auto *b = std::get_if<Blob>(&params[i])) {
                    // An empty view may have no address; SQLite would store a NULL for it.
                    rc = sqlite3_bind_blob64(handle, index, b->bytes.empty() ? "" : b->bytes.data(), b->bytes.size(),
                                             SQLITE_STATIC);
                } else {
                    rc = sqlite3_bind_null(handle, index);
                }
                if (rc != SQLITE_OK) {
                    release();
                    owner.fail(rc);
                }
            }
        }
        ~Statement() { release(); }
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        void release()
        {
            if (!handle) return;
            if (cached) {
                sqlite3_reset(handle);
                sqlite3_clear_bindings(handle);
            } else {
                sqlite3_finalize(handle);
            }
            handle = nullptr;
        }

        sqlite3_stmt *handle = nullptr;
        bool cached = false;
    };

    // The rows a statement gives, read to its end.
    std::vector<Row> rowsOf(Statement &st)
    {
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
                    columns.emplace_back(std::string(cellOf(st.handle, i)));
                }
            }
            rows.emplace_back(std::move(columns));
        }
        return rows;
    }

    // A cell's text, or its bytes as they are (SQLite would copy bytes to end them with a NUL).
    static std::string_view cellOf(sqlite3_stmt *statement, int i)
    {
        const void *data = sqlite3_column_type(statement, i) == SQLITE_BLOB ? sqlite3_column_blob(statement, i)
                                                                            : sqlite3_column_text(statement, i);
        const auto size = size_t(sqlite3_column_bytes(statement, i));
        return size ? std::string_view(static_cast<const char *>(data), size) : std::string_view();
    }

    static const char *parameterName(size_t i)
    {
        static const auto names = [] {
            std::array<std::string, 64> n;
            for (size_t k = 0; k < n.size(); ++k) n[k] = "$" + std::to_string(k + 1);
            return n;
        }();
        static thread_local std::string other;
        if (i < names.size()) return names[i].c_str();
        other = "$" + std::to_string(i + 1);
        return other.c_str();
    }

    sqlite3_stmt *prepared(std::string_view sql, bool &cached)
    {
        // Looked up by the text as it stands: the server's statements are long, and a key made
        // for each lookup was an allocation for every statement run.
        const auto found = _statements.find(sql);
        if (found != _statements.end() && !sqlite3_stmt_busy(found->second)) {
            cached = true;
            return found->second;
        }
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v3(_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            fail(sqlite3_errcode(_db));
        // Statements are few and fixed in the server's code; the bound only guards the memory.
        cached = found == _statements.end() && _statements.size() < kCachedStatements;
        if (cached) _statements.emplace(std::string(sql), statement);
        return statement;
    }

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

    static constexpr size_t kCachedStatements = 256;

    std::shared_ptr<std::timed_mutex> _writers;
    // Released after the connection closes (in the destructor's body), which ends its hook.
    std::shared_ptr<Checkpointer> _checkpointer;
    std::unique_lock<std::timed_mutex> _writing;
    sqlite3 *_db = nullptr;
    std::vector<std::pair<std::string, std::string>> _pending;
    // Statements by their text, found by a view of it (C++20 heterogeneous lookup).
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, sqlite3_stmt *, TextHash, std::equal_to<>> _statements;
};

} // namespace

namespace {

// The database, its write-ahead log and its shared memory are the owner's only: SQLite gives the
// log and the shared memory the mode of the database file, which is made owner-only here before
// SQLite makes it (it would take 0644 under the usual umask), and files an older server left
// readable by others are narrowed.
void ownerOnly(const std::string &path)
{
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
    // Only a file that is not there yet is made here: closing a descriptor of a file the process
    // has open would drop the locks SQLite's other connections hold on it (POSIX record locks).
    if (const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    for (const std::string &file : {path, path + "-wal", path + "-shm", path + "-journal"}) {
        struct stat info { };
        if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 077) && info.st_uid == ::geteuid())
            ::chmod(file.c_str(), info.st_mode & 0700);
    }
}

} // namespace

std::unique_ptr<Database> openSqlite(const std::string &path)
{
    ownerOnly(path);
    return std::make_unique<SqliteDatabase>(path);
}

} // namespace qvsync::store
