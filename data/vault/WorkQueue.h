#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

namespace vault {

// Runs asynchronous operations one after another in the order they were asked. The failure of
// one reaches its caller and does not stop the queue.
class WorkQueue final : public QObject {
    Q_OBJECT

public:
    using Operation = std::function<QCoro::Task<void>()>;

    explicit WorkQueue(QObject *parent = nullptr) : QObject(parent) { }
    QCoro::Task<void> run(Operation operation);
    bool idle() const { return _issued + 1 == _serving; }

Q_SIGNALS:
    void advanced();

private:
    uint64_t _issued = 0;
    uint64_t _serving = 1;
};

} // namespace vault
