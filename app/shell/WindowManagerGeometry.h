#pragma once

#include "data/vault/SavedWindow.h"

#include <QString>

#include <optional>
#include <vector>

namespace shell {

// The visible frame of one screen (the screen less panels and docks), in points from the top
// left of the primary screen.
struct ScreenInfo {
    QString name;
    double x = 0, y = 0, w = 0, h = 0;
};

// A frame as the window channel answers it. A value the host did not give as a number stays
// empty, and every comparison with it fails.
struct ChannelFrame {
    std::optional<double> x, y, w, h;
    bool contains(double px, double py) const;
};

// Where a drop point lies: over the main window, and the index of the detached window over
// which it lies (detached windows lie above the main one).
struct DropPlace {
    bool overMain = false;
    std::optional<int> window;
    bool operator==(const DropPlace &) const = default;
};

// The window title: "Quorvane", or "Quorvane: " and the tab's title.
QString windowTitle(const std::optional<QString> &title);
// The screen that holds the largest part of the frame; none when no screen holds any of it.
std::optional<ScreenInfo> screenOf(const vault::SavedFrame &frame, const std::vector<ScreenInfo> &screens);
// Fits a saved frame to the present screens: its own screen by name, else the one it overlaps
// most (by 10,000 square points at least), else the first; at least 320 by 240, wholly inside.
vault::SavedFrame placeFrame(const vault::SavedFrame &frame, const std::vector<ScreenInfo> &screens);
// Frames for `count` windows in a grid over the screen, 8 points apart and from its edges.
std::vector<vault::SavedFrame> tileOver(const ScreenInfo &screen, int count);
// The hit test of a drop: the first detached window (in list order) whose frame holds the point,
// else the main window when its frame does; a missing frame holds nothing.
DropPlace dropPlaceAt(const std::optional<ChannelFrame> &mainFrame,
                      const std::vector<std::optional<ChannelFrame>> &windowFrames, double x, double y);

} // namespace shell
