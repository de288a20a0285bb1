#include "zelvik/storage/SqliteDatabase.h"

#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/storage/StorageError.h"

#include <sqlite3.h>

#include <mutex>
#include <string>

namespace zelvik::storage {

namespace {

// SQLite counts every allocation under one process-wide mutex, for statistics the core never
// reads; a listing's parts allocate on several threads at once and queued on it. Set before the
// library starts (it refuses afterwards, which only leaves the counting on).
void startSqlite()
{
    static std::once_flag once;
    std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path &path, Mode mode)
{
    if (mode == Mode::CreateNew) {
        PrivatePaths::ensureFolder(path.parent_path());
        if (!PrivatePaths::createEmptyFile(path)) throw StorageError("a vault already exists at " + path.string());
    } else {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) throw StorageError("there is no vault at " + path.string());
    }
    startSqlite();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw StorageError("the vault file could not be opened: " + message);
    }
    try {
        sqlite3_busy_timeout(_db, 5000);
        sqlite3_extended_result_codes(_db, 1);
        // WAL keeps readers and the writer apart and commits by appending; FULL syncs every
        // commit so that a written change survives a power cut; secure_delete overwrites freed
        // pages so that nothing of a deleted entity lingers in the file.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA secure_delete=ON");
        exec("PRAGMA foreign_keys=ON");
    } catch (const StorageError &e) {
        sqlite3_close(_db);
        _db = nullptr;
        throw StorageError("the file at " + path.string() + " is not a Quorvane vault, or it is damaged (" + e.what() +
                           ")");
    }
}

SqliteDatabase::~SqliteDatabase()
{
    if (_db) sqlite3_close_v2(_db);
}

void SqliteDatabase::exec(std::string_view sql)
{
    char *error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(_db);
        sqlite3_free(error);
        throw StorageError("vault database error: " + message);
    }
}

bool SqliteDatabase::checkpoint()
{
    int logFrames = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    if (rc == SQLITE_BUSY || (rc & 0xff) == SQLITE_BUSY) return false;
    if (rc != SQLITE_OK) throw StorageError(std::string("vault database error (checkpoint): ") + sqlite3_errmsg(_db));
    return true;
}

void SqliteDatabase::emptyJournal(const std::filesystem::path &path)
{
    SqliteDatabase db(path, Mode::OpenExisting);
    if (!db.checkpoint())
        throw StorageError("the database " + path.string() + " is still in use, so it cannot be moved now");
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase &db) : _db(db) { _db.exec("BEGIN IMMEDIATE"); }

SqliteDatabase::Transaction::~Transaction()
{
    if (!_done) {
        try {
            _db.exec("ROLLBACK");
        } catch (...) {
            // The connection already rolled back (for example after a full disk).
        }
    }
}

void SqliteDatabase::Transaction::commit()
{
    _db.exec("COMMIT");
    _done = true;
}

} // namespace zelvik::storage
