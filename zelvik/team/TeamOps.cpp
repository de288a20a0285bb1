// The team operations against quorvane-sync (server/PROTOCOL.md, "Teams"). The server relays
// keys and keeps what clients sealed; what makes a grant trusted happens here: a vault key is
// sealed to a member's X25519 key and signed with the granter's Ed25519 key only after the user
// compared the member's fingerprint, and a received grant is used only when its signature
// verifies under a key this user compared. The compared fingerprints are records of the
// personal vault, so every device of the user has them and the server can neither read nor
// forge them.

#include "zelvik/team/TeamOps.h"
#include "zelvik/team/AccountKeys.h"

#include "zelvik/Implement.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/AccountOps.h"
#include "zelvik/account/AccountText.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/account/SyncOps.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultModule.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/TeamKeys.h"
#include "core_api/wire/ops/TeamOps.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace zelvik::account {

namespace op = ::wire::ops::team;
using nlohmann::json;
using qvsync::Bytes;

namespace {

constexpr const char kVaultNameContext[9] = "qvVltNam";
constexpr size_t kMaxNameBytes = 200;

SyncError teamBadAnswer() { return SyncError(0, "bad_answer", "The sync server's answer is not understood"); }
SyncError keyChanged()
{
    return SyncError(0, "member_key_changed", "This member's key is not the one compared; compare the new key");
}

std::string textOf(const json &j, const char *name)
{
    const auto it = j.find(name);
    if (it == j.end() || !it->is_string()) throw teamBadAnswer();
    return it->get<std::string>();
}

Bytes bytesOf(const json &j, const char *name)
{
    auto bytes = qvsync::fromBase64(textOf(j, name), 64 << 10);
    if (!bytes) throw teamBadAnswer();
    return std::move(*bytes);
}

// An id that goes into a request's path.
const std::string &checkedId(const std::string &id, const char *what)
{
    if (id.empty() || id.size() > 64 || !std::all_of(id.begin(), id.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        }))
        throw SyncError(0, "invalid_id", std::string("This is not ") + what);
    return id;
}

// "Editor" and "Member" as the app names them, in the server's words; "" for no access when
// `allowNone`.
std::string serverRole(std::string_view role, bool allowNone)
{
    std::string lower(role);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "editor" || lower == "member" || (allowNone && lower.empty())) return lower;
    throw SyncError(0, "invalid_role", "A role is \"Editor\" or \"Member\"");
}

std::string shownRole(const std::string &role)
{
    if (role == "owner") return "Owner";
    if (role == "editor") return "Editor";
    return "Member";
}

std::string checkedName(std::string_view typed)
{
    std::string name = trimmed(typed);
    if (name.empty()) throw SyncError(0, "invalid_name", "Type a name");
    if (name.size() > kMaxNameBytes) throw SyncError(0, "invalid_name", "The name is too long");
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7f) throw SyncError(0, "invalid_name", "The name holds a control character");
    return name;
}

// What every team operation works with: the link, the open vault, the account's keys.
struct Account {
    AccountLink link;
    std::shared_ptr<vault::Vault> vault;
    crypto::SecureBytes boxSecret;
    Bytes boxPublic = Bytes(crypto_box_PUBLICKEYBYTES);
    crypto::SecureBytes signSecret{crypto_sign_SECRETKEYBYTES};
    Bytes signPublic = Bytes(crypto_sign_PUBLICKEYBYTES);
    SyncClient client;

    static Account open()
    {
        auto link = AccountLink::load();
        if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
        auto vault = vault::VaultModule::shared().openVaultOrNull();
        if (!vault) throw SyncError(0, "vault_locked", "Open the vault first");
        auto key = vault->accountPrivateKey();
        if (!key || key->size() != crypto_box_SECRETKEYBYTES)
            throw SyncError(0, "team_keys_missing", "Sign in to the account again on this device to work with a team");
        return Account(std::move(*link), std::move(vault), std::move(*key));
    }

    Account(AccountLink l, std::shared_ptr<vault::Vault> v, crypto::SecureBytes key)
        : link(std::move(l)), vault(std::move(v)), boxSecret(std::move(key)), client(link.server)
    {
        crypto::Sodium::ensureReady();
        crypto_scalarmult_base(boxPublic.data(), boxSecret.data());
        SigningKey signing = signingKeyOf(boxSecret);
        signPublic = std::move(signing.publicKey);
        signSecret = std::move(signing.secretKey);
    }

    json get(const std::string &path) const { return client.get(path, link.token); }
    json post(const std::string &path, const json &body) const { return client.post(path, body, link.token); }

    Bytes sign(std::span<const uint8_t> message) const { return crypto::Sodium::signEd25519(message, signSecret); }

    // The team's state; registers this account's signing key first when the server lacks it.
    json overview() const
    {
        json answer = get("/api/v1/team");
        if (bytesOf(answer, "public_key") != boxPublic)
            throw SyncError(0, "account_key_changed", "The account's key on the server is not the one of this device");
        const auto registered = answer.find("signing_key");
        if (registered == answer.end() || !registered->is_string() ||
            qvsync::fromBase64(registered->get<std::string>()) != std::optional<Bytes>(signPublic)) {
            const auto proofKey = answer.find("proof_key");
            if (proofKey == answer.end() || !proofKey->is_string()) throw teamBadAnswer();
            post("/api/v1/team/identity",
                 identityBody(boxSecret, boxPublic, SigningKey{signPublic, signSecret.clone()}, *proofKey));
            answer = get("/api/v1/team");
        }
        return answer;
    }

    std::string ownFingerprint() const { return qvsync::team_keys::fingerprint(boxPublic, signPublic); }

    // Seals a vault key to `boxKey` and signs the grant to `member`.
    json grant(const std::string &vaultId, const std::string &member, std::span<const uint8_t> memberBoxKey,
               const crypto::SecureBytes &vaultKey, int64_t version, const std::string &role) const
    {
        Bytes wrapped(crypto_box_SEALBYTES + vaultKey.size());
        crypto_box_seal(wrapped.data(), vaultKey.data(), vaultKey.size(), memberBoxKey.data());
        const Bytes signature = sign(
            qvsync::team_keys::grantStatement(vaultId, member, memberBoxKey, version, wrapped));
        return {{"vault_id", vaultId},
                {"role", role},
                {"wrapped_key", qvsync::toBase64(wrapped)},
                {"key_version", version},
                {"signature", qvsync::toBase64(signature)}};
    }

    // The key of a vault this account is in, opened with the account's key.
    std::pair<crypto::SecureBytes, int64_t> vaultKey(const std::string &vaultId) const
    {
        for (const auto &v : get("/api/v1/vaults").value("vaults", json::array())) {
            if (!v.is_object() || v.value("id", "") != vaultId) continue;
            const Bytes wrapped = bytesOf(v, "wrapped_key");
            if (wrapped.size() <= crypto_box_SEALBYTES) throw teamBadAnswer();
            crypto::SecureBytes key(wrapped.size() - crypto_box_SEALBYTES);
            if (crypto_box_seal_open(key.data(), wrapped.data(), wrapped.size(), boxPublic.data(), boxSecret.data()) !=
                0)
                throw SyncError(0, "vault_key_unreadable", "The vault's key does not open with the account's key");
            return {std::move(key), v.value("key_version", int64_t(1))};
        }
        throw SyncError(404, "not_found", "No such vault");
    }
};

struct MemberKeys {
    std::string email;
    Bytes box;
    Bytes sign;
    bool hasKey = false;
    std::string fingerprint() const { return hasKey ? qvsync::team_keys::fingerprint(box, sign) : std::string(); }
};

std::map<std::string, MemberKeys> memberKeysOf(const json &overview)
{
    std::map<std::string, MemberKeys> out;
    const auto team = overview.find("team");
    if (team == overview.end() || !team->is_object()) return out;
    for (const auto &m : team->value("members", json::array())) {
        MemberKeys keys;
        keys.email = cleanServerText(textOf(m, "email"));
        keys.box = bytesOf(m, "public_key");
        if (m.contains("signing_key") && m["signing_key"].is_string()) keys.sign = bytesOf(m, "signing_key");
        keys.hasKey = keys.box.size() == crypto_box_PUBLICKEYBYTES && keys.sign.size() == crypto_sign_PUBLICKEYBYTES;
        out.emplace(textOf(m, "id"), std::move(keys));
    }
    return out;
}

const MemberKeys &memberOf(const std::map<std::string, MemberKeys> &keys, const std::string &user)
{
    const auto it = keys.find(user);
    if (it == keys.end()) throw SyncError(404, "not_found", "No such member of the team");
    if (!it->second.hasKey) throw SyncError(0, "member_key_missing", "This member has no key to compare yet");
    return it->second;
}

// The fingerprints this user compared, by member, from the personal vault.
struct Verified {
    std::string entityId;
    std::string fingerprint;
};
std::map<std::string, Verified> verifiedKeys(vault::Vault &vault)
{
    std::map<std::string, Verified> out;
    for (const auto &[user, key] : knownKeys(vault))
        if (key.verified) out[user] = {key.entityId, key.fingerprint};
    return out;
}

void recordVerified(vault::Vault &vault, const std::string &user, const MemberKeys &member)
{
    const auto known = knownKeys(vault);
    const auto it = known.find(user);
    rememberKey(vault, {{}, user, member.email, member.fingerprint(), true, it != known.end() && it->second.listed});
}

// The member's key checked against what the user compared: the typed fingerprint must be the
// member's current key, and a key recorded before must be that one too (else the user is asked
// to take the new key, `replace`).
const MemberKeys &comparedMember(const Account &account, const std::map<std::string, MemberKeys> &keys,
                                 const std::string &user, const std::string &fingerprint, bool replace)
{
    const MemberKeys &member = memberOf(keys, user);
    const std::string current = qvsync::team_keys::canonicalFingerprint(member.fingerprint());
    if (qvsync::team_keys::canonicalFingerprint(fingerprint) != current) throw keyChanged();
    if (!replace) {
        const auto known = verifiedKeys(*account.vault);
        if (const auto it = known.find(user);
            it != known.end() && qvsync::team_keys::canonicalFingerprint(it->second.fingerprint) != current)
            throw keyChanged();
    }
    recordVerified(*account.vault, user, member);
    return member;
}

Bytes sealedName(const crypto::SecureBytes &vaultKey, const std::string &vaultId, const std::string &name)
{
    return crypto::Sodium::seal(crypto::Sodium::asBytes(name), crypto::Sodium::asBytes(vaultId),
                                crypto::Sodium::subkey(vaultKey, 4, kVaultNameContext));
}

std::string openedName(const crypto::SecureBytes &vaultKey, const std::string &vaultId, const std::string &base64)
{
    const auto sealed = qvsync::fromBase64(base64, 8192);
    std::string name;
    if (!sealed || sealed->empty() ||
        !crypto::Sodium::open(*sealed, crypto::Sodium::asBytes(vaultId),
                              crypto::Sodium::subkey(vaultKey, 4, kVaultNameContext), name))
        return {};
    return cleanServerText(name);
}

std::string newVaultId(const char *prefix) { return prefix + crypto::Sodium::hex(crypto::Sodium::randomBytes(16)); }

// ---- the operations

::wire::TeamOverview teamOverview()
{
    const Account account = Account::open();
    const json answer = account.overview();
    ::wire::TeamOverview out;
    out.userId = textOf(answer, "user_id");
    out.field1 = cleanServerText(textOf(answer, "email"));
    out.fingerprint = account.ownFingerprint();
    out.hasAccess = true;
    for (const auto &i : answer.value("invites", json::array()))
        out.invites.push_back({textOf(i, "id"), cleanServerText(textOf(i, "email")), shownRole(textOf(i, "role")),
                               cleanServerText(textOf(i, "team_name"))});
    const auto team = answer.find("team");
    if (team == answer.end() || !team->is_object()) return out;
    ::wire::TeamInfo info;
    info.name = cleanServerText(textOf(*team, "name"));
    info.isOwner = team->value("is_owner", false);
    info.teamId = textOf(*team, "id");
    info.ownerEmail = cleanServerText(textOf(*team, "owner_email"));
    info.requireTwoFactor = team->value("require_two_factor", false);
    for (const auto &m : team->value("members", json::array())) {
        ::wire::TeamMemberItem member;
        member.id = textOf(m, "id");
        member.email = cleanServerText(textOf(m, "email"));
        member.role = shownRole(textOf(m, "role"));
        member.hasAccess = m.value("has_access", false);
        member.hasKey = m.contains("signing_key") && m["signing_key"].is_string();
        member.twoFactor = m.value("two_factor", false);
        info.members.push_back(std::move(member));
    }
    info.field7 = info.members.size();
    for (const auto &i : team->value("invites", json::array()))
        info.invites.push_back(
            {textOf(i, "id"), cleanServerText(textOf(i, "email")), shownRole(textOf(i, "role")), info.name});
    if (const auto offer = team->find("transfer"); offer != team->end() && offer->is_object()) {
        ::wire::TeamTransferItem transfer;
        transfer.toUserId = textOf(*offer, "to_id");
        transfer.toEmail = cleanServerText(textOf(*offer, "to_email"));
        transfer.fromEmail = cleanServerText(textOf(*offer, "from_email"));
        transfer.until = offer->value("until", int64_t(0));
        info.transfer = std::move(transfer);
    }
    out.hasAccess = team->value("has_access", false);
    out.twoFactorMissing = info.requireTwoFactor && !answer.value("two_factor", false);
    out.team = std::move(info);
    return out;
}

void teamCreate(const std::string &typed)
{
    const std::string name = checkedName(typed);
    const Account account = Account::open();
    account.overview();
    const std::string vaultId = newVaultId("team-");
    const crypto::SecureBytes key = crypto::SecureBytes::random(crypto::Sodium::kKeySize);
    const json grant = account.grant(vaultId, account.link.accountId, account.boxPublic, key, 1, "owner");
    account.post("/api/v1/team/create",
                 {{"name", name},
                  {"vault",
                   {{"id", vaultId},
                    {"sealed_name", qvsync::toBase64(sealedName(key, vaultId, name))},
                    {"wrapped_key", grant["wrapped_key"]},
                    {"signature", grant["signature"]}}}});
}

void teamInvite(const std::string &typed, const std::string &role)
{
    const std::string email = normalizedEmail(typed);
    if (email.find('@') == std::string::npos || email.size() > 320)
        throw SyncError(0, "invalid_email", "This is not an e-mail address");
    const std::string serverSide = serverRole(role, false);
    const Account account = Account::open();
    account.post("/api/v1/team/invite", {{"email", email}, {"role", serverSide}});
}

void removeWithNewKeys(const std::string &user, const std::optional<std::string> &onlyVault);

// Gives `user` the team and the vaults of `grants` after the comparison of `fingerprint`.
void teamGrantAccess(const std::string &user, const std::string &fingerprint, const std::string &teamRole,
                     const std::vector<::wire::VaultGrantItem> &grants)
{
    checkedId(user, "a member of the team");
    const std::string role = serverRole(teamRole, false);
    const Account account = Account::open();
    const json overview = account.overview();
    if (!overview.contains("team") || !overview["team"].is_object()) throw SyncError(404, "not_found", "No such team");
    const auto keys = memberKeysOf(overview);
    const MemberKeys &member = comparedMember(account, keys, user, fingerprint, false);
    // The Team vault always, with the team's role; shared vaults as chosen.
    std::vector<std::pair<std::string, std::string>> wanted;
    std::vector<std::string> dropped;
    for (const auto &v : account.get("/api/v1/vaults").value("vaults", json::array()))
        if (v.is_object() && v.value("kind", "") == "team_default") wanted.emplace_back(textOf(v, "id"), role);
    for (const auto &g : grants) {
        const std::string &vaultId = checkedId(g.vaultId, "a vault of the team");
        const std::string vaultRole = serverRole(g.role, true);
        if (vaultRole.empty()) dropped.push_back(vaultId);
        else wanted.emplace_back(vaultId, vaultRole);
    }
    // No access to a vault the member holds the key of is a removal: the key is replaced for
    // those who stay first, so the member keeps nothing that opens what comes next.
    for (const auto &vaultId : dropped) removeWithNewKeys(user, vaultId);
    json list = json::array();
    for (const auto &[vaultId, vaultRole] : wanted) {
        const auto [key, version] = account.vaultKey(vaultId);
        list.push_back(account.grant(vaultId, user, member.box, key, version, vaultRole));
    }
    account.post("/api/v1/team/members/" + user + "/grant", {{"role", role}, {"vaults", list}});
}

void vaultAddMember(const std::string &vaultId, const std::string &user, const std::string &role,
                    const std::string &fingerprint)
{
    checkedId(vaultId, "a vault of the team");
    checkedId(user, "a member of the team");
    const std::string serverSide = serverRole(role, false);
    const Account account = Account::open();
    const auto keys = memberKeysOf(account.overview());
    const MemberKeys &member = comparedMember(account, keys, user, fingerprint, false);
    const auto [key, version] = account.vaultKey(vaultId);
    account.post("/api/v1/team/vaults/" + vaultId + "/members/" + user,
                 account.grant(vaultId, user, member.box, key, version, serverSide));
}

std::string vaultCreateShared(const std::string &typed)
{
    const std::string name = checkedName(typed);
    const Account account = Account::open();
    account.overview();
    const std::string vaultId = newVaultId("shared-");
    const crypto::SecureBytes key = crypto::SecureBytes::random(crypto::Sodium::kKeySize);
    const json grant = account.grant(vaultId, account.link.accountId, account.boxPublic, key, 1, "owner");
    account.post("/api/v1/team/vaults",
                 {{"vault",
                   {{"id", vaultId},
                    {"sealed_name", qvsync::toBase64(sealedName(key, vaultId, name))},
                    {"wrapped_key", grant["wrapped_key"]},
                    {"signature", grant["signature"]}}}});
    return vaultId;
}

std::vector<::wire::VaultMemberItem> vaultMembers(const std::string &vaultId)
{
    checkedId(vaultId, "a vault of the team");
    const Account account = Account::open();
    const auto keys = memberKeysOf(account.overview());
    std::vector<::wire::VaultMemberItem> out;
    for (const auto &m : account.get("/api/v1/team/vaults/" + vaultId + "/members").value("members", json::array())) {
        ::wire::VaultMemberItem item;
        item.user = textOf(m, "id");
        item.email = cleanServerText(textOf(m, "email"));
        item.role = shownRole(textOf(m, "role"));
        // The first group of the key's fingerprint, to tell keys apart at a glance.
        if (const auto it = keys.find(item.user); it != keys.end() && it->second.hasKey)
            item.field3 = it->second.fingerprint().substr(0, 4);
        out.push_back(std::move(item));
    }
    return out;
}

// A vault's new key sealed and signed for everyone of `members` but `excluded`, each of whose
// keys must be the one this user compared.
json grantsToThoseLeft(const Account &account, const std::map<std::string, MemberKeys> &keys,
                       const std::map<std::string, Verified> &verified, const std::string &vaultId, const json &members,
                       const std::string &excluded, const crypto::SecureBytes &key, int64_t version)
{
    json grants = json::array();
    for (const auto &m : members) {
        const std::string id = textOf(m, "id");
        if (id == excluded) continue;
        Bytes box = account.boxPublic;
        if (id != account.link.accountId) {
            const auto k = keys.find(id);
            const auto known = verified.find(id);
            if (k == keys.end() || !k->second.hasKey || known == verified.end() ||
                qvsync::team_keys::canonicalFingerprint(known->second.fingerprint) !=
                    qvsync::team_keys::canonicalFingerprint(k->second.fingerprint()))
                throw SyncError(0, "member_key_unverified",
                                "Compare the key of " + (k == keys.end() ? id : k->second.email) + " first", {}, id);
            box = k->second.box;
        }
        const json grant = account.grant(vaultId, id, box, key, version, "");
        grants.push_back(
            {{"account_id", id}, {"wrapped_key", grant["wrapped_key"]}, {"signature", grant["signature"]}});
    }
    return grants;
}

// Whether the server may have applied a request that failed: its answer never came (the
// connection died) or it failed inside. A refusal (4xx) applied nothing.
bool mayHaveBeenApplied(const SyncError &e) { return e.status() == 0 || (e.status() >= 500 && e.status() <= 599); }

// Sends the rotation of each vault of `rotated` (each noted before, with its version, so that a
// later sync finishes the re-seal should the answer be lost); a refusal settles the notes.
template<class Rotated, class Send> void postRotation(vault::Vault &vault, const Rotated &rotated, Send send)
{
    try {
        send();
    } catch (const SyncError &e) {
        if (!mayHaveBeenApplied(e))
            for (const auto &n : rotated) vault.forgetRekeySent(n.vaultId);
        throw;
    }
}

// Whether the server refused `e` with `code`.
bool refusedAs(const SyncError &e, std::string_view code) { return e.code() == code; }

// How many times a rotation is sent again after the server found items changed since this
// device's pull: each attempt pulls first, so only a member writing right then repeats it.
constexpr int kRotationAttempts = 4;

// Removing `user` from the team (or from `onlyVault`): each team vault they leave gets a new key
// at the next version, sealed and signed for each of those who stay, whose keys must all have
// been compared; then this device holds the new keys and sends every item of those vaults again,
// sealed under them. Each vault is pulled first, under the key before, so that what others sent
// until then is sealed again too; the server refuses the rotation when more came meanwhile.
void removeWithNewKeys(const std::string &user, const std::optional<std::string> &onlyVault)
{
    const Account account = Account::open();
    struct NewKey {
        std::string vaultId;
        crypto::SecureBytes key;
        int64_t version;
    };
    std::vector<NewKey> newKeys;
    for (int attempt = 1;; ++attempt) {
        const json overview = account.overview();
        const auto keys = memberKeysOf(overview);
        const auto verified = verifiedKeys(*account.vault);
        newKeys.clear();
        json rotations = json::array();
        for (const auto &v : account.get("/api/v1/vaults").value("vaults", json::array())) {
            if (!v.is_object() || v.value("kind", "") == "personal" || !v.contains("team_id")) continue;
            const std::string vaultId = textOf(v, "id");
            if (onlyVault && vaultId != *onlyVault) continue;
            const json members = account.get("/api/v1/team/vaults/" + checkedId(vaultId, "a vault of the team") +
                                             "/members");
            const json list = members.value("members", json::array());
            if (std::none_of(list.begin(), list.end(), [&](const json &m) { return m.value("id", "") == user; }))
                continue;
            const int64_t version = v.value("key_version", int64_t(1)) + 1;
            crypto::SecureBytes key = crypto::SecureBytes::random(crypto::Sodium::kKeySize);
            json grants = grantsToThoseLeft(account, keys, verified, vaultId, list, user, key, version);
            const int64_t seen = pullBeforeRotation(vaultId);
            rotations.push_back({{"vault_id", vaultId},
                                 {"key_version", version},
                                 {"seen_revision", seen},
                                 {"grants", std::move(grants)}});
            newKeys.push_back({vaultId, std::move(key), version});
        }
        for (const auto &n : newKeys) account.vault->noteRekeySent(n.vaultId, n.version);
        try {
            postRotation(*account.vault, newKeys, [&] {
                if (onlyVault)
                    account.post("/api/v1/team/vaults/" + *onlyVault + "/members/" + user + "/remove",
                                 {{"rotations", rotations}});
                else account.post("/api/v1/team/members/" + user + "/remove", {{"rotations", rotations}});
            });
            break;
        } catch (const SyncError &e) {
            if (attempt >= kRotationAttempts || !refusedAs(e, "items_unseen")) throw;
        }
    }
    for (auto &n : newKeys) {
        account.vault->holdVaultKey(n.vaultId, std::move(n.key), n.version);
        account.vault->resealForSync(n.vaultId);
    }
}

// Offers the team to `user`: after this device checks the vault password and that the member's
// key is the compared one, every team vault's key is sealed and signed for them, and the offer
// goes to the server with a fresh proof of the password and Secret Key.
void teamTransferStart(const std::string &user, const std::string &password)
{
    checkedId(user, "a member of the team");
    const Account account = Account::open();
    if (!account.vault->passwordOpens(password))
        throw SyncError(0, "wrong_vault_password", "The password does not open this vault");
    const json overview = account.overview();
    const auto keys = memberKeysOf(overview);
    const auto verified = verifiedKeys(*account.vault);
    const auto k = keys.find(user);
    if (k == keys.end()) throw SyncError(404, "not_found", "No such member of the team");
    const auto known = verified.find(user);
    if (!k->second.hasKey || known == verified.end() ||
        qvsync::team_keys::canonicalFingerprint(known->second.fingerprint) !=
            qvsync::team_keys::canonicalFingerprint(k->second.fingerprint()))
        throw SyncError(0, "member_key_unverified", "Compare the key of " + k->second.email + " first", {}, user);
    json grants = json::array();
    for (const auto &v : account.get("/api/v1/vaults").value("vaults", json::array())) {
        if (!v.is_object() || v.value("kind", "") == "personal" || !v.contains("team_id")) continue;
        const std::string vaultId = textOf(v, "id");
        const auto [key, version] = account.vaultKey(vaultId);
        grants.push_back(account.grant(vaultId, user, k->second.box, key, version, "owner"));
    }
    postWithFreshProof("/api/v1/team/transfer/start", password, {{"to", user}, {"grants", grants}});
}

// Leaving or losing a team: its vaults go from this device.
void forgetTeamVaults(vault::Vault &vault)
{
    for (const auto &v : vault.vaults())
        if (v.kind != "personal") vault.forgetVault(v.id);
}

} // namespace

TeamVaults teamVaultsToSync(const AccountLink &link, vault::Vault &vault, const SyncClient &client)
{
    TeamVaults out;
    const json vaults = client.get("/api/v1/vaults", link.token);
    std::vector<json> team;
    for (const auto &v : vaults.value("vaults", json::array()))
        if (v.is_object() && v.value("kind", "") != "personal") team.push_back(v);
    std::set<std::string> onServer;
    for (const auto &v : team) onServer.insert(v.value("id", ""));
    // Vaults this account is no longer in go from this device.
    for (const auto &held : vault.vaults())
        if (held.kind != "personal" && !onServer.count(held.id)) vault.forgetVault(held.id);
    if (team.empty()) return out;
    auto privateKey = vault.accountPrivateKey();
    if (!privateKey || privateKey->size() != crypto_box_SECRETKEYBYTES) return out;
    Account account(link, vault::VaultModule::shared().openVault(), std::move(*privateKey));
    const json overview = account.overview();
    const auto keys = memberKeysOf(overview);
    const auto verified = verifiedKeys(vault);
    for (const auto &v : team) {
        const std::string vaultId = textOf(v, "id");
        const std::string granter = v.value("granted_by", "");
        const Bytes wrapped = bytesOf(v, "wrapped_key");
        const Bytes signature = qvsync::fromBase64(v.value("signature", "")).value_or(Bytes{});
        const int64_t version = v.value("key_version", int64_t(0));
        // Whose signing key the grant must verify under: this account's own, or a member's whose
        // fingerprint this user compared.
        Bytes signingKey;
        std::string granterFingerprint;
        if (granter == link.accountId) {
            signingKey = account.signPublic;
        } else if (const auto k = keys.find(granter); k != keys.end() && k->second.hasKey) {
            signingKey = k->second.sign;
            granterFingerprint = k->second.fingerprint();
        }
        if (signingKey.empty() ||
            !qvsync::team_keys::verify(
                signature,
                qvsync::team_keys::grantStatement(vaultId, link.accountId, account.boxPublic, version, wrapped),
                signingKey)) {
            ++out.refused;
            continue;
        }
        // A grant from a person this user has not compared yet opens the vault in a reduced
        // state: its content is read, nothing of this device's goes out under that key.
        bool compared = true;
        if (granter != link.accountId) {
            const auto known = verified.find(granter);
            compared = known != verified.end() &&
                qvsync::team_keys::canonicalFingerprint(known->second.fingerprint) ==
                    qvsync::team_keys::canonicalFingerprint(granterFingerprint);
        }
        if (wrapped.size() <= crypto_box_SEALBYTES) {
            ++out.refused;
            continue;
        }
        crypto::SecureBytes key(wrapped.size() - crypto_box_SEALBYTES);
        if (crypto_box_seal_open(key.data(), wrapped.data(), wrapped.size(), account.boxPublic.data(),
                                 account.boxSecret.data()) != 0) {
            ++out.refused;
            continue;
        }
        vault::VaultItem item;
        item.id = vaultId;
        item.kind = textOf(v, "kind") == "team_default" ? "team_default" : "shared";
        item.name = openedName(key, vaultId, v.value("sealed_name", ""));
        if (item.name.empty()) item.name = item.kind == "team_default" ? "Team" : "Shared";
        item.role = shownRole(textOf(v, "role"));
        item.teamId = v.value("team_id", "");
        item.count = static_cast<uint32_t>(std::clamp<int64_t>(v.value("members", int64_t(0)), 0, UINT32_MAX));
        vault.registerVault(item);
        vault.holdVaultKey(vaultId, std::move(key), version);
        out.usable.push_back(vaultId);
        if (item.role == "Member" || !compared) out.viewOnly.insert(vaultId);
        if (!compared) {
            out.unverified.push_back({vaultId, granterFingerprint, false});
            continue;
        }
        if (item.role == "Owner" && v.value("rekey_due", false)) out.rekeyDue.insert(vaultId);
        // A rotation this device sent and whose answer it never had: the server holds the new
        // key (this grant is under it), and the items still wait to be sealed again.
        if (const int64_t sent = vault.rekeySent(vaultId); sent > 0 && sent <= version) out.resealDue.insert(vaultId);
    }
    return out;
}

bool rekeyForThoseLeft(const AccountLink &link, vault::Vault &vault, const std::string &vaultId)
{
    auto privateKey = vault.accountPrivateKey();
    if (!privateKey || privateKey->size() != crypto_box_SECRETKEYBYTES) return false;
    Account account(link, vault::VaultModule::shared().openVault(), std::move(*privateKey));
    try {
        const auto keys = memberKeysOf(account.overview());
        const auto verified = verifiedKeys(vault);
        const json members = account.get("/api/v1/team/vaults/" + checkedId(vaultId, "a vault of the team") +
                                         "/members");
        const int64_t version = account.vaultKey(vaultId).second;
        crypto::SecureBytes key = crypto::SecureBytes::random(crypto::Sodium::kKeySize);
        const json grants = grantsToThoseLeft(account, keys, verified, vaultId, members.value("members", json::array()),
                                              std::string(), key, version + 1);
        struct Rotated {
            std::string vaultId;
        };
        vault.noteRekeySent(vaultId, version + 1);
        postRotation(vault, std::vector<Rotated>{{vaultId}}, [&] {
            // This pass pulled the vault just before.
            account.post(
                "/api/v1/team/vaults/" + vaultId + "/rekey",
                {{"key_version", version + 1}, {"seen_revision", vault.syncSince(vaultId)}, {"grants", grants}});
        });
        vault.holdVaultKey(vaultId, std::move(key), version + 1);
        vault.resealForSync(vaultId);
        return true;
    } catch (const SyncError &) {
        // A member whose key was not compared here yet, or another device re-keyed first: the
        // vault stays due, for this device's next pass or another of the owner's.
        return false;
    }
}

void implementTeamOperations(Dispatcher &d)
{
    implement<op::TeamOverview>(d, [](TypedReply<::wire::TeamOverview> reply) { answerFrom(reply, teamOverview); });
    implement<op::TeamCreate>(
        d, [](TypedReply<void> reply, const std::string &name) { answerFrom(reply, [&] { teamCreate(name); }); });
    implement<op::TeamRename>(d, [](TypedReply<void> reply, const std::string &name) {
        answerFrom(reply, [&] {
            const std::string checked = checkedName(name);
            Account::open().post("/api/v1/team/rename", {{"name", checked}});
        });
    });
    implement<op::TeamSetTwoFactor>(d, [](TypedReply<void> reply, bool required) {
        answerFrom(reply, [&] { Account::open().post("/api/v1/team/two-factor", {{"required", required}}); });
    });
    implement<op::TeamInvite>(d, [](TypedReply<void> reply, const std::string &email, const std::string &role, bool) {
        answerFrom(reply, [&] { teamInvite(email, role); });
    });
    implement<op::TeamInviteResend>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] {
            Account::open().post("/api/v1/team/invites/" + checkedId(id, "an invitation") + "/resend", json::object());
        });
    });
    implement<op::TeamInviteDelete>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] {
            Account::open().post("/api/v1/team/invites/" + checkedId(id, "an invitation") + "/delete", json::object());
        });
    });
    implement<op::TeamAcceptInvitation>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] {
            const Account account = Account::open();
            account.overview();
            account.post("/api/v1/team/invites/" + checkedId(id, "an invitation") + "/accept", json::object());
        });
    });
    implement<op::TeamLeave>(d, [](TypedReply<void> reply) {
        answerFrom(reply, [&] {
            const Account account = Account::open();
            account.post("/api/v1/team/leave", json::object());
            forgetTeamVaults(*account.vault);
        });
    });
    implement<op::TeamRemoveMember>(d, [](TypedReply<void> reply, const std::string &user) {
        answerFrom(reply, [&] { removeWithNewKeys(checkedId(user, "a member of the team"), std::nullopt); });
    });
    implement<op::TeamRejectAccess>(d, [](TypedReply<void> reply, const std::string &user) {
        answerFrom(reply, [&] {
            Account::open().post("/api/v1/team/members/" + checkedId(user, "a member of the team") + "/reject",
                                 json::object());
        });
    });
    implement<op::TeamMemberFingerprint>(d, [](TypedReply<std::string> reply, const std::string &user) {
        answerFrom(reply, [&] {
            const Account account = Account::open();
            if (user == account.link.accountId) return account.ownFingerprint();
            return memberOf(memberKeysOf(account.overview()), user).fingerprint();
        });
    });
    implement<op::TeamVerifyMember>(
        d, [](TypedReply<void> reply, const std::string &user, const std::string &fingerprint) {
            answerFrom(reply, [&] {
                const Account account = Account::open();
                comparedMember(account, memberKeysOf(account.overview()), user, fingerprint, false);
            });
        });
    implement<op::TeamReplaceMemberKey>(
        d, [](TypedReply<void> reply, const std::string &user, const std::string &fingerprint) {
            answerFrom(reply, [&] {
                const Account account = Account::open();
                comparedMember(account, memberKeysOf(account.overview()), user, fingerprint, true);
            });
        });
    implement<op::TeamGrantAccess>(d,
                                   [](TypedReply<void> reply, const std::string &user, const std::string &fingerprint,
                                      const std::string &role, const std::vector<::wire::VaultGrantItem> &grants) {
                                       answerFrom(reply, [&] { teamGrantAccess(user, fingerprint, role, grants); });
                                   });
    implement<op::VaultCreateShared>(
        d, [](TypedReply<std::string> reply, const std::string &name, const std::string &, const std::string &) {
            answerFrom(reply, [&] { return vaultCreateShared(name); });
        });
    implement<op::VaultDeleteShared>(d, [](TypedReply<void> reply, const std::string &vaultId) {
        answerFrom(reply, [&] {
            const Account account = Account::open();
            account.post("/api/v1/team/vaults/" + checkedId(vaultId, "a vault of the team") + "/delete",
                         json::object());
            for (const auto &v : account.vault->vaults())
                if (v.id == vaultId) account.vault->forgetVault(vaultId);
        });
    });
    implement<op::VaultMembers>(d,
                                [](TypedReply<std::vector<::wire::VaultMemberItem>> reply, const std::string &vaultId) {
                                    answerFrom(reply, [&] { return vaultMembers(vaultId); });
                                });
    implement<op::VaultAddMember>(d,
                                  [](TypedReply<void> reply, const std::string &vaultId, const std::string &user,
                                     const std::string &role, const std::string &fingerprint) {
                                      answerFrom(reply, [&] { vaultAddMember(vaultId, user, role, fingerprint); });
                                  });
    implement<op::VaultRemoveMember>(
        d, [](TypedReply<void> reply, const std::string &vaultId, const std::string &user) {
            answerFrom(reply, [&] {
                removeWithNewKeys(checkedId(user, "a member of the team"), checkedId(vaultId, "a vault of the team"));
            });
        });
    implement<op::VaultSetMemberRole>(
        d, [](TypedReply<void> reply, const std::string &vaultId, const std::string &user, const std::string &role) {
            answerFrom(reply, [&] {
                const std::string serverSide = serverRole(role, false);
                Account::open().post("/api/v1/team/vaults/" + checkedId(vaultId, "a vault of the team") + "/members/" +
                                         checkedId(user, "a member of the team"),
                                     {{"role", serverSide}});
            });
        });
    implement<op::TeamTransferStart>(d,
                                     [](TypedReply<void> reply, const std::string &user, const std::string &password) {
                                         answerFrom(reply, [&] { teamTransferStart(user, password); });
                                     });
    implement<op::TeamTransferAccept>(d, [](TypedReply<bool> reply) {
        answerFrom(reply, [&] {
            const json answer = Account::open().post("/api/v1/team/transfer/accept", json::object());
            return answer.value("owner", false);
        });
    });
    implement<op::TeamTransferCancel>(d, [](TypedReply<void> reply) {
        answerFrom(reply, [&] { Account::open().post("/api/v1/team/transfer/cancel", json::object()); });
    });
    implement<op::TeamTransferDecline>(d, [](TypedReply<void> reply) {
        answerFrom(reply, [&] { Account::open().post("/api/v1/team/transfer/decline", json::object()); });
    });
    implement<op::VaultVerifyPassword>(d, [](TypedReply<bool> reply, const std::string &password) {
        answerFrom(reply, [&] {
            auto vault = vault::VaultModule::shared().openVaultOrNull();
            return vault && vault->passwordOpens(password);
        });
    });
}

} // namespace zelvik::account
