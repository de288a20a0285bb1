#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace terminal {

// Passes the local pointer's cell on at most every 80 ms: a burst of moves makes one call per
// interval, and the last cell of a burst is always delivered.
class PointerThrottle final : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(std::optional<int> row, std::optional<int> col)>;
    static constexpr int intervalMs = 80;

    explicit PointerThrottle(Callback callback, QObject *parent = nullptr);

    void call(std::optional<int> row, std::optional<int> col);
    void dispose() { _timer.stop(); }

private:
    void fire();

    Callback _callback;
    QTimer _timer;
    std::optional<std::pair<std::optional<int>, std::optional<int>>> _pending;
    QElapsedTimer _lastCall;
};

} // namespace terminal
