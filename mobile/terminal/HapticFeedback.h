#pragma once

#include "mobile/kit/Haptic.h"

#include <QDBusConnection>
#include <QString>

namespace mobile::term {

// The phone kit's haptics on Linux: each kind becomes a feedback event of feedbackd
// (org.sigxcpu.Feedback on the session bus) with the "quiet" profile, so the device vibrates
// without a sound. Nothing happens where the service is absent; the call never waits.
class HapticFeedback final {
public:
    static constexpr const char *service = "org.sigxcpu.Feedback";
    static constexpr const char *path = "/org/sigxcpu/Feedback";
    static constexpr const char *interface = "org.sigxcpu.Feedback";
    static constexpr const char *appId = "quorvane";

    // The feedbackd event of a kind.
    static QString eventOf(HapticKind kind);
    // A player over the bus (the session bus unless a test gives another).
    static Haptic::Player player(QDBusConnection bus = QDBusConnection::sessionBus());
};

} // namespace mobile::term
