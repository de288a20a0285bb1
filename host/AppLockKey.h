#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace host {

// The app-lock key in the Secret Service (libsecret), one item per keychain scope.
class AppLockKey final {
public:
    enum class Status { Ok, NotFound, NoKeyring };

    explicit AppLockKey(QString scope) : _scope(std::move(scope)) { }

    Status store(const QByteArray &key, QString *error = nullptr) const;
    Status read(QByteArray &key) const;
    void remove() const;

private:
    QString _scope;
};

// Opens this process's session with the Secret Service on a thread of its own. A process's first
// read connects to the bus and agrees a session key with the keyring (10-20 ms); libsecret keeps
// that session for every later read of the process, the core's included.
void openSecretServiceAhead();

} // namespace host
