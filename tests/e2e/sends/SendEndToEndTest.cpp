// Sending copies of servers end to end: accounts on device processes with the real core and a
// keyring each, against one quorvane-sync on SQLite and on PostgreSQL. A copy to a first key is
// held until the sender compared the fingerprint the recipient reads from their own page; the
// released copy opens signed and sealed; a sender or recipient who starts over shows as a changed
// key on the other side; declines, blocks and the limits hold; an address without an account is
// mailed and gets the copy after sign-up and the check. The server's database holds nothing of
// the servers sent, and a copy altered there does not open.
#include "tests/e2e/DeviceWorld.h"

#include "core_api/accountcrypto/Bytes.h"
#include "server/store/Database.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <regex>

using nlohmann::json;
using qv::e2e::DeviceProcess;
using qv::e2e::DeviceWorld;
using namespace qvsync;
using namespace qvsync::test;

namespace send_end_to_end {

constexpr const char *kPassword = "Seven copper kettles hum at dawn";
constexpr const char *kNewPassword = "Quince harbour before the tide";
// What a sent server holds that the server must never see.
constexpr const char *kAddress = "db-7f3a.internal.example";
constexpr const char *kUser = "user-q9z";
constexpr const char *kSecret = "pw-k4m2-secret";

std::string codeOf(const std::string &line)
{
    const size_t first = line.find('|');
    if (first == std::string::npos) return line;
    return line.substr(first + 1, line.find('|', first + 1) - first - 1);
}

std::string package(const std::string &label)
{
    return json{
        {"v", 1},
        {"hosts",
         {{{"id", "h-" + label}, {"label", label}, {"address", kAddress}, {"username", kUser}, {"password", kSecret}}}},
        {"groups", json::array()}}
        .dump();
}

std::string note(const std::string &label)
{
    return json{{"v", 1},
                {"move", false},
                {"hosts", {"h-" + label}},
                {"groups", json::array()},
                {"identities", json::array()},
                {"keys", json::array()},
                {"snippets", json::array()},
                {"labels", {label}}}
        .dump();
}

class SendEndToEnd : public DeviceWorld {
protected:
    std::vector<std::string> serverArguments() const override
    {
        return {"--send-daily-limit", "7", "--send-pending-limit", "4"};
    }

    int64_t sends() const { return database()->one("SELECT COUNT(*) FROM sends")->integer(0); }

    // A device with a vault of its own and an account made from it.
    DeviceProcess &person(const std::string &name, const std::string &email)
    {
        DeviceProcess &d = startDevice(name);
        makeAccount(d, email, kPassword);
        // As the app's send service does after the first sync: the account's signing key is
        // listed beside its box key from then on.
        d.ok({{"cmd", "sendIncoming"}});
        return d;
    }

    // The account started over from a new device: a new vault with new keys.
    DeviceProcess &startOver(const std::string &name, const std::string &email)
    {
        DeviceProcess &d = startDevice(name);
        d.ok({{"cmd", "startOverCode"}, {"email", email}});
        const std::string code = mailedCode(email);
        d.ok({{"cmd", "startOverCheck"}, {"email", email}, {"code", code}});
        const std::string secretKey = d.ok({{"cmd", "startOver"},
                                            {"email", email},
                                            {"code", code},
                                            {"confirm", email},
                                            {"password", kNewPassword}})
                                          .value("secretKey", "");
        EXPECT_EQ(d.failure({{"cmd", "login"},
                             {"email", email},
                             {"password", kNewPassword},
                             {"secretKey", secretKey},
                             {"name", name}}),
                  "");
        d.ok({{"cmd", "sendIncoming"}});
        return d;
    }

    static std::string ownCode(DeviceProcess &d) { return d.ok({{"cmd", "teamOverview"}})["fingerprint"]; }

    static json send(DeviceProcess &from, const std::string &to, const std::string &label)
    {
        return from.ok(
            {{"cmd", "sendCreate"}, {"email", to}, {"package", package(label)}, {"note", note(label)}, {"servers", 1}});
    }

    static json entry(DeviceProcess &d, const char *list, const std::string &id)
    {
        const json all = d.ok({{"cmd", list}})["sends"];
        for (const auto &s : all)
            if (s["id"] == id) return s;
        ADD_FAILURE() << "no copy " << id << " in " << list << " of " << d.name();
        return json::object();
    }

    void expectNothingSentStored() const
    {
        const std::string all = everything();
        for (const char *secret : {kAddress, kUser, kSecret})
            EXPECT_EQ(all.find(secret), std::string::npos) << secret << " is in the server's database";
    }
};

TEST_P(SendEndToEnd, AFirstKeyHoldsTheCopyUntilTheCheckThenItOpensAndAnAlteredCopyDoesNot)
{
    DeviceProcess &ann = person("ann", "ann@example.com");
    DeviceProcess &bo = person("bo", "bo@example.com");

    const json made = send(ann, " Bo@Example.com ", "billing-db");
    const std::string id = made["id"];
    ASSERT_TRUE(made["keyChange"].is_object()) << made;
    EXPECT_FALSE(made["keyChange"]["changed"].get<bool>());
    // The code to compare is the one the recipient reads from their own page.
    EXPECT_EQ(made["keyChange"]["code"], ownCode(bo));

    const json waiting = entry(bo, "sendIncoming", id);
    EXPECT_TRUE(waiting["held"].get<bool>());
    EXPECT_FALSE(waiting["ready"].get<bool>());
    EXPECT_EQ(waiting["email"], "ann@example.com");
    EXPECT_NE(bo.failure({{"cmd", "sendOpen"}, {"id", id}, {"email", "ann@example.com"}}), "");
    const json held = entry(ann, "sendOutgoing", id);
    EXPECT_TRUE(held["held"].get<bool>());
    EXPECT_EQ(held["note"], note("billing-db")) << "the note comes back as it was given";
    EXPECT_EQ(ann.ok({{"cmd", "sendKeyCheck"}, {"email", "bo@example.com"}})["state"], "new");

    // Compared: every held copy to that person is sealed to their key and released.
    ann.ok({{"cmd", "sendTrust"}, {"email", "bo@example.com"}, {"key", held["keyChange"]["key"]}});
    const json ready = entry(bo, "sendIncoming", id);
    EXPECT_TRUE(ready["ready"].get<bool>());
    EXPECT_FALSE(ready["held"].get<bool>());
    EXPECT_EQ(bo.ok({{"cmd", "sendOpen"}, {"id", id}, {"email", "ann@example.com"}})["package"], package("billing-db"));
    EXPECT_EQ(ann.ok({{"cmd", "sendContacts"}})["contacts"],
              json::array({{{"email", "bo@example.com"}, {"listed", true}, {"verified", true}}}));
    // The recipient learnt the sender's key from the first copy, not verified.
    EXPECT_EQ(bo.ok({{"cmd", "sendContacts"}})["contacts"],
              json::array({{{"email", "ann@example.com"}, {"listed", false}, {"verified", false}}}));

    bo.ok({{"cmd", "sendAccept"}, {"id", id}});
    EXPECT_EQ(entry(ann, "sendOutgoing", id)["status"], "accepted");
    ann.ok({{"cmd", "sendMarkDone"}, {"id", id}});
    EXPECT_TRUE(entry(ann, "sendOutgoing", id)["done"].get<bool>());

    // To a compared key the next copy leaves at once.
    const json second = send(ann, "bo@example.com", "billing-replica");
    EXPECT_TRUE(second["keyChange"].is_null()) << second;
    EXPECT_TRUE(entry(bo, "sendIncoming", second["id"])["ready"].get<bool>());
    expectNothingSentStored();

    // The largest copy the core sends (5 MiB sealed, less the seal, the signature and its mark)
    // goes up and comes down whole; one byte more is refused before anything leaves.
    const std::string largest((5u << 20) - 48 - 64 - 4, 'x');
    EXPECT_EQ(codeOf(ann.failure({{"cmd", "sendCreate"}, {"email", "bo@example.com"}, {"package", largest + "x"}})),
              "send_too_large");
    const json big = ann.ok({{"cmd", "sendCreate"}, {"email", "bo@example.com"}, {"package", largest}, {"note", "{}"}});
    EXPECT_EQ(bo.ok({{"cmd", "sendOpen"}, {"id", big["id"]}, {"email", "ann@example.com"}})["package"], largest);

    // One byte changed in the stored copy: it does not open.
    {
        auto db = database();
        const auto row = db->one("SELECT sealed_bytes FROM sends WHERE id = $1", {second["id"].get<std::string>()});
        ASSERT_TRUE(row && !row->isNull(0));
        std::string sealed = row->text(0);
        ASSERT_GT(sealed.size(), 100u);
        sealed[sealed.size() / 2] ^= 0x01;
        db->execute("UPDATE sends SET sealed_bytes = $1 WHERE id = $2",
                    {qvsync::store::Blob{sealed}, second["id"].get<std::string>()});
    }
    EXPECT_EQ(codeOf(bo.failure({{"cmd", "sendOpen"}, {"id", second["id"]}, {"email", "ann@example.com"}})),
              "send_unreadable");
}

// A published key the seal refuses (all zeros, a point of low order): releasing the held copy to
// it fails with its error, and nothing goes to the server unsealed.
TEST_P(SendEndToEnd, AKeyTheSealRefusesIsRefusedAndNothingLeavesUnsealed)
{
    DeviceProcess &ann = person("ann", "ann@example.com");
    person("bo", "bo@example.com");
    database()->execute("UPDATE accounts SET public_key = $1 WHERE email = $2",
                        {qvsync::toBase64(Bytes(32, 0)), std::string("bo@example.com")});
    const json made = send(ann, "bo@example.com", "billing-db");
    ASSERT_TRUE(made["keyChange"].is_object()) << made;
    EXPECT_EQ(
        codeOf(ann.failure({{"cmd", "sendTrust"}, {"email", "bo@example.com"}, {"key", made["keyChange"]["key"]}})),
        "invalid_key");
    EXPECT_TRUE(entry(ann, "sendOutgoing", made["id"])["held"].get<bool>());
    expectNothingSentStored();
}

// Through the app's own send service and package code: a group with a jump host, a login and a
// key goes with its secrets, is released after the check and is accepted into a new group, read
// back from the recipient's vault with new ids and its links intact, and with what a stranger's
// settings would run or open turned off (a table).
TEST_P(SendEndToEnd, TheAppsSendServiceCarriesAGroupWithItsJumpHostLoginAndKeyAndResetsHostileSettings)
{
    DeviceProcess &ann = person("ann", "ann@example.com");
    DeviceProcess &bo = person("bo", "bo@example.com");
    const std::filesystem::path keyFile = root / "deploy";
    ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -C deploy -f '" + keyFile.string() + "'").c_str()), 0);
    const auto read = [](const std::filesystem::path &path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string privateKey = read(keyFile);
    const std::string publicKey = read(keyFile.string() + ".pub");

    const json made = ann.ok({{"cmd", "appSendGroup"},
                              {"email", "bo@example.com"},
                              {"address", kAddress},
                              {"password", kSecret},
                              {"privateKey", privateKey},
                              {"publicKey", publicKey}});
    ASSERT_TRUE(made["keyChange"].is_object()) << made;
    ann.ok({{"cmd", "sendTrust"}, {"email", "bo@example.com"}, {"key", made["keyChange"]["key"]}});
    expectNothingSentStored();

    // Bo adds the copy while his acceptance cannot reach the server; the import marks an earlier
    // version kept in a file of their own go into the vault's device-only store on the way.
    const json first = bo.ok({{"cmd", "appAcceptCopy"},
                              {"id", made["id"]},
                              {"email", "ann@example.com"},
                              {"group", "From Ann"},
                              {"offlineToAccept", true},
                              {"legacyMarks", {"0123456789abcdef0123456789abcdef"}}});
    EXPECT_FALSE(first["accepted"].get<bool>()) << first;
    EXPECT_TRUE(first["marked"].get<bool>()) << "the copy is marked as added in the vault's device-only store";
    EXPECT_EQ(first["legacyMarks"], json::array({"send-imported"})) << first;
    EXPECT_FALSE(first["legacyFileLeft"].get<bool>()) << "the earlier file goes once its marks are carried over";
    EXPECT_EQ(first["namedGroups"], 1);

    // Accepting again with a new send service and model, as after a restart of the app: the mark
    // in the vault keeps the copy from being added twice, and the acceptance goes through.
    const json got = bo.ok(
        {{"cmd", "appAcceptCopy"}, {"id", made["id"]}, {"email", "ann@example.com"}, {"group", "From Ann"}});
    EXPECT_TRUE(got["accepted"].get<bool>()) << got;
    EXPECT_EQ(got["namedGroups"], 1) << "an accepted copy is not added again after a restart";
    EXPECT_TRUE(got["secrets"].get<bool>());
    EXPECT_TRUE(got["marked"].get<bool>());
    const json incoming = bo.ok({{"cmd", "sendIncoming"}})["sends"];
    bool acceptedThere = false;
    for (const auto &s : incoming)
        if (s["id"] == made["id"]) acceptedThere = s["status"] == "accepted";
    // On a failure, the stored row tells a listing that failed or lagged from an acceptance that never landed.
    const auto stored = database()->one("SELECT status FROM sends WHERE id = $1", {made["id"].get<std::string>()});
    EXPECT_TRUE(acceptedThere) << "the server has the acceptance: " << incoming << "; stored status "
                               << (stored ? stored->text(0) : std::string("(no row)"))
                               << "; second accept: " << got["accepted"] << " " << got.value("acceptError", "");
    EXPECT_GT(got["turnedOff"].get<int>(), 0);
    ASSERT_EQ(got["groups"].size(), 1u) << got;
    EXPECT_EQ(got["groups"][0]["label"], "Prod");
    EXPECT_EQ(got["groups"][0]["login"], "ops");
    EXPECT_FALSE(got["groups"][0]["agentForwarding"].get<bool>());
    json web, bastion;
    for (const auto &h : got["hosts"]) (h["label"] == "web" ? web : bastion) = h;
    ASSERT_TRUE(web.is_object() && bastion.is_object()) << got;
    EXPECT_EQ(web["group"], "Prod");
    EXPECT_EQ(bastion["group"], "From Ann") << "a jump host outside the group goes under the new group";
    EXPECT_EQ(web["chain"], json::array({"bastion"})) << "the jump chain points at the received copy";
    EXPECT_EQ(web["address"], kAddress);
    EXPECT_EQ(web["login"], "ops");
    EXPECT_EQ(web["password"], kSecret);
    EXPECT_EQ(web["key"], privateKey);
    struct Reset {
        const char *what;
        bool ok;
    };
    const Reset resets[] = {
        {"agent forwarding off", !web["agentForwarding"].get<bool>()},
        {"no start-up snippet", !web["startup"].get<bool>()},
        {"no code agent", !web["codeAgent"].get<bool>()},
        {"no mosh command", !web["moshCommand"].get<bool>()},
        {"no commands at sign-in", !web["autoCommands"].get<bool>()},
        {"remote forward left out, the other held to loopback",
         web["rules"] == json::array({{{"kind", "local"}, {"bind", "127.0.0.1"}}})},
    };
    for (const Reset &reset : resets) EXPECT_TRUE(reset.ok) << reset.what << ": " << web;
    EXPECT_EQ(entry(ann, "sendOutgoing", made["id"])["status"], "accepted");
}

TEST_P(SendEndToEnd, EitherSideStartingOverShowsAsAChangedKeyOnTheOther)
{
    DeviceProcess &ann = person("ann", "ann@example.com");
    DeviceProcess &bo = person("bo", "bo@example.com");
    const json first = send(ann, "bo@example.com", "billing-db");
    ann.ok({{"cmd", "sendTrust"}, {"email", "bo@example.com"}, {"key", first["keyChange"]["key"]}});
    bo.ok({{"cmd", "sendOpen"}, {"id", first["id"]}, {"email", "ann@example.com"}});

    // The sender starts over: a first key to them again (their new vault remembers nobody), and
    // to the recipient a changed key that opens nothing until taken.
    DeviceProcess &annAgain = startOver("ann-new", "ann@example.com");
    const json fromNew = send(annAgain, "bo@example.com", "billing-db");
    ASSERT_TRUE(fromNew["keyChange"].is_object());
    EXPECT_FALSE(fromNew["keyChange"]["changed"].get<bool>());
    annAgain.ok({{"cmd", "sendTrust"}, {"email", "bo@example.com"}, {"key", fromNew["keyChange"]["key"]}});
    const json changed = entry(bo, "sendIncoming", fromNew["id"]);
    EXPECT_EQ(changed["newCode"], ownCode(annAgain));
    EXPECT_EQ(codeOf(bo.failure({{"cmd", "sendOpen"}, {"id", fromNew["id"]}, {"email", "ann@example.com"}})),
              "send_key_changed");
    bo.ok({{"cmd", "sendTrustSender"},
           {"sender", changed["sender"]},
           {"email", changed["email"]},
           {"key", changed["key"]}});
    EXPECT_EQ(bo.ok({{"cmd", "sendOpen"}, {"id", fromNew["id"]}, {"email", "ann@example.com"}})["package"],
              package("billing-db"));
    EXPECT_TRUE(entry(bo, "sendIncoming", fromNew["id"])["newCode"].is_null());

    // The recipient starts over: the sender's copies are held for the changed key, and
    // "Cancel send" withdraws every one of them.
    DeviceProcess &boAgain = startOver("bo-new", "bo@example.com");
    const json toNew = send(annAgain, "bo@example.com", "billing-replica");
    ASSERT_TRUE(toNew["keyChange"].is_object());
    EXPECT_TRUE(toNew["keyChange"]["changed"].get<bool>());
    EXPECT_EQ(toNew["keyChange"]["code"], ownCode(boAgain));
    const json another = send(annAgain, "bo@example.com", "billing-archive");
    EXPECT_TRUE(another["keyChange"]["changed"].get<bool>());
    EXPECT_EQ(annAgain.ok({{"cmd", "sendKeyCheck"}, {"email", "bo@example.com"}})["state"], "changed");
    const json sent = annAgain.ok({{"cmd", "sendOutgoing"}})["sends"];
    for (const auto &s : sent)
        if (s["held"].get<bool>()) annAgain.ok({{"cmd", "sendWithdraw"}, {"id", s["id"]}});
    for (const std::string &id : {toNew["id"].get<std::string>(), another["id"].get<std::string>()})
        EXPECT_EQ(entry(boAgain, "sendIncoming", id)["status"], "withdrawn");
    EXPECT_EQ(
        database()
            ->one(
                "SELECT COUNT(*) FROM sends WHERE status = 'withdrawn' AND sealed_copy IS NULL AND sealed_bytes IS NULL")
            ->integer(0),
        2);
    expectNothingSentStored();
}

TEST_P(SendEndToEnd, DeclinesBlocksLimitsAndBadInputAreAnsweredClearly)
{
    DeviceProcess &ann = person("ann", "ann@example.com");
    DeviceProcess &bo = person("bo", "bo@example.com");
    const json first = send(ann, "bo@example.com", "one");
    ann.ok({{"cmd", "sendTrust"}, {"email", "bo@example.com"}, {"key", first["keyChange"]["key"]}});

    // Declined with a block: the sender's next copy reads declined and never reaches the recipient.
    bo.ok({{"cmd", "sendDecline"}, {"id", first["id"]}, {"block", true}});
    EXPECT_EQ(entry(ann, "sendOutgoing", first["id"])["status"], "declined");
    const json blockedCopy = send(ann, "bo@example.com", "two");
    EXPECT_EQ(entry(ann, "sendOutgoing", blockedCopy["id"])["status"], "declined");
    EXPECT_EQ(bo.ok({{"cmd", "sendIncoming"}})["sends"].size(), 1u);
    const json blocked = bo.ok({{"cmd", "sendBlocked"}})["blocked"];
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked[0]["email"], "ann@example.com");
    bo.ok({{"cmd", "sendUnblock"}, {"id", blocked[0]["id"]}});
    const json third = send(ann, "bo@example.com", "three");
    EXPECT_TRUE(entry(bo, "sendIncoming", third["id"])["ready"].get<bool>());

    // The limits of this server: four waiting, seven a day.
    for (const char *label : {"four", "five", "six"}) send(ann, "bo@example.com", label);
    const json sendSeven = {{"cmd", "sendCreate"},
                            {"email", "bo@example.com"},
                            {"package", package("seven")},
                            {"note", note("seven")},
                            {"servers", 1}};
    EXPECT_EQ(codeOf(ann.failure(sendSeven)), "send_pending_limit");
    bo.ok({{"cmd", "sendDecline"}, {"id", third["id"]}});
    ann.ok(sendSeven);
    EXPECT_EQ(codeOf(bo.failure({{"cmd", "sendAccept"}, {"id", third["id"]}})), "send_gone");
    EXPECT_EQ(codeOf(ann.failure(sendSeven)), "send_daily_limit");

    // Bad input is refused before anything is stored.
    const int64_t stored = sends();
    const auto refusal = [&](DeviceProcess &d, json command) { return codeOf(d.failure(command)); };
    EXPECT_EQ(refusal(ann, {{"cmd", "sendCreate"}, {"email", "ANN@example.com"}, {"package", package("x")}}),
              "send_to_self");
    for (const char *email : {"not-an-address", "bo@", "", "bo@ex ample.com"})
        EXPECT_EQ(refusal(ann, {{"cmd", "sendCreate"}, {"email", email}, {"package", package("x")}}), "invalid_email")
            << email;
    EXPECT_EQ(
        refusal(ann, {{"cmd", "sendCreate"}, {"email", "bo@example.com"}, {"package", std::string(9 << 20, 'x')}}),
        "send_too_large");
    for (const char *id : {"../../api/v1/account", "", "ABCDEF0123456789ABCDEF0123456789"})
        EXPECT_EQ(refusal(bo, {{"cmd", "sendOpen"}, {"id", id}, {"email", "ann@example.com"}}), "invalid_id") << id;
    EXPECT_EQ(refusal(bo, {{"cmd", "sendAccept"}, {"id", "x/y"}}), "invalid_id");
    EXPECT_EQ(refusal(bo, {{"cmd", "sendUnblock"}, {"id", "../x"}}), "invalid_id");
    EXPECT_EQ(sends(), stored);
}

TEST_P(SendEndToEnd, AnAddressWithoutAnAccountIsMailedAndGetsTheCopyAfterSignUpAndTheCheck)
{
    DeviceProcess &ann = person("ann", "ann@example.com");
    const json made = send(ann, "cy@example.com", "billing-db");
    EXPECT_TRUE(made["keyChange"].is_null()) << "no key to check yet";
    const auto mails = server->get("/test/v1/outbox?to=cy@example.com").json()["mails"];
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0]["body"].get<std::string>().find("ann@example.com"), std::string::npos);
    EXPECT_TRUE(entry(ann, "sendOutgoing", made["id"])["keyChange"].is_null());

    DeviceProcess &cy = person("cy", "cy@example.com");
    const json waiting = entry(cy, "sendIncoming", made["id"]);
    EXPECT_TRUE(waiting["held"].get<bool>());
    const json held = entry(ann, "sendOutgoing", made["id"]);
    ASSERT_TRUE(held["keyChange"].is_object()) << held;
    EXPECT_EQ(held["keyChange"]["code"], ownCode(cy));
    ann.ok({{"cmd", "sendTrust"}, {"email", "cy@example.com"}, {"key", held["keyChange"]["key"]}});
    EXPECT_EQ(cy.ok({{"cmd", "sendOpen"}, {"id", made["id"]}, {"email", "ann@example.com"}})["package"],
              package("billing-db"));
    expectNothingSentStored();
}

INSTANTIATE_TEST_SUITE_P(Engines, SendEndToEnd, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace send_end_to_end
