#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointer>

#include <optional>

class QClipboard;

namespace channels {
class BinaryMessenger;
}

namespace host {

class HostTimers;

// Serves "quorvane/clipboard": "copySecret" puts a secret on the clipboard marked for
// clipboard managers (x-kde-passwordManagerHint: secret) and clears it after its delay and at
// quit, but only while the clipboard still holds it: whatever the user or another program
// copied since is left alone. Every change of the clipboard counts, like a change count.
class SecretClipboard final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 90;
    static constexpr int kMinSeconds = 10;
    static constexpr int kMaxSeconds = 86400;

    SecretClipboard(HostTimers &timers, QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);
    void copySecret(const QString &text, int seconds);
    // The quit step: clears the clipboard when it still holds our secret.
    void clearAtQuit();

private:
    void expire(quint64 token);

    HostTimers &_timers;
    QClipboard *_clipboard;
    QPointer<QMimeData> _ours;
    quint64 _changes = 0;
    std::optional<quint64> _mine;
};

} // namespace host
