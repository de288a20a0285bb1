#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace enrolment {

// The account of the open vault as the Secret Key notice needs it: its server and e-mail, each
// absent when the core cannot tell.
struct OpenVaultAccount {
    std::optional<QString> server;
    std::optional<QString> email;
};

// The Secret Key facts of the open vault, over the core (tests give their own): the account it
// belongs to, a Secret Key brought to this device (handed to the vault, then kept in the
// keychain), and the vault password remembered once more so that the device opens the vault
// without asking for it.
class OpenVaultKeys {
public:
    virtual ~OpenVaultKeys() = default;

    // Never fails: absent values when the core cannot tell.
    virtual QCoro::Task<OpenVaultAccount> account() = 0;
    // Hands the key to the open vault and keeps it; true when the vault needs its password once
    // more. A malformed or wrong key fails before anything is kept.
    virtual QCoro::Task<bool> received(QString key) = 0;
    virtual QCoro::Task<void> remember(QString password) = 0;
    // The core's canonical form of a typed key; throws when the text is no Secret Key.
    virtual QString normalize(const QString &text) = 0;

    static std::shared_ptr<OpenVaultKeys> core();
};

} // namespace enrolment
