#include "app/shell/WindowManagerGeometry.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

constexpr double minWidth = 320, minHeight = 240;
constexpr double gap = 8;
constexpr double enoughOverlap = 10000;

double overlap(const vault::SavedFrame &f, const ScreenInfo &s)
{
    auto span = [](double from, double length, double low, double size) {
        const double a = std::clamp(from, low, low + size);
        const double b = std::clamp(from + length, low, low + size);
        return b - a;
    };
    return span(f.x, f.w, s.x, s.w) * span(f.y, f.h, s.y, s.h);
}

// The screen of largest overlap, the first among equals; none when nothing overlaps.
std::optional<std::pair<ScreenInfo, double>> largest(const vault::SavedFrame &frame,
                                                     const std::vector<ScreenInfo> &screens)
{
    std::optional<std::pair<ScreenInfo, double>> best;
    for (const ScreenInfo &screen : screens) {
        const double area = overlap(frame, screen);
        if (area > 0 && (!best || area > best->second)) best = std::pair(screen, area);
    }
    return best;
}

// std::clamp with a lower bound above the upper one is undefined; here the lower bound wins,
// so a screen smaller than the least window size keeps that size.
double clampLowWins(double value, double low, double high) { return std::max(low, std::min(value, high)); }

} // namespace

bool ChannelFrame::contains(double px, double py) const
{
    if (!x || !y || !w || !h) return false;
    return px >= *x && py >= *y && px <= *x + *w && py <= *y + *h;
}

QString windowTitle(const std::optional<QString> &title)
{
    return title ? QStringLiteral("Quorvane: ") + *title : QStringLiteral("Quorvane");
}

std::optional<ScreenInfo> screenOf(const vault::SavedFrame &frame, const std::vector<ScreenInfo> &screens)
{
    const auto best = largest(frame, screens);
    if (!best) return std::nullopt;
    return best->first;
}

vault::SavedFrame placeFrame(const vault::SavedFrame &frame, const std::vector<ScreenInfo> &screens)
{
    if (screens.empty()) return frame;
    std::optional<ScreenInfo> target;
    if (frame.monitor)
        for (const ScreenInfo &screen : screens)
            if (screen.name == *frame.monitor) {
                target = screen;
                break;
            }
    if (!target) {
        const auto best = largest(frame, screens);
        target = best && best->second >= enoughOverlap ? best->first : screens.front();
    }
    vault::SavedFrame placed;
    placed.w = clampLowWins(frame.w, minWidth, target->w);
    placed.h = clampLowWins(frame.h, minHeight, target->h);
    placed.x = clampLowWins(frame.x, target->x, target->x + target->w - placed.w);
    placed.y = clampLowWins(frame.y, target->y, target->y + target->h - placed.h);
    placed.monitor = target->name;
    return placed;
}

std::vector<vault::SavedFrame> tileOver(const ScreenInfo &screen, int count)
{
    std::vector<vault::SavedFrame> frames;
    if (count <= 0) return frames;
    int columns = 1;
    while (columns * columns < count) ++columns;
    const int rows = (count + columns - 1) / columns;
    const double cellW = (screen.w - (columns + 1) * gap) / columns;
    const double cellH = (screen.h - (rows + 1) * gap) / rows;
    for (int j = 0; j < count; ++j) {
        vault::SavedFrame f;
        f.x = screen.x + gap + (j % columns) * (cellW + gap);
        f.y = screen.y + gap + (j / columns) * (cellH + gap);
        f.w = cellW;
        f.h = cellH;
        f.monitor = screen.name;
        frames.push_back(f);
    }
    return frames;
}

DropPlace dropPlaceAt(const std::optional<ChannelFrame> &mainFrame,
                      const std::vector<std::optional<ChannelFrame>> &windowFrames, double x, double y)
{
    for (size_t i = 0; i < windowFrames.size(); ++i)
        if (windowFrames[i] && windowFrames[i]->contains(x, y)) return {false, int(i)};
    if (mainFrame && mainFrame->contains(x, y)) return {true, std::nullopt};
    return {};
}

} // namespace shell
