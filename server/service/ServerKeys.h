#pragma once

#include "core_api/accountcrypto/Bytes.h"
#include "server/store/Database.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qvsync {

// The server's own keys: behind the decoy sign-in answers, the mailed codes' hashes, the sealed
// two-factor secrets, the SRP ephemerals of sign-in challenges and the sealed outbox. They live
// in a file of the operator's (owner-only, made at the first start), never in the database, so
// that a read of the database (a copy, a backup, a reader of the file) is worth no sign-in, no
// mailed code and no second factor. The database keeps a one-way check of each key, so that a
// server never starts on a database with keys that are not its own.
class ServerKeys final {
public:
    enum class Name { Decoy, Code, Totp, Challenge, Outbox };

    // Loads the key file, making it at the first start. Keys that a server of before kept in the
    // database's `server_meta` are moved out to the file once and removed from the database.
    // Throws StoreError with what is wrong: the file is readable by others, is damaged, or
    // belongs to another database; or the database's keys are in a file that is not there.
    static std::shared_ptr<const ServerKeys> open(store::Database &db, const std::filesystem::path &file);

    const Bytes &key(Name name) const;
    // The named key's HMAC-SHA256 of the message.
    Bytes mac(Name name, std::string_view message) const;
    // XSalsa20-Poly1305 under the named key: base64 of nonce | box.
    std::string seal(Name name, std::span<const uint8_t> plain) const;
    // None when the text is not a box sealed under the named key.
    std::optional<Bytes> open(Name name, std::string_view sealed) const;

    // A mail as the outbox holds it: sealed under the outbox key, so that a code it carries
    // cannot be read from the database. `openMail` takes a mail of a server of before as it is.
    std::string sealMail(std::string_view body) const;
    std::string openMail(std::string_view stored) const;

    ~ServerKeys();
    ServerKeys(const ServerKeys &) = delete;
    ServerKeys &operator=(const ServerKeys &) = delete;

private:
    ServerKeys() = default;
    std::map<Name, Bytes> _keys;
};

} // namespace qvsync
