#pragma once

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/ProtectRecords.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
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

    static std::shared_ptr<ControllerCore> zelvik();
};

} // namespace app
