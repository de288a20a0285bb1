// Teams on quorvane-sync, on SQLite and PostgreSQL: signing keys, teams and their invitations
// mailed through the outbox, signed grants of the team's vaults, the owner's actions refused to
// everyone else, the two-factor rule, and what the database holds afterwards.
#include "core_api/accountcrypto/TeamKeys.h"
#include "core_api/accountcrypto/Totp.h"
#include "server/service/Teams.h"
#include "support/Authenticator.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace {

// One account as a client holds it: its session, X25519 key pair and Ed25519 key pair.
struct Person {
    std::string email, token, id;
    Bytes boxPublic = Bytes(crypto_box_PUBLICKEYBYTES), boxSecret = Bytes(crypto_box_SECRETKEYBYTES);
    Bytes signPublic = Bytes(crypto_sign_PUBLICKEYBYTES), signSecret = Bytes(crypto_sign_SECRETKEYBYTES);

    Bytes sign(const Bytes &message) const
    {
        Bytes signature(crypto_sign_BYTES);
        crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), signSecret.data());
        return signature;
    }
};

// The grant of `key` (version `version`) on `vault` to `to`, signed by `from`.
json grantOf(const Person &from, const Person &to, const std::string &vault, const Bytes &key, int64_t version,
             const std::string &role)
{
    Bytes wrapped(crypto_box_SEALBYTES + key.size());
    crypto_box_seal(wrapped.data(), key.data(), key.size(), to.boxPublic.data());
    const Bytes signature = from.sign(team_keys::grantStatement(vault, to.id, to.boxPublic, version, wrapped));
    return {{"vault_id", vault},
            {"role", role},
            {"wrapped_key", toBase64(wrapped)},
            {"key_version", version},
            {"signature", toBase64(signature)}};
}

class TeamServerTest : public ServerFixture {
protected:
    // Signs up with a keyset of a real X25519 key pair and registers the signing key.
    Person person(const std::string &email)
    {
        Person p;
        p.email = email;
        crypto_box_keypair(p.boxPublic.data(), p.boxSecret.data());
        crypto_sign_keypair(p.signPublic.data(), p.signSecret.data());
        Client client{*_server};
        const std::string normalized = Accounts::normalizeEmail(email);
        EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", normalized}}).status, 200);
        const std::string code = client.mailedCode(normalized);
        json body = client.registration(normalized, code, kPassword, kSecretKey, Bytes(64, 7));
        body["keys"]["public_key"] = toBase64(p.boxPublic);
        body["device"]["token"] = toHex(randomBytes(16));
        const auto done = _server->post("/api/v1/signup/register", body);
        EXPECT_EQ(done.status, 200) << done.body;
        p.token = done.json()["session"]["token"];
        p.id = done.json()["account_id"];
        const auto registered = _server->post("/api/v1/team/identity", identity(p), p.token);
        EXPECT_EQ(registered.status, 200) << registered.body;
        return p;
    }

    // The registration of `p`'s signing key, proved with its X25519 private key.
    json identity(const Person &p)
    {
        const Bytes statement = team_keys::identityStatement(p.boxPublic, p.signPublic);
        const Bytes proofKey = *fromBase64(overview(p)["proof_key"].get<std::string>());
        return {{"signing_key", toBase64(p.signPublic)},
                {"signature", toBase64(p.sign(statement))},
                {"key_proof", toBase64(*team_keys::keyProof(p.boxSecret, proofKey, statement))}};
    }

    json overview(const Person &p) { return _server->get("/api/v1/team", p.token).json(); }

    // The owner's team with its Team vault; the vault's id.
    std::string createTeam(const Person &owner, const Bytes &key, const std::string &name = "Ops")
    {
        const std::string vault = "team-" + toHex(randomBytes(6));
        json grant = grantOf(owner, owner, vault, key, 1, "editor");
        const auto made = _server->post("/api/v1/team/create",
                                        {{"name", name},
                                         {"vault",
                                          {{"id", vault},
                                           {"sealed_name", toBase64(randomBytes(40))},
                                           {"wrapped_key", grant["wrapped_key"]},
                                           {"signature", grant["signature"]}}}},
                                        owner.token);
        EXPECT_EQ(made.status, 200) << made.body;
        return vault;
    }

    // The owner's grant of the vault's first key to a member.
    void grant(const Person &owner, const Person &member, const std::string &vault, const Bytes &key,
               const std::string &role = "editor")
    {
        const auto granted = _server->post("/api/v1/team/members/" + member.id + "/grant",
                                           {{"role", role}, {"vaults", {grantOf(owner, member, vault, key, 1, role)}}},
                                           owner.token);
        ASSERT_EQ(granted.status, 200) << granted.body;
    }

    // Invited by the owner, the invitation read from the outbox, accepted.
    void join(const Person &owner, const Person &member, const std::string &role = "editor")
    {
        const auto invited = _server->post("/api/v1/team/invite", {{"email", member.email}, {"role", role}},
                                           owner.token);
        ASSERT_EQ(invited.status, 200) << invited.body;
        const auto mails = _server->get("/test/v1/outbox?to=" + member.email).json()["mails"];
        ASSERT_FALSE(mails.empty());
        EXPECT_NE(mails.back()["body"].get<std::string>().find(owner.email), std::string::npos);
        const json invites = overview(member)["invites"];
        ASSERT_EQ(invites.size(), 1u);
        const auto accepted = _server->post("/api/v1/team/invites/" + invites[0]["id"].get<std::string>() + "/accept",
                                            json::object(), member.token);
        ASSERT_EQ(accepted.status, 200) << accepted.body;
    }
};

TEST_P(TeamServerTest, ATeamIsMadeJoinedAndGrantedWithSignedKeysTheServerCannotRead)
{
    const Person owner = person("owner@example.com"), ann = person("ann@example.com"), bo = person("bo@example.com");
    const Bytes key = randomBytes(32);
    const std::string vault = createTeam(owner, key);
    join(owner, ann);
    join(owner, bo, "member");

    // Waiting for access: the members see the team and the keys to compare, the owner sees them waiting.
    const json annSees = overview(ann);
    EXPECT_FALSE(annSees["team"]["has_access"]);
    EXPECT_EQ(annSees["team"]["owner_email"], owner.email);
    EXPECT_TRUE(annSees["team"]["invites"].empty());
    const json ownerSees = overview(owner);
    ASSERT_EQ(ownerSees["team"]["members"].size(), 3u);
    EXPECT_EQ(ownerSees["team"]["members"][0]["id"], owner.id);
    EXPECT_EQ(ownerSees["team"]["members"][1]["signing_key"], toBase64(ann.signPublic));
    EXPECT_EQ(_server->get("/api/v1/vaults/" + vault + "/pull", ann.token).code(), "not_found");

    // A grant the server could make of its own (another key pair's signature) is refused; the
    // owner's own goes through.
    Person forger = ann;
    crypto_sign_keypair(forger.signPublic.data(), forger.signSecret.data());
    const auto forged = _server->post("/api/v1/team/members/" + ann.id + "/grant",
                                      {{"role", "editor"}, {"vaults", {grantOf(forger, ann, vault, key, 1, "editor")}}},
                                      owner.token);
    EXPECT_EQ(forged.code(), "bad_signature");
    json flipped = grantOf(owner, ann, vault, key, 1, "editor");
    Bytes signature = *fromBase64(flipped["signature"].get<std::string>());
    signature[5] ^= 1;
    flipped["signature"] = toBase64(signature);
    EXPECT_EQ(_server
                  ->post("/api/v1/team/members/" + ann.id + "/grant", {{"role", "editor"}, {"vaults", {flipped}}},
                         owner.token)
                  .code(),
              "bad_signature");
    EXPECT_FALSE(overview(ann)["team"]["has_access"]);
    EXPECT_EQ(_server
                  ->post("/api/v1/team/members/" + ann.id + "/grant",
                         {{"role", "editor"}, {"vaults", {grantOf(owner, ann, vault, key, 2, "editor")}}}, owner.token)
                  .code(),
              "key_rotated");

    for (const auto &[who, role] : {std::pair{&ann, "editor"}, std::pair{&bo, "member"}})
        grant(owner, *who, vault, key, role);
    if (HasFatalFailure()) return;
    const json annVaults = _server->get("/api/v1/vaults", ann.token).json()["vaults"];
    ASSERT_EQ(annVaults.size(), 2u);
    const json &teamVault = annVaults[1];
    EXPECT_EQ(teamVault["kind"], "team_default");
    EXPECT_EQ(teamVault["granted_by"], owner.id);
    const Bytes wrapped = *fromBase64(teamVault["wrapped_key"].get<std::string>());
    Bytes opened(wrapped.size() - crypto_box_SEALBYTES);
    ASSERT_EQ(
        crypto_box_seal_open(opened.data(), wrapped.data(), wrapped.size(), ann.boxPublic.data(), ann.boxSecret.data()),
        0);
    EXPECT_EQ(opened, key);
    EXPECT_TRUE(team_keys::verify(*fromBase64(teamVault["signature"].get<std::string>()),
                                  team_keys::grantStatement(vault, ann.id, ann.boxPublic, 1, wrapped),
                                  owner.signPublic));

    // The editor writes, the viewer is refused.
    const json item = {
        {"items", {{{"id", "i1"}, {"base_version", 0}, {"sealed", toBase64(randomBytes(48))}, {"deleted", false}}}},
        {"key_version", 1}};
    EXPECT_EQ(_server->post("/api/v1/vaults/" + vault + "/push", item, ann.token).status, 200);
    EXPECT_EQ(_server->post("/api/v1/vaults/" + vault + "/push", item, bo.token).code(), "read_only");
    EXPECT_EQ(_server->get("/api/v1/vaults/" + vault + "/pull", bo.token).json()["items"].size(), 1u);

    // Removed: the vault is re-keyed for those who stay, in one transaction with the removal, and
    // is gone for the member at once.
    EXPECT_EQ(_server->post("/api/v1/team/members/" + bo.id + "/remove", json::object(), owner.token).code(),
              "rotation_required");
    const Bytes next = randomBytes(32);
    // The owner's device pulled up to Ann's write.
    const int64_t seen = _server->get("/api/v1/vaults/" + vault + "/pull", owner.token).json()["revision"];
    const auto rotation = [&](std::vector<const Person *> to, int64_t version, int64_t seenRevision = -1) {
        json grants = json::array();
        for (const Person *p : to) {
            const json g = grantOf(owner, *p, vault, next, version, "");
            grants.push_back({{"account_id", p->id}, {"wrapped_key", g["wrapped_key"]}, {"signature", g["signature"]}});
        }
        return json{{"rotations",
                     {{{"vault_id", vault},
                       {"key_version", version},
                       {"seen_revision", seenRevision < 0 ? seen : seenRevision},
                       {"grants", grants}}}}};
    };
    EXPECT_EQ(_server->post("/api/v1/team/members/" + bo.id + "/remove", rotation({&owner}, 2), owner.token).code(),
              "rotation_incomplete");
    EXPECT_EQ(_server->post("/api/v1/team/members/" + bo.id + "/remove", rotation({&owner, &ann, &bo}, 2), owner.token)
                  .code(),
              "rotation_incomplete");
    EXPECT_EQ(
        _server->post("/api/v1/team/members/" + bo.id + "/remove", rotation({&owner, &ann}, 3), owner.token).code(),
        "key_rotated");
    // A device that has not pulled Ann's write could not seal it again: refused until it has.
    // Its own writes since its pull do not count.
    EXPECT_EQ(
        _server->post("/api/v1/team/members/" + bo.id + "/remove", rotation({&owner, &ann}, 2, seen - 1), owner.token)
            .code(),
        "items_unseen");
    json own = item;
    own["items"][0]["id"] = "o1";
    ASSERT_EQ(_server->post("/api/v1/vaults/" + vault + "/push", own, owner.token).status, 200);
    EXPECT_EQ(_server->get("/api/v1/vaults/" + vault + "/pull", bo.token).status, 200)
        << "nothing of a refused removal";
    ASSERT_EQ(
        _server->post("/api/v1/team/members/" + bo.id + "/remove", rotation({&owner, &ann}, 2), owner.token).status,
        200);
    const json rekeyed = _server->get("/api/v1/vaults", ann.token).json()["vaults"][1];
    EXPECT_EQ(rekeyed["key_version"], 2);
    const Bytes rewrapped = *fromBase64(rekeyed["wrapped_key"].get<std::string>());
    Bytes reopened(rewrapped.size() - crypto_box_SEALBYTES);
    ASSERT_EQ(crypto_box_seal_open(reopened.data(), rewrapped.data(), rewrapped.size(), ann.boxPublic.data(),
                                   ann.boxSecret.data()),
              0);
    EXPECT_EQ(reopened, next);
    // What was sealed under the old key is refused from now on.
    json older = item;
    older["key_version"] = 1;
    older["items"][0]["id"] = "i2";
    EXPECT_EQ(_server->post("/api/v1/vaults/" + vault + "/push", older, ann.token).code(), "key_rotated");
    older["key_version"] = 2;
    EXPECT_EQ(_server->post("/api/v1/vaults/" + vault + "/push", older, ann.token).status, 200);
    EXPECT_EQ(_server->get("/api/v1/vaults/" + vault + "/pull", bo.token).code(), "not_found");
    EXPECT_TRUE(overview(bo)["team"].is_null());

    // The database holds no vault key in the clear.
    const std::string all = everything();
    EXPECT_EQ(all.find(toBase64(key)), std::string::npos);
    EXPECT_EQ(all.find(toHex(key)), std::string::npos);
}

TEST_P(TeamServerTest, NoKeyLeavesWithAMemberThatIsNotReplacedForThoseWhoStay)
{
    const Person owner = person("keys@example.com"), ann = person("kai@example.com"), bo = person("kim@example.com");
    const Bytes key = randomBytes(32);
    const std::string vault = createTeam(owner, key);
    join(owner, ann);
    join(owner, bo);
    for (const Person *who : {&ann, &bo})
        ASSERT_EQ(_server
                      ->post("/api/v1/team/members/" + who->id + "/grant",
                             {{"role", "editor"}, {"vaults", {grantOf(owner, *who, vault, key, 1, "editor")}}},
                             owner.token)
                      .status,
                  200);
    const auto teamVault = [&](const Person &p) {
        const json listed = _server->get("/api/v1/vaults", p.token).json();
        for (const auto &v : listed["vaults"])
            if (v["id"] == vault) return v;
        return json();
    };

    // "No access" for someone who holds the vault's key is no plain deletion: it takes a removal,
    // which re-keys the vault. Nothing changes.
    const std::string before = everything();
    EXPECT_EQ(_server
                  ->post("/api/v1/team/members/" + bo.id + "/grant",
                         {{"role", "editor"}, {"vaults", {{{"vault_id", vault}, {"role", ""}}}}}, owner.token)
                  .code(),
              "rotation_required");
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(teamVault(owner)["rekey_due"]);

    // Bo leaves: the vault is due for a new key, which only the owner gives, of the next version,
    // to exactly those left.
    ASSERT_EQ(_server->post("/api/v1/team/leave", json::object(), bo.token).status, 200);
    EXPECT_TRUE(teamVault(owner)["rekey_due"]);
    EXPECT_TRUE(teamVault(bo).is_null());
    const Bytes next = randomBytes(32);
    const auto rotation = [&](std::vector<const Person *> to, int64_t version) {
        json grants = json::array();
        for (const Person *p : to) {
            const json g = grantOf(owner, *p, vault, next, version, "");
            grants.push_back({{"account_id", p->id}, {"wrapped_key", g["wrapped_key"]}, {"signature", g["signature"]}});
        }
        return json{{"key_version", version}, {"seen_revision", 0}, {"grants", grants}};
    };
    const std::string path = "/api/v1/team/vaults/" + vault + "/rekey";
    EXPECT_EQ(_server->post(path, rotation({&owner, &ann}, 2), ann.token).code(), "team_owner_required");
    EXPECT_EQ(_server->post(path, rotation({&owner}, 2), owner.token).code(), "rotation_incomplete");
    EXPECT_EQ(_server->post(path, rotation({&owner, &ann, &bo}, 2), owner.token).code(), "rotation_incomplete");
    EXPECT_EQ(_server->post(path, rotation({&owner, &ann}, 3), owner.token).code(), "key_rotated");
    EXPECT_TRUE(teamVault(owner)["rekey_due"]);
    ASSERT_EQ(_server->post(path, rotation({&owner, &ann}, 2), owner.token).status, 200);
    EXPECT_FALSE(teamVault(owner)["rekey_due"]);
    EXPECT_EQ(teamVault(ann)["key_version"], 2);
    EXPECT_EQ(_server->post(path, rotation({&owner, &ann}, 3), owner.token).code(), "rekey_not_due");
}

// A push that meets a rotation in progress waits for the vault's row, and is then judged by the key
// the rotation left: read before the wait, its key version would still be the old one.
TEST_P(TeamServerTest, APushWaitingOnARotationIsJudgedByTheNewKey)
{
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "one writer at a time on SQLite: nothing can wait";
    const Person owner = person("owner@example.com");
    const Person ann = person("ann@example.com");
    const Bytes key = randomBytes(32);
    const std::string vault = createTeam(owner, key);
    join(owner, ann);
    grant(owner, ann, vault, key);
    if (HasFatalFailure()) return;

    // The rotation's own order: the vault's row first, then the members' new key.
    auto rotating = open();
    rotating->begin();
    rotating->execute("UPDATE vaults SET revision = revision WHERE id = $1", {vault});
    rotating->execute("UPDATE vault_members SET key_version = 2 WHERE vault_id = $1", {vault});

    const json item = {
        {"key_version", 1},
        {"items", {{{"id", "late"}, {"base_version", 0}, {"sealed", toBase64(randomBytes(48))}, {"deleted", false}}}}};
    std::string answer;
    std::thread pusher([&] { answer = _server->post("/api/v1/vaults/" + vault + "/push", item, ann.token).code(); });
    // The push has reached the row when its statement waits on the rotation's lock.
    auto watcher = open();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (watcher->one("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                        "wait_event_type = 'Lock'")
                   ->integer(0) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    rotating->commit();
    pusher.join();
    EXPECT_EQ(answer, "key_rotated");
    EXPECT_EQ(watcher->one("SELECT COUNT(*) FROM items WHERE vault_id = $1", {vault})->integer(0), 0);
}

// What the team holds for a person changes on another device's action: the server wakes the
// watches of that person's devices (through their personal vault), so their app reads the team
// again at once: the invitee for an invitation, the owner when someone accepts, the member when
// given access or turned away.
TEST_P(TeamServerTest, TeamChangesWakeTheDevicesOfThoseTheyConcern)
{
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "heard through PostgreSQL's NOTIFY from the server process";
    const Person owner = person("owner@example.com"), ann = person("ann@example.com");
    const auto personalOf = [&](const Person &p) {
        const json listed = _server->get("/api/v1/vaults", p.token).json();
        for (const auto &v : listed["vaults"])
            if (v["kind"] == "personal") return v["id"].get<std::string>();
        return std::string();
    };
    const std::string ownerVault = personalOf(owner), annVault = personalOf(ann);
    ASSERT_FALSE(ownerVault.empty());
    ASSERT_FALSE(annVault.empty());
    const Bytes key = randomBytes(32);
    const std::string vault = createTeam(owner, key);
    store::PostgresListener listener(_store.conninfo);
    listener.listen("qv_vault");
    // The next wake-up heard, or nothing within the wait.
    const auto next = [&]() -> std::string {
        const auto notice = listener.wait(10'000);
        return notice ? notice->payload : std::string();
    };

    ASSERT_EQ(_server->post("/api/v1/team/invite", {{"email", ann.email}, {"role", "editor"}}, owner.token).status,
              200);
    EXPECT_EQ(next(), annVault) << "the invitee's devices";
    const json invites = overview(ann)["invites"];
    ASSERT_EQ(invites.size(), 1u);
    ASSERT_EQ(
        _server
            ->post("/api/v1/team/invites/" + invites[0]["id"].get<std::string>() + "/accept", json::object(), ann.token)
            .status,
        200);
    EXPECT_EQ(next(), ownerVault) << "the owner's devices, to show who waits";
    grant(owner, ann, vault, key);
    EXPECT_EQ(next(), annVault) << "the member's devices, to take the vaults";

    const Person bo = person("bo@example.com");
    const std::string boVault = personalOf(bo);
    join(owner, bo);
    // The join's own wake-ups are heard out first, up to its last (the owner's, at the acceptance):
    // one still on its way was taken for the rejection's.
    for (std::string heard = next(); heard != ownerVault; heard = next())
        ASSERT_FALSE(heard.empty()) << "the owner's devices, woken when bo accepted";
    ASSERT_EQ(_server->post("/api/v1/team/members/" + bo.id + "/reject", json::object(), owner.token).status, 200);
    EXPECT_EQ(next(), boVault) << "the one turned away";
}

TEST_P(TeamServerTest, OwnerActionsAreRefusedToMembersAndStrangers)
{
    const Person owner = person("own@example.com"), ann = person("an@example.com"), eve = person("eve@example.com");
    const std::string vault = createTeam(owner, randomBytes(32));
    join(owner, ann);
    const std::string invite = _server
                                   ->post("/api/v1/team/invite", {{"email", "later@example.com"}, {"role", "member"}},
                                          owner.token)
                                   .json()["id"];
    const std::string before = everything();
    struct Case {
        std::string path;
        json body;
    };
    const std::vector<Case> cases = {
        {"/api/v1/team/rename", {{"name", "Mine"}}},
        {"/api/v1/team/two-factor", {{"required", false}}},
        {"/api/v1/team/invite", {{"email", "x@example.com"}, {"role", "editor"}}},
        {"/api/v1/team/invites/" + invite + "/resend", json::object()},
        {"/api/v1/team/invites/" + invite + "/delete", json::object()},
        {"/api/v1/team/members/" + owner.id + "/remove", json::object()},
        {"/api/v1/team/members/" + ann.id + "/grant", {{"role", "editor"}, {"vaults", json::array()}}},
        {"/api/v1/team/vaults/" + vault + "/delete", json::object()},
        {"/api/v1/team/vaults/" + vault + "/rekey", {{"key_version", 2}, {"grants", json::array()}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(_server->post(c.path, c.body, ann.token).code(), "team_owner_required") << c.path;
        EXPECT_EQ(_server->post(c.path, c.body, eve.token).code(), "not_found") << c.path;
    }
    // An invitation is taken only by the address it was sent to.
    EXPECT_EQ(_server->post("/api/v1/team/invites/" + invite + "/accept", json::object(), eve.token).code(),
              "not_found");
    EXPECT_EQ(_server->get("/api/v1/team/vaults/" + vault + "/members", eve.token).code(), "not_found");
    EXPECT_EQ(_server->post("/api/v1/team/leave", json::object(), owner.token).code(), "owner_cannot_leave");
    EXPECT_EQ(everything(), before);
}

TEST_P(TeamServerTest, BadNamesAddressesAndIdsAreRefusedAndStoreNothing)
{
    const Person owner = person("bad@example.com");
    const std::string before = everything();
    const auto make = [&](const json &name, const std::string &id = "team-vault") {
        json grant = grantOf(owner, owner, id, randomBytes(32), 1, "editor");
        return _server->post(
            "/api/v1/team/create",
            {{"name", name},
             {"vault", {{"id", id}, {"wrapped_key", grant["wrapped_key"]}, {"signature", grant["signature"]}}}},
            owner.token);
    };
    for (const json &name : {json(""), json("   "), json(std::string(201, 'a')), json("a\x1b[31m"), json(7)})
        EXPECT_EQ(make(name).code(), "malformed_request") << name.dump();
    EXPECT_EQ(make("Ops", "../etc").code(), "malformed_request");
    EXPECT_EQ(make("Ops", std::string(65, 'a')).code(), "malformed_request");
    EXPECT_EQ(everything(), before);

    createTeam(owner, randomBytes(32));
    const std::string made = everything();
    for (const json &email : {json("not an address"), json(""), json(std::string(400, 'a') + "@x.com")})
        EXPECT_NE(_server->post("/api/v1/team/invite", {{"email", email}, {"role", "editor"}}, owner.token).status, 200)
            << email.dump();
    EXPECT_EQ(
        _server->post("/api/v1/team/invite", {{"email", "ok@example.com"}, {"role", "owner"}}, owner.token).code(),
        "malformed_request");
    EXPECT_EQ(_server->post("/api/v1/team/members/nobody/remove", json::object(), owner.token).code(), "not_found");
    EXPECT_EQ(_server->post("/api/v1/team/invites/nothing/delete", json::object(), owner.token).code(), "not_found");
    EXPECT_EQ(_server
                  ->post("/api/v1/team/identity",
                         {{"signing_key", toBase64(owner.signPublic)}, {"signature", toBase64(randomBytes(64))}},
                         owner.token)
                  .code(),
              "bad_signature");
    EXPECT_EQ(everything(), made);
}

TEST_P(TeamServerTest, InvitationsAreMailedWithinLimits)
{
    const Person owner = person("lim@example.com");
    createTeam(owner, randomBytes(32), "Limited");
    const std::string first = _server
                                  ->post("/api/v1/team/invite", {{"email", "a0@example.com"}, {"role", "editor"}},
                                         owner.token)
                                  .json()["id"];
    const auto mails = _server->get("/test/v1/outbox?to=a0@example.com").json()["mails"];
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0]["subject"].get<std::string>().find("Limited"), std::string::npos);
    ASSERT_EQ(_server->post("/api/v1/team/invites/" + first + "/resend", json::object(), owner.token).status, 200);
    EXPECT_EQ(_server->get("/test/v1/outbox?to=a0@example.com").json()["mails"].size(), 2u);
    for (int i = 1; i < Teams::kInvitesPerHour - 1; ++i)
        ASSERT_EQ(_server
                      ->post("/api/v1/team/invite",
                             {{"email", "a" + std::to_string(i) + "@example.com"}, {"role", "editor"}}, owner.token)
                      .status,
                  200);
    const auto over = _server->post("/api/v1/team/invite", {{"email", "z@example.com"}, {"role", "editor"}},
                                    owner.token);
    EXPECT_EQ(over.code(), "too_many_invites");
    EXPECT_EQ(_server->get("/test/v1/outbox?to=z@example.com").json()["mails"].size(), 0u);
    EXPECT_EQ(overview(owner)["team"]["invites"].size(), size_t(Teams::kInvitesPerHour - 1));
}

TEST_P(TeamServerTest, TheTwoFactorRuleHoldsBackTeamVaultsOfMembersWithoutIt)
{
    const Person owner = person("tf@example.com"), ann = person("tfa@example.com");
    const Bytes key = randomBytes(32);
    const std::string vault = createTeam(owner, key);
    join(owner, ann);
    grant(owner, ann, vault, key);
    if (HasFatalFailure()) return;
    EXPECT_EQ(_server->post("/api/v1/team/two-factor", {{"required", true}}, owner.token).code(),
              "owner_totp_required");

    const Bytes secret = fromBase32(
        _server->post("/api/v1/totp/setup", json::object(), owner.token).json()["setup_key"]);
    json on = {{"enable", true}, {"code", totp::code(secret, wallClockMs() / totp::kStepMs)}};
    on.update(Client{*_server}.freshProof(owner.token, owner.email));
    ASSERT_EQ(_server->post("/api/v1/totp/change", on, owner.token).status, 200);
    ASSERT_EQ(_server->post("/api/v1/team/two-factor", {{"required", true}}, owner.token).status, 200);

    EXPECT_EQ(_server->get("/api/v1/vaults/" + vault + "/pull", ann.token).code(), "team_2fa_required");
    const json item = {
        {"items", {{{"id", "i1"}, {"base_version", 0}, {"sealed", toBase64(randomBytes(48))}, {"deleted", false}}}}};
    EXPECT_EQ(_server->post("/api/v1/vaults/" + vault + "/push", item, ann.token).code(), "team_2fa_required");
    EXPECT_EQ(_server->get("/api/v1/vaults/" + vault + "/pull", owner.token).status, 200);
    EXPECT_TRUE(overview(owner)["team"]["require_two_factor"]);
    // Nor may the team go to a member without it.
    json offer = {{"to", ann.id}, {"grants", {grantOf(owner, ann, vault, key, 1, "owner")}}};
    offer.update(Client{*_server}.freshProof(owner.token, owner.email));
    EXPECT_EQ(_server->post("/api/v1/team/transfer/start", offer, owner.token).code(), "member_needs_2fa");
    EXPECT_EQ(count("team_transfers"), 0);
}

// A copied session alone cannot put a key of its own in the directory: replacing the signing key
// takes a proof of the account's X25519 private key or of the password and Secret Key, and the
// change is in the activity.
TEST_P(TeamServerTest, ACopiedSessionAloneReplacesNoSigningKey)
{
    const Person owner = person("keys@example.com");
    const std::string registered = toBase64(owner.signPublic);
    Person thief = owner;
    crypto_sign_keypair(thief.signPublic.data(), thief.signSecret.data());
    crypto_box_keypair(thief.boxPublic.data(), thief.boxSecret.data());
    const Bytes statement = team_keys::identityStatement(owner.boxPublic, thief.signPublic);
    const Bytes proofKey = *fromBase64(overview(owner)["proof_key"].get<std::string>());
    const json base{{"signing_key", toBase64(thief.signPublic)}, {"signature", toBase64(thief.sign(statement))}};
    const auto with = [&](json extra) {
        json body = base;
        body.update(extra);
        return body;
    };
    struct Bad {
        const char *what;
        json body;
        const char *refusal;
    };
    const std::vector<Bad> bad{
        {"no proof", base, "malformed_request"},
        {"made-up bytes", with({{"key_proof", toBase64(randomBytes(32))}}), "key_proof_wrong"},
        {"the thief's own key",
         with({{"key_proof", toBase64(*team_keys::keyProof(thief.boxSecret, proofKey, statement))}}),
         "key_proof_wrong"},
        {"a guessed password", with(Client{*_server}.freshProof(owner.token, owner.email, "a guess")), "wrong_login"},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(_server->post("/api/v1/team/identity", b.body, owner.token).code(), b.refusal) << b.what;
    EXPECT_EQ(overview(owner)["signing_key"], registered);
    EXPECT_EQ(count("activity WHERE event = 'signing_key.changed' AND risk = 'medium'"), 0);

    // The owner's device replaces it with either proof; each change is recorded.
    Person renewed = owner;
    crypto_sign_keypair(renewed.signPublic.data(), renewed.signSecret.data());
    ASSERT_EQ(_server->post("/api/v1/team/identity", identity(renewed), owner.token).status, 200);
    EXPECT_EQ(overview(owner)["signing_key"], toBase64(renewed.signPublic));
    json proved{{"signing_key", registered},
                {"signature", toBase64(owner.sign(team_keys::identityStatement(owner.boxPublic, owner.signPublic)))}};
    proved.update(Client{*_server}.freshProof(owner.token, owner.email));
    const Reply back = _server->post("/api/v1/team/identity", proved, owner.token);
    ASSERT_EQ(back.status, 200) << back.body;
    EXPECT_TRUE(back.json().contains("m2"));
    EXPECT_EQ(overview(owner)["signing_key"], registered);
    EXPECT_EQ(count("activity WHERE event = 'signing_key.changed' AND risk = 'medium'"), 2);
}

// An offer of the team ends with the membership it was made to: a member removed, or who left, and
// let in again (as a viewer in no vault) holds no offer to accept.
TEST_P(TeamServerTest, AHandOverOfferEndsWithTheMembershipItWasMadeTo)
{
    const Person owner = person("hand@example.com");
    const Bytes key = randomBytes(32);
    const std::string vault = createTeam(owner, key);
    const std::vector<std::pair<const char *, std::function<Reply(const Person &)>>> ends{
        {"removed",
         [&](const Person &m) {
             return _server->post("/api/v1/team/members/" + m.id + "/remove", {{"rotations", json::array()}},
                                  owner.token);
         }},
        {"left", [&](const Person &m) { return _server->post("/api/v1/team/leave", json::object(), m.token); }},
    };
    for (const auto &[how, end] : ends) {
        const Person mia = person(std::string("mia-") + how + "@example.com");
        join(owner, mia);
        if (HasFatalFailure()) return;
        const auto grant = [&](const char *role) {
            return _server
                ->post("/api/v1/team/members/" + mia.id + "/grant", {{"role", role}, {"vaults", json::array()}},
                       owner.token)
                .status;
        };
        ASSERT_EQ(grant("editor"), 200) << how;
        json offer = {{"to", mia.id}, {"grants", {grantOf(owner, mia, vault, key, 1, "owner")}}};
        offer.update(Client{*_server}.freshProof(owner.token, owner.email));
        const Reply offered = _server->post("/api/v1/team/transfer/start", offer, owner.token);
        ASSERT_EQ(offered.status, 200) << how << ": " << offered.body;
        const Reply ended = end(mia);
        ASSERT_EQ(ended.status, 200) << how << ": " << ended.body;
        EXPECT_EQ(count("team_transfers"), 0) << how;
        EXPECT_TRUE(overview(owner)["team"]["transfer"].is_null()) << how;

        join(owner, mia, "member");
        if (HasFatalFailure()) return;
        ASSERT_EQ(grant("member"), 200) << how;
        EXPECT_EQ(_server->post("/api/v1/team/transfer/accept", json::object(), mia.token).code(), "not_found") << how;
        EXPECT_TRUE(overview(owner)["team"]["is_owner"]) << how;
        EXPECT_EQ(overview(mia)["team"]["role"], "member") << how;
    }
}

// After a re-key a push to a team vault must name the key it is sealed under: none, an older one
// and one never given out are refused alike.
TEST_P(TeamServerTest, ATeamVaultPushNamesTheCurrentKeyVersion)
{
    const Person owner = person("pusher@example.com");
    const std::string vault = createTeam(owner, randomBytes(32));
    const auto push = [&](std::optional<int64_t> version) {
        json body = {{"items",
                      {{{"id", "i" + toHex(randomBytes(4))},
                        {"base_version", 0},
                        {"sealed", toBase64(randomBytes(48))},
                        {"deleted", false}}}}};
        if (version) body["key_version"] = *version;
        return _server->post("/api/v1/vaults/" + vault + "/push", body, owner.token);
    };
    EXPECT_EQ(push(std::nullopt).code(), "key_rotated");
    EXPECT_EQ(push(99).code(), "key_rotated");
    EXPECT_EQ(push(0).code(), "malformed_request");
    const Reply taken = push(1);
    EXPECT_EQ(taken.status, 200) << taken.body;
    // A vault of one account names none.
    const std::string personal = _server->get("/api/v1/vaults", owner.token).json()["vaults"][0]["id"];
    EXPECT_EQ(
        _server
            ->post("/api/v1/vaults/" + personal + "/push",
                   {{"items",
                     {{{"id", "p1"}, {"base_version", 0}, {"sealed", toBase64(randomBytes(48))}, {"deleted", false}}}}},
                   owner.token)
            .status,
        200);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TeamServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);
