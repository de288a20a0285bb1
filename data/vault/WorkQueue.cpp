#include "data/vault/WorkQueue.h"

#include <qcoro/qcorosignal.h>

#include <exception>

namespace vault {

QCoro::Task<void> WorkQueue::run(Operation operation)
{
    const uint64_t ticket = ++_issued;
    while (_serving != ticket) co_await qCoro(this, &WorkQueue::advanced);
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
