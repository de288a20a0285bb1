#pragma once

// Reads the bash, zsh and fish histories of a server (over an SSH session's connection, all files
// at once) or of this machine (from the home folder), and answers the commands found, those left
// out as secret-looking, and the files read. A missing file is skipped; one that exists but
// cannot be read fails the import, so that "no history found" is never said by mistake.

#include "zelvik/Implement.h"
#include "zelvik/transport/RemoteCommand.h"

#include "core_api/wire/records/ShellRecords.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::shell {
class ShellHistoryCollector;
}

namespace zelvik::session {

class CoreSession;

class ShellHistoryImportTask final : public std::enable_shared_from_this<ShellHistoryImportTask> {
public:
    using Reply = TypedReply<wire::ShellHistoryImport>;

    // History files larger than this are refused rather than read into memory.
    static constexpr size_t kMaxHistoryFile = 64u << 20;

    static void startRemote(std::shared_ptr<CoreSession> session, Reply reply);
    // Reads the files under `home` (this machine's home folder) at once, on the calling thread.
    static void runLocal(const std::string &home, Reply reply);

    ShellHistoryImportTask(std::shared_ptr<CoreSession> session, Reply reply);

    static wire::ShellHistoryImport toWire(shell::ShellHistoryCollector &collector);

private:
    void onRead(size_t index, transport::RemoteCommandResult result);
    void finish();

    std::shared_ptr<CoreSession> _session;
    Reply _reply;
    std::string _tag;
    std::mutex _mutex;
    std::vector<std::optional<transport::RemoteCommandResult>> _results;
    size_t _pending = 0;
};

} // namespace zelvik::session
