#include "data/vault/WorkQueue.h"

#include "data/NextEmission.h"

#include <exception>

namespace vault {

QCoro::Task<void> WorkQueue::run(Operation operation)
{
    const uint64_t ticket = ++_issued;
    // Two operations may end in one turn of the event loop: two emissions for one waiter.
    while (_serving != ticket) co_await appdata::nextEmission(this, &WorkQueue::advanced);
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    ++_serving;
    Q_EMIT advanced();
    if (failure) std::rethrow_exception(failure);
}

} // namespace vault
