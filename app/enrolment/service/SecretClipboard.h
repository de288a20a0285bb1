#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QObject;

namespace channels {
class BinaryMessenger;
}

namespace enrolment {

// Copies a secret (a recovery kit, a code) so that it does not stay on the clipboard: the host's
// "quorvane/clipboard" service marks it for clipboard managers and clears it after 90 s. Without
// that service the app does the same itself, never leaving a plain copy that stays: the text
// goes on the clipboard with the password-manager hint and is cleared after 90 s if the clipboard
// still holds it.
class SecretClipboard final {
public:
    static constexpr int kSeconds = 90;
    // The MIME type clipboard managers read to keep no history of an entry.
    static constexpr const char *kHint = "x-kde-passwordManagerHint";

    // The host's messenger (set by the area's join); none in tests that have no host.
    static void setMessenger(channels::BinaryMessenger *messenger);
    // The timer seam of the fallback: runs `action` after the delay, unless `context` is gone.
    using After = std::function<void(std::chrono::seconds, QObject *context, std::function<void()> action)>;
    static void setAfter(After after);

    static QCoro::Task<void> copySecret(QString text);
    // The fallback alone: on the clipboard with the hint, cleared after the delay while it is ours.
    static void copyHere(const QString &text);
};

} // namespace enrolment
