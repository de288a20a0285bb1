#include "app/sessions/ControllerCore.h"

#include "core_api/modules/Assist.h"
#include "core_api/modules/Protect.h"
#include "core_api/modules/Protocols.h"
#include "core_api/modules/Secrets.h"
#include "core_api/modules/Serial.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"

#include <QDebug>

namespace app {

namespace {

class ZelvikControllerCore final : public ControllerCore {
public:
    void defaultScrollback(uint32_t lines) override { core::terminal::terminalDefaultScrollback(lines); }
    void setScrollback(uint64_t session, uint32_t lines) override
    {
        core::terminal::terminalSetScrollback(session, lines);
    }
    void watchCommands(uint64_t session, bool watch) override { core::terminal::terminalWatchCommands(session, watch); }
    QCoro::Task<void> check(uint64_t session) override
    {
        // 5000 ms is the core's own limit for the probe.
        co_await core::terminal::terminalCheck(session, 5000);
    }
    bool serialSupported() override { return core::serial::serialSupported(); }
    std::optional<wire::Warning> checkCommand(const std::string &command) override
    {
        return core::protect::checkCommand(command);
    }
    QCoro::Task<void> holdSecrets(std::vector<std::string> refs) override { co_await core::secrets::secretsHold(refs); }
    void releaseSecrets() override { core::secrets::secretsRelease(); }
    QCoro::Task<std::optional<wire::ServerOsInfo>> detectServerOs(uint64_t session) override
    {
        co_return co_await core::assist::detectServerOs(session, 5000);
    }
    void agentSetLocked(bool locked) override
    {
        [](bool locked) -> QCoro::Task<void> {
            try {
                co_await core::protocols::agentSetLocked(locked);
            } catch (const std::exception &) {
                // The agent keeps its previous state; nothing the user could act on.
            }
        }(locked);
    }
    std::function<void()> agentRequests(QObject *context,
                                        std::function<void(const wire::AgentSignEvent &)> onEvent) override
    {
        auto stream = core::protocols::agentRequests();
        stream.listen(context, std::move(onEvent), [](std::exception_ptr error) {
            try {
                if (error) std::rethrow_exception(error);
            } catch (const std::exception &e) {
                qDebug() << "Agent requests ended:" << e.what();
            }
        });
        return [stream] { stream.cancel(); };
    }
    void agentAnswer(uint64_t requestId, bool allow) override
    {
        [](uint64_t id, bool allow) -> QCoro::Task<void> {
            try {
                co_await core::protocols::agentAnswer(id, allow);
            } catch (const std::exception &e) {
                qDebug() << "Agent answer not sent:" << e.what();
            }
        }(requestId, allow);
    }
    QCoro::Task<wire::ServerAudit> auditServer(std::string address, uint16_t port) override
    {
        co_return co_await core::protect::auditServer(address, port);
    }
    QCoro::Task<bool> isFolder(uint64_t session, std::string path) override
    {
        if (!core::terminal::connectionDetails(session)) co_return false;
        try {
            co_await core::tools::fsList(session, path);
            co_return true;
        } catch (const std::exception &) {
            co_return false;
        }
    }
};

} // namespace

std::shared_ptr<ControllerCore> ControllerCore::zelvik()
{
    static const auto core = std::make_shared<ZelvikControllerCore>();
    return core;
}

} // namespace app
