#include "zelvik/session/ShellSetupOps.h"

#include "zelvik/Implement.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/RemoteShell.h"
#include "zelvik/session/ShellHistoryImportTask.h"
#include "zelvik/session/ShellSetupTask.h"
#include "zelvik/shell/ShellSetupPlans.h"

#include "core_api/wire/ops/ShellOps.h"

#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace zelvik::session {

namespace {

namespace ops = wire::ops::shell;
using shell::ShellSetupPlans;

std::string unknownShell(const std::string &shell)
{
    return "Shell integration is available for bash, zsh and fish, not for \"" + shell + "\".";
}

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    throw std::runtime_error("This machine's home folder is unknown.");
}

template<class Op> void implementSetup(Dispatcher &d, ShellSetupTask::Action action)
{
    implement<Op>(d, [action](ShellSetupTask::Reply reply, uint64_t id, const std::string &shellName) {
        auto setup = ShellSetupPlans::find(shellName);
        if (!setup) {
            reply.fail(unknownShell(shellName));
            return;
        }
        std::shared_ptr<CoreSession> session;
        try {
            session = RemoteShell::sshSession(id);
        } catch (const std::exception &e) {
            reply.fail(e.what());
            return;
        }
        ShellSetupTask::start(std::move(session), std::move(*setup), action, std::move(reply));
    });
}

} // namespace

void implementShellSetupOperations(Dispatcher &d)
{
    implement<ops::ShellSetupPlan>(
        d, [](TypedReply<std::optional<wire::ShellSetupPlan>> reply, const std::string &shellName) {
            auto setup = ShellSetupPlans::find(shellName);
            if (!setup) {
                reply.ok(std::nullopt);
                return;
            }
            // The fourth field, which the app does not show, names the copy saved before a change.
            reply.ok(wire::ShellSetupPlan{setup->shell, setup->file, setup->lines, setup->backupFile});
        });

    implementSetup<ops::ShellSetupInstall>(d, ShellSetupTask::Action::Install);
    implementSetup<ops::ShellSetupRemove>(d, ShellSetupTask::Action::Remove);

    implement<ops::ShellHistoryImport>(
        d, [](ShellHistoryImportTask::Reply reply, std::optional<uint64_t> connectionId) {
            // The session or the home folder first: the reply is handed on only once they are there.
            std::shared_ptr<CoreSession> session;
            std::string home;
            try {
                if (connectionId) session = RemoteShell::sshSession(*connectionId);
                else home = homeFolder();
            } catch (const std::exception &e) {
                reply.fail(e.what());
                return;
            }
            if (session) ShellHistoryImportTask::startRemote(std::move(session), std::move(reply));
            else ShellHistoryImportTask::runLocal(home, std::move(reply));
        });
}

} // namespace zelvik::session
