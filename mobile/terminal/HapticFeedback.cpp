#include "mobile/terminal/HapticFeedback.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace mobile::term {

QString HapticFeedback::eventOf(HapticKind kind)
{
    switch (kind) {
    case HapticKind::select:
    case HapticKind::light:
        return QStringLiteral("button-pressed");
    case HapticKind::medium:
        return QStringLiteral("button-released");
    case HapticKind::success:
        return QStringLiteral("complete");
    case HapticKind::warning:
        return QStringLiteral("dialog-warning");
    case HapticKind::error:
        return QStringLiteral("dialog-error");
    }
    return QStringLiteral("button-pressed");
}

Haptic::Player HapticFeedback::player(QDBusConnection bus)
{
    return [bus](HapticKind kind) {
        if (!bus.isConnected()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                           QString::fromLatin1(interface),
                                                           QStringLiteral("TriggerFeedback"));
        QVariantMap hints;
        hints.insert(QStringLiteral("profile"), QStringLiteral("quiet"));
        call << QString::fromLatin1(appId) << eventOf(kind) << hints << -1;
        // Fire and forget, never started on demand: without the service the bus answers an error
        // that nobody waits for.
        call.setAutoStartService(false);
        bus.asyncCall(call);
    };
}

} // namespace mobile::term
