#pragma once

#include <QObject>

namespace terminal {

// Whether the app is away from the screen, shared by every session. While away, sessions neither
// decode nor apply frames and tell the core so that it only notes output; back, each session
// draws the core's whole screen. Nothing sets it on the desktop; session alerts listen to it.
class AppAway final : public QObject {
    Q_OBJECT

public:
    static AppAway &instance();

    bool value() const { return _value; }
    void set(bool away);

Q_SIGNALS:
    void changed(bool away);

private:
    AppAway() = default;
    bool _value = false;
};

} // namespace terminal
