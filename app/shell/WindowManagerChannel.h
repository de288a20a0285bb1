#pragma once

#include "app/channels/BinaryMessenger.h"
#include "app/shell/WindowManagerGeometry.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace shell {

// The window manager's calls on the host's window channel ("quorvane/window"): frames in points
// from the top left of the primary screen, the screens, placing and styling a window. Handle 0
// names the main window. Without a messenger every question answers none.
class WindowManagerChannel final {
public:
    explicit WindowManagerChannel(channels::BinaryMessenger *messenger) : _messenger(messenger) { }

    bool connected() const { return bool(_messenger); }
    // An empty list when the host answers none; throws when the answer is not a list of frames.
    QCoro::Task<std::vector<ScreenInfo>> screens() const;
    QCoro::Task<std::optional<ChannelFrame>> frameOf(int64_t handle) const;
    QCoro::Task<std::optional<ChannelFrame>> contentFrameOf(int64_t handle) const;
    // Channel errors reach the caller.
    QCoro::Task<void> setFrame(int64_t handle, vault::SavedFrame frame) const;
    QCoro::Task<void> polish(int64_t handle) const;
    // The main window: forward, or closed as its close button would.
    QCoro::Task<void> front() const;
    QCoro::Task<void> close() const;
    // Lets the system move the window with the pointer, or zooms it (none: the main window, with
    // no arguments). Not awaited by the tab bars: failures are dropped here.
    QCoro::Task<void> startDrag(std::optional<int64_t> handle = {}) const;
    QCoro::Task<void> zoom(std::optional<int64_t> handle = {}) const;

    // A frame map of the channel; none for anything but a map.
    static std::optional<ChannelFrame> frameFromAnswer(const QVariant &answer);
    // A frame of numbers only; none when one is missing.
    static std::optional<vault::SavedFrame> savedFrame(const ChannelFrame &frame);

private:
    QCoro::Task<QVariant> call(QString method, QVariant arguments) const;
    QPointer<channels::BinaryMessenger> _messenger;
};

} // namespace shell
