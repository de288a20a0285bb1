#pragma once

#include "app/channels/BinaryMessenger.h"

#include <QObject>
#include <QPointer>

namespace mobile {

// Whether a hardware keyboard is in use: the platform's report or a key typed on a physical
// keyboard, unless the on-screen keyboard is up (a bottom inset above 120). The phone terminal
// screens lay out their key bar by it. Listeners hear only changes. The phone shell starts it.
class HardwareKeyboardState final : public QObject {
    Q_OBJECT

public:
    static HardwareKeyboardState &shared();
    explicit HardwareKeyboardState(QObject *parent = nullptr) : QObject(parent) { }

    bool inUse() const { return _inUse; }
    static constexpr char kChannel[] = "quorvane/platform";

    // Answers the host's reports on the platform channel of the messenger; once, watches the
    // application's key presses and its return to the foreground; then asks the host.
    void start(channels::BinaryMessenger *messenger = nullptr);
    // Asks the host whether a hardware keyboard is attached; no answer changes nothing.
    void refresh();
    void connected(bool value);
    void keyTyped();
    void bottomInset(double inset);

Q_SIGNALS:
    void changed(bool inUse);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QPointer<channels::BinaryMessenger> _messenger;
    bool _started = false;
    bool _reported = false;
    bool _typed = false;
    bool _onScreenUp = false;
    bool _inUse = false;
};

} // namespace mobile
