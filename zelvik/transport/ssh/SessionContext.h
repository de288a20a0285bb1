#pragma once

// What every step of one session's connection shares: where it reports, where its questions go
// and the inbox through which it is woken or closed.

#include <chrono>

namespace zelvik::ssh {

class QuestionRouter;
class SessionInbox;
class SessionListener;

struct SessionContext {
    SessionListener &listener;
    QuestionRouter &router;
    SessionInbox &inbox;
    std::chrono::seconds timeout;
};

} // namespace zelvik::ssh
