#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvik::keys {

struct KeyInspection {
    bool needsPassphrase = false;         // encrypted, and the passphrase is absent or wrong
    std::optional<std::string> publicKey; // "type base64", when it can be told
};

// The text is not a private key this core reads.
class KeyFormatError final : public std::runtime_error {
public:
    KeyFormatError() : std::runtime_error("Incorrect format") { }
};

// An encrypted key whose derivation asks for more rounds than this core runs.
class KeyRoundsError final : public std::runtime_error {
public:
    KeyRoundsError() : std::runtime_error("Too many key derivation rounds") { }
};

// What a private key's text shows before it is opened.
struct KeyFileKind {
    bool openSshFormat = false; // else PEM or PKCS#8
    bool encrypted = false;
    std::optional<std::string> publicKey; // OpenSSH's format keeps it in the clear
};

// Tells the armour and its encryption without opening the key (no key derivation, no libssh).
// Throws KeyFormatError when the text has no private key armour this core reads or its OpenSSH
// header is damaged, KeyRoundsError when its header asks for more derivation rounds than it runs.
KeyFileKind classifyPrivateKey(std::string_view text);

// Reads a private key in OpenSSH's own format, PEM (PKCS#1, SEC 1) or PKCS#8, plain or encrypted.
// An encrypted key is opened only when a passphrase is given (one bcrypt derivation for OpenSSH's
// format); its OpenSSH-format public key is told without one. Throws KeyFormatError for any text
// that is not such a key: public keys, certificates, PuTTY files, damaged keys.
KeyInspection inspectPrivateKey(const std::string &text, const std::optional<std::string> &passphrase);

} // namespace zelvik::keys
