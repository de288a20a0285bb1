// Recovering the account with its recovery kit against quorvane-sync (server/PROTOCOL.md,
// "Recovery with the kit"): the escrow opens on this device only, with the kit's recovery code;
// the device makes a new Secret Key and kit, proves the old kit by a signature over the new
// credentials and writes the account's vault. The other devices learn on their next sync that the
// account's Secret Key changed and take the new one.

#include "zelvik/account/RecoveryOps.h"
#include "zelvik/account/AccountText.h"

#include "zelvik/Implement.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/AccountOps.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/PasswordStrength.h"
#include "zelvik/vault/RecoveryKits.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultWire.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/RecoveryEscrow.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/wire/ops/VaultOps.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace zelvik::account {

namespace op = ::wire::ops::vault;
using nlohmann::json;
using qvsync::Bytes;
using OptText = std::optional<std::string>;

namespace {

// The score below which a new vault password is refused, as the app's own check does.
constexpr uint8_t kMinPasswordScore = 2;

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

Bytes bytesField(const json &object, const char *name, size_t maxBytes)
{
    auto bytes = qvsync::fromBase64(textField(object, name), maxBytes);
    if (!bytes) throw badAnswer();
    return std::move(*bytes);
}

// The labels and keys the account's keyset and wipe orders are sealed with (AccountOps.cpp).
std::string keysetLabel(const std::string &email) { return "quorvane account keyset|" + email; }

std::string wipeKeyOf(std::span<const uint8_t> vaultKey, const std::string &vaultId)
{
    Bytes key = qvsync::hkdfSha256(vaultKey, qvsync::asBytes(vaultId), "quorvane wipe order key", 32);
    std::string text = qvsync::toBase64(key);
    qvsync::wipe(key);
    return text;
}

void signOutQuietly(const AccountLink &link)
{
    try {
        SyncClient(link.server).post("/api/v1/signout", json::object(), link.token);
    } catch (const std::exception &) { }
}

// What the account's Secret Key check was at the last contact, per linked vault.
struct KeyChecks {
    std::mutex mutex;
    struct Known {
        std::string email;
        Bytes check;
    };
    std::map<std::string, Known> byVault; // by the vault file: what this device learnt

    std::optional<Known> of(const std::string &vaultId)
    {
        std::lock_guard lock(mutex);
        const auto it = byVault.find(vaultId);
        if (it == byVault.end()) return std::nullopt;
        return it->second;
    }
};

KeyChecks &keyChecks()
{
    static KeyChecks instance;
    return instance;
}

// True when the open linked vault holds a Secret Key that is no longer the account's.
bool secretKeyChanged()
{
    auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) return false;
    const auto known = keyChecks().of(vault->path().string());
    if (!known || !AccountLink::exists()) return false;
    std::string secretKey = vault->secretKey();
    const Bytes mine = qvsync::recovery::secretKeyCheck(secretKey, known->email);
    qvsync::wipe(secretKey);
    return !qvsync::equalConstantTime(mine, known->check);
}

// The device token the app keeps beside the vault ("device-id"), so that a recovery on this
// device names the device the server knows; a new one when there is none.
std::string deviceTokenBeside(const std::filesystem::path &vaultFile)
{
    std::ifstream in(vaultFile.parent_path() / "device-id");
    std::string token;
    std::getline(in, token);
    token = trimmed(token);
    const bool hex = !token.empty() && token.size() <= 64 &&
        std::all_of(token.begin(), token.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    return hex ? token : qvsync::toHex(qvsync::randomBytes(16));
}

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "this device";
    std::string text(name);
    if (text.ends_with(".local")) text.resize(text.size() - 6);
    return text.empty() ? "this device" : text;
}

// A recovery on the server, up to the account's new session and vault key.
struct Recovered {
    AccountLink link;
    crypto::SecureBytes vaultKey;
    vault::NewKit kit;
    crypto::SecureBytes accountKey; // the account's X25519 private key, from the escrow
};

// Asks the server to mail the code a recovery needs.
void sendRecoveryCode(const std::string &server, const std::string &email)
{
    SyncClient(server).post("/api/v1/recovery/code", {{"email", normalizedEmail(email)}});
}

// `checkVault` sees the account's vault id and key before anything changes on the server, and
// throws when the vault here is not that account's.
Recovered recoverOnServer(const std::string &server, const std::string &email, const std::string &recoveryCode,
                          const std::string &newPassword, const std::string &emailCode, const std::string &deviceToken,
                          const std::string &deviceName,
                          const std::function<void(const std::string &, const crypto::SecureBytes &)> &checkVault)
{
    const std::string address = normalizedEmail(email);
    SyncClient client(server);
    const qvsync::KdfParams cost = leastCost(client);
    const json start = client.post("/api/v1/recovery/start", {{"email", address}, {"code", trimmed(emailCode)}});
    const auto escrow = qvsync::recovery::parse(bytesField(start, "escrow", 64 << 10));
    const Bytes publicKey = bytesField(start, "public_key", crypto_box_PUBLICKEYBYTES);
    if (!escrow || publicKey.size() != crypto_box_PUBLICKEYBYTES) throw badAnswer();
    auto opened = qvsync::recovery::openEscrow(*escrow, recoveryCode);
    if (!opened) throw SyncError(0, "recovery_code_wrong", "This recovery kit is not the account's recovery kit");
    crypto::SecureBytes privateKey(*opened);
    qvsync::wipe(*opened);
    // The escrow must hold the private half of the account's public key, or a server could hand
    // out keys of its own choosing.
    Bytes derived(crypto_box_PUBLICKEYBYTES);
    if (privateKey.size() != crypto_box_SECRETKEYBYTES ||
        crypto_scalarmult_base(derived.data(), privateKey.data()) != 0 ||
        !qvsync::equalConstantTime(derived, publicKey))
        throw SyncError(0, "keyset_unreadable", "The account's recovery escrow does not hold the account's key");
    const json &vaultJson = start.contains("vault") ? start["vault"] : json();
    const std::string vaultId = textField(vaultJson, "id");
    const Bytes wrappedKey = bytesField(vaultJson, "wrapped_key", 1024);
    if (wrappedKey.size() <= crypto_box_SEALBYTES) throw badAnswer();
    crypto::SecureBytes vaultKey(wrappedKey.size() - crypto_box_SEALBYTES);
    if (crypto_box_seal_open(vaultKey.data(), wrappedKey.data(), wrappedKey.size(), publicKey.data(),
                             privateKey.data()) != 0)
        throw SyncError(0, "keyset_unreadable", "The account's vault key does not open with the account's keys");
    if (checkVault) checkVault(vaultId, vaultKey);

    // The new kit, and the credentials under it.
    vault::NewKit kit{vault::KitCodes::newRecoveryCode(), vault::KitCodes::newSecretKey()};
    const Bytes salt = qvsync::randomBytes(qvsync::AuthKdf::kSaltSize);
    const qvsync::TwoSecretKeys keys = qvsync::AuthKdf::derive(newPassword, kit.secretKey, address, salt, cost);
    const Bytes verifier = qvsync::srp::verifier(keys.srpX);
    const Bytes sealedKeyset = crypto::Sodium::seal(privateKey.bytes(), crypto::Sodium::asBytes(keysetLabel(address)),
                                                    crypto::SecureBytes(keys.keysetKey));
    const Bytes newEscrow = qvsync::recovery::makeEscrow(kit.recoveryCode, privateKey.bytes(),
                                                         qvsync::recovery::secretKeyCheck(kit.secretKey, address));
    const std::string challenge = textField(start, "challenge");
    const Bytes digest = qvsync::recovery::credentialsDigest(salt, verifier, cost.ops, cost.memBytes, sealedKeyset,
                                                             newEscrow);
    const qvsync::recovery::CodeKeys codeKeys = qvsync::recovery::codeKeys(recoveryCode, escrow->salt);
    const Bytes signature = qvsync::recovery::sign(codeKeys.authSeed,
                                                   qvsync::recovery::proofMessage(challenge, address, digest));

    const json finish = client.post(
        "/api/v1/recovery/finish",
        {{"email", address},
         {"challenge", challenge},
         {"signature", qvsync::toBase64(signature)},
         {"device", {{"token", deviceToken}, {"name", deviceName}, {"kind", 0}}},
         {"auth",
          {{"salt", qvsync::toBase64(salt)},
           {"verifier", qvsync::toBase64(verifier)},
           {"kdf", {{"alg", "argon2id13"}, {"ops", cost.ops}, {"mem", cost.memBytes}}}}},
         {"keys",
          {{"sealed_keyset", qvsync::toBase64(sealedKeyset)}, {"recovery_escrow", qvsync::toBase64(newEscrow)}}}});
    const json &session = finish.contains("session") ? finish["session"] : json();
    AccountLink link{client.base(),
                     address,
                     textField(finish, "account_id"),
                     textField(finish, "device_id"),
                     vaultId,
                     textField(session, "token"),
                     integerField(session, "expires_at"),
                     wipeKeyOf(vaultKey.bytes(), vaultId),
                     false};
    return {std::move(link), std::move(vaultKey), std::move(kit), std::move(privateKey)};
}

// The kit's canonical recovery code, and a password the callers' own checks would take.
std::string recoveryCodeOf(const std::string &handle)
{
    const vault::RecoveryKits::Kit kit = vault::RecoveryKits::shared().kit(handle);
    try {
        return vault::KitCodes::normalizeRecoveryCode(kit.recoveryCode);
    } catch (const vault::VaultError &) {
        throw vault::VaultError("recovery_code_invalid", "This is not a recovery code.");
    }
}

void requireStrong(const std::string &password, const std::string &email)
{
    if (vault::PasswordStrength::score(password, email) < kMinPasswordScore)
        throw vault::VaultError("weak_password", "The new password is too easy to guess.");
}

void requireEmailCode(const std::string &server, const std::string &email, const OptText &emailCode)
{
    if (emailCode && !trimmed(*emailCode).empty()) return;
    sendRecoveryCode(server, email);
    throw SyncError(0, "email_code_required", "Enter the code mailed to " + normalizedEmail(email));
}

// `vault.accountRecover`: the account on a device without its vault.
vault::NewKit accountRecover(const std::string &path, std::span<const uint8_t> localKey, const std::string &server,
                             const std::string &email, const std::string &handle, const std::string &password,
                             const OptText &emailCode, const std::string &deviceToken, const std::string &deviceName)
{
    auto &vaults = vault::VaultModule::shared();
    const std::filesystem::path checked = vault::VaultFolder::shared().vaultPath(path);
    const std::string code = recoveryCodeOf(handle);
    requireStrong(password, normalizedEmail(email));
    std::error_code ec;
    if (std::filesystem::exists(checked, ec))
        throw SyncError(0, "vault_exists", "A vault is on this device; set it aside before recovering the account");
    requireEmailCode(server, email, emailCode);
    Recovered r = recoverOnServer(server, email, code, password, *emailCode, deviceToken, deviceName, {});
    try {
        vaults.vaultCreateForAccount(checked.string(), localKey, r.link.email, password, r.kit.secretKey,
                                     r.vaultKey.clone(), r.link.vaultId);
        r.link.save();
        // Team vaults' keys are sealed to the account's key: the vault keeps it, sealed.
        vaults.openVault()->setAccountPrivateKey(r.accountKey);
    } catch (...) {
        signOutQuietly(r.link);
        throw;
    }
    return r.kit;
}

// `vault.vaultRecover` of a vault linked to an account: the account is recovered on the server,
// then the vault here takes the new password and kit.
vault::NewKit linkedVaultRecover(const std::filesystem::path &checked, std::span<const uint8_t> localKey,
                                 const std::string &handle, const std::string &password, const OptText &emailCode)
{
    const std::optional<AccountLink> link = AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    const AccountLink &old = *link;
    const std::string code = recoveryCodeOf(handle);
    requireStrong(password, old.email);
    requireEmailCode(old.server, old.email, emailCode);
    // Checked before the server changes anything: the vault here is the account's, and its key
    // opens it.
    const auto checkVault = [&](const std::string &vaultId, const crypto::SecureBytes &vaultKey) {
        if (vaultId != old.vaultId)
            throw SyncError(0, "vault_of_other_account", "The vault here is not the account's vault");
        vault::VaultModule::shared().checkAccountKey(checked.string(), localKey, vaultKey);
    };
    Recovered r = recoverOnServer(old.server, old.email, code, password, *emailCode, deviceTokenBeside(checked),
                                  hostName(), checkVault);
    try {
        vault::VaultModule::shared().vaultRecoverForAccount(checked.string(), localKey, r.vaultKey, password, r.kit);
        r.link.save();
        vault::VaultModule::shared().openVault()->setAccountPrivateKey(r.accountKey);
    } catch (...) {
        signOutQuietly(r.link);
        throw;
    }
    if (old.token != r.link.token) signOutQuietly(old);
    return r.kit;
}

// The local recovery of a vault of no account (the vault's own kit), as the vault area answers it.
vault::NewKit localVaultRecover(const std::filesystem::path &checked, std::span<const uint8_t> localKey,
                                const std::string &handle, const std::string &password, const OptText &storedSecretKey)
{
    const vault::RecoveryKits::Kit kit = vault::RecoveryKits::shared().kit(handle);
    const auto secretKey = kit.secretKey ? kit.secretKey : storedSecretKey;
    if (!secretKey) throw vault::VaultError("secret_key_required", "The recovery needs the Secret Key of the kit.");
    requireStrong(password, "");
    return vault::VaultModule::shared().vaultRecover(checked.string(), localKey, kit.recoveryCode, *secretKey,
                                                     password);
}

// Securing the account: a run that has begun and not ended leaves this mark beside the vault,
// so that the account page asks for it to be run again.
constexpr const char *kSecurePendingFile = "secure-pending";

std::filesystem::path securePendingMark(const vault::Vault &vault)
{
    return vault.path().parent_path() / kSecurePendingFile;
}

// The vault password changes (on the server first), every other device is signed out with its
// wipe order, so that its data is deleted when it next connects. Web-site sessions and shared
// vaults do not exist on this server: none to close or re-key.
::wire::SecureAccountResult secureAccount(const std::string &current, const std::string &replacement)
{
    if (!AccountLink::exists())
        throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    auto vault = vault::VaultModule::shared().openVault();
    if (replacement.empty()) throw vault::VaultError("weak_password", "The new password is empty.");
    if (!vault->passwordOpens(current))
        throw SyncError(0, "wrong_vault_password", "The password does not open this vault");
    const std::filesystem::path mark = securePendingMark(*vault);
    {
        std::ofstream out(mark, std::ios::trunc);
        if (!out) throw SyncError(0, "write_failed", "Could not write " + mark.filename().string());
    }
    changeAccountPassword(current, replacement);
    ::wire::SecureAccountResult result;
    // Proved with the password now in force.
    result.signedOut = signOutOtherDevices(replacement);
    std::error_code ec;
    std::filesystem::remove(mark, ec);
    return result;
}

} // namespace

std::string recoveryEscrow(const std::string &recoveryCode, std::span<const uint8_t> privateKey,
                           const std::string &secretKey, const std::string &address)
{
    return qvsync::toBase64(
        qvsync::recovery::makeEscrow(recoveryCode, privateKey, qvsync::recovery::secretKeyCheck(secretKey, address)));
}

std::optional<std::string> recoveryEscrowOfUnseenKit(vault::Vault &vault, std::span<const uint8_t> privateKey,
                                                     const std::string &address)
{
    auto kit = vault.unseenKit();
    if (!kit) return std::nullopt;
    std::string secretKey = vault.secretKey();
    // The unseen kit is the vault's kit only while its Secret Key is the vault's.
    std::optional<std::string> escrow;
    if (kit->secretKey == secretKey) escrow = recoveryEscrow(kit->recoveryCode, privateKey, secretKey, address);
    qvsync::wipe(secretKey);
    qvsync::wipe(kit->recoveryCode);
    return escrow;
}

void noteSecretKeyCheck(const AccountLink &link, vault::Vault &vault)
{
    try {
        const json answer = SyncClient(link.server).get("/api/v1/account/secret-key-check", link.token);
        if (!answer.contains("secret_key_check") || !answer["secret_key_check"].is_string()) return;
        const Bytes check = bytesField(answer, "secret_key_check", 64);
        std::lock_guard lock(keyChecks().mutex);
        keyChecks().byVault[vault.path().string()] = {link.email, check};
    } catch (const std::exception &) {
        // Known at the next contact.
    }
}

bool openVaultSecretKeyChanged() { return secretKeyChanged(); }

void implementRecoveryOperations(Dispatcher &d)
{
    implement<op::AccountRecoverySendCode>(
        d, [](TypedReply<void> reply, const std::string &server, const std::string &email, const OptText &) {
            answerFrom(reply, [&] { sendRecoveryCode(server, email); });
        });
    implement<op::AccountRecover>(
        d,
        [](TypedReply<::wire::NewKit> reply, const std::string &path, const std::vector<uint8_t> &localKey,
           const std::string &server, const std::string &email, const std::string &handle, const std::string &password,
           const OptText &emailCode, const std::string &deviceToken, const std::string &deviceName) {
            answerFrom(reply, [&] {
                return vault::VaultWire::toWire(accountRecover(path, localKey, server, email, handle, password,
                                                               emailCode, deviceToken, deviceName));
            });
        });
    implement<op::VaultRecover>(d,
                                [](TypedReply<::wire::NewKit> reply, const std::string &path,
                                   const std::vector<uint8_t> &localKey, const std::string &handle,
                                   const std::string &password, const OptText &storedSecretKey,
                                   const OptText &emailCode) {
                                    answerFrom(reply, [&] {
                                        const auto checked = vault::VaultFolder::shared().vaultPath(path);
                                        vault::LocalKeyStore::shared().resolve(localKey);
                                        const vault::NewKit kit = AccountLink::exists()
                                            ? linkedVaultRecover(checked, localKey, handle, password, emailCode)
                                            : localVaultRecover(checked, localKey, handle, password, storedSecretKey);
                                        return vault::VaultWire::toWire(kit);
                                    });
                                });
    // A linked vault misses the account's Secret Key once the account changed it elsewhere; the
    // vault here still opens with the key of before, so the notice says "changed".
    implement<op::VaultMissingSecretKey>(d, [](TypedReply<bool> reply) {
        try {
            reply.ok(secretKeyChanged());
        } catch (const std::exception &) {
            reply.ok(false);
        }
    });
    implement<op::VaultSecretKeyChanged>(d, [](TypedReply<bool> reply) {
        try {
            reply.ok(secretKeyChanged());
        } catch (const std::exception &) {
            reply.ok(false);
        }
    });
    implement<op::VaultSecureAccount>(
        d,
        [](TypedReply<::wire::SecureAccountResult> reply, const std::string &current, const std::string &replacement) {
            answerFrom(reply, [&] { return secureAccount(current, replacement); });
        });
    // No shared vault waits for a key on this server.
    implement<op::VaultSecureAccountFinish>(d, [](TypedReply<uint32_t> reply) {
        answerFrom(reply, [] {
            if (!AccountLink::exists())
                throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
            return uint32_t(0);
        });
    });
    implement<op::VaultSecureAccountPending>(d, [](TypedReply<uint8_t> reply) {
        try {
            auto vault = vault::VaultModule::shared().openVaultOrNull();
            std::error_code ec;
            reply.ok(vault && std::filesystem::exists(securePendingMark(*vault), ec) ? 1 : 0);
        } catch (const std::exception &) {
            reply.ok(0);
        }
    });
    implement<op::VaultProvideSecretKey>(d, [](TypedReply<std::string> reply, const std::string &text) {
        answerFrom(reply, [&] {
            auto vault = vault::VaultModule::shared().openVault();
            const auto known = keyChecks().of(vault->path().string());
            if (!known || !AccountLink::exists()) return vault->provideSecretKey(text);
            return vault->adoptAccountSecretKey(text, [&](const std::string &canonical) {
                return qvsync::equalConstantTime(qvsync::recovery::secretKeyCheck(canonical, known->email),
                                                 known->check);
            });
        });
    });
}

} // namespace zelvik::account
