#pragma once

// Speech to text for the agent composer, through the host's "com.quorvane/dictation" channel:
// whether a recogniser serves the locale, starting it (the recognised texts arrive as the host
// sends them), stopping it (the final text follows, or the last partial one stands for it after
// 2.5 s), and the system's privacy settings after a refusal. One recognition at a time for the
// whole app: the state is shared. Without the host's channel, or without a recogniser (none on
// Linux), nothing is available and nothing starts.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace channels {
class BinaryMessenger;
}

namespace agents {

class Dictation final {
public:
    using OnText = std::function<void(const QString &text, bool final)>;

    // The host's messenger, set by the area's join; none in tests without a host.
    static channels::BinaryMessenger *&messenger();
    // "it" → "it-IT", "fr" → "fr-FR", "es" → "es-ES", anything else "en-US".
    static QString localeFor(const QString &language);

    static QCoro::Task<bool> available(QString locale);
    // A recognition already running is stopped first (its listener gets its final text).
    static QCoro::Task<bool> start(QString locale, OnText onText);
    // Ends when the final text has been handed on, or 2.5 s after asking.
    static QCoro::Task<void> stop();
    // The settings page of the permission refused last (the microphone's when none was named).
    static QCoro::Task<void> openSettings();
    // The permission the host refused at the last start: "microphone" or "speech".
    static const std::optional<QString> &denied();
    static bool listening();

    // A call of the host on the channel ("text" hands a recognised text on).
    static void fromHost(const QString &method, const QVariant &arguments);
};

} // namespace agents
