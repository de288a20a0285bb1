#include "zelvik/storage/SqliteDatabase.h"

#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/storage/StorageError.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// How long a statement waits for another connection's lock.
constexpr int kBusyMillis = 5000;

// The names SQLite opens for a database beside its own: the log, its index and the rollback
// journal.
constexpr std::array<std::string_view, 3> kCompanions{"-wal", "-shm", "-journal"};

std::filesystem::path companion(const std::filesystem::path &file, std::string_view suffix)
{
    return file.string() + std::string(suffix);
}

bool isLink(const std::filesystem::path &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The file's name in the real folder. SQLITE_OPEN_NOFOLLOW refuses a link anywhere in the path
// it is given, and a folder reached through links (a home on another disk, a linked ~/.local)
// is ordinary: the folder is resolved once here, and only the database's own names are checked.
std::optional<std::filesystem::path> inRealFolder(const std::filesystem::path &path)
{
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(folder, ec);
    if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
    if (ec) throw StorageError("the folder " + folder.string() + " cannot be reached: " + ec.message());
    return real / path.filename();
}

// `named` is the path as the caller gave it, for the message.
void refuseLinks(const std::filesystem::path &named, const std::filesystem::path &file)
{
    if (isLink(file)) throw LinkedFileError(named.string() + " is a symbolic link, which a database file may not be");
    for (const std::string_view suffix : kCompanions) {
        if (isLink(companion(file, suffix)))
            throw LinkedFileError(companion(named, suffix).string() +
                                  " is a symbolic link, which the files beside a database may not be");
    }
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path &path, Mode mode)
{
    if (mode == Mode::CreateNew) PrivatePaths::ensureFolder(path.parent_path());
    const auto real = inRealFolder(path);
    if (!real) throw StorageError("there is no vault at " + path.string());
    const std::filesystem::path file = *real;
    refuseLinks(path, file);
    // A creation that fails takes back every file it made, so that nothing passes for a vault
    // (or a damaged one) afterwards.
    std::vector<std::filesystem::path> made;
    if (mode == Mode::CreateNew) {
        for (const std::string_view suffix : kCompanions) {
            struct stat st { };
            if (::lstat(companion(file, suffix).c_str(), &st) != 0) made.push_back(companion(file, suffix));
        }
        if (!PrivatePaths::createEmptyFile(file)) throw StorageError("a vault already exists at " + path.string());
        made.push_back(file);
    } else {
        struct stat st { };
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw StorageError("there is no vault at " + path.string());
    }
    const auto fail = [&](const std::string &message) {
        if (_db) sqlite3_close(_db);
        _db = nullptr;
        for (const auto &name : made) ::unlink(name.c_str());
        // A link put in place meanwhile is named as such.
        refuseLinks(path, file);
        if (mode == Mode::CreateNew)
            throw StorageError("the vault could not be made at " + path.string() + ": " + message);
        throw StorageError(message);
    };
    startSqlite();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(file.c_str(), &_db, flags, nullptr) != SQLITE_OK)
        fail(std::string("the vault file could not be opened: ") + (_db ? sqlite3_errmsg(_db) : "out of memory"));
    try {
        sqlite3_busy_timeout(_db, kBusyMillis);
        sqlite3_extended_result_codes(_db, 1);
        // WAL keeps readers and the writer apart and commits by appending; FULL syncs every
        // commit so that a written change survives a power cut; secure_delete overwrites freed
        // pages so that nothing of a deleted entity lingers in the file.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA secure_delete=ON");
        exec("PRAGMA foreign_keys=ON");
    } catch (const StorageError &e) {
        if (mode == Mode::CreateNew) fail(e.what());
        fail("the file at " + path.string() + " is not a Quorvane vault, or it is damaged (" + e.what() + ")");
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

bool SqliteDatabase::tryCheckpoint()
{
    sqlite3_busy_timeout(_db, 0);
    struct Restore {
        sqlite3 *db;
        ~Restore() { sqlite3_busy_timeout(db, kBusyMillis); }
    } restore{_db};
    return checkpoint();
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
