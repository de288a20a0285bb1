#include "zelvik/session/RemoteShell.h"

#include "zelvik/WorkerPool.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"

#include <stdexcept>

namespace zelvik::session {

namespace {

constexpr size_t kMaxFailureText = 300;

transport::RemoteCommandResult failed(std::string why)
{
    transport::RemoteCommandResult result;
    result.error = std::move(why);
    return result;
}

} // namespace

std::shared_ptr<CoreSession> RemoteShell::sshSession(uint64_t id)
{
    auto session = SessionRegistry::shared().find(id);
    if (!session || !session->isOpen())
        throw std::runtime_error("There is no open session " + std::to_string(id) + ".");
    if (!session->runsCommands())
        throw std::runtime_error("Session " + std::to_string(id) + " is not an SSH session: this works over SSH only.");
    return session;
}

void RemoteShell::run(const std::shared_ptr<CoreSession> &session, transport::RemoteCommand command, Then then)
{
    auto onWorker = [then](transport::RemoteCommandResult result) mutable {
        WorkerPool::shared().post(
            [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); });
    };
    switch (session->runRemoteCommand(std::move(command), onWorker)) {
    case transport::Transport::CommandStart::Started:
        return;
    case transport::Transport::CommandStart::Unsupported:
        onWorker(failed("this is not an SSH session"));
        return;
    case transport::Transport::CommandStart::NotConnected:
        onWorker(failed("the SSH session is not connected"));
        return;
    }
}

std::string RemoteShell::failureText(const transport::RemoteCommandResult &result)
{
    if (result.error) return *result.error;
    std::string text = result.errorOutput;
    if (const size_t nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.size() > kMaxFailureText) text.resize(kMaxFailureText);
    if (!text.empty()) return text;
    if (result.exitSignal) return "the command ended by signal " + *result.exitSignal;
    if (result.exitStatus) return "the command ended with status " + std::to_string(*result.exitStatus);
    return "the command ended without a status";
}

} // namespace zelvik::session
