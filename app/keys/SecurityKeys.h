#pragma once

// Security keys as the app uses them: whether they can be used here, and their creation through
// the core library (which talks to the authenticator).

#include "core_api/wire/records/SecurityKeyRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace keys {

// What the creation dialog hands on.
struct SecurityKeyRequest {
    QString label;       // trimmed; may be empty
    QString application; // trimmed; "ssh:" and no white space
    QString algorithm;   // "auto", "ed25519" or "ecdsa"
    bool verifyRequired = false;
    bool resident = false;
};

// Replaceable, so that another implementation (or a test) can stand in.
struct SecurityKeys {
    // True: the core drives FIDO2 authenticators through libfido2.
    static std::function<bool()> available;
    // security_key.securityKeyCreate with the request and the PIN.
    static std::function<QCoro::Task<wire::SecurityKeyOutcome>(SecurityKeyRequest, std::optional<QString>)> create;
};

// Whether an application text may be used: it starts with "ssh:" and holds no white space.
bool validSecurityKeyApplication(const QString &application);

} // namespace keys
