#include "VaultOpsFixture.h"

#include "support/ServerProcess.h"

#include <regex>

namespace vault_ops_test {

// Proving an address for sign-up through the real core against quorvane-sync on loopback: the
// core's operations reach the server, and the server's refusals arrive as the error line.
TEST_F(VaultOps, SignUpCodesGoThroughTheSyncServer)
{
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()});
    ASSERT_NE(server.port(), 0) << server.banner();
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port());

    EXPECT_EQ(failureOf(core::vault::accountSendCode(address + "/", " Ann@Example.com ", std::nullopt)), "");
    const auto mails = server.get("/test/v1/outbox?to=ann@example.com").json()["mails"];
    ASSERT_EQ(mails.size(), 1u);
    std::smatch m;
    const std::string body = mails[0]["body"];
    ASSERT_TRUE(std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")));
    const std::string code = m[1].str();
    const std::string wrong = code == "000000" ? "000001" : "000000";

    const std::string refused = failureOf(core::vault::accountCheckCode(address, "ann@example.com", wrong));
    EXPECT_EQ(refused.substr(0, refused.find('|')), "400") << refused;
    EXPECT_EQ(refusalCode(refused), "email_verification_failed") << refused;
    EXPECT_EQ(failureOf(core::vault::accountCheckCode(address, "ann@example.com", code)), "");

    struct Case {
        const char *what;
        std::string server;
        const char *code;
    } cases[] = {
        {"plain HTTP to another machine", "http://sync.example.com", "invalid_server"},
        {"not an address", "sync server", "invalid_server"},
        {"nobody listening", "http://127.0.0.1:1", "network"},
    };
    for (const auto &c : cases) {
        const std::string text = failureOf(core::vault::accountSendCode(c.server, "ann@example.com", std::nullopt));
        EXPECT_EQ(text.substr(0, 2), "0|") << c.what << ": " << text;
        EXPECT_EQ(refusalCode(text), c.code) << c.what << ": " << text;
    }
    const std::string invalid = failureOf(core::vault::accountSendCode(address, "not an address", std::nullopt));
    EXPECT_EQ(refusalCode(invalid), "invalid_email") << invalid;
}

} // namespace vault_ops_test
