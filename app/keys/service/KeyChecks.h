#pragma once

#include <QString>

#include <optional>

namespace vault {
class Identity;
class SshKey;
} // namespace vault

namespace keys {

struct KeyInspection;

// What the key forms of both shells say of a key's private key, and whether an edited key or
// login may be saved.

// The problem an inspection finds: "This key needs its passphrase", "Incorrect format" or empty;
// a derived public key fills the key's public key (a typed one that agrees stays).
QString keyProblem(vault::SshKey &key, const KeyInspection &inspection, const QString &language);
// The same for the key as it is now, inspected here; cached per key text and passphrase.
QString inspectForForm(vault::SshKey &key, const QString &language);
// The same from the cache alone; none while the core has not inspected this key text yet.
std::optional<QString> inspectedForForm(vault::SshKey &key, const QString &language);
// Whether the edited key may be saved: it has a private or a public key, and a private key the
// core reads.
bool keyValid(vault::SshKey &key, const QString &language);
bool loginValid(const vault::Identity &login);

} // namespace keys
