#pragma once

#include <QObject>

namespace mobile {

// Whether a hardware keyboard is in use: the platform's report or a key typed on a physical
// keyboard, unless the on-screen keyboard is up (a bottom inset above 120). The phone terminal
// screens lay out their key bar by it. Listeners hear only changes.
class HardwareKeyboardState final : public QObject {
    Q_OBJECT

public:
    static HardwareKeyboardState &shared();
    explicit HardwareKeyboardState(QObject *parent = nullptr) : QObject(parent) { }

    bool inUse() const { return _inUse; }
    // Watches key presses of the application (once).
    void start();
    void connected(bool value);
    void keyTyped();
    void bottomInset(double inset);

Q_SIGNALS:
    void changed(bool inUse);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    bool _started = false;
    bool _reported = false;
    bool _typed = false;
    bool _onScreenUp = false;
    bool _inUse = false;
};

} // namespace mobile
