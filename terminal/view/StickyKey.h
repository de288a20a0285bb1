#pragma once

#include <QObject>

#include <optional>

namespace terminal {

// A modifier key of the phone key bar that applies to the next typed character: a tap turns it
// on, a second tap within 400 ms locks it (it then applies to every character), a tap on a
// locked key turns it off. The terminal view owns two, Control and Alt.
class StickyKey final : public QObject {
    Q_OBJECT

public:
    static constexpr int lockWindowMs = 400;

    explicit StickyKey(QObject *parent = nullptr) : QObject(parent) { }

    bool on() const { return _on; }
    bool locked() const { return _locked; }
    // After a character used the key: off unless locked.
    void use();
    // The key bar's button, at a time in milliseconds of the tapping side's clock (the system's
    // monotonic clock when none is given).
    void tap();
    void tap(qint64 nowMs);

Q_SIGNALS:
    void changed();

private:
    void set(bool on, bool locked);

    bool _on = false;
    bool _locked = false;
    std::optional<qint64> _onSince;
};

} // namespace terminal
