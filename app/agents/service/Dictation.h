#pragma once

// Speech to text for the agent composer, through the host's "com.quorvane/dictation" channel:
// whether a recogniser serves the locale, starting it (the recognised text arrives as the host
// sends it), stopping it (the final text follows within a moment). Without the host's channel, or
// without a recogniser (none on Linux), nothing is available and nothing starts.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace channels {
class BinaryMessenger;
}

namespace agents {

class Dictation final : public QObject {
    Q_OBJECT
public:
    using OnText = std::function<void(const QString &text, bool final)>;

    // The host's messenger, set by the area's join; none in tests without a host.
    static channels::BinaryMessenger *&messenger();
    // "it" → "it-IT", "fr" → "fr-FR", "es" → "es-ES", anything else "en-US".
    static QString localeFor(const QString &language);

    explicit Dictation(QObject *parent = nullptr) : QObject(parent) { }
    QCoro::Task<bool> available(QString locale);
    QCoro::Task<bool> start(QString locale, OnText onText);
    QCoro::Task<void> stop();
    // The host refused for want of permission (its last error was "permission").
    bool denied() const { return _denied; }
    bool listening() const { return _listening; }

private:
    OnText _onText;
    bool _denied = false;
    bool _listening = false;
};

} // namespace agents
