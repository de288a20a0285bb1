#pragma once

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/service/Clock.h"
#include "server/service/Limits.h"
#include "server/service/Refusal.h"
#include "server/service/ServerKeys.h"
#include "server/store/Database.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace qvsync {

// Who is calling: the peer's address (for places) and the bearer token.
struct Caller {
    std::string address;
    std::string bearer;
    // What limits counted by client address count it as (an IPv6 address by its /64).
    std::string client() const { return Limits::clientKey(address); }
};

// An authenticated request's account and device.
struct SignedIn {
    std::string accountId;
    std::string deviceId;
    std::string email;
    // The device's name and the pull epoch, read with the session (by `authenticate`; none
    // otherwise): what the items a push writes show of their device, and while which epoch
    // that holds.
    std::optional<std::string> deviceName{};
    int64_t pullEpoch = -1;
};

// Accounts and sign-in. The server keeps, per account, the SRP-6a verifier and the salt and cost
// of the password half of the two-secret derivation, the account's public key and its keyset
// sealed by the client; never the password, never the Secret Key. Sign-up proves the address
// with a mailed code; sign-in is SRP-6a, whose challenge is kept in the store (any server
// process can finish it) and used once.
class Accounts {
public:
    struct Options {
        bool testMode = false;
    };
    Accounts(Options options, Clock clock) : _options(options), _clock(clock) { }

    // Loads the server's keys from their file outside the database (made at the first start);
    // erases the outbox's mails whose codes expired.
    void prepare(store::Database &db, const std::filesystem::path &keysFile);
    const std::shared_ptr<const ServerKeys> &keys() const { return _keys; }

    // Where a sign-in step's write transaction runs. The front end runs sign-in steps on threads
    // that get a core only when the devices' requests leave one; a transaction there would hold
    // the store's writer (SQLite's one, a limit's row) while those requests keep its thread off
    // the processor, so the front end hands it to a thread of theirs. By default it runs where
    // it is asked.
    using Runner = std::function<void(const std::function<void()> &)>;
    void setSignInWrites(Runner run) { _signInWrites = std::move(run); }

    nlohmann::json sendSignupCode(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json checkSignupCode(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json registerAccount(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json signInStart(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json signInFinish(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json signOut(store::Database &db, const Caller &caller);
    nlohmann::json accountStatus(store::Database &db, const Caller &caller);
    // The account's devices that are signed in, this one marked current.
    nlohmann::json devices(store::Database &db, const Caller &caller);
    // Signs another device of the account out: it is marked removed and its sessions end, so
    // that its next request is refused; signing in again with both secrets brings it back.
    // The body may carry the device's wipe order, kept for it to fetch.
    nlohmann::json removeDevice(store::Database &db, const nlohmann::json &body, const Caller &caller,
                                const std::string &deviceId);
    // Signs out every other device of the account, each with its wipe order when the body has
    // one; answers how many.
    nlohmann::json signOutOthers(store::Database &db, const nlohmann::json &body, const Caller &caller);
    // For a removed device, with a session it held: its wipe order, or none.
    nlohmann::json wipeOrder(store::Database &db, const Caller &caller);
    // The account's recent activity, newest first.
    nlohmann::json activity(store::Database &db, const Caller &caller);

    // Two-factor authentication. Setting up gives a new secret that waits (15 minutes) for a
    // code made with it; turning it off takes a code of the secret in force. A code is taken
    // once; wrong codes count against the same limit as failed sign-ins.
    nlohmann::json totpSetup(store::Database &db, const Caller &caller);

    // Changing the password: the device proves the current password and Secret Key with SRP-6a
    // on a challenge, as when signing in, and sends the new verifier and the keyset sealed under
    // the new derivation. The other devices stay signed in.
    nlohmann::json passwordStart(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json passwordFinish(store::Database &db, const nlohmann::json &body, const Caller &caller);
    // Deleting the account, proved as a password change is (on a challenge from password/start):
    // the account closes at once and is erased 30 days later unless a sign-in keeps it.
    nlohmann::json deleteAccount(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json totpChange(store::Database &db, const nlohmann::json &body, const Caller &caller);

    // Throws "unauthorized" unless the bearer token names a live session of a device that was
    // not removed.
    SignedIn authenticate(store::Database &db, const Caller &caller);
    // A vault as a pull finds it: the caller's role, the head revision and the pull epoch.
    struct VaultHead {
        std::string role;
        int64_t head = 0;
        int64_t epoch = 0;
        // The vault's team asks for two-factor sign-in and this account has it off.
        bool twoFactorMissing = false;
    };
    // The session check and the vault's head in one statement: a pull is the request a device
    // makes most, and a round trip to the database is most of its cost. No head when the caller
    // is no member of the vault.
    SignedIn authenticateAt(store::Database &db, const Caller &caller, const std::string &vaultId,
                            std::optional<VaultHead> &vault);

    // The trimmed, lower-cased address; throws "invalid_email" when it is not one.
    static std::string normalizeEmail(std::string_view text);

private:
    friend class Recovery; // the escrow, codes, devices and sessions of a recovery

    friend class StartOver;
    friend class Enrolment;    // the activity of an approval
    friend class DeviceSignIn; // its devices, sessions, proofs and activity
    friend class Teams;        // the invitations it mails
    friend class Sends;        // its invitations and activity
    void registerInTransaction(store::Database &db, const std::string &email, const std::string &code,
                               const nlohmann::json &device, const KdfParams &params, const Bytes &salt,
                               const Bytes &verifier, const Bytes &publicKey, const Bytes &sealedKeyset,
                               const std::optional<Bytes> &escrow, const std::string &vaultId,
                               const Bytes &wrappedVaultKey, std::optional<Refusal> &refusal, nlohmann::json &answer);
    std::string codeHash(store::Database &db, const std::string &email, const std::string &purpose,
                         const std::string &code);
    void requireCode(store::Database &db, const std::string &email, const std::string &purpose, const std::string &code,
                     int64_t now, bool consume);
    // Writes a mail to the outbox, sealed; erases what expired.
    void mail(store::Database &db, const std::string &to, const std::string &subject, const std::string &body,
              int64_t now);
    static void eraseSpentMail(store::Database &db, int64_t now);
    // The SRP ephemeral b of a challenge, derived from its id.
    Bytes challengeSecret(const std::string &challenge) const;
    std::string upsertDevice(store::Database &db, const std::string &accountId, const nlohmann::json &device,
                             int64_t now);
    nlohmann::json newSession(store::Database &db, const std::string &accountId, const std::string &deviceId,
                              int64_t now);
    void addActivity(store::Database &db, const std::string &accountId, int64_t now, const std::string &event,
                     const std::string &device, const char *method, const char *risk = "low",
                     const char *signal = nullptr, std::optional<int64_t> count = std::nullopt);
    // A failed proof of an address (of an account or none) without a session.
    void addFailedProof(store::Database &db, const std::optional<std::string> &accountId, int64_t now);
    // The step of a right code of the sealed secret that is later than the last one taken.
    std::optional<int64_t> takeTotp(store::Database &db, const std::string &sealedSecret,
                                    std::optional<int64_t> lastStep, const std::string &typed, int64_t now);
    // A new challenge's id and B for the verifier (b derived from the id).
    std::pair<std::string, Bytes> newEphemeral(const Bytes &verifier) const;
    // Stores the challenge and answers what the client needs to prove itself.
    nlohmann::json storeChallenge(store::Database &db, const std::string &challenge, const Bytes &serverB,
                                  const std::string &email, const std::optional<std::string> &accountId,
                                  const Bytes &salt, const nlohmann::json &kdf, const Bytes &clientA, int64_t now);
    // Takes the challenge and checks the proof on it; none (and the refusal) when it fails.
    std::optional<srp::Session> proveOnChallenge(store::Database &db, const SignedIn &who, const Caller &caller,
                                                 const std::string &challenge, const Bytes &clientProof, int64_t now,
                                                 std::optional<Refusal> &refusal);
    std::string deviceNameOf(store::Database &db, const SignedIn &who);
    // The server's X25519 key that a device proves the account's private key against
    // (team_keys::keyProof), derived from the key file.
    Bytes proofKey() const;
    // A request that mints a session or changes a key proves that it comes from the account, not
    // only from a copied session: a fresh proof of the password and Secret Key on a challenge of
    // password/start (`challenge`, `m1`; a wrong one counts as a failed sign-in), or `key_proof`,
    // a proof of the account's X25519 private key over `statement`. False (and the refusal)
    // when neither holds; `m2` is set for a proof on a challenge.
    bool proveAccount(store::Database &db, const SignedIn &who, const Caller &caller, const nlohmann::json &body,
                      const Bytes &statement, int64_t now, std::optional<Refusal> &refusal,
                      std::optional<std::string> &m2);
    // Marks every other device of the account that holds a live session removed (with its wipe
    // order when `orders` has one), as signing each out does; records one device.removed with the
    // count when there were any. Gives the count.
    int64_t removeOtherDevices(store::Database &db, const std::string &accountId, const std::string &deviceId,
                               const std::string &deviceName, const nlohmann::json &orders, const char *method,
                               int64_t now);
    // Wakes the open vault watches of the account's devices, once the transaction commits.
    static void wakeDevicesOf(store::Database &db, const std::string &accountId);
    // The optional "sign_out_others" flag of a password change or recovery.
    static bool signOutOthersAsked(const nlohmann::json &body);
    // The caller of a session row (s.account_id, s.device_id, a.email, a.state first), or the
    // refusal when there is none or the account was deleted.
    static SignedIn signedInFrom(store::Database &db, const Caller &caller, int64_t now,
                                 const std::optional<store::Row> &row);
    void purgeDeleted(store::Database &db, int64_t now);
    // Expired challenges and accounts past their deletion, at most once a second per process.
    void purgeAfterStart(store::Database &db, int64_t now);
    std::string sealTotp(store::Database &db, std::span<const uint8_t> secret);
    Bytes openTotp(store::Database &db, const std::string &sealed);

    Options _options;
    Clock _clock;
    std::shared_ptr<const ServerKeys> _keys;
    Bytes _decoyVerifier;
    Runner _signInWrites = [](const std::function<void()> &work) { work(); };
};

} // namespace qvsync
