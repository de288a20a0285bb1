#include "zelvik/account/AccountOps.h"

#include "zelvik/account/DeferredSignOut.h"

#include "zelvik/Implement.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/AccountText.h"
#include "zelvik/account/RecoveryOps.h"
#include "zelvik/account/ServerWatch.h"
#include "zelvik/account/SignOnOps.h"
#include "zelvik/account/StartOverOps.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/account/SyncOps.h"
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/send/SendOps.h"
#include "zelvik/team/TeamOps.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultWire.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/wire/ops/VaultOps.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace zelvik::account {

namespace op = ::wire::ops::vault;
using nlohmann::json;
using qvsync::Bytes;

namespace {

SyncError badAnswer() { return SyncError(0, "bad_answer", "The sync server's answer is not understood"); }

std::string textField(const json &object, const char *name)
{
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) throw badAnswer();
    return object[name].get<std::string>();
}

int64_t integerField(const json &object, const char *name)
{
    if (!object.is_object() || !object.contains(name) || !object[name].is_number_integer()) throw badAnswer();
    return object[name].get<int64_t>();
}

Bytes bytesField(const json &object, const char *name, size_t maxBytes = 1 << 20)
{
    auto bytes = qvsync::fromBase64(textField(object, name), maxBytes);
    if (!bytes) throw badAnswer();
    return std::move(*bytes);
}

json deviceJson(const std::string &token, const std::string &name)
{
    return {{"token", token}, {"name", name}, {"kind", 0}};
}

std::string keysetLabel(const std::string &email) { return "quorvane account keyset|" + email; }

// The key of this account's wipe orders: from the vault's key, which every device of the account
// holds and the server never does, so that only a device of the account can order a wipe.
std::string wipeKeyOf(std::span<const uint8_t> vaultKey, const std::string &vaultId)
{
    Bytes key = qvsync::hkdfSha256(vaultKey, qvsync::asBytes(vaultId), "quorvane wipe order key", 32);
    std::string text = qvsync::toBase64(key);
    qvsync::wipe(key);
    return text;
}

Bytes wipeTag(const std::string &wipeKey, const std::string &accountId, const std::string &deviceId, int64_t issued)
{
    auto key = qvsync::fromBase64(wipeKey, 64);
    if (!key || key->size() != 32) return {};
    const std::string message = "quorvane wipe order\n" + accountId + "\n" + deviceId + "\n" + std::to_string(issued);
    Bytes tag = qvsync::hmacSha256(*key, qvsync::asBytes(message));
    qvsync::wipe(*key);
    return tag;
}

// The order that a removed device finds on its next connection; none from a link without the key.
json wipeOrderFor(const AccountLink &link, const std::string &deviceId)
{
    const int64_t issued = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const Bytes tag = wipeTag(link.wipeKey, link.accountId, deviceId, issued);
    if (tag.empty()) return nullptr;
    return {{"issued_at", issued}, {"tag", qvsync::toBase64(tag)}};
}

// A proved sign-in: the session, and what writing the account's vault on this device needs. The
// password and the Secret Key stay in guarded memory and only as long as the sign-in is held.
struct SignedIn {
    AccountLink link;
    crypto::SecureBytes vaultKey;
    crypto::SecureBytes password;
    crypto::SecureBytes secretKey;  // canonical
    crypto::SecureBytes accountKey; // the account's X25519 private key
};

// The sign-in that `vault.accountLoginCheck` proved, held until the vault is written or the
// sign-in dropped.
struct HeldSignIn {
    std::mutex mutex;
    std::optional<SignedIn> signedIn;
};

HeldSignIn &held()
{
    static HeldSignIn instance;
    return instance;
}

// Ends a session on the server; a failure leaves it to expire there.
void signOutQuietly(const AccountLink &link)
{
    try {
        SyncClient(link.server).post("/api/v1/signout", json::object(), link.token);
    } catch (const std::exception &) { }
}

// Registers the account with the open vault: the server gets the SRP verifier of the password
// joined with the vault's Secret Key, the account's public key, its private key sealed under a
// key that only the password and the Secret Key give, and the vault's key sealed to the
// account's public key. It can open none of them.
void registerAccount(const std::string &server, const std::string &email, const std::string &code,
                     const std::string &password, const std::string &deviceToken, const std::string &deviceName)
{
    auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) throw SyncError(0, "vault_locked", "Open the vault before making an account for it");
    if (AccountLink::exists()) throw SyncError(0, "already_linked", "This vault is already linked to an account");
    if (!vault->passwordOpens(password))
        throw SyncError(0, "wrong_vault_password", "The password does not open this vault");
    SyncClient client(server);
    const qvsync::KdfParams cost = leastCost(client);
    const std::string address = normalizedEmail(email);
    const Bytes salt = qvsync::randomBytes(qvsync::AuthKdf::kSaltSize);
    std::string secretKey = vault->secretKey();
    const qvsync::TwoSecretKeys keys = qvsync::AuthKdf::derive(password, secretKey, address, salt, cost);
    qvsync::wipe(secretKey);

    Bytes publicKey(crypto_box_PUBLICKEYBYTES);
    crypto::SecureBytes privateKey(crypto_box_SECRETKEYBYTES);
    crypto::Sodium::ensureReady();
    crypto_box_keypair(publicKey.data(), privateKey.data());
    const Bytes sealedKeyset = crypto::Sodium::seal(privateKey.bytes(), crypto::Sodium::asBytes(keysetLabel(address)),
                                                    crypto::SecureBytes(keys.keysetKey));
    const crypto::SecureBytes vaultKey = vault->masterKeyCopy();
    Bytes wrappedKey(crypto_box_SEALBYTES + vaultKey.size());
    crypto_box_seal(wrappedKey.data(), vaultKey.data(), vaultKey.size(), publicKey.data());

    json body = {
        {"email", address},
        {"code", trimmed(code)},
        {"device", deviceJson(deviceToken, deviceName)},
        {"auth",
         {{"salt", qvsync::toBase64(salt)},
          {"verifier", qvsync::toBase64(qvsync::srp::verifier(keys.srpX))},
          {"kdf", {{"alg", "argon2id13"}, {"ops", cost.ops}, {"mem", cost.memBytes}}}}},
        {"keys", {{"public_key", qvsync::toBase64(publicKey)}, {"sealed_keyset", qvsync::toBase64(sealedKeyset)}}},
        {"vault", {{"id", vault->personalVaultId()}, {"wrapped_key", qvsync::toBase64(wrappedKey)}}},
    };
    if (auto escrow = recoveryEscrowOfUnseenKit(*vault, privateKey.bytes(), address))
        body["keys"]["recovery_escrow"] = std::move(*escrow);
    const json answer = client.post("/api/v1/signup/register", body);
    const json &session = answer.contains("session") ? answer["session"] : json();
    AccountLink link{client.base(),
                     address,
                     textField(answer, "account_id"),
                     textField(answer, "device_id"),
                     vault->personalVaultId(),
                     textField(session, "token"),
                     integerField(session, "expires_at"),
                     {},
                     false};
    link.wipeKey = wipeKeyOf(vaultKey.bytes(), link.vaultId);
    link.save();
    vault->setAccountPrivateKey(privateKey);
}

// The client's side of an SRP-6a challenge (a sign-in's, or a password change's): the derivation
// the server asks for, checked against the least this device accepts, and the proof of both
// secrets.
struct Proof {
    qvsync::TwoSecretKeys keys;
    std::optional<qvsync::srp::Session> session;
};

Proof prove(const json &start, const qvsync::KdfParams &least, const std::string &address, const std::string &password,
            const std::string &secretKey, const qvsync::srp::Ephemeral &ephemeral)
{
    const Bytes salt = bytesField(start, "salt", 64);
    const Bytes serverB = bytesField(start, "b", qvsync::srp::kNumberSize);
    const json &kdf = start.contains("kdf") ? start["kdf"] : json();
    if (textField(kdf, "alg") != "argon2id13") throw badAnswer();
    const qvsync::KdfParams cost{static_cast<uint64_t>(std::max<int64_t>(0, integerField(kdf, "ops"))),
                                 static_cast<uint64_t>(std::max<int64_t>(0, integerField(kdf, "mem")))};
    // A cost below ours would make a proof cheap to guess at; one above the bound, a device
    // that cannot sign in.
    if (!cost.within(least) || salt.size() != qvsync::AuthKdf::kSaltSize)
        throw SyncError(0, "weak_password", "The sync server asks for a password derivation this device refuses");
    Proof proof{qvsync::AuthKdf::derive(password, secretKey, address, salt, cost), std::nullopt};
    proof.session = qvsync::srp::clientSession(address, salt, proof.keys.srpX, ephemeral, serverB);
    if (!proof.session) throw SyncError(0, "invalid_proof", "The sync server's sign-in values are not valid");
    return proof;
}

// Signs in with SRP-6a: the password and the Secret Key give `x` on this device only; the
// server's proof M2 is checked before anything in its answer is trusted, and the account's
// keyset must open with the derived key, and the personal vault's key with the keyset. Gives
// the session as a link not yet saved.
SignedIn signIn(const std::string &server, const std::string &email, const std::string &password,
                const std::optional<std::string> &typedSecretKey, const std::optional<std::string> &totp,
                const std::string &deviceToken, const std::string &deviceName, bool keepAccount)
{
    if (!typedSecretKey || trimmed(*typedSecretKey).empty())
        throw SyncError(0, "secret_key_required", "The account's Secret Key is needed to sign in on this device");
    std::string secretKey;
    try {
        secretKey = vault::VaultModule::secretKeyNormalize(*typedSecretKey);
    } catch (const vault::VaultError &) {
        throw SyncError(0, "secret_key_invalid", "This is not a Secret Key");
    }
    SyncClient client(server);
    const qvsync::KdfParams least = leastCost(client);
    const std::string address = normalizedEmail(email);
    const qvsync::srp::Ephemeral ephemeral = qvsync::srp::clientEphemeral();
    const json start = client.post("/api/v1/signin/start",
                                   {{"email", address}, {"a", qvsync::toBase64(ephemeral.publicValue)}});
    struct Wipe {
        std::string &text;
        ~Wipe() { qvsync::wipe(text); }
    } wipeSecretKey{secretKey};
    const Proof proof = prove(start, least, address, password, secretKey, ephemeral);
    const qvsync::TwoSecretKeys &keys = proof.keys;
    const auto &session = proof.session;

    json finishBody = {{"challenge", textField(start, "challenge")},
                       {"m1", qvsync::toBase64(session->clientProof)},
                       {"device", deviceJson(deviceToken, deviceName)}};
    if (totp && !withoutBlanks(*totp).empty()) finishBody["totp"] = withoutBlanks(*totp);
    if (keepAccount) finishBody["keep_account"] = true;
    const json finish = client.post("/api/v1/signin/finish", finishBody);
    const json &sessionJson = finish.contains("session") ? finish["session"] : json();
    AccountLink link{client.base(),
                     address,
                     textField(finish, "account_id"),
                     textField(finish, "device_id"),
                     {},
                     textField(sessionJson, "token"),
                     integerField(sessionJson, "expires_at"),
                     {},
                     false};
    const Bytes serverProof = bytesField(finish, "m2", 64);
    if (!qvsync::equalConstantTime(serverProof, session->serverProof)) {
        signOutQuietly(link);
        throw SyncError(0, "server_not_verified", "The sync server did not prove that it knows this account");
    }
    try {
        const json &accountKeys = finish.contains("keys") ? finish["keys"] : json();
        const Bytes publicKey = bytesField(accountKeys, "public_key", crypto_box_PUBLICKEYBYTES);
        crypto::SecureBytes privateKey;
        if (publicKey.size() != crypto_box_PUBLICKEYBYTES ||
            !crypto::Sodium::open(bytesField(accountKeys, "sealed_keyset", 64 << 10),
                                  crypto::Sodium::asBytes(keysetLabel(address)), crypto::SecureBytes(keys.keysetKey),
                                  privateKey) ||
            privateKey.size() != crypto_box_SECRETKEYBYTES)
            throw SyncError(0, "keyset_unreadable", "The account's keys do not open with this password and Secret Key");
        if (!finish.contains("vaults") || !finish["vaults"].is_array()) throw badAnswer();
        Bytes wrappedKey;
        for (const auto &v : finish["vaults"])
            if (v.is_object() && v.value("kind", "") == "personal") {
                link.vaultId = textField(v, "id");
                wrappedKey = bytesField(v, "wrapped_key", 1024);
            }
        if (link.vaultId.empty() || wrappedKey.size() <= crypto_box_SEALBYTES) throw badAnswer();
        crypto::SecureBytes vaultKey(wrappedKey.size() - crypto_box_SEALBYTES);
        if (crypto_box_seal_open(vaultKey.data(), wrappedKey.data(), wrappedKey.size(), publicKey.data(),
                                 privateKey.data()) != 0)
            throw SyncError(0, "keyset_unreadable", "The account's vault key does not open with the account's keys");
        link.wipeKey = wipeKeyOf(vaultKey.bytes(), link.vaultId);
        return SignedIn{std::move(link), std::move(vaultKey), crypto::SecureBytes::fromText(password),
                        crypto::SecureBytes::fromText(secretKey), std::move(privateKey)};
    } catch (...) {
        signOutQuietly(link);
        throw;
    }
}

// Writes a sign-in into the vault at `path`: the account's vault is made there for this device,
// or, when a vault is there already, it must be the account's own (the device it was made on),
// which the password and the Secret Key then open. Any other vault is left as it is.
void writeVault(const std::string &path, std::span<const uint8_t> localKey, const SignedIn &signedIn)
{
    auto &vaults = vault::VaultModule::shared();
    const std::filesystem::path checked = vault::VaultFolder::shared().vaultPath(path);
    std::error_code ec;
    if (!std::filesystem::exists(checked, ec)) {
        vaults.vaultCreateForAccount(checked.string(), localKey, signedIn.link.email,
                                     std::string(signedIn.password.text()), std::string(signedIn.secretKey.text()),
                                     signedIn.vaultKey.clone(), signedIn.link.vaultId);
    } else {
        auto open = vaults.openVaultOrNull();
        if (!open || !std::filesystem::equivalent(open->path(), checked, ec)) {
            try {
                vaults.vaultUnlock(checked.string(), localKey, std::string(signedIn.password.text()),
                                   std::string(signedIn.secretKey.text()));
            } catch (const vault::VaultError &) {
                throw SyncError(0, "vault_exists", "Another vault is on this device; set it aside before signing in");
            }
            open = vaults.openVaultOrNull();
        }
        if (!open || open->personalVaultId() != signedIn.link.vaultId)
            throw SyncError(0, "vault_exists", "Another vault is on this device; set it aside before signing in");
    }
    // The session of an earlier link of this vault (one that replaced a damaged copy, or was signed
    // out) ends rather than staying open on the server.
    std::optional<AccountLink> earlier;
    try {
        earlier = AccountLink::load();
    } catch (const std::exception &) { }
    signedIn.link.save();
    // Team vaults' keys are sealed to the account's key: the vault keeps it, sealed.
    if (auto open = vaults.openVaultOrNull(); open && !signedIn.accountKey.empty())
        open->setAccountPrivateKey(signedIn.accountKey);
    if (earlier && earlier->token != signedIn.link.token) signOutQuietly(*earlier);
}

AccountLink signedInLink()
{
    auto link = AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    return std::move(*link);
}

std::string withoutControls(std::string_view text)
{
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
    return out;
}

std::vector<::wire::AccountDevice> devices()
{
    const AccountLink link = signedInLink();
    const json answer = SyncClient(link.server).get("/api/v1/devices", link.token);
    if (!answer.contains("devices") || !answer["devices"].is_array()) throw badAnswer();
    std::vector<::wire::AccountDevice> out;
    for (const auto &d : answer["devices"]) {
        ::wire::AccountDevice device;
        device.id = textField(d, "id");
        device.name = withoutControls(textField(d, "name"));
        device.kind = static_cast<uint8_t>(std::clamp<int64_t>(integerField(d, "kind"), 0, 255));
        device.lastSeen = integerField(d, "last_seen");
        device.current = d.value("current", false);
        out.push_back(std::move(device));
    }
    return out;
}

void removeDevice(const std::string &id)
{
    // The id goes into the request's path.
    if (id.empty() || id.size() > 64 || !std::all_of(id.begin(), id.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        }))
        throw SyncError(0, "invalid_device", "This is not a device of the account");
    const AccountLink link = signedInLink();
    SyncClient(link.server)
        .post("/api/v1/devices/" + id + "/remove", {{"wipe_order", wipeOrderFor(link, id)}}, link.token);
}

void logout()
{
    const std::optional<AccountLink> link = signedInLink();
    // The device leaves the account whatever the server says; a failure is reported after.
    AccountLink::remove();
    rememberPreviousAccount(*link, false);
    ServerWatch::shared().stop();
    try {
        SyncClient(link->server).post("/api/v1/signout", json::object(), link->token);
    } catch (const std::exception &error) {
        // Unheard, the session would stay valid on the server: it is signed out at the next
        // connection. A refused session (already ended) is signed out.
        if (DeferredSignOut::unheard(error)) {
            try {
                DeferredSignOut::keep(*link);
            } catch (const std::exception &) {
                // Not kept: the failure below still says the server did not hear it.
            }
            throw;
        }
        const std::string line = error.what();
        if (line.rfind("401|", 0) != 0) throw;
    }
}

::wire::AccountStatus status()
{
    const std::optional<AccountLink> link = signedInLink();
    const json answer = SyncClient(link->server).get("/api/v1/account", link->token);
    ::wire::AccountStatus out;
    out.email = textField(answer, "email");
    out.field1 = textField(answer, "account_id");
    out.field2 = textField(answer, "state");
    out.serverTime = integerField(answer, "server_time");
    out.twoFactor = answer.value("two_factor", false);
    if (answer.contains("deletion_at") && answer["deletion_at"].is_number_integer())
        out.field7 = answer["deletion_at"].get<int64_t>();
    return out;
}

std::optional<std::string> optionalText(const json &object, const char *name)
{
    if (!object.contains(name) || object[name].is_null()) return std::nullopt;
    return withoutControls(textField(object, name));
}

::wire::AccountActivity activity()
{
    const AccountLink link = signedInLink();
    const json answer = SyncClient(link.server).get("/api/v1/activity", link.token);
    if (!answer.contains("entries") || !answer["entries"].is_array()) throw badAnswer();
    ::wire::AccountActivity out;
    for (const auto &e : answer["entries"]) {
        ::wire::ActivityEntry entry;
        entry.at = integerField(e, "at");
        entry.event = withoutControls(textField(e, "event"));
        entry.risk = withoutControls(textField(e, "risk"));
        if (e.contains("signals") && e["signals"].is_array())
            for (const auto &signal : e["signals"])
                if (signal.is_string()) entry.signals_.push_back(withoutControls(signal.get<std::string>()));
        entry.country = optionalText(e, "country");
        entry.city = optionalText(e, "city");
        entry.device = withoutControls(textField(e, "device"));
        entry.method = optionalText(e, "method");
        entry.detail = optionalText(e, "detail");
        if (e.contains("count") && e["count"].is_number_integer()) entry.count = e["count"].get<int64_t>();
        entry.provider = optionalText(e, "provider");
        out.entries.push_back(std::move(entry));
    }
    out.field1 = integerField(answer, "server_time");
    return out;
}

::wire::TotpSetupInfo totpSetup()
{
    const AccountLink link = signedInLink();
    const json answer = SyncClient(link.server).post("/api/v1/totp/setup", json::object(), link.token);
    ::wire::TotpSetupInfo out;
    out.setupKey = textField(answer, "setup_key");
    out.field1 = textField(answer, "uri");
    // The key is typed into an authenticator app: base32 letters and digits only.
    if (out.setupKey.empty() || !std::all_of(out.setupKey.begin(), out.setupKey.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7');
        }))
        throw badAnswer();
    return out;
}

// Proves the current password and Secret Key of the open, linked vault on a fresh challenge, as
// a password change and the account's deletion ask; `start` gets the server's challenge answer.
Proof proveCurrent(vault::Vault &vault, const AccountLink &link, const SyncClient &client,
                   const qvsync::KdfParams &least, const std::string &password, const std::string &secretKey,
                   json &start)
{
    if (!vault.passwordOpens(password))
        throw SyncError(0, "wrong_vault_password", "The password does not open this vault");
    const qvsync::srp::Ephemeral ephemeral = qvsync::srp::clientEphemeral();
    start = client.post("/api/v1/password/start", {{"a", qvsync::toBase64(ephemeral.publicValue)}}, link.token);
    return prove(start, least, link.email, password, secretKey, ephemeral);
}

// The account's credentials replaced after a fresh proof of the current password and Secret Key
// of the open, linked vault: the server gets the verifier of the new pair and the account's keyset
// sealed under it, and proves with M2 that it knew the account.
class Reauthentication {
public:
    Reauthentication(vault::Vault &vault, const AccountLink &link, const std::string &password)
        : _link(link), _client(link.server), _least(leastCost(_client)), _secretKey(vault.secretKey())
    {
        _proof = proveCurrent(vault, _link, _client, _least, password, _secretKey, _start);
        // The password opened the vault here, so keys that do not open with it were sealed under
        // a password (or Secret Key) changed on another device since this one last had it.
        if (!crypto::Sodium::open(bytesField(_start, "sealed_keyset", 64 << 10),
                                  crypto::Sodium::asBytes(keysetLabel(_link.email)),
                                  crypto::SecureBytes(_proof->keys.keysetKey), _privateKey))
            throw SyncError(409, "password_changed_elsewhere",
                            "The account's password was changed on another device since this one signed in");
    }
    ~Reauthentication() { qvsync::wipe(_secretKey); }
    Reauthentication(const Reauthentication &) = delete;
    Reauthentication &operator=(const Reauthentication &) = delete;

    const std::string &secretKey() const { return _secretKey; }

    // With a new kit's recovery code, the account's recovery escrow is replaced as well.
    void sendNew(const std::string &password, const std::string &secretKey, const char *reason,
                 const std::string *recoveryCode = nullptr)
    {
        const Bytes salt = qvsync::randomBytes(qvsync::AuthKdf::kSaltSize);
        const qvsync::TwoSecretKeys keys = qvsync::AuthKdf::derive(password, secretKey, _link.email, salt, _least);
        const Bytes sealedKeyset = crypto::Sodium::seal(_privateKey.bytes(),
                                                        crypto::Sodium::asBytes(keysetLabel(_link.email)),
                                                        crypto::SecureBytes(keys.keysetKey));
        json body = {{"challenge", textField(_start, "challenge")},
                     {"m1", qvsync::toBase64(_proof->session->clientProof)},
                     {"auth",
                      {{"salt", qvsync::toBase64(salt)},
                       {"verifier", qvsync::toBase64(qvsync::srp::verifier(keys.srpX))},
                       {"kdf", {{"alg", "argon2id13"}, {"ops", _least.ops}, {"mem", _least.memBytes}}}}},
                     {"sealed_keyset", qvsync::toBase64(sealedKeyset)},
                     {"reason", reason}};
        if (recoveryCode)
            body["recovery_escrow"] = recoveryEscrow(*recoveryCode, _privateKey.bytes(), secretKey, _link.email);
        const json finish = _client.post("/api/v1/password/finish", body, _link.token);
        if (!qvsync::equalConstantTime(bytesField(finish, "m2", 64), _proof->session->serverProof))
            throw SyncError(0, "server_not_verified", "The sync server did not prove that it knows this account");
    }

private:
    const AccountLink &_link;
    SyncClient _client;
    qvsync::KdfParams _least;
    std::string _secretKey;
    json _start;
    std::optional<Proof> _proof;
    crypto::SecureBytes _privateKey;
};

// Deletes the account, proved with the vault password; this device leaves it at once and keeps its
// vault. The server closes the account now and erases it after 30 days unless a sign-in keeps it.
void deleteAccount(const std::string &password)
{
    auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) throw SyncError(0, "vault_locked", "Open the vault first");
    const AccountLink link = signedInLink();
    SyncClient client(link.server);
    std::string secretKey = vault->secretKey();
    struct Wipe {
        std::string &text;
        ~Wipe() { qvsync::wipe(text); }
    } wipeSecretKey{secretKey};
    json start;
    const Proof proof = proveCurrent(*vault, link, client, leastCost(client), password, secretKey, start);
    const json answer = client.post(
        "/api/v1/account/delete",
        {{"challenge", textField(start, "challenge")}, {"m1", qvsync::toBase64(proof.session->clientProof)}},
        link.token);
    if (!qvsync::equalConstantTime(bytesField(answer, "m2", 64), proof.session->serverProof))
        throw SyncError(0, "server_not_verified", "The sync server did not prove that it knows this account");
    try {
        ServerWatch::shared().stop();
        AccountLink::accountDeleted(false);
    } catch (const std::exception &e) {
        throw SyncError(0, "deleted_not_left",
                        std::string("The account was deleted; this device did not leave it: ") + e.what());
    }
}

// Sends a request that changes who can reach the account, proved with the password and Secret Key
// of the open, linked vault on a fresh challenge (a session token alone does not do it); the
// server's M2 shows that it knew the account.
json postProved(const std::string &path, const std::string &password, json body)
{
    auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) throw SyncError(0, "vault_locked", "Open the vault first");
    const AccountLink link = signedInLink();
    SyncClient client(link.server);
    std::string secretKey = vault->secretKey();
    struct Wipe {
        std::string &text;
        ~Wipe() { qvsync::wipe(text); }
    } wipeSecretKey{secretKey};
    json start;
    const Proof proof = proveCurrent(*vault, link, client, leastCost(client), password, secretKey, start);
    body["challenge"] = textField(start, "challenge");
    body["m1"] = qvsync::toBase64(proof.session->clientProof);
    const json answer = client.post(path, body, link.token);
    if (!qvsync::equalConstantTime(bytesField(answer, "m2", 64), proof.session->serverProof))
        throw SyncError(0, "server_not_verified", "The sync server did not prove that it knows this account");
    return answer;
}

// Signs every other device out, each with its wipe order; proved with the vault password.
uint32_t signOutOthers(const std::string &password)
{
    const AccountLink link = signedInLink();
    json orders = json::object();
    for (const auto &device : devices())
        if (!device.current) orders[device.id] = wipeOrderFor(link, device.id);
    const json answer = postProved("/api/v1/devices/signout-others", password, {{"wipe_orders", orders}});
    return static_cast<uint32_t>(std::clamp<int64_t>(integerField(answer, "count"), 0, UINT32_MAX));
}

// Turning two-factor on or off asks for the vault password and for a code, checked by the server.
// On, the password is also proved to the server on a fresh challenge; off, the code of the
// authenticator in force is the server's proof.
void totpChange(const std::string &password, const std::string &code, bool enable)
{
    const json body = {{"enable", enable}, {"code", withoutBlanks(code)}};
    if (enable) {
        postProved("/api/v1/totp/change", password, body);
        return;
    }
    auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) throw SyncError(0, "vault_locked", "Open the vault first");
    if (!vault->passwordOpens(password))
        throw SyncError(0, "wrong_vault_password", "The password does not open this vault");
    const AccountLink link = signedInLink();
    SyncClient(link.server).post("/api/v1/totp/change", body, link.token);
}

// Changes the vault password. A vault linked to an account changes it on the server first: the
// device proves the current password and Secret Key on a challenge, and sends the verifier and
// the account's keyset sealed under the new password; the vault here is re-keyed only once the
// server took the change and proved it knows the account.
void changePassword(const std::string &current, const std::string &replacement)
{
    auto &vaults = vault::VaultModule::shared();
    auto vault = vaults.openVaultOrNull();
    const std::optional<AccountLink> link = vault ? AccountLink::load() : std::nullopt;
    if (!link) {
        vaults.vaultChangePassword(current, replacement);
        return;
    }
    Reauthentication again(*vault, *link, current);
    again.sendNew(replacement, again.secretKey(), "password");
    vaults.vaultChangePassword(current, replacement);
}

// A new recovery kit changes the Secret Key: a linked vault sends the account's new verifier and
// keyset before the new kit is kept, so that the kit signs in on another device.
vault::NewKit newRecoveryKit(const std::string &password)
{
    auto vault = vault::VaultModule::shared().openVault();
    const std::optional<AccountLink> link = AccountLink::load();
    if (!link) return vault->newRecoveryKit(password);
    Reauthentication again(*vault, *link, password);
    return vault->newRecoveryKit(password, [&](const vault::NewKit &fresh) {
        again.sendNew(password, fresh.secretKey, "recovery_kit", &fresh.recoveryCode);
    });
}

std::filesystem::path vaultFolderOf(const std::string &path)
{
    return vault::VaultFolder::shared().vaultPath(path).parent_path();
}

constexpr const char *kWipeOrderedFile = "wipe-ordered";
constexpr const char *kSecuredNoticeFile = "secured-notice";

void touch(const std::filesystem::path &file)
{
    std::ofstream out(file, std::ios::trunc);
    if (!out) throw SyncError(0, "write_failed", "Could not write " + file.filename().string());
}

// 0: no order; 1: a verified order to wipe this device; 2: an order that did not verify, so
// nothing is deleted. Only a device the server signed out has anything to check.
uint8_t wipeOrderCheck(const std::string &path, const std::vector<uint8_t> &localKey)
{
    const std::filesystem::path folder = vaultFolderOf(path);
    vault::LocalKeyStore::shared().resolve(localKey);
    auto record = AccountLink::loadSignedOut();
    if (!record) return 0;
    if (record->wipeRefused) return 2;
    json answer;
    try {
        answer = SyncClient(record->server).get("/api/v1/wipe-order", record->token);
    } catch (const SyncError &e) {
        // The server no longer knows the session: no order can come for it.
        if (std::string_view(e.what()).starts_with("401|")) return 0;
        throw;
    }
    if (!answer.contains("wipe_order") || answer["wipe_order"].is_null()) return 0;
    const json &order = answer["wipe_order"];
    const bool verified = [&] {
        if (!order.is_object() || !order.contains("issued_at") || !order["issued_at"].is_number_integer() ||
            !order.contains("tag") || !order["tag"].is_string() || answer.value("device_id", "") != record->deviceId)
            return false;
        const auto tag = qvsync::fromBase64(order["tag"].get<std::string>(), 64);
        const Bytes expected = wipeTag(record->wipeKey, record->accountId, record->deviceId,
                                       order["issued_at"].get<int64_t>());
        return tag && !expected.empty() && qvsync::equalConstantTime(*tag, expected);
    }();
    if (!verified) {
        record->wipeRefused = true;
        record->saveSignedOut();
        return 2;
    }
    touch(folder / kWipeOrderedFile);
    touch(folder / kSecuredNoticeFile);
    AccountLink::forgetSignedOut();
    return 1;
}

// True while a verified wipe waits to be carried out on a vault still here (the app was closed
// in between); the app then removes it.
bool finishWipe(const std::string &path)
{
    const auto checked = vault::VaultFolder::shared().vaultPath(path);
    const auto marker = checked.parent_path() / kWipeOrderedFile;
    std::error_code ec;
    if (!std::filesystem::exists(marker, ec)) return false;
    if (std::filesystem::exists(checked, ec)) return true;
    std::filesystem::remove(marker, ec);
    return false;
}

void requireVaultAt(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(vault::VaultFolder::shared().vaultPath(path), ec))
        throw vault::VaultError("vault_missing", "There is no vault at this path.");
}

} // namespace

void signInOpenVault(const std::string &server, const std::string &email, const std::string &password,
                     const std::optional<std::string> &secretKey, const std::optional<std::string> &totp,
                     const std::string &deviceToken, const std::string &deviceName)
{
    auto open = vault::VaultModule::shared().openVaultOrNull();
    if (!open) throw SyncError(0, "vault_locked", "Open the vault before signing in again");
    std::optional<std::string> key = secretKey;
    if (!key || trimmed(*key).empty()) key = open->secretKey();
    const SignedIn signedIn = signIn(server, email, password, key, totp, deviceToken, deviceName, false);
    qvsync::wipe(*key);
    try {
        writeVault(open->path().string(), {}, signedIn);
    } catch (...) {
        signOutQuietly(signedIn.link);
        throw;
    }
}

std::string registerWithSignOn(const std::string &server, const std::string &ssoToken, const std::string &password)
{
    if (password.empty()) throw SyncError(0, "weak_password", "A vault needs a password");
    SyncClient client(server);
    const json pending = client.post("/api/v1/sso/pending", {{"sso_token", ssoToken}});
    const std::string address = normalizedEmail(textField(pending, "email"));
    const qvsync::KdfParams cost = leastCost(client);
    // A new account: a new Secret Key, key pair and personal vault key, all made here.
    const std::string shownKey = vault::KitCodes::newSecretKey();
    std::string secretKey = vault::VaultModule::secretKeyNormalize(shownKey);
    const Bytes salt = qvsync::randomBytes(qvsync::AuthKdf::kSaltSize);
    const qvsync::TwoSecretKeys keys = qvsync::AuthKdf::derive(password, secretKey, address, salt, cost);
    qvsync::wipe(secretKey);
    Bytes publicKey(crypto_box_PUBLICKEYBYTES);
    crypto::SecureBytes privateKey(crypto_box_SECRETKEYBYTES);
    crypto::Sodium::ensureReady();
    crypto_box_keypair(publicKey.data(), privateKey.data());
    const Bytes sealedKeyset = crypto::Sodium::seal(privateKey.bytes(), crypto::Sodium::asBytes(keysetLabel(address)),
                                                    crypto::SecureBytes(keys.keysetKey));
    crypto::SecureBytes vaultKey(crypto::Sodium::kKeySize);
    randombytes_buf(vaultKey.data(), vaultKey.size());
    Bytes wrappedKey(crypto_box_SEALBYTES + vaultKey.size());
    crypto_box_seal(wrappedKey.data(), vaultKey.data(), vaultKey.size(), publicKey.data());
    Bytes id = qvsync::randomBytes(16);
    id[6] = static_cast<uint8_t>((id[6] & 0x0f) | 0x40);
    id[8] = static_cast<uint8_t>((id[8] & 0x3f) | 0x80);
    std::string vaultId = qvsync::toHex(id);
    for (size_t at : {8u, 13u, 18u, 23u}) vaultId.insert(at, 1, '-');
    client.post(
        "/api/v1/sso/register",
        {{"sso_token", ssoToken},
         {"auth",
          {{"salt", qvsync::toBase64(salt)},
           {"verifier", qvsync::toBase64(qvsync::srp::verifier(keys.srpX))},
           {"kdf", {{"alg", "argon2id13"}, {"ops", cost.ops}, {"mem", cost.memBytes}}}}},
         {"keys", {{"public_key", qvsync::toBase64(publicKey)}, {"sealed_keyset", qvsync::toBase64(sealedKeyset)}}},
         {"vault", {{"id", vaultId}, {"wrapped_key", qvsync::toBase64(wrappedKey)}}}});
    return shownKey;
}

void implementAccountOperations(Dispatcher &d)
{
    vault::VaultModule::shared().setLinkedCheck([] { return AccountLink::exists(); });
    implement<op::AccountSendCode>(
        d,
        [](TypedReply<void> reply, const std::string &server, const std::string &email,
           const std::optional<std::string> &) {
            answerFrom(reply, [&] { SyncClient(server).post("/api/v1/signup/code", {{"email", trimmed(email)}}); });
        });
    implement<op::AccountCheckCode>(
        d, [](TypedReply<void> reply, const std::string &server, const std::string &email, const std::string &code) {
            answerFrom(reply, [&] {
                SyncClient(server).post("/api/v1/signup/check", {{"email", trimmed(email)}, {"code", trimmed(code)}});
            });
        });
    implement<op::AccountRegister>(
        d,
        [](TypedReply<void> reply, const std::string &server, const std::string &email, const std::string &code,
           const std::string &password, const std::string &deviceToken, const std::string &deviceName) {
            answerFrom(reply, [&] { registerAccount(server, email, code, password, deviceToken, deviceName); });
        });
    implement<op::AccountIsLinked>(d, [](TypedReply<bool> reply) { reply.ok(AccountLink::exists()); });
    implement<op::AccountLogin>(
        d,
        [](TypedReply<std::optional<::wire::NewKit>> reply, const std::string &path,
           const std::vector<uint8_t> &localKey, const std::string &server, const std::string &email,
           const std::string &password, const std::optional<std::string> &secretKey,
           const std::optional<std::string> &totp, const std::string &deviceToken, const std::string &deviceName,
           const std::optional<bool> &keepAccount) {
            answerFrom(reply, [&]() -> std::optional<::wire::NewKit> {
                const SignedIn signedIn = signIn(server, email, password, secretKey, totp, deviceToken, deviceName,
                                                 keepAccount.value_or(false));
                try {
                    writeVault(path, localKey, signedIn);
                } catch (...) {
                    signOutQuietly(signedIn.link);
                    throw;
                }
                return std::nullopt;
            });
        });
    implement<op::AccountLoginCheck>(
        d,
        [](TypedReply<std::optional<::wire::NewKit>> reply, const std::vector<uint8_t> &, const std::string &server,
           const std::string &email, const std::string &password, const std::optional<std::string> &secretKey,
           const std::optional<std::string> &totp, const std::string &deviceToken, const std::string &deviceName,
           const std::optional<bool> &keepAccount) {
            answerFrom(reply, [&]() -> std::optional<::wire::NewKit> {
                SignedIn signedIn = signIn(server, email, password, secretKey, totp, deviceToken, deviceName,
                                           keepAccount.value_or(false));
                std::optional<SignedIn> previous;
                {
                    std::lock_guard lock(held().mutex);
                    previous = std::exchange(held().signedIn, std::move(signedIn));
                }
                if (previous) signOutQuietly(previous->link);
                return std::nullopt;
            });
        });
    implement<op::AccountLoginFinish>(
        d, [](TypedReply<void> reply, const std::string &path, const std::vector<uint8_t> &localKey) {
            answerFrom(reply, [&] {
                std::lock_guard lock(held().mutex);
                if (!held().signedIn)
                    throw SyncError(0, "not_signed_in", "No sign-in to a sync server is waiting to be written");
                writeVault(path, localKey, *held().signedIn);
                held().signedIn.reset();
            });
        });
    implement<op::AccountLoginDrop>(d, [](TypedReply<void> reply) {
        answerFrom(reply, [] {
            std::optional<SignedIn> dropped;
            {
                std::lock_guard lock(held().mutex);
                dropped = std::exchange(held().signedIn, std::nullopt);
            }
            if (dropped) signOutQuietly(dropped->link);
        });
    });
    implement<op::AccountDevices>(
        d, [](TypedReply<std::vector<::wire::AccountDevice>> reply) { answerFrom(reply, devices); });
    implement<op::AccountRemoveDevice>(
        d, [](TypedReply<void> reply, const std::string &id) { answerFrom(reply, [&] { removeDevice(id); }); });
    implement<op::AccountStatus>(d, [](TypedReply<::wire::AccountStatus> reply) { answerFrom(reply, status); });
    implement<op::AccountLogout>(d, [](TypedReply<void> reply) { answerFrom(reply, logout); });
    implement<op::AccountDelete>(d, [](TypedReply<void> reply, const std::string &password) {
        answerFrom(reply, [&] { deleteAccount(password); });
    });
    implement<op::AccountLeaveDeleted>(d, [](TypedReply<void> reply) {
        answerFrom(reply, [] {
            ServerWatch::shared().stop();
            AccountLink::accountDeleted(false);
        });
    });
    implement<op::AccountKeysOfDeleted>(d, [](TypedReply<bool> reply) {
        try {
            reply.ok(AccountLink::holdsKeysOfDeleted());
        } catch (const std::exception &) {
            reply.ok(false);
        }
    });
    implement<op::AccountDeletedNotice>(d, [](TypedReply<bool> reply, bool consume) {
        try {
            reply.ok(AccountLink::deletedNotice(consume));
        } catch (const std::exception &) {
            reply.ok(false);
        }
    });
    // The lock screen's account: from the link, or from the record a server sign-out left.
    implement<op::VaultLockedAccount>(d,
                                      [](TypedReply<std::optional<::wire::LockedAccount>> reply,
                                         const std::string &path, const std::vector<uint8_t> &localKey) {
                                          answerFrom(reply, [&]() -> std::optional<::wire::LockedAccount> {
                                              requireVaultAt(path);
                                              vault::LocalKeyStore::shared().resolve(localKey);
                                              auto link = AccountLink::load();
                                              if (!link) link = AccountLink::loadSignedOut();
                                              if (!link) return std::nullopt;
                                              return ::wire::LockedAccount{link->server, link->email};
                                          });
                                      });
    // Teams come with their own work; no vault here belongs to one yet.
    implement<op::VaultLockedTeamName>(d,
                                       [](TypedReply<std::optional<std::string>> reply, const std::string &path,
                                          const std::vector<uint8_t> &localKey) {
                                           answerFrom(reply, [&]() -> std::optional<std::string> {
                                               requireVaultAt(path);
                                               vault::LocalKeyStore::shared().resolve(localKey);
                                               return std::nullopt;
                                           });
                                       });
    implement<op::AccountSignedOutByServer>(
        d, [](TypedReply<bool> reply) { reply.ok(AccountLink::isSignedOutByServer()); });
    implement<op::AccountWipeRefused>(d, [](TypedReply<bool> reply) {
        try {
            const auto record = AccountLink::loadSignedOut();
            reply.ok(record && record->wipeRefused);
        } catch (const std::exception &) {
            reply.ok(false);
        }
    });
    implement<op::VaultWipeOrderCheck>(
        d, [](TypedReply<uint8_t> reply, const std::string &path, const std::vector<uint8_t> &localKey) {
            answerFrom(reply, [&] { return wipeOrderCheck(path, localKey); });
        });
    implement<op::VaultFinishWipe>(d, [](TypedReply<bool> reply, const std::string &path) {
        answerFrom(reply, [&] { return finishWipe(path); });
    });
    implement<op::VaultSecuredNotice>(d, [](TypedReply<bool> reply, const std::string &path) {
        try {
            std::error_code ec;
            reply.ok(std::filesystem::exists(vaultFolderOf(path) / kSecuredNoticeFile, ec));
        } catch (const std::exception &) {
            reply.ok(false);
        }
    });
    implement<op::VaultForgetSecuredNotice>(d, [](TypedReply<void> reply, const std::string &path) {
        answerFrom(reply, [&] {
            std::error_code ec;
            std::filesystem::remove(vaultFolderOf(path) / kSecuredNoticeFile, ec);
        });
    });
    implement<op::VaultNewRecoveryKit>(d, [](TypedReply<::wire::NewKit> reply, const std::string &password) {
        answerFrom(reply, [&] { return vault::VaultWire::toWire(newRecoveryKit(password)); });
    });
    implement<op::VaultChangePassword>(
        d, [](TypedReply<void> reply, const std::string &current, const std::string &replacement) {
            answerFrom(reply, [&] { changePassword(current, replacement); });
        });
    implement<op::AccountSignOutOthers>(d, [](TypedReply<uint32_t> reply, const std::string &password) {
        answerFrom(reply, [&] { return signOutOthers(password); });
    });
    implement<op::AccountActivity>(d, [](TypedReply<::wire::AccountActivity> reply) { answerFrom(reply, activity); });
    implement<op::AccountTotpSetup>(d, [](TypedReply<::wire::TotpSetupInfo> reply) { answerFrom(reply, totpSetup); });
    implement<op::AccountTotpChange>(
        d, [](TypedReply<void> reply, const std::string &password, const std::string &code, bool enable) {
            answerFrom(reply, [&] { totpChange(password, code, enable); });
        });
    implementSyncOperations(d);
    implementTeamOperations(d);
    implementSendOperations(d);
    implementStartOverOperations(d);
    implementSignOnOperations(d);
    implementRecoveryOperations(d);
}

void changeAccountPassword(const std::string &current, const std::string &replacement)
{
    changePassword(current, replacement);
}

uint32_t signOutOtherDevices(const std::string &password) { return signOutOthers(password); }

json postWithFreshProof(const std::string &path, const std::string &password, json body)
{
    return postProved(path, password, std::move(body));
}

std::string wipeKeyForVault(std::span<const uint8_t> vaultKey, const std::string &vaultId)
{
    return wipeKeyOf(vaultKey, vaultId);
}

} // namespace zelvik::account
