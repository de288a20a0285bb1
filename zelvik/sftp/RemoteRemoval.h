#pragma once

// Deleting a remote file, or a folder with everything inside it, in bounded steps, so that a
// large tree on a terminal session's connection does not hold the shell up (one step per
// connection task, see SftpClient.h). Symbolic links are never followed: the listing's
// attributes are each entry's own, and a link, also one to a folder, is removed as a link.
// The state is paths only, so the steps may run on a client opened anew in between.

#include "zelvik/sftp/SftpClient.h"

#include <string>
#include <vector>

namespace zelvik::sftp {

class RemoteRemoval final {
public:
    explicit RemoteRemoval(std::string path) : _path(std::move(path)) { }

    // Works until `deadline` (at least one request's worth); true once everything is gone.
    // Throws SftpError naming the path that could not be removed; nothing after it is touched.
    bool step(SftpClient &client, Clock::time_point deadline);

private:
    struct Folder {
        std::string path;
        int depth = 0;
        bool listed = false;
        std::vector<std::string> files; // removed from the back
        std::vector<std::string> folders;
    };
    void list(SftpClient &client, Folder &folder);

    std::string _path;
    bool _started = false;
    bool _done = false;
    std::vector<Folder> _stack;
};

} // namespace zelvik::sftp
