// Sending copies of vault items to a person (server/PROTOCOL.md, "Sending copies"). The server
// keeps sealed bytes and who sent to whom; what makes a copy trusted happens here. A copy leaves
// sealed to the recipient's X25519 key (crypto_box_seal) only once this user compared that key's
// fingerprint with its owner; until then it is kept on the server sealed to this account's own
// key, so that any of its devices can release it after the check. Inside the seal the copy is
// signed with the account's Ed25519 key over its id, both accounts, the recipient's key and the
// package's hash, and the recipient opens it only under a sender's key that it remembers: the
// first copy of a person teaches it the key (marked not verified), a different key afterwards
// refuses the copy with "send_key_changed" until the user takes the new one. Remembered keys are
// the records of the personal vault that teams use as well (AccountKeys.h).

#include "zelvik/send/SendOps.h"

#include "zelvik/Implement.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/AccountText.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/team/AccountKeys.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultModule.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/JsonText.h"
#include "core_api/accountcrypto/TeamKeys.h"
#include "core_api/wire/ops/SendOps.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

namespace zelvik::account {

namespace op = ::wire::ops::send;
using nlohmann::json;
using qvsync::Bytes;

namespace {

// What the server takes of a sealed copy (server/service/Sends.h), less the seal and the
// signature around the package.
constexpr size_t kMaxSealedCopyBytes = 5u << 20;
constexpr size_t kMaxSealedNoteBytes = 512u << 10;
constexpr std::string_view kCopyMagic = "QVS1";
constexpr size_t kCopyOverhead = 4 + crypto_sign_BYTES + crypto_box_SEALBYTES;
constexpr size_t kMaxPackageBytes = kMaxSealedCopyBytes - kCopyOverhead;
constexpr size_t kMaxSendNoteBytes = kMaxSealedNoteBytes - crypto_box_SEALBYTES;

SyncError sendBadAnswer() { return SyncError(0, "bad_answer", "The sync server's answer is not understood"); }
SyncError sendUnreadable() { return SyncError(0, "send_unreadable", "This copy cannot be opened"); }
SyncError sendKeyChanged(const std::string &detail) { return SyncError(0, "send_key_changed", detail); }

std::string sendText(const json &j, const char *name)
{
    const auto it = j.find(name);
    if (it == j.end() || !it->is_string()) throw sendBadAnswer();
    return it->get<std::string>();
}

int64_t sendInteger(const json &j, const char *name)
{
    const auto it = j.find(name);
    if (it == j.end() || !it->is_number_integer()) throw sendBadAnswer();
    return it->get<int64_t>();
}

std::optional<int64_t> sendOptionalInteger(const json &j, const char *name)
{
    const auto it = j.find(name);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) throw sendBadAnswer();
    return it->get<int64_t>();
}

// A send's id as this device makes it: 32 lower-case hexadecimal digits; anything else is refused
// before it reaches a request's path.
const std::string &checkedSendId(const std::string &id, const char *what)
{
    if (id.size() != 32 ||
        !std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        throw SyncError(0, "invalid_id", std::string("This is not ") + what);
    return id;
}

bool sameFingerprint(const std::string &a, const std::string &b)
{
    return qvsync::team_keys::canonicalFingerprint(a) == qvsync::team_keys::canonicalFingerprint(b);
}

// A person of the key directory: their account and both public keys, when they registered them.
struct Person {
    std::string id;
    std::string email;
    Bytes box;
    Bytes sign;
    bool hasKey() const { return box.size() == crypto_box_PUBLICKEYBYTES && sign.size() == crypto_sign_PUBLICKEYBYTES; }
    std::string fingerprint() const { return hasKey() ? qvsync::team_keys::fingerprint(box, sign) : std::string(); }
};

std::optional<Person> personOf(const json &j, const std::string &email)
{
    if (!j.is_object()) return std::nullopt;
    Person p;
    p.id = sendText(j, "id");
    p.email = email;
    p.box = qvsync::fromBase64(sendText(j, "public_key"), 64).value_or(Bytes{});
    if (const auto s = j.find("signing_key"); s != j.end() && s->is_string())
        p.sign = qvsync::fromBase64(s->get<std::string>(), 64).value_or(Bytes{});
    return p;
}

// x preceded by its length, 4 bytes big-endian.
void appendSendLengthed(Bytes &out, std::span<const uint8_t> value)
{
    const auto n = static_cast<uint32_t>(value.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), value.begin(), value.end());
}

// What the sender signs: the copy, for whom, sealed to which key, and what it holds, so that a
// copy can be passed off neither as another copy nor to another person.
Bytes copyStatement(const std::string &sendId, const std::string &senderId, const std::string &recipientId,
                    std::span<const uint8_t> recipientBox, std::span<const uint8_t> package)
{
    Bytes hash(crypto_generichash_BYTES);
    crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
    Bytes out;
    appendSendLengthed(out, crypto::Sodium::asBytes("quorvane sent copy"));
    appendSendLengthed(out, crypto::Sodium::asBytes(sendId));
    appendSendLengthed(out, crypto::Sodium::asBytes(senderId));
    appendSendLengthed(out, crypto::Sodium::asBytes(recipientId));
    appendSendLengthed(out, recipientBox);
    appendSendLengthed(out, hash);
    return out;
}

// A box key the seal refuses (a point of low order, which would give an all-zero shared key).
SyncError unsealableKey() { return SyncError(0, "invalid_key", "This key cannot be sealed to"); }

Bytes sealedTo(std::span<const uint8_t> box, std::span<const uint8_t> plain)
{
    Bytes out(plain.size() + crypto_box_SEALBYTES);
    if (crypto_box_seal(out.data(), plain.data(), plain.size(), box.data()) != 0) throw unsealableKey();
    return out;
}

// The bytes at the end of `out` from `at` on, sealed in place to `box`: they move up by the
// seal's overhead, and the seal writes its key and tag before them and encrypts them where they
// stand (the box encrypts in place when the text starts where its tag ends).
void sealInPlace(std::string &out, size_t at, std::span<const uint8_t> box)
{
    const size_t length = out.size() - at;
    out.resize(out.size() + crypto_box_SEALBYTES);
    auto *sealed = reinterpret_cast<uint8_t *>(out.data()) + at;
    std::memmove(sealed + crypto_box_SEALBYTES, sealed, length);
    if (crypto_box_seal(sealed, sealed + crypto_box_SEALBYTES, length, box.data()) != 0) {
        // The text stands there unsealed: it must not go anywhere.
        sodium_memzero(sealed, length + crypto_box_SEALBYTES);
        throw unsealableKey();
    }
}

// The account working with sends: its link, the open vault, its keys.
struct SendAccount {
    AccountLink link;
    std::shared_ptr<vault::Vault> vault;
    crypto::SecureBytes boxSecret;
    Bytes boxPublic = Bytes(crypto_box_PUBLICKEYBYTES);
    SigningKey signing;
    SyncClient client;

    static SendAccount open()
    {
        auto link = AccountLink::load();
        if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
        auto vault = vault::VaultModule::shared().openVaultOrNull();
        if (!vault) throw SyncError(0, "vault_locked", "Open the vault first");
        auto key = vault->accountPrivateKey();
        if (!key || key->size() != crypto_box_SECRETKEYBYTES)
            throw SyncError(0, "team_keys_missing", "Sign in to the account again on this device to send copies");
        return SendAccount(std::move(*link), std::move(vault), std::move(*key));
    }

    SendAccount(AccountLink l, std::shared_ptr<vault::Vault> v, crypto::SecureBytes key)
        : link(std::move(l)), vault(std::move(v)), boxSecret(std::move(key)), signing(signingKeyOf(boxSecret)),
          client(link.server)
    {
        crypto_scalarmult_base(boxPublic.data(), boxSecret.data());
    }

    json get(const std::string &path) const { return client.get(path, link.token); }
    json post(const std::string &path, const json &body) const { return client.post(path, body, link.token); }
    json postBytes(const std::string &path, const std::string &body) const
    {
        return client.postText(path, body, link.token, "application/octet-stream");
    }

    // The server lists this account's signing key beside its X25519 key, so that the people it
    // sends to (and who send to it) can compare both; registered once a process.
    void registerIdentity() const
    {
        static std::mutex lock;
        static std::set<std::string> done;
        const std::string mark = link.server + "\n" + link.accountId + "\n" + qvsync::toBase64(signing.publicKey);
        {
            const std::lock_guard hold(lock);
            if (done.count(mark)) return;
        }
        const json answer = get("/api/v1/team");
        if (qvsync::fromBase64(sendText(answer, "public_key")) != std::optional<Bytes>(boxPublic))
            throw SyncError(0, "account_key_changed", "The account's key on the server is not the one of this device");
        const auto registered = answer.find("signing_key");
        if (registered == answer.end() || !registered->is_string() ||
            qvsync::fromBase64(registered->get<std::string>()) != std::optional<Bytes>(signing.publicKey))
            post("/api/v1/team/identity", identityBody(boxSecret, boxPublic, signing, sendText(answer, "proof_key")));
        const std::lock_guard hold(lock);
        done.insert(mark);
    }

    // The person at `email` in the key directory; none when the address has no account.
    std::optional<Person> lookup(const std::string &email) const
    {
        const json answer = post("/api/v1/sends/lookup", {{"email", email}});
        const auto account = answer.find("account");
        if (account == answer.end()) throw sendBadAnswer();
        return personOf(*account, email);
    }

    // The package sealed to `to` inside the signed envelope, added to `out` and sealed where it
    // lands: the package is copied once.
    void appendSealedFor(std::string &out, const Person &to, const std::string &sendId,
                         std::span<const uint8_t> package) const
    {
        const Bytes signature = crypto::Sodium::signEd25519(
            copyStatement(sendId, link.accountId, to.id, to.box, package), signing.secretKey);
        const size_t at = out.size();
        out.reserve(at + crypto_box_SEALBYTES + kCopyMagic.size() + signature.size() + package.size());
        out.append(kCopyMagic);
        out.append(reinterpret_cast<const char *>(signature.data()), signature.size());
        out.append(reinterpret_cast<const char *>(package.data()), package.size());
        sealInPlace(out, at, to.box);
    }

    // Sealed bytes opened where they stand (the box decrypts in place when the text starts where
    // its tag ends); false when they do not open.
    bool openOwnInPlace(std::string &sealed) const
    {
        if (sealed.size() < crypto_box_SEALBYTES) return false;
        auto *bytes = reinterpret_cast<uint8_t *>(sealed.data());
        if (crypto_box_seal_open(bytes + crypto_box_SEALBYTES, bytes, sealed.size(), boxPublic.data(),
                                 boxSecret.data()) != 0)
            return false;
        sealed.erase(0, crypto_box_SEALBYTES);
        return true;
    }
    // Bytes sealed to this account's own key; none when they do not open.
    std::optional<Bytes> openOwn(std::span<const uint8_t> sealed) const
    {
        if (sealed.size() < crypto_box_SEALBYTES) return std::nullopt;
        Bytes plain(sealed.size() - crypto_box_SEALBYTES);
        if (crypto_box_seal_open(plain.data(), sealed.data(), sealed.size(), boxPublic.data(), boxSecret.data()) != 0)
            return std::nullopt;
        return plain;
    }

    // The copy's bytes alone: megabytes of base64 read as JSON cost more than the rest of it.
    std::string fetchCopy(const std::string &sendId) const
    {
        std::string type;
        std::string answer = client.getText("/api/v1/sends/" + sendId + "/copy", link.token, "application/octet-stream",
                                            &type);
        if (type.starts_with("application/octet-stream")) {
            if (answer.size() > kMaxSealedCopyBytes) throw sendUnreadable();
            return answer;
        }
        // A server that answers JSON still (an older one).
        const json parsed = json::parse(answer, nullptr, false);
        if (!parsed.is_object()) throw sendBadAnswer();
        auto bytes = qvsync::fromBase64Sealed(sendText(parsed, "copy"), kMaxSealedCopyBytes);
        if (!bytes) throw sendUnreadable();
        return std::string(bytes->begin(), bytes->end());
    }
};

std::string sendEmail(const std::string &typed)
{
    std::string email = normalizedEmail(typed);
    if (email.empty() || email.size() > 320 || email.find('@') == std::string::npos)
        throw SyncError(0, "invalid_email", "This is not an e-mail address");
    return email;
}

std::optional<::wire::SendKeyChange> keyChangeOf(const std::optional<Person> &person,
                                                 const std::map<std::string, KnownKey> &known)
{
    if (!person || !person->hasKey()) return std::nullopt;
    const std::string fingerprint = person->fingerprint();
    const auto it = known.find(person->id);
    return ::wire::SendKeyChange{qvsync::team_keys::canonicalFingerprint(fingerprint), fingerprint,
                                 it != known.end() && !sameFingerprint(it->second.fingerprint, fingerprint)};
}

// ---- the operations

::wire::SendCreatedInfo sendCreate(const std::string &typed, const std::string &payload, const std::string &note,
                                   uint32_t serverCount)
{
    const std::string email = sendEmail(typed);
    if (payload.empty() || payload.size() > kMaxPackageBytes)
        throw SyncError(0, "send_too_large", "This copy is too large to send");
    if (note.size() > kMaxSendNoteBytes) throw SyncError(0, "send_too_large", "This copy's note is too large");
    const SendAccount me = SendAccount::open();
    me.registerIdentity();
    const std::optional<Person> person = me.lookup(email);
    const auto known = knownKeys(*me.vault);
    const std::string id = crypto::Sodium::hex(crypto::Sodium::randomBytes(16));
    const auto packageBytes = crypto::Sodium::asBytes(payload);
    // The copy leaves at once only to a key this user compared; else it waits sealed to this
    // account until the check.
    bool direct = false;
    if (person && person->hasKey())
        if (const auto it = known.find(person->id);
            it != known.end() && it->second.verified && sameFingerprint(it->second.fingerprint, person->fingerprint()))
            direct = true;
    json body = {{"id", id},
                 {"email", email},
                 {"server_count", serverCount},
                 {"held", !direct},
                 {"note", qvsync::toBase64(sealedTo(me.boxPublic, crypto::Sodium::asBytes(note)))}};
    if (direct) {
        body["recipient_id"] = person->id;
        body["recipient_key"] = qvsync::toBase64(person->box);
    }
    // The copy's bytes follow the object on a line of its own, so that neither side writes or
    // reads megabytes of it as JSON, encodes or decodes it.
    std::string request = qvsync::jsonText(body);
    request += '\n';
    if (direct) {
        me.appendSealedFor(request, *person, id, packageBytes);
    } else {
        const size_t at = request.size();
        request.reserve(at + crypto_box_SEALBYTES + payload.size());
        request += payload;
        sealInPlace(request, at, me.boxPublic);
    }
    const json answer = me.postBytes("/api/v1/sends", request);
    ::wire::SendCreatedInfo out;
    out.id = id;
    out.expiresAt = sendInteger(answer, "expires_at");
    if (!direct) out.keyChange = keyChangeOf(person, known);
    if (direct && !known.at(person->id).listed) {
        KnownKey listed = known.at(person->id);
        listed.listed = true;
        rememberKey(*me.vault, listed);
    }
    return out;
}

std::vector<::wire::OutgoingSendItem> sendOutgoing()
{
    const SendAccount me = SendAccount::open();
    const auto known = knownKeys(*me.vault);
    std::vector<::wire::OutgoingSendItem> out;
    for (const auto &s : me.get("/api/v1/sends/outgoing").value("sends", json::array())) {
        ::wire::OutgoingSendItem item;
        item.id = sendText(s, "id");
        item.email = cleanServerText(sendText(s, "email"));
        item.serverCount = static_cast<uint32_t>(std::clamp<int64_t>(sendInteger(s, "server_count"), 0, UINT32_MAX));
        item.status = sendText(s, "status");
        item.field4 = sendInteger(s, "created_at");
        item.expiresAt = sendInteger(s, "expires_at");
        item.field6 = sendOptionalInteger(s, "answered_at");
        item.doneAt = sendOptionalInteger(s, "done_at");
        // The note is sealed to this account: one that does not open counts as no note.
        if (const auto n = s.find("note"); n != s.end() && n->is_string())
            if (const auto sealed = qvsync::fromBase64Sealed(n->get<std::string>(), kMaxSealedNoteBytes))
                if (const auto plain = me.openOwn(*sealed)) item.note = std::string(plain->begin(), plain->end());
        item.held = s.value("held", false) && item.status == "pending";
        const auto person = personOf(s.value("recipient", json()), item.email);
        if (item.held) item.keyChange = keyChangeOf(person, known);
        if (person) item.field11 = person->id;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<::wire::IncomingSendItem> sendIncoming()
{
    const SendAccount me = SendAccount::open();
    me.registerIdentity();
    const auto known = knownKeys(*me.vault);
    std::vector<::wire::IncomingSendItem> out;
    for (const auto &s : me.get("/api/v1/sends/incoming").value("sends", json::array())) {
        ::wire::IncomingSendItem item;
        item.id = sendText(s, "id");
        item.email = cleanServerText(sendText(s, "sender_email"));
        const auto sender = personOf(s.value("sender", json()), item.email);
        if (!sender) throw sendBadAnswer();
        item.senderRef = sender->id;
        item.serverCount = static_cast<uint32_t>(std::clamp<int64_t>(sendInteger(s, "server_count"), 0, UINT32_MAX));
        item.status = sendText(s, "status");
        item.field6 = sendInteger(s, "created_at");
        item.expiresAt = sendInteger(s, "expires_at");
        item.field8 = sendOptionalInteger(s, "answered_at");
        item.ready = s.value("ready", false) && sender->hasKey();
        item.heldIn = s.value("held", false) && item.status == "pending";
        const std::string fingerprint = sender->fingerprint();
        item.senderKey = qvsync::team_keys::canonicalFingerprint(fingerprint);
        const auto it = known.find(sender->id);
        if (it != known.end() && sender->hasKey() && !sameFingerprint(it->second.fingerprint, fingerprint))
            item.senderFingerprint = fingerprint;
        item.field13 = it != known.end() && it->second.verified && !item.senderFingerprint;
        out.push_back(std::move(item));
    }
    return out;
}

::wire::OpenedSendItem sendOpen(const std::string &sendId, const std::string &senderEmail)
{
    checkedSendId(sendId, "a copy");
    const SendAccount me = SendAccount::open();
    json entry;
    for (const auto &s : me.get("/api/v1/sends/incoming").value("sends", json::array()))
        if (s.is_object() && s.value("id", "") == sendId) entry = s;
    if (entry.is_null()) throw SyncError(404, "not_found", "No such copy");
    const std::string email = normalizedEmail(sendText(entry, "sender_email"));
    if (!senderEmail.empty() && normalizedEmail(senderEmail) != email)
        throw SyncError(0, "send_sender_mismatch", "This copy is from another sender");
    const auto sender = personOf(entry.value("sender", json()), email);
    if (!sender || !sender->hasKey()) throw sendUnreadable();
    const auto known = knownKeys(*me.vault);
    const auto it = known.find(sender->id);
    if (it != known.end() && !sameFingerprint(it->second.fingerprint, sender->fingerprint()))
        throw sendKeyChanged("The sender's key changed since their last copy");
    // Opened where it came, and handed on without a copy.
    std::string copy = me.fetchCopy(sendId);
    if (!me.openOwnInPlace(copy)) throw sendUnreadable();
    const std::string_view inner(copy);
    if (inner.size() < kCopyMagic.size() + crypto_sign_BYTES || !inner.starts_with(kCopyMagic)) throw sendUnreadable();
    const auto signature = qvsync::asBytes(inner.substr(kCopyMagic.size(), crypto_sign_BYTES));
    const auto package = qvsync::asBytes(inner.substr(kCopyMagic.size() + crypto_sign_BYTES));
    if (!qvsync::team_keys::verify(
            signature, copyStatement(sendId, sender->id, me.link.accountId, me.boxPublic, package), sender->sign))
        throw sendUnreadable();
    // The first copy of a person teaches this user their key, not verified until compared.
    if (it == known.end())
        rememberKey(*me.vault, {{}, sender->id, cleanServerText(email), sender->fingerprint(), false, false});
    ::wire::OpenedSendItem out;
    out.field0 = sendId;
    copy.erase(0, kCopyMagic.size() + crypto_sign_BYTES);
    out.package = std::move(copy);
    out.field2 = sender->fingerprint();
    return out;
}

::wire::SendKeyCheckItem sendKeyCheck(const std::string &typed)
{
    const std::string email = sendEmail(typed);
    const SendAccount me = SendAccount::open();
    const auto person = me.lookup(email);
    if (!person) throw SyncError(404, "send_no_account", "This address has no account yet");
    if (!person->hasKey()) throw SyncError(0, "send_key_missing", "This person has no key to compare yet");
    const auto known = knownKeys(*me.vault);
    const std::string fingerprint = person->fingerprint();
    std::string state = "new";
    if (const auto it = known.find(person->id); it != known.end())
        state = !sameFingerprint(it->second.fingerprint, fingerprint) ? "changed"
            : it->second.verified                                     ? "verified"
                                                                      : "new";
    return {qvsync::team_keys::canonicalFingerprint(fingerprint), fingerprint, state};
}

// Marks the person's key compared and releases every copy held for them: each is opened with
// this account's key and sealed, signed, to theirs.
void sendTrust(const std::string &typed, const std::string &keyId)
{
    const std::string email = sendEmail(typed);
    const SendAccount me = SendAccount::open();
    me.registerIdentity();
    const auto person = me.lookup(email);
    if (!person || !person->hasKey()) throw SyncError(0, "send_key_missing", "This person has no key to compare yet");
    if (!sameFingerprint(person->fingerprint(), keyId))
        throw sendKeyChanged("This person's key is no longer the one compared");
    rememberKey(*me.vault, {{}, person->id, email, person->fingerprint(), true, true});
    std::optional<SyncError> first;
    for (const auto &s : me.get("/api/v1/sends/outgoing").value("sends", json::array())) {
        if (!s.is_object() || !s.value("held", false) || s.value("status", "") != "pending" ||
            normalizedEmail(s.value("email", "")) != email)
            continue;
        const std::string sendId = sendText(s, "id");
        try {
            checkedSendId(sendId, "a copy");
            std::string package = me.fetchCopy(sendId);
            if (!me.openOwnInPlace(package)) throw sendUnreadable();
            // As a new copy goes: the object, then the copy's bytes on a line of their own.
            std::string request = qvsync::jsonText(
                json{{"recipient_id", person->id}, {"recipient_key", qvsync::toBase64(person->box)}});
            request += '\n';
            me.appendSealedFor(request, *person, sendId, qvsync::asBytes(package));
            me.postBytes("/api/v1/sends/" + sendId + "/release", request);
        } catch (const SyncError &e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

void sendTrustSender(const std::string &senderRef, const std::string &typed, const std::string &senderKey)
{
    const std::string email = sendEmail(typed);
    const SendAccount me = SendAccount::open();
    const auto person = me.lookup(email);
    if (!person || person->id != senderRef || !person->hasKey()) throw SyncError(404, "not_found", "No such sender");
    if (!sameFingerprint(person->fingerprint(), senderKey))
        throw sendKeyChanged("The sender's key is no longer the one compared");
    const auto known = knownKeys(*me.vault);
    const auto it = known.find(person->id);
    rememberKey(*me.vault,
                {{}, person->id, email, person->fingerprint(), true, it != known.end() && it->second.listed});
}

void sendForget(const std::string &email)
{
    const std::string wanted = normalizedEmail(email);
    const SendAccount me = SendAccount::open();
    for (const auto &[user, key] : knownKeys(*me.vault))
        if (normalizedEmail(key.email) == wanted) forgetKey(*me.vault, user);
}

std::vector<::wire::SendContactItem> sendContacts()
{
    const SendAccount me = SendAccount::open();
    std::vector<::wire::SendContactItem> out;
    for (const auto &[user, key] : knownKeys(*me.vault)) {
        if (key.email.empty()) continue;
        out.push_back({key.email, key.listed, user, key.verified, key.fingerprint});
    }
    return out;
}

std::vector<::wire::BlockedSenderItem> sendBlocked()
{
    const SendAccount me = SendAccount::open();
    std::vector<::wire::BlockedSenderItem> out;
    for (const auto &b : me.get("/api/v1/sends/blocks").value("blocks", json::array()))
        out.push_back({sendText(b, "id"), cleanServerText(sendText(b, "email")), sendInteger(b, "created_at")});
    return out;
}

void sendAction(const std::string &sendId, const std::string &action, const json &body)
{
    checkedSendId(sendId, "a copy");
    SendAccount::open().post("/api/v1/sends/" + sendId + "/" + action, body);
}

} // namespace

void implementSendOperations(Dispatcher &d)
{
    implement<op::SendCreate>(d,
                              [](TypedReply<::wire::SendCreatedInfo> reply, const std::string &email,
                                 const std::string &payload, const std::string &note, uint32_t serverCount) {
                                  answerFrom(reply, [&] { return sendCreate(email, payload, note, serverCount); });
                              });
    implement<op::SendOutgoing>(
        d, [](TypedReply<std::vector<::wire::OutgoingSendItem>> reply) { answerFrom(reply, sendOutgoing); });
    implement<op::SendIncoming>(
        d, [](TypedReply<std::vector<::wire::IncomingSendItem>> reply) { answerFrom(reply, sendIncoming); });
    implement<op::SendBlocked>(
        d, [](TypedReply<std::vector<::wire::BlockedSenderItem>> reply) { answerFrom(reply, sendBlocked); });
    implement<op::SendContacts>(
        d, [](TypedReply<std::vector<::wire::SendContactItem>> reply) { answerFrom(reply, sendContacts); });
    implement<op::SendOpen>(d,
                            [](TypedReply<::wire::OpenedSendItem> reply, const std::string &id,
                               const std::string &email) { answerFrom(reply, [&] { return sendOpen(id, email); }); });
    implement<op::SendKeyCheck>(d, [](TypedReply<::wire::SendKeyCheckItem> reply, const std::string &email) {
        answerFrom(reply, [&] { return sendKeyCheck(email); });
    });
    implement<op::SendTrust>(d, [](TypedReply<void> reply, const std::string &email, const std::string &keyId) {
        answerFrom(reply, [&] { sendTrust(email, keyId); });
    });
    implement<op::SendTrustSender>(
        d,
        [](TypedReply<void> reply, const std::string &senderRef, const std::string &email,
           const std::string &senderKey) { answerFrom(reply, [&] { sendTrustSender(senderRef, email, senderKey); }); });
    implement<op::SendForget>(
        d, [](TypedReply<void> reply, const std::string &email) { answerFrom(reply, [&] { sendForget(email); }); });
    implement<op::SendAccept>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] { sendAction(id, "accept", json::object()); });
    });
    implement<op::SendDecline>(d, [](TypedReply<void> reply, const std::string &id, bool block) {
        answerFrom(reply, [&] { sendAction(id, "decline", {{"block", block}}); });
    });
    implement<op::SendWithdraw>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] { sendAction(id, "withdraw", json::object()); });
    });
    implement<op::SendMarkDone>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] { sendAction(id, "done", json::object()); });
    });
    implement<op::SendUnblock>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] {
            checkedSendId(id, "a blocked sender");
            SendAccount::open().post("/api/v1/sends/blocks/" + id + "/delete", json::object());
        });
    });
}

} // namespace zelvik::account
