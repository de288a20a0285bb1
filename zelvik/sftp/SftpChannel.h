#pragma once

// The SFTP session that a connection's file operations share: our own client (SftpClient) on a
// channel of the connection, opened on first use as the connection's attachment and kept until
// the connection ends (a session that broke is opened anew by the next use). Every call runs on
// the connection's thread in blocking mode (see transport::ConnectionTask) and throws with a
// message the app shows, starting with the path it is about.

#include "zelvik/sftp/SftpClient.h"
#include "zelvik/transport/RemoteCommand.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/EditRecords.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::sftp {

class SftpChannel final : public transport::ConnectionAttachment {
public:
    // The connection's channel, opening it when it has none yet or the one it had broke.
    static SftpChannel &of(transport::ConnectionScope &scope);

    explicit SftpChannel(std::shared_ptr<SftpClient> client);
    SftpChannel(const SftpChannel &) = delete;
    SftpChannel &operator=(const SftpChannel &) = delete;

    // For transfers: requests, blocking calls and pipelined whole-file work (see SftpClient.h).
    SftpClient &client() { return *_client; }
    // The same, for a job that must notice when the channel went (see SftpClient.h).
    const std::shared_ptr<SftpClient> &sharedClient() const { return _client; }

    // The absolute path of the folder the server starts the user in (the home folder).
    std::string home();
    // The entries of the folder `path`, without "." and ".." (and without names that cannot be
    // a file's); a symbolic link is a folder when it points at one.
    std::vector<wire::FileItem> list(const std::string &path);
    void makeFolder(const std::string &path);
    // Fails when `to` exists.
    void rename(const std::string &from, const std::string &to);
    // Deletes a file, or a folder with everything inside it. Symbolic links are never followed:
    // a link (also one to a folder) is removed as a link.
    void remove(const std::string &path);
    // Sets the twelve permission and special bits of `mode`.
    void changeMode(const std::string &path, uint32_t mode);
    // An absent id keeps the present one.
    void changeOwner(const std::string &path, std::optional<uint32_t> uid, std::optional<uint32_t> gid);
    // At most `maxBytes` of the file, as UTF-8 text (see textFromBytes).
    std::string readText(const std::string &path, uint64_t maxBytes);
    // Creates the empty file `path`; fails when something of that name exists.
    wire::EditFile createFile(const std::string &path);

    // The entry of `path` itself (not followed when it is a link).
    wire::FileItem entryOf(const std::string &path);

private:
    [[noreturn]] void failExisting(const SftpError &error, const std::string &path);

    std::shared_ptr<SftpClient> _client;
};

// A listed entry from the server's attributes (the mode keeps the type bits).
wire::FileItem itemFromAttrs(const std::string &name, const std::string &path, const Attrs &attrs);

} // namespace zelvik::sftp
