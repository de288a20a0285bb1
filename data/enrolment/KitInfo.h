#pragma once

#include <QString>

#include <optional>

namespace enrolment {

// A recovery kit: the two secrets that open the vault elsewhere (with its password) and let a
// forgotten password be replaced, and the account it belongs to.
struct KitInfo {
    QString secretKey;
    QString recoveryCode;
    // The account's address; none for a vault of no account.
    std::optional<QString> email;
    // The sync server the account lives on; none for a vault of no account.
    std::optional<QString> server;
    // False when the Secret Key could not be kept in the Secret Key store: the kit is then the
    // only copy, and the next opening asks for the key.
    bool keyStored = true;

    // The kit as lines of text: the title, an empty line, then the e-mail and the sync server
    // (when there are), the Secret Key and the recovery code, each after its label and ": ".
    QString asText(const QString &emailLabel, const QString &recoveryLabel, const QString &secretKeyLabel,
                   const QString &title, const QString &serverLabel = {}) const;
};

} // namespace enrolment
