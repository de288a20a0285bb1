#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace vault {
class AppData;
class SshKey;
} // namespace vault

namespace keys {

// What the keychain tells of a key at a glance: its type label ("Ed25519", "RSA 4096"), its kind
// ("Key with certificate"), its short fingerprint and the audit's note. The labels, sizes and
// fingerprints are kept per public key text for the life of the app: pages draw them on every
// build and keystroke, and a size is a core call.

// The size in bits the core tells of a public key line; none for a blank or unreadable one.
std::optional<int> keyBits(const QString &publicKey);
// "Ed25519", "ECDSA 384", "RSA 4096", "DSA 1024", else the line's first word (no size).
QString keyTypeLabel(const QString &publicKey);
// "Device key", "Security key", "Key with certificate" or "Key".
QString keyKindLabel(const vault::SshKey &key, const QString &language);
// The type label when the key has a public key, else its kind label.
QString keyListLabel(const vault::SshKey &key, const QString &language);
// "SHA256:" and the first 16 characters of the unpadded base64 SHA-256 of the key blob; empty
// when the text has no second word or it is not base64.
QString shortFingerprint(const QString &publicKey);
// The whole fingerprint, as ssh-keygen -l writes it: "SHA256:" and the 43 characters.
QString keyFingerprint(const QString &publicKey);

// One note per key id from the core's key audit of the live keys with a public key, the first
// finding for each in the audit's order ("key.age-unknown" never; with warningsOnly, warnings
// only), in the language's words. Empty without keys, and then the core is not asked.
QHash<QString, QString> keyNotes(const vault::AppData &data, const QString &language, bool warningsOnly = false);

} // namespace keys
