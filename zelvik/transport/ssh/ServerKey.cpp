#include "zelvik/transport/ssh/ServerKey.h"

#include "zelvik/transport/ConnectError.h"

#include <libssh/libssh.h>

#include <sstream>

namespace zelvik::ssh {

using transport::ConnectError;

namespace {

// Splits an OpenSSH public key line into (type, base64); a bare base64 text has no type.
std::pair<std::string, std::string> splitKeyLine(const std::string &line)
{
    std::istringstream in(line);
    std::string first, second;
    in >> first >> second;
    if (second.empty()) return {std::string(), first};
    return {first, second};
}

} // namespace

ServerKey ServerKey::of(ssh_session session)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK || key == nullptr) {
        throw ConnectError(std::string("The server sent no usable host key: ") + ssh_get_error(session));
    }
    ServerKey result;
    const char *type = ssh_key_type_to_char(ssh_key_type(key));
    result.algorithm = type ? type : "unknown";

    unsigned char *hash = nullptr;
    size_t hashLength = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == 0) {
        if (char *text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength)) {
            result.fingerprint = text;
            ssh_string_free_char(text);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    char *base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &base64) == SSH_OK && base64 != nullptr) {
        result.openssh = result.algorithm + " " + base64;
        ssh_string_free_char(base64);
    }
    ssh_key_free(key);
    if (result.fingerprint.empty() || result.openssh.empty()) {
        throw ConnectError("The server's host key could not be read");
    }
    return result;
}

bool ServerKey::isAmong(const std::vector<KnownHostKey> &known) const
{
    const auto [ownType, ownBlob] = splitKeyLine(openssh);
    for (const KnownHostKey &entry : known) {
        const auto [type, blob] = splitKeyLine(entry.openssh);
        const std::string &entryType = type.empty() ? entry.algorithm : type;
        if (blob == ownBlob && (entryType.empty() || entryType == ownType)) return true;
    }
    return false;
}

} // namespace zelvik::ssh
