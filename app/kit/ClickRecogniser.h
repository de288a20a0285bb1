#pragma once

#include <QPointF>

#include <functional>

namespace kit {

// A plain primary-button click that acts on release, at once. A control inside a surface that
// also answers single clicks, double clicks and drags (the edit pencil in a tile) takes the whole
// press with this, so its action runs on the release and the surface sees neither the click nor
// the double click that a second press would make. A press with any other button (alone or with
// the primary one) is left to the surface, and so is a press that wanders more than 18 px.
class ClickNow final {
public:
    static constexpr double slop = 18.0;

    std::function<void()> onTap;

    // Whether a press with these buttons (a Qt::MouseButtons mask) is taken: exactly the primary
    // button, and only while there is an action.
    bool isPointerAllowed(int buttons) const;
    // The press was taken: remembers where and starts a new sequence.
    void addAllowedPointer(QPointF at);
    // A move; beyond the slop the press is given up. Answers whether the press is still held.
    bool move(QPointF at);
    void cancel();
    // The release: runs the action when the press is still held. Answers whether it ran.
    bool release();
    // The surface settled the contest for this control before the release (nothing runs until
    // the release) or after it (the action runs now).
    void acceptGesture();
    bool tracking() const { return _tracking; }

private:
    void fire();

    QPointF _down;
    bool _tracking = false;
    bool _accepted = false;
    bool _released = false;
};

} // namespace kit
