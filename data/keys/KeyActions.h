#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vault {
class AppData;
class Host;
class SshKey;
} // namespace vault

namespace keys {

enum class KeyFileResult { cancelled, loaded, needsPassphrase, notAKey, tooManyRounds };

// The actions on keys both form factors share, without screens: the picked file's part of
// loading a key file, finding a key's public key, keeping a typed public key line, and making a
// host sign in with a key. Exporting over a side connection is the app's (app/keys/KeyExport).
namespace KeyActions {

// The largest key file read (4 MiB).
constexpr qsizetype maxKeyFileBytes = 4 * 1024 * 1024;

// Fills `key` from a picked file's name and contents: not UTF-8 text, larger than 4 MiB or not a
// private key the core reads gives notAKey and leaves the key as it was. Else the private key
// becomes the text as it is, the public key the one derived (when one is), an empty label the
// file's name; the data is told of the change. The core inspects the text on a worker thread; a
// key asking for too many derivation rounds gives tooManyRounds.
QCoro::Task<KeyFileResult> loadKeyText(vault::AppData &data, std::shared_ptr<vault::SshKey> key, QString fileName,
                                       QByteArray bytes);

// The key's public key, trimmed, else the one derived from its private key; none without either.
std::optional<QString> publicKeyOf(const vault::SshKey &key);

// The typed line when its type and key data are those of the derived line (its comment and
// spacing stay), else the derived line.
QString publicKeyFor(const QString &typed, const QString &derived);

// Makes the host sign in with the key: its own login (made, hidden, in the host's vault with the
// effective user name when it has none) takes the key.
void useKeyFor(vault::AppData &data, vault::Host &host, const vault::SshKey &key);

// A new key pair from the core, in OpenSSH's format (encrypted with the passphrase when one is
// given), labelled; the core's failure is passed on.
struct NewKeyPair {
    QString privateKey;
    QString publicKey;
};
QCoro::Task<NewKeyPair> generateKeyPair(QString kind, std::optional<QString> passphrase, QString label);

} // namespace KeyActions

} // namespace keys
