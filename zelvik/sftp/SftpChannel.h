#pragma once

// The SFTP session (draft-ietf-secsh-filexfer-02, the version OpenSSH speaks) that a connection's
// file operations share: opened on first use as the connection's attachment and kept until the
// connection ends. Every call runs on the connection's thread in blocking mode (see
// transport::ConnectionTask) and throws with a message the app shows.

#include "zelvik/transport/RemoteCommand.h"

#include "core_api/wire/records/CommonRecords.h"

#include <string>
#include <vector>

struct sftp_session_struct;

namespace zelvik::sftp {

class SftpChannel final : public transport::ConnectionAttachment {
public:
    // The connection's channel, opening it when it has none yet.
    static SftpChannel &of(transport::ConnectionScope &scope);

    explicit SftpChannel(ssh_session_struct *session);
    ~SftpChannel() override;
    SftpChannel(const SftpChannel &) = delete;
    SftpChannel &operator=(const SftpChannel &) = delete;

    // The absolute path of the folder the server starts the user in (the home folder).
    std::string home();
    // The entries of the folder `path`, without "." and ".."; a symbolic link is a folder when it
    // points at one.
    std::vector<wire::FileItem> list(const std::string &path);

private:
    [[noreturn]] void fail(const std::string &path);

    ssh_session_struct *_session;
    sftp_session_struct *_sftp = nullptr;
};

} // namespace zelvik::sftp
