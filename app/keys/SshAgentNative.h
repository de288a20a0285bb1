#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace channels {
class BinaryMessenger;
}

namespace keys {

// The SSH agent's calls to the host on quorvane/ssh_agent: the owner's confirmation, whether a
// fingerprint reader can confirm it, and the login item that starts the app at login. A missing
// handler or no answer gives the safe answer: not confirmed, no reader, login item unsupported.
class SshAgentNative final {
public:
    static void setMessenger(channels::BinaryMessenger *messenger);
    static QCoro::Task<bool> confirm(QString reason);
    static QCoro::Task<bool> hasTouchId();
    static QCoro::Task<QString> loginItem();
    // Failures reach the caller (channels::PlatformException, MissingPluginException).
    static QCoro::Task<QString> setLoginItem(bool on);
};

} // namespace keys
