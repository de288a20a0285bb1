#pragma once

#include <filesystem>
#include <string_view>

struct sqlite3;

namespace zelvik::storage {

// One SQLite connection to a database file (the vault's), used by one thread at a time (the owner serialises).
// The file is created owner-only before SQLite opens it, so that neither it nor its -wal and
// -shm companions (which SQLite creates with the database's permissions) are ever readable by
// others. The folder may be reached through symbolic links; the file and its companions may not
// be links (LinkedFileError), and a creation that fails leaves no file behind.
class SqliteDatabase final {
public:
    enum class Mode { OpenExisting, CreateNew };

    SqliteDatabase(const std::filesystem::path &path, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    sqlite3 *handle() const { return _db; }
    // For constant SQL only (schema, pragmas, transaction control).
    void exec(std::string_view sql);
    // Copies every committed page from the write-ahead log into the file and empties the log, so
    // that replaced content (old key wrappings) lingers in neither. False when another
    // connection's reading kept part of the log.
    bool checkpoint();
    // The same without waiting for another connection's reading to end.
    bool tryCheckpoint();
    // Leaves the database at `path` whole in its main file, its log empty, so that the file can be
    // moved on its own. Throws StorageError while another connection is reading it.
    static void emptyJournal(const std::filesystem::path &path);

    // A transaction that rolls back unless committed.
    class Transaction final {
    public:
        explicit Transaction(SqliteDatabase &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        SqliteDatabase &_db;
        bool _done = false;
    };

private:
    sqlite3 *_db = nullptr;
};

} // namespace zelvik::storage
