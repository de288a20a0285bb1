#pragma once

#include <QString>

namespace vault {
class KnownHost;
}

namespace knownhosts {

// How both shells name a known host and its key.

// Where a known host is: the host alone on port 22, else host, ":" and the port.
QString knownHostPlace(const vault::KnownHost &known);
// The key type's label of an algorithm ("Ed25519", "ECDSA 384", "RSA", ...).
QString knownHostKeyType(const QString &algorithm);
// The tile's second line: the key type and, when the fingerprint names its hash, the hash.
QString knownHostTileType(const vault::KnownHost &known);
// The fingerprint as a tile shows it: without a short hash name before the first ":" (at index
// 1 to 7), a zero-width space between every two characters so that it may break anywhere.
QString knownHostTileFingerprint(const QString &fingerprint);

} // namespace knownhosts
