#pragma once

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/ProtectRecords.h"
#include "core_api/wire/records/ProtocolsRecords.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The core operations the application controller calls itself (the sessions' own go through
// terminal::SessionCore). The app uses the loaded core library; tests may record instead.
class ControllerCore {
public:
    virtual ~ControllerCore() = default;
    virtual void defaultScrollback(uint32_t lines) = 0;
    virtual void setScrollback(uint64_t session, uint32_t lines) = 0;
    virtual void watchCommands(uint64_t session, bool watch) = 0;
    // Probes a session's connection; a dead one closes with "the connection was lost".
    virtual QCoro::Task<void> check(uint64_t session) = 0;
    virtual bool serialSupported() = 0;
    virtual std::optional<wire::Warning> checkCommand(const std::string &command) = 0;
    virtual QCoro::Task<void> holdSecrets(std::vector<std::string> refs) = 0;
    virtual void releaseSecrets() = 0;
    // The server's system as the core reads it over the session, within 5000 ms; none when unknown.
    virtual QCoro::Task<std::optional<wire::ServerOsInfo>> detectServerOs(uint64_t session) = 0;

    // Tells the core's SSH agent whether the app is locked; not awaited, a failure is ignored.
    virtual void agentSetLocked(bool locked) = 0;
    // Delivers the forwarded agents' sign requests to `onEvent` while `context` lives; the
    // returned function stops the delivery.
    virtual std::function<void()> agentRequests(QObject *context,
                                                std::function<void(const wire::AgentSignEvent &)> onEvent) = 0;
    virtual void agentAnswer(uint64_t requestId, bool allow) = 0;
    virtual QCoro::Task<wire::ServerAudit> auditServer(std::string address, uint16_t port) = 0;
    // Whether the path names a folder on the session's server: it is listed over the session's
    // connection. No connection details, or a listing that fails, count as a file.
    virtual QCoro::Task<bool> isFolder(uint64_t session, std::string path) = 0;

    static std::shared_ptr<ControllerCore> zelvik();
};

} // namespace app
