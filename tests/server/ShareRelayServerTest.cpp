// The relay of shared terminals over HTTP: who may register a share, what an invite lets in and
// for how long, and how join codes hold up against guessing. The sockets are tested through the
// core (tests/zelvik/share).
#include "support/AccountClient.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace {

class ShareRelayServerTest : public ServerFixture {
protected:
    Reply postAsHost(const std::string &target, const std::string &secret) const
    {
        return _server->post(target, {{"secret", secret}});
    }
    void moveClock(int64_t offsetMs) const
    {
        ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", offsetMs}}).status, 200);
    }
};

TEST_P(ShareRelayServerTest, OnlyASignedInDeviceSharesAndATerminalIsSharedOnce)
{
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t1"}}).code(), "sign_in_required");
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t1"}}, std::string(64, 'a')).code(), "sign_in_required");
    Client client{*_server};
    TwoDevices devices;
    ASSERT_NO_FATAL_FAILURE(twoDevices(client, "host@example.com", devices));
    const std::string token = devices.laptop;
    const Reply first = _server->post("/api/v1/shares", {{"terminal", "t1"}}, token);
    ASSERT_EQ(first.status, 200) << first.body;
    const json share = first.json();
    EXPECT_EQ(share["code"].get<std::string>().size(), 8u);
    EXPECT_EQ(share["max_guests"], 8);
    EXPECT_EQ(share["invite_expires_at"].get<int64_t>() + 8 * 3600 * 1000 - 10 * 60 * 1000,
              share["expires_at"].get<int64_t>());
    // Another device of the account is refused the terminal (the same device would end its share).
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t1"}}, devices.desktop).code(), "share_active");
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t2"}}, token).status, 200);

    // The host ends it without its socket: only with its secret, and ending it twice is no refusal;
    // the terminal can be shared again at once.
    const std::string endPath = "/api/v1/shares/" + share["share"].get<std::string>() + "/end";
    EXPECT_EQ(postAsHost(endPath, std::string(64, 'b')).code(), "unauthorized");
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t1"}}, devices.desktop).code(), "share_active");
    EXPECT_EQ(postAsHost(endPath, share["secret"]).status, 200);
    EXPECT_EQ(postAsHost(endPath, share["secret"]).status, 200);
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t1"}}, devices.desktop).status, 200);
}

TEST_P(ShareRelayServerTest, AnInviteLetsOneGuestInForTenMinutes)
{
    const std::string token = Client{*_server}.signUp("host@example.com");
    const json share = _server->post("/api/v1/shares", {{"terminal", "t"}}, token).json();
    const std::string secret = share["secret"];
    const std::string invitePath = "/api/v1/shares/" + share["share"].get<std::string>() + "/invite";

    struct Case {
        const char *what;
        json body;
        const char *code; // empty: let in
    };
    const json byLink{{"invite", share["invite"]}};
    std::string spaced = share["code"];
    spaced = spaced.substr(0, 4) + "-" + spaced.substr(4);
    for (auto &c : spaced) c = static_cast<char>(std::tolower(c));
    const Case first[] = {
        {"not a link", {{"invite", "zz"}}, "invalid_link"},
        {"not a code", {{"code", "ABC"}}, "invalid_link"},
        {"an unknown link", {{"invite", std::string(32, '0')}}, "invite_gone"},
        {"an unknown code", {{"code", "ABCDEFGH"}}, "code_gone"},
        {"the link", byLink, ""},
        {"the link again", byLink, "invite_gone"},
        {"its code, as a person types it", {{"code", spaced}}, "code_gone"},
    };
    for (const auto &c : first) {
        const Reply r = _server->post("/api/v1/shares/join", c.body);
        EXPECT_EQ(r.code(), c.code) << c.what << ": " << r.body;
        if (!*c.code) {
            EXPECT_EQ(r.json()["share"], share["share"]);
            EXPECT_EQ(r.json()["guest"].get<std::string>().size(), 32u);
        }
    }

    // A new invite ends the one before; its code lets in once, and not after ten minutes.
    const Reply renewed = postAsHost(invitePath, secret);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    const Reply stale = postAsHost(invitePath, secret);
    EXPECT_EQ(_server->post("/api/v1/shares/join", {{"code", renewed.json()["code"]}}).code(), "code_gone");
    EXPECT_EQ(_server->post("/api/v1/shares/join", {{"code", stale.json()["code"]}}).status, 200);
    std::string wrong = secret;
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    EXPECT_EQ(postAsHost(invitePath, wrong).status, 401);
    const json late = postAsHost(invitePath, secret).json();
    moveClock(10 * 60 * 1000 + 1);
    EXPECT_EQ(_server->post("/api/v1/shares/join", {{"invite", late["invite"]}}).code(), "invite_gone");
    EXPECT_EQ(_server->post("/api/v1/shares/join", {{"code", late["code"]}}).code(), "code_gone");
}

TEST_P(ShareRelayServerTest, GuestsAreBoundedAndCodeGuessesSlowedPerClientAddress)
{
    const std::string token = Client{*_server}.signUp("host@example.com");
    const json share = _server->post("/api/v1/shares", {{"terminal", "t"}}, token).json();
    const std::string invitePath = "/api/v1/shares/" + share["share"].get<std::string>() + "/invite";
    ASSERT_EQ(_server->post("/api/v1/shares/join", {{"code", share["code"]}}).status, 200);
    for (int i = 1; i < 8; ++i) {
        const json invite = postAsHost(invitePath, share["secret"]).json();
        ASSERT_EQ(_server->post("/api/v1/shares/join", {{"invite", invite["invite"]}}).status, 200) << i;
    }
    const json ninth = postAsHost(invitePath, share["secret"]).json();
    EXPECT_EQ(_server->post("/api/v1/shares/join", {{"invite", ninth["invite"]}}).code(), "guest_limit");

    // Ten wrong codes from one address; the right one from there waits, from another it does not.
    const json other = _server->post("/api/v1/shares", {{"terminal", "u"}}, token).json();
    for (const char last : std::string("23456789AB"))
        EXPECT_EQ(
            _server->postFrom("127.0.0.3", "/api/v1/shares/join", {{"code", std::string("ZZZZZZZ") + last}}).code(),
            "code_gone");
    EXPECT_EQ(_server->postFrom("127.0.0.3", "/api/v1/shares/join", {{"code", other["code"]}}).code(), "rate_limited");
    EXPECT_EQ(_server->postFrom("127.0.0.4", "/api/v1/shares/join", {{"code", other["code"]}}).status, 200);
}

// Shares live in the process that holds their sockets; the store counts code guesses.
// Shares live in the relay's memory: an account holds a bounded number at once, a terminal shared
// again replaces its own, and one that ended frees its place.
TEST_P(ShareRelayServerTest, AnAccountHoldsABoundedNumberOfShares)
{
    Client client{*_server};
    const std::string token = client.signUp("many@example.com");
    json first;
    for (int i = 0; i < 32; ++i) {
        const Reply made = _server->post("/api/v1/shares", {{"terminal", "t" + std::to_string(i)}}, token);
        ASSERT_EQ(made.status, 200) << i << ": " << made.body;
        if (i == 0) first = made.json();
    }
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "one more"}}, token).code(), "share_limit");
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t5"}}, token).status, 200);
    const std::string endPath = "/api/v1/shares/" + first["share"].get<std::string>() + "/end";
    ASSERT_EQ(postAsHost(endPath, first["secret"]).status, 200);
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "one more"}}, token).status, 200);
    // Another account is not held up by this one.
    EXPECT_EQ(_server->post("/api/v1/shares", {{"terminal", "t0"}}, client.signUp("other@example.com")).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, ShareRelayServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

} // namespace
