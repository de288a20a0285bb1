#pragma once

// FilesService: the one way the file screens reach the core's file operations (tools.fs*,
// edit.fsCreateFile): the SFTP page's panes, the terminal's files panel and the phone's folder
// pages and sheets. A connection is a side connection or a terminal session's own SSH
// connection; none is this computer's disk. Paths are the core's UTF-8 strings. Each call hands
// its arguments to the core before it returns, so a caller may pass temporaries; every awaited
// call fails with the core's CoreError. Transfers run through transfers::TransferCenter.

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/EditRecords.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace files {

class FilesService final {
public:
    using Connection = std::optional<uint64_t>;

    // The home folder of the connection's user (this computer's user without one).
    static QCoro::Task<std::string> home(const Connection &connection);
    // A folder's entries, sorted by name; a link to a folder counts as a folder.
    static QCoro::Task<std::vector<wire::FileItem>> list(const Connection &connection, const std::string &folder);
    static QCoro::Task<void> makeFolder(const Connection &connection, const std::string &path);
    // Never replaces what is at `to`.
    static QCoro::Task<void> rename(const Connection &connection, const std::string &from, const std::string &to);
    // Never follows a link; a folder goes with everything in it.
    static QCoro::Task<void> remove(const Connection &connection, const std::string &path);
    static QCoro::Task<void> setMode(const Connection &connection, const std::string &path, uint32_t mode);
    // An empty file, created exclusively; the editor's record of it.
    static QCoro::Task<wire::EditFile> createFile(const Connection &connection, const std::string &path);
    // Whether file operations can run on a terminal session's own SSH connection (the core knows
    // it as a connection; else the caller opens a side connection).
    static bool onSessionConnection(uint64_t sessionId);
    // A fresh id of the core's one id space (tool connections, transfers, temporary names).
    static uint64_t newId();
};

} // namespace files
