#pragma once

#include <QObject>

#include <optional>

namespace mobile::term {

// The height of the on-screen keyboard over the window: the input method's keyboard rectangle,
// unless the frame (or a test) reports one of its own. Listeners hear every change.
class KeyboardInset final : public QObject {
    Q_OBJECT

public:
    static KeyboardInset &shared();

    double height() const;
    bool up() const { return height() > 0; }
    // The frame's own report; none goes back to the input method's.
    void report(std::optional<double> height);

Q_SIGNALS:
    void changed();

private:
    KeyboardInset();
    std::optional<double> _reported;
};

} // namespace mobile::term
