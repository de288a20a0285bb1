#include "zelvik/probe/ProbeOps.h"

#include "zelvik/Implement.h"
#include "zelvik/probe/RemoteNames.h"
#include "zelvik/probe/ServerOsProbe.h"
#include "zelvik/session/RemoteShell.h"
#include "zelvik/shell/RemoteScript.h"

#include "core_api/wire/ops/AssistOps.h"
#include "core_api/wire/ops/CompleteOps.h"

#include <algorithm>
#include <memory>

namespace zelvik::probe {

namespace {

using Names = std::optional<std::vector<std::string>>;

constexpr auto kCompletionTimeout = std::chrono::seconds(10);
constexpr size_t kCompletionOutputLimit = 2u << 20;
constexpr size_t kOsOutputLimit = 64u << 10;
constexpr uint64_t kMinBudgetMs = 1000;
constexpr uint64_t kMaxBudgetMs = 30000;

// Runs the side command on the session's connection and answers with what `read` makes of its
// output; a session that cannot run it, or a command that fails, answers `fallback`.
template<class R, class Read>
void runAndAnswer(TypedReply<R> reply, uint64_t sessionId, transport::RemoteCommand command, R fallback, Read read)
{
    std::shared_ptr<session::CoreSession> target;
    try {
        target = session::RemoteShell::sshSession(sessionId);
    } catch (const std::exception &) {
        reply.ok(fallback);
        return;
    }
    auto shared = std::make_shared<TypedReply<R>>(std::move(reply));
    session::RemoteShell::run(target, std::move(command),
                              [shared, fallback = std::move(fallback), read](transport::RemoteCommandResult result) {
                                  if (result.error) shared->ok(fallback);
                                  else shared->ok(read(result.output));
                              });
}

} // namespace

void implementProbeOperations(Dispatcher &d)
{
    implement<wire::ops::assist::DetectServerOs>(
        d, [](TypedReply<std::optional<wire::ServerOsInfo>> reply, uint64_t sessionId, uint64_t budget) {
            // The budget is the time in milliseconds the app gives the probe.
            const std::string tag = shell::RemoteScript::newTag();
            transport::RemoteCommand command;
            command.command = ServerOsProbe::command(tag);
            command.timeout = std::chrono::milliseconds(std::clamp(budget, kMinBudgetMs, kMaxBudgetMs));
            command.outputLimit = kOsOutputLimit;
            runAndAnswer<std::optional<wire::ServerOsInfo>>(
                std::move(reply), sessionId, std::move(command), std::nullopt,
                [tag](const std::string &output) { return ServerOsProbe::parse(output, tag); });
        });

    implement<wire::ops::complete::CompleteGitBranches>(
        d, [](TypedReply<Names> reply, uint64_t sessionId, const std::string &, const std::string &folder) {
            if (folder.empty() || folder.front() != '/') {
                reply.ok(std::nullopt);
                return;
            }
            const std::string tag = shell::RemoteScript::newTag();
            transport::RemoteCommand command;
            command.command = RemoteNames::branchesCommand(folder, tag);
            command.timeout = kCompletionTimeout;
            command.outputLimit = kCompletionOutputLimit;
            runAndAnswer<Names>(std::move(reply), sessionId, std::move(command), std::nullopt,
                                [tag](const std::string &output) -> Names {
                                    auto names = RemoteNames::branches(output, tag);
                                    if (names.empty()) return std::nullopt;
                                    return names;
                                });
        });

    implement<wire::ops::complete::CompleteRemoteCommands>(
        d, [](TypedReply<Names> reply, uint64_t sessionId, const std::string &) {
            const std::string tag = shell::RemoteScript::newTag();
            transport::RemoteCommand command;
            command.command = RemoteNames::commandsCommand(tag);
            command.timeout = kCompletionTimeout;
            command.outputLimit = kCompletionOutputLimit;
            runAndAnswer<Names>(std::move(reply), sessionId, std::move(command), std::nullopt,
                                [tag](const std::string &output) -> Names {
                                    auto names = RemoteNames::commands(output, tag);
                                    if (names.empty()) return std::nullopt;
                                    return names;
                                });
        });
}

} // namespace zelvik::probe
