#pragma once

#include <functional>

namespace mobile {

enum class HapticKind { select, light, medium, success, warning, error };

// The app's haptic feedback, played only while the device setting "haptics" is on. A desktop has
// no haptic engine, so the default player does nothing; a phone build or a test installs its own.
class Haptic final {
public:
    Haptic() = delete;

    using Player = std::function<void(HapticKind)>;

    static void select() { play(HapticKind::select); }
    static void light() { play(HapticKind::light); }
    static void medium() { play(HapticKind::medium); }
    static void success() { play(HapticKind::success); }
    static void warning() { play(HapticKind::warning); }
    static void error() { play(HapticKind::error); }
    static void play(HapticKind kind);

    // Replaces the player; an empty function restores the silent default.
    static void setPlayer(Player player);
};

} // namespace mobile
