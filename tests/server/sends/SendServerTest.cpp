// The mailbox of sent copies on quorvane-sync, on SQLite and PostgreSQL: the key directory, copies
// that leave at once or are held for the sender's check and released by another of the sender's
// devices, answers, blocks, limits, an invitation mailed to an address without an account, expiry,
// and refusals that store nothing.
#include "core_api/accountcrypto/JsonText.h"
#include "core_api/accountcrypto/TeamKeys.h"
#include "server/service/Sends.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <set>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace send_server_test {

struct Account {
    std::string email, token, id;
    Bytes boxPublic = Bytes(crypto_box_PUBLICKEYBYTES), boxSecret = Bytes(crypto_box_SECRETKEYBYTES);
    Bytes signPublic = Bytes(crypto_sign_PUBLICKEYBYTES), signSecret = Bytes(crypto_sign_SECRETKEYBYTES);
};

std::string newSendId() { return toHex(randomBytes(16)); }

class SendServerTest : public ServerFixture {
protected:
    Account account(const std::string &email, const ServerProcess *server = nullptr)
    {
        const ServerProcess &s = server ? *server : *_server;
        Account a;
        a.email = email;
        crypto_box_keypair(a.boxPublic.data(), a.boxSecret.data());
        crypto_sign_keypair(a.signPublic.data(), a.signSecret.data());
        Client client{s};
        EXPECT_EQ(s.post("/api/v1/signup/code", {{"email", email}}).status, 200);
        json body = client.registration(email, client.mailedCode(email), kPassword, kSecretKey, Bytes(64, 7));
        body["keys"]["public_key"] = toBase64(a.boxPublic);
        body["device"]["token"] = toHex(randomBytes(16));
        const auto done = s.post("/api/v1/signup/register", body);
        EXPECT_EQ(done.status, 200) << done.body;
        a.token = done.json()["session"]["token"];
        a.id = done.json()["account_id"];
        Bytes signature(crypto_sign_BYTES);
        const Bytes statement = team_keys::identityStatement(a.boxPublic, a.signPublic);
        crypto_sign_detached(signature.data(), nullptr, statement.data(), statement.size(), a.signSecret.data());
        const Bytes proofKey = *fromBase64(s.get("/api/v1/team", a.token).json()["proof_key"].get<std::string>());
        EXPECT_EQ(s.post("/api/v1/team/identity",
                         {{"signing_key", toBase64(a.signPublic)},
                          {"signature", toBase64(signature)},
                          {"key_proof", toBase64(*team_keys::keyProof(a.boxSecret, proofKey, statement))}},
                         a.token)
                      .status,
                  200);
        return a;
    }

    // A send posted by `from` as a raw request: the object's line and the copy after it.
    auto postSend(const Account &from, const std::string &contentType, const std::string &body)
    {
        return _server->raw("POST /api/v1/sends HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: " +
                            contentType + "\r\nAuthorization: Bearer " + from.token +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    // A copy to `to` sealed to their key (leaves at once), or held (sealed to the sender).
    json copyTo(const Account &to, const Bytes &copy, bool held, const std::string &id = newSendId())
    {
        json body = {{"id", id},     {"email", to.email},      {"server_count", 3},
                     {"held", held}, {"copy", toBase64(copy)}, {"note", toBase64(randomBytes(60))}};
        if (!held) {
            body["recipient_id"] = to.id;
            body["recipient_key"] = toBase64(to.boxPublic);
        }
        return body;
    }

    json incoming(const Account &a) { return _server->get("/api/v1/sends/incoming", a.token).json()["sends"]; }
    json outgoing(const Account &a) { return _server->get("/api/v1/sends/outgoing", a.token).json()["sends"]; }
    std::string post(const std::string &path, const json &body, const Account &a)
    {
        const auto r = _server->post(path, body, a.token);
        return r.status == 200 ? std::string() : r.code();
    }
    std::vector<std::string> activity(const Account &a)
    {
        std::vector<std::string> out;
        const json entries = _server->get("/api/v1/activity", a.token).json()["entries"];
        for (const auto &e : entries) out.push_back(e.value("event", ""));
        return out;
    }
};

TEST_P(SendServerTest, ACopyLeavesIsListedTakenAndFinishedAndItsBytesGo)
{
    const Account ann = account("ann@example.com"), bo = account("bo@example.com");
    // The key directory: another account's keys, none for an address without one.
    const json found = _server->post("/api/v1/sends/lookup", {{"email", " Bo@Example.com "}}, ann.token).json();
    EXPECT_EQ(found["account"]["id"], bo.id);
    EXPECT_EQ(found["account"]["public_key"], toBase64(bo.boxPublic));
    EXPECT_EQ(found["account"]["signing_key"], toBase64(bo.signPublic));
    EXPECT_TRUE(_server->post("/api/v1/sends/lookup", {{"email", "nobody@example.com"}}, ann.token)
                    .json()["account"]
                    .is_null());

    const Bytes copy = randomBytes(2 << 20); // over the usual 1 MiB body limit
    const std::string id = newSendId();
    const auto made = _server->post("/api/v1/sends", copyTo(bo, copy, false, id), ann.token);
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(made.json()["status"], "pending");
    EXPECT_GT(made.json()["expires_at"].get<int64_t>(), made.json()["server_time"].get<int64_t>());

    const json in = incoming(bo);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0]["id"], id);
    EXPECT_EQ(in[0]["sender_email"], ann.email);
    EXPECT_EQ(in[0]["sender"]["signing_key"], toBase64(ann.signPublic));
    EXPECT_EQ(in[0]["server_count"], 3);
    EXPECT_TRUE(in[0]["ready"].get<bool>());
    EXPECT_FALSE(in[0]["held"].get<bool>());
    EXPECT_TRUE(incoming(ann).empty());
    // Only the recipient takes a released copy.
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", bo.token).json()["copy"], toBase64(copy));
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", ann.token).code(), "not_found");
    // Asked for alone, the copy comes as its bytes or as their text; a refusal is JSON all the same.
    const auto alone = [&](const std::string &token, const std::string &accept) {
        return _server->raw("GET /api/v1/sends/" + id +
                            "/copy HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAccept: " + accept +
                            "\r\nAuthorization: Bearer " + token + "\r\n\r\n");
    };
    EXPECT_EQ(alone(bo.token, "text/plain").status, 200);
    EXPECT_EQ(alone(bo.token, "text/plain").body, toBase64(copy));
    EXPECT_EQ(alone(bo.token, "application/octet-stream").body, std::string(copy.begin(), copy.end()));
    for (const char *accept : {"text/plain", "application/octet-stream"})
        EXPECT_EQ(alone(ann.token, accept).code(), "not_found") << accept;

    EXPECT_EQ(post("/api/v1/sends/" + id + "/done", json::object(), ann), "send_not_accepted");
    EXPECT_EQ(post("/api/v1/sends/" + id + "/accept", json::object(), ann), "not_found");
    EXPECT_EQ(post("/api/v1/sends/" + id + "/accept", json::object(), bo), "");
    EXPECT_EQ(post("/api/v1/sends/" + id + "/accept", json::object(), bo), ""); // asked again, no change
    EXPECT_EQ(post("/api/v1/sends/" + id + "/decline", json::object(), bo), "send_gone");
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", bo.token).code(), "send_gone");
    const json out = outgoing(ann);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["status"], "accepted");
    EXPECT_TRUE(out[0]["done_at"].is_null());
    EXPECT_EQ(post("/api/v1/sends/" + id + "/done", json::object(), ann), "");
    EXPECT_TRUE(outgoing(ann)[0]["done_at"].is_number_integer());

    EXPECT_EQ(
        open()->one("SELECT COUNT(*) FROM sends WHERE sealed_copy IS NOT NULL OR sealed_bytes IS NOT NULL")->integer(0),
        0);
    const auto annEvents = activity(ann), boEvents = activity(bo);
    for (const char *e : {"send.created", "send.done"})
        EXPECT_NE(std::find(annEvents.begin(), annEvents.end(), e), annEvents.end()) << e;
    EXPECT_NE(std::find(boEvents.begin(), boEvents.end(), "send.accepted"), boEvents.end());
}

TEST_P(SendServerTest, AHeldCopyIsReleasedByAnotherDeviceOnlyToTheRecipientsKeyOrWithdrawn)
{
    const Account ann = account("ann@example.com"), bo = account("bo@example.com");
    Client client{*_server};
    const std::string annDesktop = client.signIn(ann.email).json()["session"]["token"];
    const Bytes heldCopy = randomBytes(300), released = randomBytes(400);
    const std::string id = newSendId(), other = newSendId();
    ASSERT_EQ(post("/api/v1/sends", copyTo(bo, heldCopy, true, id), ann), "");
    ASSERT_EQ(post("/api/v1/sends", copyTo(bo, heldCopy, true, other), ann), "");

    // The recipient sees it waiting for the sender's check, and cannot take it.
    const json in = incoming(bo);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_TRUE(in[0]["held"].get<bool>());
    EXPECT_FALSE(in[0]["ready"].get<bool>());
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", bo.token).code(), "not_found");
    EXPECT_EQ(post("/api/v1/sends/" + id + "/accept", json::object(), bo), "send_held");
    // The sender's list names the recipient's keys to compare.
    const json out = outgoing(ann);
    EXPECT_TRUE(out[0]["held"].get<bool>());
    EXPECT_EQ(out[0]["recipient"]["public_key"], toBase64(bo.boxPublic));

    // Another device of the sender reads the held copy and releases it, only to the key the
    // recipient has now.
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", annDesktop).json()["copy"], toBase64(heldCopy));
    Bytes stranger(crypto_box_PUBLICKEYBYTES);
    randombytes_buf(stranger.data(), stranger.size());
    const json wrongKey = {
        {"copy", toBase64(released)}, {"recipient_id", bo.id}, {"recipient_key", toBase64(stranger)}};
    EXPECT_EQ(_server->post("/api/v1/sends/" + id + "/release", wrongKey, annDesktop).code(), "send_key_changed");
    const json release = {
        {"copy", toBase64(released)}, {"recipient_id", bo.id}, {"recipient_key", toBase64(bo.boxPublic)}};
    EXPECT_EQ(_server->post("/api/v1/sends/" + id + "/release", release, bo.token).code(), "not_found");
    // Released as the app does it: the object, then the copy's bytes on a line of their own.
    json withoutCopy = release;
    withoutCopy.erase("copy");
    const std::string bytes = jsonText(withoutCopy) + "\n" + std::string(released.begin(), released.end());
    const auto releaseBytes = [&](const std::string &body) {
        return _server->raw("POST /api/v1/sends/" + id +
                            "/release HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/octet-stream\r\nAuthorization: Bearer " +
                            annDesktop + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    EXPECT_EQ(releaseBytes(jsonText(withoutCopy) + "\n").code(), "malformed_request");
    EXPECT_EQ(releaseBytes(bytes).status, 200);
    EXPECT_EQ(releaseBytes(bytes).code(), "send_released");
    EXPECT_EQ(_server->post("/api/v1/sends/" + id + "/release", release, annDesktop).code(), "send_released");
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", bo.token).json()["copy"], toBase64(released));

    // "Cancel send": the other held copy is withdrawn, and its bytes go.
    EXPECT_EQ(post("/api/v1/sends/" + other + "/withdraw", json::object(), bo), "not_found");
    EXPECT_EQ(post("/api/v1/sends/" + other + "/withdraw", json::object(), ann), "");
    EXPECT_EQ(post("/api/v1/sends/" + other + "/release", release, ann), "send_gone");
    const auto row = open()->one("SELECT status, sealed_copy, sealed_bytes FROM sends WHERE id = $1", {other});
    EXPECT_EQ(row->text(0), "withdrawn");
    EXPECT_TRUE(row->isNull(1));
    EXPECT_TRUE(row->isNull(2));
}

TEST_P(SendServerTest, ADeclineWithABlockHidesTheSendersNewCopiesUntilLifted)
{
    const Account ann = account("ann@example.com"), bo = account("bo@example.com"), cy = account("cy@example.com");
    const std::string first = newSendId();
    ASSERT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(100), false, first), ann), "");
    ASSERT_EQ(post("/api/v1/sends/" + first + "/decline", {{"block", true}}, bo), "");
    EXPECT_EQ(outgoing(ann)[0]["status"], "declined");

    // A blocked sender's copy reads declined to them, is never listed to the recipient and keeps
    // no bytes; others still reach the recipient.
    const auto later = _server->post("/api/v1/sends", copyTo(bo, randomBytes(100), false), ann.token);
    ASSERT_EQ(later.status, 200) << later.body;
    EXPECT_EQ(later.json()["status"], "declined");
    ASSERT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(100), false), cy), "");
    std::set<std::string> listed;
    for (const auto &s : incoming(bo))
        listed.insert(s["sender_email"].get<std::string>() + " " + s["status"].get<std::string>());
    EXPECT_EQ(listed, (std::set<std::string>{ann.email + " declined", cy.email + " pending"}));
    EXPECT_EQ(open()
                  ->one("SELECT COUNT(*) FROM sends WHERE hidden = 1 AND sealed_copy IS NULL AND sealed_bytes IS NULL")
                  ->integer(0),
              1);

    const json blocks = _server->get("/api/v1/sends/blocks", bo.token).json()["blocks"];
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]["email"], ann.email);
    const std::string blockId = blocks[0]["id"];
    EXPECT_EQ(post("/api/v1/sends/blocks/" + blockId + "/delete", json::object(), ann), "not_found");
    EXPECT_EQ(post("/api/v1/sends/blocks/" + blockId + "/delete", json::object(), bo), "");
    const auto again = _server->post("/api/v1/sends", copyTo(bo, randomBytes(100), false), ann.token);
    EXPECT_EQ(again.json()["status"], "pending");
    EXPECT_EQ(incoming(bo).size(), 3u);
    const auto events = activity(bo);
    for (const char *e : {"send.declined", "send.blocked", "send.unblocked"})
        EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;
}

// A copy that arrives, an answer and a withdrawal change the other side's lists: the server wakes
// the watches of that person's devices (through their personal vault), so their app reads the
// lists at once rather than at its next timed sync.
TEST_P(SendServerTest, ACopyAnAnswerAndAWithdrawalWakeTheOtherSidesDevices)
{
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "heard through PostgreSQL's NOTIFY from the server process";
    const Account ann = account("ann@example.com"), bo = account("bo@example.com");
    const auto personalOf = [&](const Account &a) {
        const json listed = _server->get("/api/v1/vaults", a.token).json();
        for (const auto &v : listed["vaults"])
            if (v["kind"] == "personal") return v["id"].get<std::string>();
        return std::string();
    };
    const std::string annVault = personalOf(ann), boVault = personalOf(bo);
    ASSERT_FALSE(annVault.empty());
    ASSERT_FALSE(boVault.empty());
    store::PostgresListener listener(_store.conninfo);
    listener.listen("qv_vault");
    // The next wake-up heard, or nothing within the wait.
    const auto next = [&]() -> std::string {
        const auto notice = listener.wait(10'000);
        return notice ? notice->payload : std::string();
    };

    const std::string first = newSendId(), second = newSendId();
    ASSERT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(100), false, first), ann), "");
    EXPECT_EQ(next(), boVault) << "the recipient's devices, to list the copy";
    ASSERT_EQ(post("/api/v1/sends/" + first + "/decline", json::object(), bo), "");
    EXPECT_EQ(next(), annVault) << "the sender's devices, to show the answer";
    ASSERT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(100), false, second), ann), "");
    EXPECT_EQ(next(), boVault);
    ASSERT_EQ(post("/api/v1/sends/" + second + "/withdraw", json::object(), ann), "");
    EXPECT_EQ(next(), boVault) << "the recipient's devices, to drop the copy";
}

TEST_P(SendServerTest, AnAddressWithoutAnAccountIsMailedAndGetsTheCopyAfterSignUpAndTheCheck)
{
    const Account ann = account("ann@example.com");
    const std::string id = newSendId();
    json body = copyTo(ann, randomBytes(200), true, id);
    body["email"] = "dee@example.com";
    ASSERT_EQ(post("/api/v1/sends", body, ann), "");
    EXPECT_EQ(post("/api/v1/sends", copyTo(ann, randomBytes(200), true), ann), "send_to_self");
    const auto mails = _server->get("/test/v1/outbox?to=dee@example.com").json()["mails"];
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0]["body"].get<std::string>().find(ann.email), std::string::npos);
    EXPECT_TRUE(outgoing(ann)[0]["recipient"].is_null());
    // A second copy to the same address the same day mails nothing more.
    body["id"] = newSendId();
    ASSERT_EQ(post("/api/v1/sends", body, ann), "");
    EXPECT_EQ(_server->get("/test/v1/outbox?to=dee@example.com").json()["mails"].size(), 1u);

    const Account dee = account("dee@example.com");
    const json in = incoming(dee);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_FALSE(in[1]["ready"].get<bool>());
    const json out = outgoing(ann);
    EXPECT_EQ(out[1]["recipient"]["id"], dee.id);
    const Bytes released = randomBytes(250);
    EXPECT_EQ(post("/api/v1/sends/" + id + "/release",
                   {{"copy", toBase64(released)}, {"recipient_id", dee.id}, {"recipient_key", toBase64(dee.boxPublic)}},
                   ann),
              "");
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", dee.token).json()["copy"], toBase64(released));
}

TEST_P(SendServerTest, BadRequestsAreRefusedClearlyAndStoreNothing)
{
    const Account ann = account("ann@example.com"), bo = account("bo@example.com");
    struct Case {
        const char *what;
        std::function<void(json &)> change;
        const char *code;
    };
    const std::vector<Case> cases = {
        {"to oneself", [&](json &b) { b["email"] = " ANN@example.com"; }, "send_to_self"},
        {"no address", [](json &b) { b["email"] = "bo.example.com"; }, "invalid_email"},
        {"two at signs", [](json &b) { b["email"] = "bo@ex@ample.com"; }, "invalid_email"},
        {"a blank inside", [](json &b) { b["email"] = "b o@example.com"; }, "invalid_email"},
        {"an id of upper case", [](json &b) { b["id"] = std::string(32, 'A'); }, "malformed_request"},
        {"a short id", [](json &b) { b["id"] = "abc"; }, "malformed_request"},
        {"an id with a slash", [](json &b) { b["id"] = std::string(31, 'a') + "/"; }, "malformed_request"},
        {"a copy that is not base64", [](json &b) { b["copy"] = "not base64!"; }, "malformed_request"},
        {"an empty copy", [](json &b) { b["copy"] = ""; }, "malformed_request"},
        {"a count of servers below zero", [](json &b) { b["server_count"] = -1; }, "malformed_request"},
        {"a text for held", [](json &b) { b["held"] = "yes"; }, "malformed_request"},
        {"a key of the wrong size", [&](json &b) { b["recipient_key"] = toBase64(randomBytes(31)); },
         "malformed_request"},
        {"a key that is not the recipient's", [&](json &b) { b["recipient_key"] = toBase64(randomBytes(32)); },
         "send_key_changed"},
        {"a note over its cap", [](json &b) { b["note"] = toBase64(randomBytes(Sends::kMaxNoteBytes + 1)); },
         "malformed_request"},
    };
    for (const auto &c : cases) {
        json body = copyTo(bo, randomBytes(64), false);
        c.change(body);
        EXPECT_EQ(post("/api/v1/sends", body, ann), c.code) << c.what;
    }
    for (const char *email : {"", "no-at-sign", "ann@example.com"})
        EXPECT_NE(post("/api/v1/sends/lookup", {{"email", email}}, ann), "") << email;
    // Bad ids in paths, and a copy over its cap (the body is refused before it is read whole).
    EXPECT_EQ(post("/api/v1/sends/" + std::string(32, 'Z') + "/accept", json::object(), bo), "not_found");
    EXPECT_EQ(_server->get("/api/v1/sends/..%2f..%2fx/copy", bo.token).code(), "not_found");
    EXPECT_EQ(post("/api/v1/sends/blocks/nothing/delete", json::object(), bo), "not_found");
    json huge = copyTo(bo, Bytes(1, 1), false);
    huge["copy"] = std::string(Sends::kMaxBodyBytes + 16, 'A');
    EXPECT_EQ(_server->post("/api/v1/sends", huge, ann.token).status, 413);
    // Other paths keep the usual 1 MiB.
    EXPECT_EQ(_server->post("/api/v1/feedback", {{"message", std::string(2 << 20, 'x')}}).status, 413);
    // Without a session nothing is answered.
    EXPECT_EQ(_server->post("/api/v1/sends", copyTo(bo, randomBytes(64), false)).code(), "unauthorized");
    EXPECT_EQ(_server->get("/api/v1/sends/incoming").code(), "unauthorized");
    EXPECT_EQ(count("sends"), 0);
}

// The form the app sends: the object on one line, the copy's base64 after it.
TEST_P(SendServerTest, ACopyOnALineAfterTheObjectIsStoredAsOneInsideItAndBadFormsStoreNothing)
{
    const Account ann = account("ann@example.com"), bo = account("bo@example.com");
    const auto postText = [&](const std::string &text) { return postSend(ann, "text/plain", text); };
    const Bytes copy = randomBytes(2 << 20);
    json inside = copyTo(bo, copy, false);
    json without = inside;
    without.erase("copy");
    struct Case {
        const char *what;
        std::string text;
        const char *code;
    };
    const std::vector<Case> refused = {
        {"the copy given twice", jsonText(inside) + "\n" + toBase64(copy), "malformed_request"},
        {"a copy that is not base64", jsonText(without) + "\nnot base64!", "malformed_request"},
        {"no copy after the line", jsonText(without) + "\n", "malformed_request"},
        {"the object over two lines", "{\n" + jsonText(without).substr(1) + "\n" + toBase64(copy), "malformed_request"},
    };
    for (const auto &c : refused) EXPECT_EQ(postText(c.text).code(), c.code) << c.what;
    EXPECT_EQ(count("sends"), 0);

    const auto made = postText(jsonText(without) + "\n" + toBase64(copy));
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(_server->get("/api/v1/sends/" + inside["id"].get<std::string>() + "/copy", bo.token).json()["copy"],
              toBase64(copy));
    EXPECT_EQ(count("sends"), 1);
}

// The form the app sends: the object on one line, the copy's bytes after it, kept as bytes and
// read back as bytes or base64; a copy an earlier server kept as base64 reads the same.
TEST_P(SendServerTest, ACopySentAsBytesIsKeptAsBytesAndBadFormsAndOneByteOverTheCapStoreNothing)
{
    const Account ann = account("ann@example.com"), bo = account("bo@example.com");
    const auto postBytes = [&](const std::string &body) { return postSend(ann, "application/octet-stream", body); };
    const auto alone = [&](const std::string &id) {
        return _server->raw("GET /api/v1/sends/" + id +
                            "/copy HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Accept: application/octet-stream\r\nAuthorization: Bearer " +
                            bo.token + "\r\n\r\n");
    };
    // Every byte value, a line feed and a NUL among them.
    Bytes copy = randomBytes(2 << 20);
    copy[0] = '\n';
    copy[1] = 0;
    const std::string raw(copy.begin(), copy.end());
    json inside = copyTo(bo, copy, false);
    json without = inside;
    without.erase("copy");
    struct Case {
        const char *what;
        std::string body;
        int status;
        const char *code;
    };
    const std::vector<Case> refused = {
        {"the copy given twice", jsonText(inside) + "\n" + raw, 400, "malformed_request"},
        {"no copy after the line", jsonText(without) + "\n", 400, "malformed_request"},
        {"no line", jsonText(without), 400, "malformed_request"},
        {"the object over two lines", "{\n" + jsonText(without).substr(1) + "\n" + raw, 400, "malformed_request"},
        {"one byte over the cap", jsonText(without) + "\n" + std::string(Sends::kMaxCopyBytes + 1, 'x'), 413,
         "too_large"},
    };
    for (const auto &c : refused) {
        const auto answer = postBytes(c.body);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.code(), c.code) << c.what;
    }
    EXPECT_EQ(count("sends"), 0);

    const std::string id = inside["id"];
    const auto made = postBytes(jsonText(without) + "\n" + raw);
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(alone(id).body, raw);
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", bo.token).json()["copy"], toBase64(copy));
    EXPECT_EQ(open()->one("SELECT sealed_bytes FROM sends WHERE id = $1", {id})->text(0), raw);
    open()->execute("UPDATE sends SET sealed_bytes = NULL, sealed_copy = $2 WHERE id = $1", {id, toBase64(copy)});
    EXPECT_EQ(alone(id).body, raw);
    EXPECT_EQ(_server->get("/api/v1/sends/" + id + "/copy", bo.token).json()["copy"], toBase64(copy));
    EXPECT_TRUE(incoming(bo)[0]["ready"].get<bool>());

    // The largest copy goes whole.
    json largest = copyTo(bo, Bytes(1, 1), false);
    largest.erase("copy");
    const auto full = postBytes(jsonText(largest) + "\n" + std::string(Sends::kMaxCopyBytes, 'y'));
    ASSERT_EQ(full.status, 200) << full.body;
    EXPECT_EQ(alone(largest["id"]).body, std::string(Sends::kMaxCopyBytes, 'y'));
}

TEST_P(SendServerTest, TheDailyPendingAndLookupLimitsHoldAndCopiesExpire)
{
    _server.reset();
    _server = startServer(
        {"--test-mode", "--send-daily-limit", "3", "--send-pending-limit", "2", "--send-lookup-limit", "2"});
    ASSERT_NE(_server->port(), 0) << _server->banner();
    const Account ann = account("ann@example.com"), bo = account("bo@example.com");
    const std::string first = newSendId();
    EXPECT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(64), false, first), ann), "");
    EXPECT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(64), true), ann), "");
    EXPECT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(64), false), ann), "send_pending_limit");
    EXPECT_EQ(post("/api/v1/sends/" + first + "/decline", json::object(), bo), "");
    EXPECT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(64), false), ann), "");
    EXPECT_EQ(post("/api/v1/sends/" + first + "/withdraw", json::object(), ann), "send_gone");
    EXPECT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(64), false), ann), "send_daily_limit");
    EXPECT_EQ(count("sends"), 3);

    EXPECT_EQ(post("/api/v1/sends/lookup", {{"email", bo.email}}, ann), "");
    EXPECT_EQ(post("/api/v1/sends/lookup", {{"email", bo.email}}, ann), "");
    EXPECT_EQ(post("/api/v1/sends/lookup", {{"email", bo.email}}, ann), "rate_limited");
    EXPECT_EQ(post("/api/v1/sends/lookup", {{"email", ann.email}}, bo), ""); // counted per account

    // Past their fourteen days the waiting copies expire and let go of their bytes; the next day
    // the daily count starts again.
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 15 * 24 * 3600'000LL}}).status, 200);
    const json out = outgoing(ann);
    ASSERT_EQ(out.size(), 3u);
    for (const auto &s : out)
        if (s["id"] != first) {
            EXPECT_EQ(s["status"], "expired");
        }
    const std::string waiting = out[0]["id"] == first ? out[1]["id"] : out[0]["id"];
    EXPECT_EQ(post("/api/v1/sends/" + waiting + "/accept", json::object(), bo), "send_gone");
    EXPECT_EQ(post("/api/v1/sends", copyTo(bo, randomBytes(64), false), ann), "");
    EXPECT_EQ(open()->one("SELECT COUNT(*) FROM sends WHERE sealed_bytes IS NOT NULL")->integer(0), 1);
}

// Sealed copies are coded by table; it must write what the constant-time encoder writes, and take
// and refuse exactly what the constant-time decoder does.
TEST(SealedBase64, AgreesWithTheConstantTimeCoder)
{
    for (size_t n = 0; n <= 40; ++n) {
        const Bytes bytes = randomBytes(n);
        EXPECT_EQ(fromBase64Sealed(toBase64(bytes), 64), std::optional<Bytes>(bytes)) << n;
    }
    for (const char *text : {"A",      "AB",       "ABC",      "AB==",     "AA==",     "AAA=", "AAB=",
                             "A===",   "====",     "AA=A",     "AA==AAAA", "AAAA====", "-_-_", "AA AA",
                             "AAAA\n", "AAAAAA==", "AAAAAAA=", "AAAAAAB=", "//8=",     "/w==", "+/+/",
                             "ZZZZ",   "Zm9v",     "Zm9vYg==", "Zm9vYmE=", "Zm9vYmF="})
        EXPECT_EQ(fromBase64Sealed(text, 64), fromBase64(text, 64)) << text;
    // The size limit: exactly `maxBytes` is taken, one more is not.
    EXPECT_TRUE(fromBase64Sealed(toBase64(Bytes(5, 1)), 5));
    EXPECT_FALSE(fromBase64Sealed(toBase64(Bytes(6, 1)), 5));
    EXPECT_FALSE(fromBase64(toBase64(Bytes(6, 1)), 5));
    // And encoded by table: the constant-time encoder's text, added after what is there.
    for (size_t n = 0; n <= 40; ++n) {
        const Bytes bytes = randomBytes(n);
        std::string text = "head";
        appendBase64Sealed(text, bytes);
        EXPECT_EQ(text, "head" + toBase64(bytes)) << n;
    }
    const Bytes all = [] {
        Bytes b;
        for (int i = 0; i < 256 * 3; ++i) b.push_back(uint8_t(i * 7));
        return b;
    }();
    std::string text;
    appendBase64Sealed(text, all);
    EXPECT_EQ(text, toBase64(all));
}

// Answers and requests are written by the faster writer; its text must be nlohmann's, byte for byte.
TEST(JsonText, WritesWhatNlohmannWrites)
{
    const std::string copy(70000, 'A');
    const json values[] = {
        json(),
        json::object(),
        json::array(),
        json{{"copy", copy + "+/=="}, {"server_time", 1734740000000}, {"held", false}},
        json{{"tab", "a\tb"},
             {"quote", "say \"hi\""},
             {"slash", "C:\\x"},
             {"nl", "one\ntwo"},
             {"ctl", std::string(1, '\x01')}},
        json{{"utf8", "Bj\xc3\xb6rk \xe2\x80\xae bidi"}, {"del", "a\x7f"}, {"empty", ""}},
        json{{"n", json::array({1, -2, 3.5, 1e300, 0.1, nullptr, true})},
             {"nested", {{"a", {{"b", json::array({"x"})}}}}}},
        json::array({"plain", json::object(), json::array({json::array()}), "~!@#$%^&*()_+{}|:<>?`-=[];',./"}),
    };
    for (const json &value : values) EXPECT_EQ(qvsync::jsonText(value), value.dump()) << value.dump();
    const nlohmann::ordered_json ordered = {{"z", 1}, {"a", "text"}, {"m", {{"y", "\u00e9"}, {"b", nullptr}}}};
    EXPECT_EQ(qvsync::jsonText(ordered), ordered.dump());
    EXPECT_THROW(qvsync::jsonText(json{{"bad", "\xff\xfe"}}), json::type_error) << "not UTF-8, as nlohmann refuses it";
}

INSTANTIATE_TEST_SUITE_P(Engines, SendServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace send_server_test
