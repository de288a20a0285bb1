#include "zelvik/transport/ssh/QuestionRouter.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionInbox.h"

#include <poll.h>

namespace zelvik::ssh {

using transport::SessionCancelled;
using transport::SessionInbox;

std::optional<QuestionRouter::Answer> QuestionRouter::Pending::answer() const
{
    std::lock_guard lock(_mutex);
    return _answer;
}

QuestionRouter &QuestionRouter::shared()
{
    static QuestionRouter router;
    return router;
}

std::shared_ptr<QuestionRouter::Pending> QuestionRouter::open(Kind kind, SessionInbox &inbox)
{
    std::lock_guard lock(_mutex);
    const uint64_t id = _nextId++;
    std::shared_ptr<Pending> pending(new Pending(id, kind, inbox));
    _open.emplace(id, pending);
    return pending;
}

void QuestionRouter::close(uint64_t requestId)
{
    std::lock_guard lock(_mutex);
    _open.erase(requestId);
}

bool QuestionRouter::answerHostKey(uint64_t requestId, bool accept)
{
    return deliver(requestId, Kind::hostKey, accept);
}

bool QuestionRouter::answerPrompts(uint64_t requestId, PromptAnswers answers)
{
    return deliver(requestId, Kind::prompts, std::move(answers));
}

bool QuestionRouter::answerDeviceSign(uint64_t requestId, Signature signature)
{
    return deliver(requestId, Kind::deviceSign, std::move(signature));
}

bool QuestionRouter::deliver(uint64_t requestId, Kind kind, Answer answer)
{
    // The router's lock is held while waking, so the session cannot close the question and free
    // its inbox in between.
    std::lock_guard lock(_mutex);
    auto it = _open.find(requestId);
    if (it == _open.end() || it->second->_kind != kind) return false;
    Pending &pending = *it->second;
    {
        std::lock_guard answerLock(pending._mutex);
        if (pending._answer) return false;
        pending._answer = std::move(answer);
    }
    pending._inbox->waker().signal();
    return true;
}

QuestionRouter::Answer QuestionRouter::wait(const std::shared_ptr<Pending> &pending, SessionInbox &inbox)
{
    while (true) {
        if (auto answer = pending->answer()) {
            close(pending->requestId());
            return *answer;
        }
        if (inbox.closeRequested()) {
            close(pending->requestId());
            throw SessionCancelled{};
        }
        pollfd fd{inbox.waker().fd(), POLLIN, 0};
        ::poll(&fd, 1, -1);
        inbox.waker().drain();
    }
}

} // namespace zelvik::ssh
