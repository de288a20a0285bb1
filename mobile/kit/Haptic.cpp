#include "mobile/kit/Haptic.h"

#include "data/DevicePrefs.h"

namespace mobile {

namespace {
Haptic::Player &player()
{
    static Haptic::Player current;
    return current;
}
} // namespace

void Haptic::play(HapticKind kind)
{
    if (!appdata::DevicePrefs::shared().haptics) return;
    if (player()) player()(kind);
}

void Haptic::setPlayer(Player next) { player() = std::move(next); }

} // namespace mobile
