#pragma once

// Answers a connection's questions through a connect delegate and sends the answer to the core
// under the question's request id. No delegate, no answer or a failed dialog count as a refusal.

#include "terminal/session/SessionDelegate.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>

namespace app {

QCoro::Task<void> askHostKey(std::shared_ptr<terminal::SessionDelegate> delegate, uint64_t requestId,
                             terminal::HostKeyQuestion question);
QCoro::Task<void> askPrompts(std::shared_ptr<terminal::SessionDelegate> delegate, uint64_t requestId,
                             terminal::PromptQuestion question);

} // namespace app
