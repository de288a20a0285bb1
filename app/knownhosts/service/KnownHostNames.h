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

} // namespace knownhosts
