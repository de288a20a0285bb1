#pragma once

// Installs or removes the shell-integration block in a start-up file on the server of an SSH
// session: reads the file, decides from its text, then saves a copy and changes it, each step a
// command on the session's connection. Answers "added", "already", "removed" or "absent" (the file
// has no block), or fails with the step that went wrong.

#include "zelvik/Implement.h"
#include "zelvik/shell/ShellSetupPlans.h"
#include "zelvik/transport/RemoteCommand.h"

#include "core_api/wire/records/ShellRecords.h"

#include <memory>
#include <string>

namespace zelvik::session {

class CoreSession;

class ShellSetupTask final : public std::enable_shared_from_this<ShellSetupTask> {
public:
    enum class Action { Install, Remove };
    using Reply = TypedReply<wire::ShellSetupResult>;

    static void start(std::shared_ptr<CoreSession> session, shell::ShellSetup setup, Action action, Reply reply);

    ShellSetupTask(std::shared_ptr<CoreSession> session, shell::ShellSetup setup, Action action, Reply reply);

private:
    void read();
    void onRead(const transport::RemoteCommandResult &result);
    void write(std::string command, std::string input, std::string outcome);
    void answer(std::string outcome, bool copied);

    std::shared_ptr<CoreSession> _session;
    shell::ShellSetup _setup;
    Action _action;
    Reply _reply;
    std::string _tag;
    bool _fileExists = false;
};

} // namespace zelvik::session
