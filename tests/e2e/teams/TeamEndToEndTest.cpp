// Teams end to end: an owner and two members, each a device process with the real core and a
// keyring of its own, against one quorvane-sync on SQLite and on PostgreSQL. The owner makes the
// team, invites by mail, compares each member's fingerprint as the member reads it from their own
// page and grants the Team vault and a shared vault; the owner's items reach the members only
// once they compared the owner's key too, the viewer's edits are refused, and grants the server
// forged or altered are refused. The server's database holds no vault name or item text.
#include "tests/e2e/DeviceWorld.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/TeamKeys.h"
#include "core_api/accountcrypto/Totp.h"
#include "server/store/Database.h"
#include "support/Authenticator.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <regex>

using nlohmann::json;
using qv::e2e::DeviceProcess;
using qv::e2e::DeviceWorld;
using namespace qvsync;
using namespace qvsync::test;

namespace team_end_to_end {

constexpr const char *kPassword = "Seven copper kettles hum at dawn";

std::string codeOf(const std::string &line)
{
    const size_t first = line.find('|');
    if (first == std::string::npos) return line;
    return line.substr(first + 1, line.find('|', first + 1) - first - 1);
}

class TeamEndToEnd : public DeviceWorld {
protected:
    // A device with a vault of its own and an account made from it.
    DeviceProcess &person(const std::string &name, const std::string &email)
    {
        DeviceProcess &device = startDevice(name);
        makeAccount(device, email, kPassword);
        return device;
    }

    // Invited by mail (the invitation read from the outbox), accepted from the member's own page.
    void join(DeviceProcess &owner, DeviceProcess &member, const std::string &email, const std::string &role)
    {
        owner.ok({{"cmd", "teamInvite"}, {"email", email}, {"role", role}});
        const auto mails = server->get("/test/v1/outbox?to=" + email).json()["mails"];
        ASSERT_FALSE(mails.empty());
        EXPECT_NE(mails.back()["subject"].get<std::string>().find("Ops"), std::string::npos);
        const json invites = member.ok({{"cmd", "teamOverview"}})["invites"];
        ASSERT_EQ(invites.size(), 1u);
        EXPECT_EQ(invites[0]["team"], "Ops");
        member.ok({{"cmd", "teamAccept"}, {"id", invites[0]["id"]}});
    }

    // An owner and two editors, Ann and Bo, who compared keys with the owner; a shared vault
    // granted to both with one server of the owner's, which Ann has pulled.
    struct SharedVault {
        DeviceProcess &owner, &ann, &bo;
        std::string boId, shared, hostId;
    };
    SharedVault ownerAndTwoEditors(const std::string &ownerMail, const std::string &annMail, const std::string &boMail)
    {
        DeviceProcess &owner = person("owner", ownerMail);
        DeviceProcess &ann = person("ann", annMail);
        DeviceProcess &bo = person("bo", boMail);
        owner.ok({{"cmd", "teamCreate"}, {"name", "Ops"}});
        join(owner, ann, annMail, "Editor");
        join(owner, bo, boMail, "Editor");
        const json made = owner.ok({{"cmd", "teamOverview"}});
        const json annPage = ann.ok({{"cmd", "teamOverview"}}), boPage = bo.ok({{"cmd", "teamOverview"}});
        const std::string shared = owner.ok({{"cmd", "vaultCreateShared"},
                                             {"name", "Deploy keys"},
                                             {"team", made["team"]["id"]},
                                             {"owner", made["userId"]}})["id"];
        for (auto [device, page] : {std::pair{&ann, &annPage}, std::pair{&bo, &boPage}}) {
            owner.ok({{"cmd", "teamGrant"},
                      {"user", (*page)["userId"]},
                      {"fingerprint", (*page)["fingerprint"]},
                      {"role", "Editor"},
                      {"grants", {{{"vault", shared}, {"role", "Editor"}}}}});
            device->ok({{"cmd", "teamVerify"}, {"user", made["userId"]}, {"fingerprint", made["fingerprint"]}});
        }
        owner.ok({{"cmd", "teamSync"}});
        const std::string hostId = owner.ok({{"cmd", "addTo"},
                                             {"vault", shared},
                                             {"type", "host"},
                                             {"content", R"({"label":"deploy-bastion"})"}})["id"];
        owner.ok({{"cmd", "teamSync"}});
        ann.ok({{"cmd", "teamSync"}});
        return {owner, ann, bo, boPage["userId"], shared, hostId};
    }

    static std::string vaultOfKind(DeviceProcess &device, const std::string &kind)
    {
        const json list = device.ok({{"cmd", "vaultList"}});
        for (const auto &v : list["vaults"])
            if (v["kind"] == kind) return v["id"];
        return {};
    }
};

TEST_P(TeamEndToEnd, TheOwnersItemsReachComparedMembersAndTheViewerOnlyReads)
{
    DeviceProcess &owner = person("owner", "olga@example.com");
    DeviceProcess &ann = person("ann", "ann@example.com");
    DeviceProcess &bo = person("bo", "bo@example.com");
    // The linked server is answered, so that the app's old-server check can run.
    const json url = owner.ok({{"cmd", "serverUrl"}})["url"];
    ASSERT_TRUE(url.is_string());
    EXPECT_EQ(url.get<std::string>().rfind("http://127.0.0.1:", 0), 0u);

    owner.ok({{"cmd", "teamCreate"}, {"name", "  Ops  "}});
    const json made = owner.ok({{"cmd", "teamOverview"}});
    ASSERT_TRUE(made.contains("team"));
    EXPECT_EQ(made["team"]["name"], "Ops");
    EXPECT_TRUE(made["team"]["isOwner"]);
    join(owner, ann, "ann@example.com", "Editor");
    join(owner, bo, "bo@example.com", "Member");

    // Waiting for access, each member reads their fingerprint from their own page; the owner
    // compares it with what the core shows for that member.
    const json annPage = ann.ok({{"cmd", "teamOverview"}});
    EXPECT_FALSE(annPage["hasAccess"]);
    EXPECT_EQ(annPage["team"]["owner"], "olga@example.com");
    const std::string annId = annPage["userId"], annPrint = annPage["fingerprint"];
    EXPECT_TRUE(std::regex_match(annPrint, std::regex("([0-9A-F]{4} ){7}[0-9A-F]{4}"))) << annPrint;
    const json boPage = bo.ok({{"cmd", "teamOverview"}});
    const std::string boId = boPage["userId"], boPrint = boPage["fingerprint"];
    EXPECT_EQ(owner.ok({{"cmd", "teamFingerprint"}, {"user", annId}})["fingerprint"], annPrint);

    // A fingerprint that is not the member's key grants nothing.
    EXPECT_EQ(
        codeOf(owner.failure({{"cmd", "teamGrant"}, {"user", annId}, {"fingerprint", boPrint}, {"role", "Editor"}})),
        "member_key_changed");
    const std::string shared = owner.ok({{"cmd", "vaultCreateShared"},
                                         {"name", "Deploy keys"},
                                         {"team", made["team"]["id"]},
                                         {"owner", made["userId"]}})["id"];
    std::string typed = annPrint;
    std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
    owner.ok({{"cmd", "teamGrant"},
              {"user", annId},
              {"fingerprint", typed},
              {"role", "Editor"},
              {"grants", {{{"vault", shared}, {"role", "Member"}}}}});
    owner.ok({{"cmd", "teamGrant"}, {"user", boId}, {"fingerprint", boPrint}, {"role", "Member"}});
    EXPECT_TRUE(ann.ok({{"cmd", "teamOverview"}})["hasAccess"]);

    const json ownerSync = owner.ok({{"cmd", "teamSync"}});
    const std::string teamVault = vaultOfKind(owner, "team_default");
    ASSERT_FALSE(teamVault.empty()) << ownerSync << owner.ok({{"cmd", "vaultList"}});
    const std::string hostId = owner.ok({{"cmd", "addTo"},
                                         {"vault", teamVault},
                                         {"type", "host"},
                                         {"content", R"({"label":"billing-db","address":"10.1.2.3"})"}})["id"];
    owner.ok({{"cmd", "addTo"},
              {"vault", shared},
              {"type", "host"},
              {"content", R"({"label":"deploy-bastion","address":"10.9.9.9"})"}});
    EXPECT_EQ(owner.ok({{"cmd", "teamSync"}})["pushed"], 2);

    // Ann has not compared the owner's key: the vaults open for reading, flagged as holding
    // content not verified yet, and nothing of hers goes out under their keys.
    json first = ann.ok({{"cmd", "teamSync"}});
    EXPECT_EQ(first["unverified"].size(), 2u) << first;
    EXPECT_EQ(first["unverifiedContent"].size(), 2u) << first;
    const json unverifiedHosts = ann.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"];
    ASSERT_EQ(unverifiedHosts.size(), 1u) << first;
    EXPECT_NE(unverifiedHosts[hostId].get<std::string>().find("billing-db"), std::string::npos);
    ann.ok({{"cmd", "edit"},
            {"id", hostId},
            {"type", "host"},
            {"content", R"({"label":"billing-db-2","address":"10.1.2.3"})"}});
    EXPECT_EQ(ann.ok({{"cmd", "teamSync"}})["pushed"], 0) << "changes stay on this device until the key is compared";
    const std::string ownerId = made["userId"], ownerPrint = made["fingerprint"];
    EXPECT_EQ(ann.ok({{"cmd", "teamFingerprint"}, {"user", ownerId}})["fingerprint"], ownerPrint);
    ann.ok({{"cmd", "teamVerify"}, {"user", ownerId}, {"fingerprint", ownerPrint}});
    const json second = ann.ok({{"cmd", "teamSync"}});
    EXPECT_TRUE(second["unverified"].empty()) << second;
    const json annHosts = ann.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"];
    ASSERT_EQ(annHosts.size(), 1u);
    EXPECT_NE(annHosts[hostId].get<std::string>().find("billing-db"), std::string::npos);
    EXPECT_EQ(ann.ok({{"cmd", "listIn"}, {"vault", shared}, {"type", "host"}})["items"].size(), 1u);
    std::map<std::string, std::string> names;
    const json annVaults = ann.ok({{"cmd", "vaultList"}});
    for (const auto &v : annVaults["vaults"]) names[v["id"]] = v["name"];
    EXPECT_EQ(names[shared], "Deploy keys");
    EXPECT_EQ(names[teamVault], "Ops");

    // The editor's change reaches the owner; the viewer's is refused and nothing goes out.
    ann.ok({{"cmd", "edit"},
            {"id", hostId},
            {"type", "host"},
            {"content", R"({"label":"billing-db-2","address":"10.1.2.3"})"}});
    ann.ok({{"cmd", "teamSync"}});
    bo.ok({{"cmd", "teamVerify"}, {"user", ownerId}, {"fingerprint", ownerPrint}});
    bo.ok({{"cmd", "teamSync"}});
    const json boHosts = bo.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"];
    ASSERT_EQ(boHosts.size(), 1u);
    EXPECT_NE(boHosts[hostId].get<std::string>().find("billing-db-2"), std::string::npos);
    EXPECT_TRUE(bo.ok({{"cmd", "listIn"}, {"vault", shared}, {"type", "host"}})["items"].empty());
    EXPECT_EQ(
        codeOf(bo.failure({{"cmd", "edit"}, {"id", hostId}, {"type", "host"}, {"content", R"({"label":"mine"})"}})),
        "read_only");
    EXPECT_EQ(bo.ok({{"cmd", "teamSync"}})["pushed"], 0);
    owner.ok({{"cmd", "teamSync"}});
    EXPECT_NE(
        owner.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"][hostId].get<std::string>().find(
            "billing-db-2"),
        std::string::npos);

    // The server holds no vault name, item text or team vault key in the clear.
    const std::string all = everything();
    EXPECT_NE(all.find("ann@example.com"), std::string::npos) << "the scan reads the team's rows";
    for (const char *secret : {"Deploy keys", "billing-db", "deploy-bastion", "10.1.2.3"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;

    // Removing Bo re-keys the Team vault for those who stay, whose keys must be the compared
    // ones: while the server hands out another key for Ann, nothing is removed.
    auto db = database();
    const std::string annSigning = db->one("SELECT signing_key FROM accounts WHERE id = $1", {annId})->text(0);
    db->execute("UPDATE accounts SET signing_key = $1 WHERE id = $2", {toBase64(randomBytes(32)), annId});
    const std::string unverified = owner.failure({{"cmd", "teamRemove"}, {"user", boId}});
    EXPECT_EQ(codeOf(unverified), "member_key_unverified");
    EXPECT_EQ(unverified.substr(unverified.rfind('|') + 1), annId);
    db->execute("UPDATE accounts SET signing_key = $1 WHERE id = $2", {annSigning, annId});
    const int64_t versionBefore =
        db->one("SELECT version FROM items WHERE vault_id = $1 AND id = $2", {teamVault, hostId})->integer(0);
    owner.ok({{"cmd", "teamRemove"}, {"user", boId}});
    const auto keys = db->query(
        "SELECT account_id, key_version FROM vault_members WHERE vault_id = $1 ORDER BY account_id", {teamVault});
    ASSERT_EQ(keys.size(), 2u);
    for (const auto &row : keys) {
        EXPECT_NE(row.text(0), boId);
        EXPECT_EQ(row.integer(1), 2);
    }
    EXPECT_EQ(codeOf(bo.failure({{"cmd", "teamSync"}})), "") << "the removed device syncs its own vault";
    EXPECT_TRUE(vaultOfKind(bo, "team_default").empty());
    EXPECT_TRUE(bo.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"].empty());
    // The owner's device seals every item again under the new key; Ann still reads them.
    EXPECT_GE(owner.ok({{"cmd", "teamSync"}})["pushed"].get<int>(), 1);
    EXPECT_GT(db->one("SELECT version FROM items WHERE vault_id = $1 AND id = $2", {teamVault, hostId})->integer(0),
              versionBefore);
    const json afterRekey = ann.ok({{"cmd", "teamSync"}});
    EXPECT_EQ(afterRekey["altered"], 0) << afterRekey;
    EXPECT_NE(
        ann.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"][hostId].get<std::string>().find(
            "billing-db-2"),
        std::string::npos);
    ann.ok({{"cmd", "edit"}, {"id", hostId}, {"type", "host"}, {"content", R"({"label":"billing-db-3"})"}});
    EXPECT_EQ(ann.ok({{"cmd", "teamSync"}})["pushed"], 1);
}

TEST_P(TeamEndToEnd, GrantsTheServerForgedOrAlteredAreRefusedAndMemberRequestsForOwnerActionsStoreNothing)
{
    DeviceProcess &owner = person("owner", "omar@example.com");
    DeviceProcess &ann = person("ann", "aino@example.com");
    owner.ok({{"cmd", "teamCreate"}, {"name", "Ops"}});
    join(owner, ann, "aino@example.com", "Editor");
    const json page = ann.ok({{"cmd", "teamOverview"}});
    const std::string annId = page["userId"];
    const json made = owner.ok({{"cmd", "teamOverview"}});
    const std::string ownerId = made["userId"];
    owner.ok({{"cmd", "teamGrant"}, {"user", annId}, {"fingerprint", page["fingerprint"]}, {"role", "Editor"}});
    ann.ok({{"cmd", "teamVerify"}, {"user", ownerId}, {"fingerprint", made["fingerprint"]}});
    owner.ok({{"cmd", "teamSync"}});
    const std::string teamVault = vaultOfKind(owner, "team_default");
    owner.ok({{"cmd", "addTo"}, {"vault", teamVault}, {"type", "host"}, {"content", R"({"label":"kept-apart"})"}});
    owner.ok({{"cmd", "teamSync"}});

    // The server seals a key of its own to Ann and signs it with a key pair of its own; then it
    // flips a bit of the owner's real signature. Neither grant is used.
    auto db = database();
    const auto row = db->one("SELECT wrapped_key, signature FROM vault_members WHERE vault_id = $1 AND account_id = $2",
                             {teamVault, annId});
    ASSERT_TRUE(row);
    const auto annKey = db->one("SELECT public_key FROM accounts WHERE id = $1", {annId});
    const Bytes annBox = *fromBase64(annKey->text(0));
    Bytes serverKey = randomBytes(32), wrapped(crypto_box_SEALBYTES + 32);
    crypto_box_seal(wrapped.data(), serverKey.data(), serverKey.size(), annBox.data());
    Bytes signPublic(crypto_sign_PUBLICKEYBYTES), signSecret(crypto_sign_SECRETKEYBYTES), signature(crypto_sign_BYTES);
    crypto_sign_keypair(signPublic.data(), signSecret.data());
    const Bytes statement = team_keys::grantStatement(teamVault, annId, annBox, 1, wrapped);
    crypto_sign_detached(signature.data(), nullptr, statement.data(), statement.size(), signSecret.data());
    db->execute("UPDATE vault_members SET wrapped_key = $1, signature = $2 WHERE vault_id = $3 AND account_id = $4",
                {toBase64(wrapped), toBase64(signature), teamVault, annId});
    json forged = ann.ok({{"cmd", "teamSync"}});
    EXPECT_GE(forged["altered"].get<int>(), 1) << forged;
    EXPECT_TRUE(ann.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"].empty());

    Bytes flipped = *fromBase64(row->text(1));
    flipped[10] ^= 0x01;
    db->execute("UPDATE vault_members SET wrapped_key = $1, signature = $2 WHERE vault_id = $3 AND account_id = $4",
                {row->text(0), toBase64(flipped), teamVault, annId});
    EXPECT_GE(ann.ok({{"cmd", "teamSync"}})["altered"].get<int>(), 1);
    EXPECT_TRUE(ann.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"].empty());
    db->execute("UPDATE vault_members SET signature = $1 WHERE vault_id = $2 AND account_id = $3",
                {row->text(1), teamVault, annId});
    ann.ok({{"cmd", "teamSync"}});
    EXPECT_EQ(ann.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"].size(), 1u);

    // A key the server hands out for Ann in place of hers is found out by the comparison: the
    // owner's grant refuses it until the owner compares and takes the new key.
    const std::string annSigning = db->one("SELECT signing_key FROM accounts WHERE id = $1", {annId})->text(0);
    db->execute("UPDATE accounts SET signing_key = $1 WHERE id = $2", {toBase64(randomBytes(32)), annId});
    EXPECT_EQ(codeOf(owner.failure(
                  {{"cmd", "teamGrant"}, {"user", annId}, {"fingerprint", page["fingerprint"]}, {"role", "Editor"}})),
              "member_key_changed");
    const std::string swapped = owner.ok({{"cmd", "teamFingerprint"}, {"user", annId}})["fingerprint"];
    EXPECT_NE(swapped, page["fingerprint"].get<std::string>());
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamVerify"}, {"user", annId}, {"fingerprint", swapped}})),
              "member_key_changed");
    db->execute("UPDATE accounts SET signing_key = $1 WHERE id = $2", {annSigning, annId});

    // Owner actions asked by a member, bad ids, blank or huge names and bad addresses: refused
    // with a clear code, nothing stored.
    const std::string before = everything();
    struct Case {
        json command;
        std::string code;
    };
    const std::vector<Case> cases = {
        {{{"cmd", "teamRename"}, {"name", "Mine now"}}, "team_owner_required"},
        {{{"cmd", "teamInvite"}, {"email", "x@example.com"}, {"role", "Editor"}}, "team_owner_required"},
        {{{"cmd", "teamRemove"}, {"user", ownerId}}, "team_owner_required"},
        {{{"cmd", "teamTwoFactor"}, {"required", true}}, "team_owner_required"},
        {{{"cmd", "vaultCreateShared"}, {"name", "Side vault"}}, "team_owner_required"},
        {{{"cmd", "teamRemove"}, {"user", "../../devices"}}, "invalid_id"},
        {{{"cmd", "teamInvite"}, {"email", "not-an-address"}, {"role", "Editor"}}, "invalid_email"},
        {{{"cmd", "teamInvite"}, {"email", "y@example.com"}, {"role", "Owner"}}, "invalid_role"},
        {{{"cmd", "teamRename"}, {"name", "   "}}, "invalid_name"},
        {{{"cmd", "teamRename"}, {"name", std::string(300, 'n')}}, "invalid_name"},
        {{{"cmd", "teamCreate"}, {"name", "Second"}}, "team_exists"},
    };
    for (const auto &c : cases) EXPECT_EQ(codeOf(ann.failure(c.command)), c.code) << c.command;
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamLeave"}})), "owner_cannot_leave");
    EXPECT_EQ(
        codeOf(owner.failure({{"cmd", "teamGrant"}, {"user", "nobody"}, {"fingerprint", "0000"}, {"role", "Editor"}})),
        "not_found");
    EXPECT_EQ(everything(), before);
}

TEST_P(TeamEndToEnd, AHandOverIsAcceptedWithinSevenDaysOfTheServerClockAndLapsesAfter)
{
    DeviceProcess &owner = person("owner", "oda@example.com");
    DeviceProcess &ann = person("ann", "aida@example.com");
    DeviceProcess &bo = person("bo", "bea@example.com");
    owner.ok({{"cmd", "teamCreate"}, {"name", "Ops"}});
    join(owner, ann, "aida@example.com", "Editor");
    join(owner, bo, "bea@example.com", "Editor");
    const json made = owner.ok({{"cmd", "teamOverview"}});
    const std::string ownerId = made["userId"];
    const json page = ann.ok({{"cmd", "teamOverview"}});
    const std::string annId = page["userId"];
    const std::string boId = bo.ok({{"cmd", "teamOverview"}})["userId"];
    owner.ok({{"cmd", "teamGrant"}, {"user", annId}, {"fingerprint", page["fingerprint"]}, {"role", "Editor"}});
    ann.ok({{"cmd", "teamVerify"}, {"user", ownerId}, {"fingerprint", made["fingerprint"]}});

    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamTransferStart"}, {"user", annId}, {"password", "not the password"}})),
              "wrong_vault_password");
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamTransferStart"}, {"user", boId}, {"password", kPassword}})),
              "member_key_unverified");
    owner.ok({{"cmd", "teamVerify"}, {"user", boId}, {"fingerprint", bo.ok({{"cmd", "teamOverview"}})["fingerprint"]}});
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamTransferStart"}, {"user", boId}, {"password", kPassword}})),
              "member_not_active");
    owner.ok({{"cmd", "teamTransferStart"}, {"user", annId}, {"password", kPassword}});
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamTransferStart"}, {"user", annId}, {"password", kPassword}})),
              "transfer_pending");
    const json offered = ann.ok({{"cmd", "teamOverview"}});
    ASSERT_TRUE(offered["team"].contains("transfer")) << offered;
    EXPECT_EQ(offered["team"]["transfer"]["to"], annId);
    EXPECT_EQ(offered["team"]["transfer"]["from"], "oda@example.com");
    const int64_t serverNow = server->get("/api/v1/server").json()["time"];
    EXPECT_NEAR(double(offered["team"]["transfer"]["until"].get<int64_t>() - serverNow), 7 * 86'400'000.0, 120'000.0);
    EXPECT_EQ(codeOf(bo.failure({{"cmd", "teamTransferAccept"}})), "not_found");

    EXPECT_TRUE(ann.ok({{"cmd", "teamTransferAccept"}})["owner"]);
    EXPECT_TRUE(ann.ok({{"cmd", "teamOverview"}})["team"]["isOwner"]);
    EXPECT_FALSE(owner.ok({{"cmd", "teamOverview"}})["team"]["isOwner"]);
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamRename"}, {"name", "Taken back"}})), "team_owner_required");
    ann.ok({{"cmd", "teamSync"}});
    const json annVaults = ann.ok({{"cmd", "vaultList"}});
    bool ownsTeamVault = false;
    for (const auto &v : annVaults["vaults"])
        if (v["kind"] == "team_default") ownsTeamVault = v["role"] == "Owner";
    EXPECT_TRUE(ownsTeamVault) << annVaults;

    // The new owner offers it back; eight days later on the server's clock the offer has lapsed.
    ann.ok({{"cmd", "teamTransferStart"}, {"user", ownerId}, {"password", kPassword}});
    ASSERT_EQ(server->post("/test/v1/clock", {{"offset_ms", 8 * 86'400'000LL}}).status, 200);
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamTransferAccept"}})), "transfer_expired");
    EXPECT_TRUE(ann.ok({{"cmd", "teamOverview"}})["team"]["isOwner"]);
    EXPECT_FALSE(owner.ok({{"cmd", "teamOverview"}})["team"].contains("transfer"));
    // A new offer may follow the lapsed one, and be declined.
    ann.ok({{"cmd", "teamTransferStart"}, {"user", ownerId}, {"password", kPassword}});
    owner.ok({{"cmd", "teamTransferDecline"}});
    EXPECT_FALSE(ann.ok({{"cmd", "teamOverview"}})["team"].contains("transfer"));
}

TEST_P(TeamEndToEnd, AViewersChangesStayHereAndTheTwoFactorRuleStopsTheTeamVaultsSync)
{
    DeviceProcess &owner = person("owner", "ott@example.com");
    DeviceProcess &ann = person("ann", "anu@example.com");
    owner.ok({{"cmd", "teamCreate"}, {"name", "Ops"}});
    join(owner, ann, "anu@example.com", "Editor");
    const json made = owner.ok({{"cmd", "teamOverview"}});
    const json page = ann.ok({{"cmd", "teamOverview"}});
    const std::string annId = page["userId"];
    owner.ok({{"cmd", "teamGrant"}, {"user", annId}, {"fingerprint", page["fingerprint"]}, {"role", "Editor"}});
    ann.ok({{"cmd", "teamVerify"}, {"user", made["userId"]}, {"fingerprint", made["fingerprint"]}});
    owner.ok({{"cmd", "teamSync"}});
    const std::string teamVault = vaultOfKind(owner, "team_default");
    const std::string hostId = owner.ok(
        {{"cmd", "addTo"}, {"vault", teamVault}, {"type", "host"}, {"content", R"({"label":"shared-one"})"}})["id"];
    owner.ok({{"cmd", "teamSync"}});
    ann.ok({{"cmd", "teamSync"}});

    // Ann edits; meanwhile the owner edits too and makes Ann a viewer. Ann's sync does not fail:
    // her change stays on her device beside the owner's, marked as held here.
    ann.ok({{"cmd", "edit"}, {"id", hostId}, {"type", "host"}, {"content", R"({"label":"anns-edit"})"}});
    ann.ok({{"cmd", "addTo"}, {"vault", teamVault}, {"type", "host"}, {"content", R"({"label":"anns-new"})"}});
    owner.ok({{"cmd", "edit"}, {"id", hostId}, {"type", "host"}, {"content", R"({"label":"owners-edit"})"}});
    owner.ok({{"cmd", "teamSync"}});
    owner.ok({{"cmd", "vaultSetRole"}, {"vault", teamVault}, {"user", annId}, {"role", "Member"}});
    const json held = ann.ok({{"cmd", "teamSync"}});
    EXPECT_EQ(held["pushed"], 0) << held;
    EXPECT_GE(ann.ok({{"cmd", "pending"}})["count"].get<int>(), 1);
    const json pairs = ann.ok({{"cmd", "conflicts"}})["pairs"];
    ASSERT_EQ(pairs.size(), 1u) << pairs;
    EXPECT_TRUE(pairs[0]["held"]);
    EXPECT_NE(pairs[0]["mine"].get<std::string>().find("anns-edit"), std::string::npos);
    EXPECT_NE(pairs[0]["other"].get<std::string>().find("owners-edit"), std::string::npos);

    // Two-factor for everyone: the owner turns it on for their account first.
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "teamTwoFactor"}, {"required", true}})), "owner_totp_required");
    const Bytes secret = fromBase32(owner.ok({{"cmd", "totpSetup"}})["setupKey"]);
    owner.ok(
        {{"cmd", "totpChange"}, {"password", kPassword}, {"code", totp::code(secret, wallClockMs() / totp::kStepMs)}});
    owner.ok({{"cmd", "teamTwoFactor"}, {"required", true}});
    EXPECT_TRUE(ann.ok({{"cmd", "teamOverview"}})["twoFactorMissing"]);
    EXPECT_EQ(codeOf(ann.failure({{"cmd", "teamSync"}})), "team_2fa_required");
    EXPECT_EQ(ann.ok({{"cmd", "appSync"}})["state"], "teamTwoFactor");
    EXPECT_EQ(owner.ok({{"cmd", "appSync"}})["state"], "upToDate");
}

TEST_P(TeamEndToEnd, NoOneWhoLostAVaultKeepsItsKeyAndAHandOverOfOldKeysIsRefused)
{
    DeviceProcess &owner = person("owner", "oona@example.com");
    DeviceProcess &ann = person("ann", "alma@example.com");
    DeviceProcess &bo = person("bo", "bruno@example.com");
    owner.ok({{"cmd", "teamCreate"}, {"name", "Ops"}});
    join(owner, ann, "alma@example.com", "Editor");
    join(owner, bo, "bruno@example.com", "Editor");
    const json made = owner.ok({{"cmd", "teamOverview"}});
    const std::string ownerId = made["userId"];
    const json annPage = ann.ok({{"cmd", "teamOverview"}}), boPage = bo.ok({{"cmd", "teamOverview"}});
    const std::string annId = annPage["userId"], boId = boPage["userId"];
    const std::string shared = owner.ok({{"cmd", "vaultCreateShared"},
                                         {"name", "Deploy keys"},
                                         {"team", made["team"]["id"]},
                                         {"owner", ownerId}})["id"];
    for (auto [device, page] : {std::pair{&ann, &annPage}, std::pair{&bo, &boPage}}) {
        owner.ok({{"cmd", "teamGrant"},
                  {"user", (*page)["userId"]},
                  {"fingerprint", (*page)["fingerprint"]},
                  {"role", "Editor"},
                  {"grants", {{{"vault", shared}, {"role", "Editor"}}}}});
        device->ok({{"cmd", "teamVerify"}, {"user", ownerId}, {"fingerprint", made["fingerprint"]}});
    }
    owner.ok({{"cmd", "teamSync"}});
    const std::string teamVault = vaultOfKind(owner, "team_default");
    const std::string hostId = owner.ok(
        {{"cmd", "addTo"}, {"vault", shared}, {"type", "host"}, {"content", R"({"label":"deploy-bastion"})"}})["id"];
    owner.ok({{"cmd", "addTo"}, {"vault", teamVault}, {"type", "host"}, {"content", R"({"label":"team-one"})"}});
    owner.ok({{"cmd", "teamSync"}});
    ann.ok({{"cmd", "teamSync"}});
    bo.ok({{"cmd", "teamSync"}});
    auto db = database();
    const auto versionOf = [&](const std::string &vault) {
        return db->one("SELECT MAX(key_version) FROM vault_members WHERE vault_id = $1", {vault})->integer(0);
    };

    // "No access" to the shared vault for Ann, given again with the team's grant: she is out of
    // it and the vault has a new key that only those left hold; Bo still reads it.
    owner.ok({{"cmd", "teamGrant"},
              {"user", annId},
              {"fingerprint", annPage["fingerprint"]},
              {"role", "Editor"},
              {"grants", {{{"vault", shared}, {"role", ""}}}}});
    EXPECT_FALSE(db->one("SELECT 1 FROM vault_members WHERE vault_id = $1 AND account_id = $2", {shared, annId}));
    EXPECT_EQ(versionOf(shared), 2);
    EXPECT_TRUE(db->one("SELECT 1 FROM vault_members WHERE vault_id = $1 AND account_id = $2", {teamVault, annId}));
    EXPECT_GE(owner.ok({{"cmd", "teamSync"}})["pushed"].get<int>(), 1);
    ann.ok({{"cmd", "teamSync"}});
    EXPECT_TRUE(ann.ok({{"cmd", "listIn"}, {"vault", shared}, {"type", "host"}})["items"].empty());
    EXPECT_EQ(bo.ok({{"cmd", "teamSync"}})["altered"], 0);
    EXPECT_NE(bo.ok({{"cmd", "listIn"}, {"vault", shared}, {"type", "host"}})["items"][hostId].get<std::string>().find(
                  "deploy-bastion"),
              std::string::npos);

    // The owner offers the team to Ann; then Bo leaves on his own. The owner's next sync gives
    // every vault Bo was in a new key for those left, and sends the items again under it.
    owner.ok({{"cmd", "teamTransferStart"}, {"user", annId}, {"password", kPassword}});
    bo.ok({{"cmd", "teamLeave"}});
    EXPECT_TRUE(vaultOfKind(bo, "team_default").empty());
    const int64_t teamBefore = versionOf(teamVault), sharedBefore = versionOf(shared);
    EXPECT_GE(owner.ok({{"cmd", "teamSync"}})["pushed"].get<int>(), 2);
    EXPECT_EQ(versionOf(teamVault), teamBefore + 1);
    EXPECT_EQ(versionOf(shared), sharedBefore + 1);
    EXPECT_FALSE(db->one("SELECT 1 FROM vault_rekeys"));
    EXPECT_EQ(ann.ok({{"cmd", "teamSync"}})["altered"], 0);
    EXPECT_EQ(ann.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "host"}})["items"].size(), 1u);

    // The offer's grants are of the keys before: accepting is refused, nothing changes hands, and
    // the stale offer is gone so the owner can offer anew.
    EXPECT_EQ(codeOf(ann.failure({{"cmd", "teamTransferAccept"}})), "transfer_stale");
    EXPECT_FALSE(ann.ok({{"cmd", "teamOverview"}})["team"]["isOwner"]);
    EXPECT_TRUE(owner.ok({{"cmd", "teamOverview"}})["team"]["isOwner"]);
    EXPECT_FALSE(owner.ok({{"cmd", "teamOverview"}})["team"].contains("transfer"));
    EXPECT_EQ(
        db->one("SELECT role FROM vault_members WHERE vault_id = $1 AND account_id = $2", {teamVault, annId})->text(0),
        "editor");
}

TEST_P(TeamEndToEnd, ARemovalWhoseAnswerWasLostIsSealedAgainByTheNextPass)
{
    const SharedVault team = ownerAndTwoEditors("orla@example.com", "anke@example.com", "bert@example.com");
    DeviceProcess &owner = team.owner, &ann = team.ann, &bo = team.bo;
    const std::string &boId = team.boId, &shared = team.shared, &hostId = team.hostId;
    auto db = database();
    const auto itemVersion = [&] {
        return db->one("SELECT version FROM items WHERE vault_id = $1 AND id = $2", {shared, hostId})->integer(0);
    };
    const int64_t before = itemVersion();

    // The server applies the removal and its new key, and the answer never reaches the owner.
    server->post("/test/v1/lose-answer", {{"path", "/api/v1/team/vaults/" + shared + "/members/" + boId + "/remove"}});
    EXPECT_EQ(codeOf(owner.failure({{"cmd", "vaultRemoveMember"}, {"vault", shared}, {"user", boId}})), "network");
    EXPECT_FALSE(db->one("SELECT 1 FROM vault_members WHERE vault_id = $1 AND account_id = $2", {shared, boId}));
    EXPECT_EQ(db->one("SELECT MIN(key_version) FROM vault_members WHERE vault_id = $1", {shared})->integer(0), 2);

    // The next pass takes the new key from the grant and sends the items again under it; Ann
    // reads them and writes under that key.
    EXPECT_GE(owner.ok({{"cmd", "teamSync"}})["pushed"].get<int>(), 1);
    EXPECT_GT(itemVersion(), before);
    EXPECT_EQ(owner.ok({{"cmd", "teamSync"}})["pushed"], 0) << "the items go out again once";
    const json annSync = ann.ok({{"cmd", "teamSync"}});
    EXPECT_EQ(annSync["altered"], 0) << annSync;
    EXPECT_GE(annSync["received"].get<int>(), 1) << annSync;
    ann.ok({{"cmd", "edit"}, {"id", hostId}, {"type", "host"}, {"content", R"({"label":"deploy-bastion-2"})"}});
    EXPECT_EQ(ann.ok({{"cmd", "teamSync"}})["pushed"], 1);
    bo.ok({{"cmd", "teamSync"}});
    EXPECT_TRUE(bo.ok({{"cmd", "listIn"}, {"vault", shared}, {"type", "host"}})["items"].empty());
}

TEST_P(TeamEndToEnd, WhatAMemberWroteJustBeforeARemovalIsSealedAgainUnderTheNewKey)
{
    const SharedVault team = ownerAndTwoEditors("odile@example.com", "aino@example.com", "bodil@example.com");
    DeviceProcess &owner = team.owner, &ann = team.ann, &bo = team.bo;
    const std::string &boId = team.boId, &shared = team.shared, &hostId = team.hostId;

    // Ann edits the owner's server and adds one of her own, under the key before; the owner
    // removes Bo without pulling first.
    ann.ok({{"cmd", "edit"}, {"id", hostId}, {"type", "host"}, {"content", R"({"label":"deploy-bastion-ann"})"}});
    const std::string annHost = ann.ok(
        {{"cmd", "addTo"}, {"vault", shared}, {"type", "host"}, {"content", R"({"label":"ann-runner"})"}})["id"];
    EXPECT_EQ(ann.ok({{"cmd", "teamSync"}})["pushed"], 2);
    auto db = database();
    const int64_t before = db->one("SELECT MAX(revision) FROM items WHERE vault_id = $1", {shared})->integer(0);
    owner.ok({{"cmd", "vaultRemoveMember"}, {"vault", shared}, {"user", boId}});
    EXPECT_EQ(db->one("SELECT MIN(key_version) FROM vault_members WHERE vault_id = $1", {shared})->integer(0), 2);

    // The owner's next pass sends every item again under the new key, Ann's too: none is left
    // under the key Bo holds, none reads as altered, and Ann's edit is kept.
    const json ownerSync = owner.ok({{"cmd", "teamSync"}});
    EXPECT_EQ(ownerSync["altered"], 0) << ownerSync;
    EXPECT_EQ(ownerSync["pushed"], 2) << ownerSync;
    EXPECT_FALSE(db->one("SELECT 1 FROM items WHERE vault_id = $1 AND revision <= $2", {shared, before}))
        << "an item stays sealed under the key before";
    for (DeviceProcess *device : {&owner, &ann}) {
        const json annSync = device->ok({{"cmd", "teamSync"}});
        EXPECT_EQ(annSync["altered"], 0) << annSync;
        const json items = device->ok({{"cmd", "listIn"}, {"vault", shared}, {"type", "host"}})["items"];
        ASSERT_EQ(items.size(), 2u) << items;
        EXPECT_NE(items[hostId].get<std::string>().find("deploy-bastion-ann"), std::string::npos) << items;
        EXPECT_NE(items[annHost].get<std::string>().find("ann-runner"), std::string::npos) << items;
    }
    ann.ok({{"cmd", "edit"}, {"id", annHost}, {"type", "host"}, {"content", R"({"label":"ann-runner-2"})"}});
    EXPECT_EQ(ann.ok({{"cmd", "teamSync"}})["pushed"], 1);
    bo.ok({{"cmd", "teamSync"}});
    EXPECT_TRUE(bo.ok({{"cmd", "listIn"}, {"vault", shared}, {"type", "host"}})["items"].empty());
}

TEST_P(TeamEndToEnd, AMoveIntoASharedVaultRemovesTheOriginalOnlyOnceTheServerTookTheCopy)
{
    DeviceProcess &owner = person("owner", "otto@example.com");
    DeviceProcess &ann = person("ann", "anja@example.com");
    owner.ok({{"cmd", "teamCreate"}, {"name", "Ops"}});
    join(owner, ann, "anja@example.com", "Editor");
    const json made = owner.ok({{"cmd", "teamOverview"}});
    const json page = ann.ok({{"cmd", "teamOverview"}});
    const std::string annId = page["userId"];
    const std::string shared = owner.ok({{"cmd", "vaultCreateShared"},
                                         {"name", "Deploy keys"},
                                         {"team", made["team"]["id"]},
                                         {"owner", made["userId"]}})["id"];
    owner.ok({{"cmd", "teamGrant"},
              {"user", annId},
              {"fingerprint", page["fingerprint"]},
              {"role", "Editor"},
              {"grants", {{{"vault", shared}, {"role", "Editor"}}}}});
    ann.ok({{"cmd", "teamVerify"}, {"user", made["userId"]}, {"fingerprint", made["fingerprint"]}});
    const std::string personal = vaultOfKind(ann, "personal");
    ann.ok({{"cmd", "appNewHost"}, {"address", "alpha.example.net"}});
    ann.ok({{"cmd", "appNewHost"}, {"address", "beta.example.net"}});
    ASSERT_EQ(ann.ok({{"cmd", "appSyncKept"}})["state"], "upToDate");
    // Where the app's model shows the hosts of an address: a vault id, or null for the personal vault.
    const auto shownIn = [](const json &answer, const std::string &address) {
        json out = json::array();
        for (const auto &pair : answer["hosts"])
            if (pair[0] == address) out.push_back(pair[1]);
        return out;
    };
    const auto inVault = [](DeviceProcess &device, const std::string &vault, const std::string &address) {
        const json items = device.ok({{"cmd", "listIn"}, {"vault", vault}, {"type", "host"}})["items"];
        for (const auto &[id, content] : items.items())
            if (content.get<std::string>().find(address) != std::string::npos) return true;
        return false;
    };

    // Moved: until the server took the copy, the original stays stored (out of sight); then it
    // goes, and its deletion reaches the server with the next run.
    const json moving = ann.ok({{"cmd", "appMove"}, {"address", "alpha.example.net"}, {"vault", shared}});
    EXPECT_EQ(moving["moving"], 1);
    EXPECT_EQ(shownIn(moving, "alpha.example.net"), json::array({shared}));
    EXPECT_TRUE(inVault(ann, personal, "alpha.example.net")) << "kept until the server has the copy";
    EXPECT_TRUE(inVault(ann, shared, "alpha.example.net"));
    // The app quits before the server took the copy: the next start shows the copy alone.
    ann.ok({{"cmd", "appQuit"}});
    const json restarted = ann.ok({{"cmd", "appShow"}});
    EXPECT_EQ(restarted["moving"], 1) << restarted;
    EXPECT_EQ(shownIn(restarted, "alpha.example.net"), json::array({shared}));
    const json taken = ann.ok({{"cmd", "appSyncKept"}});
    EXPECT_EQ(taken["moving"], 0) << taken;
    EXPECT_FALSE(inVault(ann, personal, "alpha.example.net"));
    ann.ok({{"cmd", "appSyncKept"}});
    owner.ok({{"cmd", "teamSync"}});
    EXPECT_TRUE(inVault(owner, shared, "alpha.example.net"));

    // Meanwhile made a viewer of the vault (the app quit and started again): the server will not
    // take the copy, so the original stays in the personal vault, and the copy is among the
    // refused items.
    ann.ok({{"cmd", "appMove"}, {"address", "beta.example.net"}, {"vault", shared}});
    ann.ok({{"cmd", "appQuit"}});
    owner.ok({{"cmd", "vaultSetRole"}, {"vault", shared}, {"user", annId}, {"role", "Member"}});
    const json refused = ann.ok({{"cmd", "appSyncKept"}});
    EXPECT_EQ(refused["moving"], 0) << refused;
    EXPECT_TRUE(inVault(ann, personal, "beta.example.net"));
    ASSERT_EQ(refused["refused"].size(), 1u) << refused;
    EXPECT_EQ(refused["refused"][0], "host");
    const json shown = shownIn(refused, "beta.example.net");
    EXPECT_NE(std::find(shown.begin(), shown.end(), json()), shown.end()) << refused["hosts"];
    owner.ok({{"cmd", "teamSync"}});
    EXPECT_FALSE(inVault(owner, shared, "beta.example.net"));
}

TEST_P(TeamEndToEnd, ACopyIntoTheTeamVaultCarriesItsLoginSealedThereAndTheMemberGetsIt)
{
    DeviceProcess &owner = person("owner", "olga@example.com");
    DeviceProcess &ben = person("ben", "ben@example.com");
    owner.ok({{"cmd", "teamCreate"}, {"name", "Ops"}});
    join(owner, ben, "ben@example.com", "Editor");
    const json made = owner.ok({{"cmd", "teamOverview"}});
    const json page = ben.ok({{"cmd", "teamOverview"}});
    owner.ok(
        {{"cmd", "teamGrant"}, {"user", page["userId"]}, {"fingerprint", page["fingerprint"]}, {"role", "Editor"}});
    owner.ok({{"cmd", "teamSync"}});
    const std::string teamVault = vaultOfKind(owner, "team_default");
    ASSERT_FALSE(teamVault.empty());

    // A server with its saved login, copied as the owner's app copies it.
    owner.ok({{"cmd", "appNewHost"}, {"address", "10.7.7.7"}, {"username", "deploy"}, {"password", "Sapphire-42"}});
    ASSERT_EQ(owner.ok({{"cmd", "appSyncKept"}})["state"], "upToDate");
    const json copied = owner.ok({{"cmd", "appMove"}, {"address", "10.7.7.7"}, {"vault", teamVault}, {"copy", true}});
    EXPECT_TRUE(copied["refused"].empty()) << copied;
    const json logins = owner.ok({{"cmd", "appSyncKept"}})["logins"];
    int inTeam = 0;
    for (const auto &login : logins) {
        EXPECT_EQ(login[0], "deploy") << logins;
        EXPECT_EQ(login[2], "Sapphire-42") << "each copy opens to the password: " << logins;
        if (login[1] == teamVault) ++inTeam;
    }
    EXPECT_EQ(logins.size(), 2u) << logins;
    EXPECT_EQ(inTeam, 1) << logins;
    const json ownersCopy = owner.ok({{"cmd", "listIn"}, {"vault", teamVault}, {"type", "identity"}})["items"];
    ASSERT_EQ(ownersCopy.size(), 1u);

    // The member reads the server with its login, the password sealed under the Team vault's key.
    ben.ok({{"cmd", "teamVerify"}, {"user", made["userId"]}, {"fingerprint", made["fingerprint"]}});
    ben.ok({{"cmd", "teamSync"}});
    const json bensLogins = ben.ok({{"cmd", "appShow"}})["logins"];
    ASSERT_EQ(bensLogins.size(), 1u) << bensLogins;
    EXPECT_EQ(bensLogins[0][0], "deploy");
    EXPECT_EQ(bensLogins[0][1], teamVault);
    EXPECT_EQ(bensLogins[0][2], "Sapphire-42");
    const std::string all = everything();
    EXPECT_EQ(all.find("Sapphire-42"), std::string::npos) << "the server never holds the password in the clear";
}

INSTANTIATE_TEST_SUITE_P(Engines, TeamEndToEnd, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace team_end_to_end
