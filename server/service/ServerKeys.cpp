#include "server/service/ServerKeys.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace qvsync {

using store::Database;
using store::StoreError;

namespace {

constexpr size_t kKeySize = 32;

struct Named {
    ServerKeys::Name name;
    const char *text;
    // Kept in the database's server_meta by servers of before.
    bool legacy;
};
constexpr std::array kNames = {
    Named{ServerKeys::Name::Decoy, "decoy_key", true},    Named{ServerKeys::Name::Code, "code_key", true},
    Named{ServerKeys::Name::Totp, "totp_key", true},      Named{ServerKeys::Name::Challenge, "challenge_key", false},
    Named{ServerKeys::Name::Outbox, "outbox_key", false},
};

constexpr std::string_view kCheckPrefix = "key_check:";

// What the database keeps of a key: one-way, so that it tells whether a file is the database's
// and nothing of the key.
std::string checkOf(const Bytes &key)
{
    return toHex(hmacSha256(key, asBytes(std::string_view("quorvane-sync server key check"))));
}

std::string textOf(const std::map<std::string, Bytes> &keys)
{
    std::string text = "# quorvane-sync server keys. Keep this file owner-only and back it up with the database:\n"
                       "# without it, two-factor secrets, mailed codes and the outbox cannot be read.\n";
    for (const auto &[name, key] : keys) text += name + " " + toBase64(key) + "\n";
    return text;
}

// None when there is no file.
std::optional<std::map<std::string, Bytes>> readFile(const std::filesystem::path &file)
{
    struct stat info { };
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw StoreError("cannot read the key file " + file.string() + ": " + std::strerror(errno));
    }
    if (info.st_mode & 077)
        throw StoreError("the key file " + file.string() +
                         " can be read by other users; make it owner-only (chmod 600)");
    std::ifstream in(file);
    if (!in) throw StoreError("cannot read the key file " + file.string());
    std::map<std::string, Bytes> keys;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, value, rest;
        fields >> name >> value >> rest;
        auto key = fromBase64(value, kKeySize);
        if (name.empty() || !rest.empty() || !key || key->size() != kKeySize || keys.count(name))
            throw StoreError("the key file " + file.string() + " is damaged at line " + std::to_string(number));
        keys[name] = std::move(*key);
    }
    return keys;
}

// Writes the file owner-only and whole: through a new file that is linked in (never over a
// file another server process made meanwhile, unless `replace`). False when one was there.
bool writeFile(const std::filesystem::path &file, const std::map<std::string, Bytes> &keys, bool replace)
{
    const std::filesystem::path fresh = file.string() + ".new-" + std::to_string(::getpid());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw StoreError("cannot write the key file " + fresh.string() + ": " + std::strerror(errno));
    std::string text = textOf(keys);
    const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
        ::fsync(fd) == 0;
    sodium_memzero(text.data(), text.size());
    ::close(fd);
    if (!written) {
        ::unlink(fresh.c_str());
        throw StoreError("cannot write the key file " + fresh.string());
    }
    const int moved = replace ? ::rename(fresh.c_str(), file.c_str()) : ::link(fresh.c_str(), file.c_str());
    const int error = errno;
    ::unlink(fresh.c_str());
    if (moved != 0) {
        if (!replace && error == EEXIST) return false;
        throw StoreError("cannot write the key file " + file.string() + ": " + std::strerror(error));
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Copies SQLite's write-ahead log into the file and empties it. A checkpoint of the server's own
// checkpoint thread running meanwhile makes this one give up at once (its first column says
// busy), leaving the log as it was: it is asked again once that one is done.
void emptyTheLog(store::Database &db)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (db.query("PRAGMA wal_checkpoint(TRUNCATE)").at(0).integer(0) != 0) {
        if (std::chrono::steady_clock::now() >= until)
            throw StoreError("the database's write-ahead log could not be emptied");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

[[noreturn]] void notThisDatabases(const std::filesystem::path &file)
{
    throw StoreError("the key file " + file.string() +
                     " holds other keys than this database's; start the server with the key file made for it");
}

} // namespace

std::shared_ptr<const ServerKeys> ServerKeys::open(Database &db, const std::filesystem::path &file)
{
    std::map<std::string, std::string> legacy;
    std::map<std::string, std::string> checks;
    for (const auto &row : db.query("SELECT name, value FROM server_meta")) {
        const std::string name = row.text(0);
        if (name.rfind(kCheckPrefix, 0) == 0) checks[name.substr(kCheckPrefix.size())] = row.text(1);
        for (const auto &n : kNames)
            if (n.legacy && name == n.text) legacy[name] = row.text(1);
    }

    auto keys = readFile(file);
    if (!keys) {
        if (!checks.empty())
            throw StoreError("this database's server keys are kept in a key file, and there is none at " +
                             file.string() + "; start the server with that file (--keys)");
        std::map<std::string, Bytes> made;
        for (const auto &n : kNames) {
            const auto old = legacy.find(n.text);
            const auto bytes = old == legacy.end() ? std::nullopt : fromBase64(old->second, kKeySize);
            made[n.text] = bytes && bytes->size() == kKeySize ? *bytes : randomBytes(kKeySize);
        }
        // Another server process on the same folder may have made it first: its keys are taken.
        keys = writeFile(file, made, false) ? std::move(made) : readFile(file);
    }
    bool grown = false;
    for (const auto &n : kNames) {
        if (keys->count(n.text)) continue;
        // A key that a later server added: made now, unless the database already knows it.
        if (checks.count(n.text) || legacy.count(n.text)) notThisDatabases(file);
        (*keys)[n.text] = randomBytes(kKeySize);
        grown = true;
    }
    if (grown) writeFile(file, *keys, true);
    for (const auto &n : kNames) {
        const Bytes &key = keys->at(n.text);
        if (const auto old = legacy.find(n.text); old != legacy.end()) {
            const auto bytes = fromBase64(old->second, kKeySize);
            if (!bytes || !equalConstantTime(*bytes, key)) notThisDatabases(file);
        }
        if (const auto check = checks.find(n.text); check != checks.end() && check->second != checkOf(key))
            notThisDatabases(file);
    }

    store::inTransaction(db, [&] {
        for (const auto &n : kNames)
            db.execute("INSERT INTO server_meta (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING",
                       {std::string(kCheckPrefix) + n.text, checkOf(keys->at(n.text))});
        // Two servers that made their files at once from one database: the first one's stand.
        for (const auto &row : db.query("SELECT name, value FROM server_meta WHERE name LIKE 'key_check:%'")) {
            const auto named = keys->find(row.text(0).substr(kCheckPrefix.size()));
            if (named != keys->end() && row.text(1) != checkOf(named->second)) notThisDatabases(file);
        }
        for (const auto &[name, value] : legacy) db.execute("DELETE FROM server_meta WHERE name = $1", {name});
    });
    if (!legacy.empty()) {
        // What the deleted rows held must not stay behind in the files: SQLite overwrote them
        // (secure_delete, set by the caller) and the write-ahead log is emptied; PostgreSQL writes
        // the table anew.
        if (db.dialect() == store::Dialect::Sqlite) emptyTheLog(db);
        else db.script("VACUUM FULL server_meta");
    }

    auto out = std::shared_ptr<ServerKeys>(new ServerKeys());
    for (const auto &n : kNames) out->_keys[n.name] = keys->at(n.text);
    for (auto &[name, key] : *keys) wipe(key);
    return out;
}

ServerKeys::~ServerKeys()
{
    for (auto &[name, key] : _keys) wipe(key);
}

const Bytes &ServerKeys::key(Name name) const { return _keys.at(name); }

Bytes ServerKeys::mac(Name name, std::string_view message) const { return hmacSha256(key(name), asBytes(message)); }

std::string ServerKeys::seal(Name name, std::span<const uint8_t> plain) const
{
    Bytes sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), sealed.data(),
                          key(name).data());
    return toBase64(sealed);
}

std::optional<Bytes> ServerKeys::open(Name name, std::string_view sealed) const
{
    const auto bytes = fromBase64(sealed, 1 << 20);
    if (!bytes || bytes->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    Bytes plain(bytes->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(plain.data(), bytes->data() + crypto_secretbox_NONCEBYTES,
                                   bytes->size() - crypto_secretbox_NONCEBYTES, bytes->data(), key(name).data()) != 0)
        return std::nullopt;
    return plain;
}

constexpr std::string_view kSealedMail = "sealed:";

std::string ServerKeys::sealMail(std::string_view body) const
{
    return std::string(kSealedMail) + seal(Name::Outbox, asBytes(body));
}

std::string ServerKeys::openMail(std::string_view stored) const
{
    if (stored.rfind(kSealedMail, 0) != 0) return std::string(stored); // erased, or of a server of before
    auto plain = open(Name::Outbox, stored.substr(kSealedMail.size()));
    if (!plain) throw StoreError("a mail in the outbox does not open with this server's key");
    std::string body(plain->begin(), plain->end());
    wipe(*plain);
    return body;
}

} // namespace qvsync
