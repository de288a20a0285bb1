#include "zelvik/keys/KeyInspector.h"

#include "zelvik/keys/LibsshHandles.h"
#include "zelvik/keys/OpenSshKeyFile.h"
#include "zelvik/keys/PublicKeys.h"
#include "zelvik/keys/SshBlob.h"
#include "zelvik/transport/ssh/Base64.h"

#include <libssh/libssh.h>

#include <memory>
#include <string_view>

namespace zelvik::keys {

namespace {

// The armours of the private key files read here; an "ENCRYPTED PRIVATE KEY" is PKCS#8's
// encrypted form, the others may carry an encryption header (RFC 1421 Proc-Type).
constexpr std::string_view kPemBegins[] = {
    "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN EC PRIVATE KEY-----",        "-----BEGIN DSA PRIVATE KEY-----",
    "-----BEGIN PRIVATE KEY-----",     "-----BEGIN ENCRYPTED PRIVATE KEY-----",
};

bool isPemPrivateKey(std::string_view text)
{
    for (std::string_view begin : kPemBegins)
        if (text.find(begin) != std::string_view::npos) return true;
    return false;
}

bool isEncryptedPem(std::string_view text)
{
    if (text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos) return true;
    const size_t header = text.find("Proc-Type:");
    if (header == std::string_view::npos) return false;
    const size_t lineEnd = text.find('\n', header);
    return text.substr(header, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - header)
               .find("ENCRYPTED") != std::string_view::npos;
}

// The public line of a key libssh opens with this passphrase; none when it does not open.
std::optional<std::string> opened(const std::string &text, const char *passphrase)
{
    ssh_key raw = nullptr;
    if (ssh_pki_import_privkey_base64(text.c_str(), passphrase, nullptr, nullptr, &raw) != SSH_OK || !raw)
        return std::nullopt;
    SshKey key(raw);
    if (!ssh_key_is_private(key.get())) return std::nullopt;
    char *b64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key.get(), &b64) != SSH_OK || !b64) return std::nullopt;
    std::string base64(b64);
    ssh_string_free_char(b64);
    const char *type = ssh_key_type_to_char(ssh_key_type(key.get()));
    if (!type) return std::nullopt;
    return std::string(type) + " " + base64;
}

} // namespace

KeyFileKind classifyPrivateKey(std::string_view text)
{
    KeyFileKind kind;
    if (text.find("-----BEGIN OPENSSH PRIVATE KEY-----") != std::string_view::npos) {
        const std::optional<OpenSshKeyFile> file = OpenSshKeyFile::read(text);
        if (!file) throw KeyFormatError();
        BlobReader blob(file->publicBlob);
        const std::string line = std::string(*blob.string()) + " " + ssh::Base64::encode(file->publicBlob);
        if (!readPublicKeyLine(line)) throw KeyFormatError();
        if (file->tooManyRounds()) throw KeyRoundsError();
        kind.openSshFormat = true;
        kind.encrypted = file->encrypted();
        kind.publicKey = line;
        return kind;
    }
    if (!isPemPrivateKey(text)) throw KeyFormatError();
    kind.encrypted = isEncryptedPem(text);
    return kind;
}

KeyInspection inspectPrivateKey(const std::string &text, const std::optional<std::string> &passphrase)
{
    const KeyFileKind kind = classifyPrivateKey(text);
    const bool given = passphrase && !passphrase->empty();
    if (kind.encrypted && !given) return {true, kind.publicKey};
    // Never absent: without a passphrase OpenSSL would ask for one on the terminal.
    std::optional<std::string> line = opened(text, given ? passphrase->c_str() : "");
    if (!line) {
        if (kind.encrypted) return {true, kind.publicKey};
        throw KeyFormatError();
    }
    return {false, std::move(line)};
}

} // namespace zelvik::keys
