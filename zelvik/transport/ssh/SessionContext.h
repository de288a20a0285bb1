#pragma once

// What every step of one session's connection shares: where it reports, where its questions go
// and the inbox through which it is woken or closed.

#include <chrono>

namespace zelvik::transport {
class SessionInbox;
class SessionListener;
} // namespace zelvik::transport

namespace zelvik::ssh {

class QuestionRouter;

struct SessionContext {
    transport::SessionListener &listener;
    QuestionRouter &router;
    transport::SessionInbox &inbox;
    std::chrono::seconds timeout;
};

} // namespace zelvik::ssh
