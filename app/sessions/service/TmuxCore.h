#pragma once

#include "core_api/EventStream.h"
#include "core_api/wire/records/TmuxRecords.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The core operations a kept tmux session uses. The app uses the core library's typed bindings
// (zelvik()); tests may put a recording double in their place. Operations whose answer nobody
// waits for are started and left to finish; their failures are ignored, as a dead control
// connection ends its stream anyway.
class TmuxCore {
public:
    virtual ~TmuxCore() = default;
    static std::shared_ptr<TmuxCore> zelvik();

    virtual uint64_t newSessionId() = 0;
    virtual core::EventStream<wire::TmuxEvent> open(uint64_t id, const wire::TmuxOpenOptions &options) = 0;
    virtual void check(uint64_t id, uint64_t waitMs) = 0;
    virtual void detach(uint64_t id) = 0;
    virtual void kill(uint64_t id) = 0;
    virtual void split(uint64_t id, uint32_t pane, bool down) = 0;
    virtual void newWindow(uint64_t id, std::optional<uint32_t> pane) = 0;
    virtual void killPane(uint64_t id, uint32_t pane) = 0;
    virtual void paneRoom(uint64_t id, uint32_t pane, uint16_t cols, uint16_t rows) = 0;
    virtual QCoro::Task<std::vector<wire::TmuxPaneCommand>> paneCommands(uint64_t id) = 0;
    virtual void answerHostKey(uint64_t requestId, bool accept) = 0;
    virtual void answerPrompts(uint64_t requestId, std::optional<std::vector<std::string>> answers) = 0;
    // None: no signature, so that the core tries the next way to sign in.
    virtual void answerDeviceSign(uint64_t requestId, std::optional<std::vector<uint8_t>> signature) = 0;
};

} // namespace app
