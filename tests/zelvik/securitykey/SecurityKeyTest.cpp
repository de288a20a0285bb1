// Security keys made by the core: on the software authenticator, the key files and public keys
// that OpenSSH's ssh-keygen reads back, and each failure's code; through the real libzelvik.so
// and libfido2, the machine without a device answers "no_device".

#include "zelvik/securitykey/SecurityKeys.h"

#include "tests/support/RealCore.h"
#include "tests/support/securitykey/SoftAuthenticator.h"
#include "tests/support/sshd/TestSshd.h"
#include "zelvik/keys/SecurityKeyFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using qv::test::SoftAuthenticator;
using zelvik::securitykey::createSecurityKey;

std::string skFileText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string typeAndBlob(const std::string &line) { return line.substr(0, line.find(' ', line.find(' ') + 1)); }

class SecurityKeyCreation : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qv-sk-XXXXXX";
        _folder = mkdtemp(pattern);
        zelvik::securitykey::setAuthenticator(_device);
    }
    void TearDown() override
    {
        zelvik::securitykey::setAuthenticator(nullptr);
        fs::remove_all(_folder);
    }
    // Runs ssh-keygen; its output.
    std::pair<int, std::string> keygen(std::vector<std::string> args)
    {
        args.insert(args.begin(), "/usr/bin/ssh-keygen");
        const std::string out = (_folder / ("keygen-" + std::to_string(++_runs) + ".out")).string();
        const int status = qv::test::TestSshd::runProgram(args, out);
        return {status, skFileText(out)};
    }

    std::shared_ptr<SoftAuthenticator> _device = std::make_shared<SoftAuthenticator>();
    fs::path _folder;
    int _runs = 0;
};

TEST_F(SecurityKeyCreation, MakesKeyFilesThatOpenSshReads)
{
    const struct {
        const char *algorithm;
        bool verify;
        bool resident;
        bool deviceMakesEd25519;
        const char *type;
    } cases[] = {
        {"auto", false, false, true, "sk-ssh-ed25519@openssh.com"},
        {"auto", false, false, false, "sk-ecdsa-sha2-nistp256@openssh.com"},
        {"ed25519", true, false, true, "sk-ssh-ed25519@openssh.com"},
        {"ecdsa", false, true, true, "sk-ecdsa-sha2-nistp256@openssh.com"},
        {"ecdsa", true, true, true, "sk-ecdsa-sha2-nistp256@openssh.com"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.algorithm) + " " + std::to_string(n));
        _device->makesEd25519 = c.deviceMakesEd25519;
        const auto outcome = createSecurityKey("work laptop", "ssh:", c.algorithm, c.verify, c.resident, std::nullopt);
        ASSERT_TRUE(std::holds_alternative<wire::SecurityKeyOutcomeCreated>(outcome));
        const auto &made = std::get<wire::SecurityKeyOutcomeCreated>(outcome);
        EXPECT_EQ(made.publicKey.substr(0, made.publicKey.find(' ')), c.type);
        EXPECT_EQ(made.ed25519, std::string(c.type).starts_with("sk-ssh-ed25519"));
        EXPECT_TRUE(made.publicKey.ends_with(" work laptop"));

        const fs::path file = _folder / ("id_sk" + std::to_string(++n));
        std::ofstream(file) << made.privateKey;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(file.string() + ".pub") << made.publicKey << "\n";
        // OpenSSH reads the private file back to the same public key, and agrees on the print.
        const auto [derived, line] = keygen({"-y", "-f", file.string()});
        EXPECT_EQ(derived, 0) << line;
        EXPECT_EQ(typeAndBlob(line), typeAndBlob(made.publicKey));
        const auto [listed, print] = keygen({"-l", "-f", file.string() + ".pub"});
        EXPECT_EQ(listed, 0);
        EXPECT_NE(print.find(" " + made.fingerprint + " "), std::string::npos) << print;

        const auto parts = zelvik::keys::readSecurityKeyFile(made.privateKey, std::nullopt);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->application, "ssh:");
        EXPECT_EQ(parts->flags,
                  zelvik::keys::kSkUserPresence | (c.verify ? zelvik::keys::kSkUserVerification : 0) |
                      (c.resident ? zelvik::keys::kSkResident : 0));
    }
}

TEST_F(SecurityKeyCreation, FailuresAnswerTheirCodes)
{
    const struct {
        const char *what;
        const char *application;
        const char *algorithm;
        bool plugged;
        bool makesEd25519;
        std::optional<std::string> devicePin;
        bool verify;
        std::optional<std::string> pin;
        const char *code;
    } cases[] = {
        {"capital SSH", "SSH:x", "auto", true, true, {}, false, {}, "invalid_application"},
        {"a space", "ssh:a b", "auto", true, true, {}, false, {}, "invalid_application"},
        {"another word", "web:x", "auto", true, true, {}, false, {}, "invalid_application"},
        {"unknown type", "ssh:", "rsa", true, true, {}, false, {}, "unsupported_algorithm"},
        {"no device", "ssh:", "auto", false, true, {}, false, {}, "no_device"},
        {"no Ed25519 on it", "ssh:", "ed25519", true, false, {}, false, {}, "unsupported_algorithm"},
        {"PIN needed", "ssh:", "auto", true, true, "123456", true, {}, "pin_required"},
        {"PIN wrong", "ssh:", "auto", true, true, "123456", true, "654321", "wrong_pin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        _device->plugged = c.plugged;
        _device->makesEd25519 = c.makesEd25519;
        _device->pin = c.devicePin;
        const int before = _device->makes;
        const auto outcome = createSecurityKey("x", c.application, c.algorithm, c.verify, false, c.pin);
        ASSERT_TRUE(std::holds_alternative<wire::SecurityKeyOutcomeFailed>(outcome));
        EXPECT_EQ(std::get<wire::SecurityKeyOutcomeFailed>(outcome).code, c.code);
        EXPECT_FALSE(std::get<wire::SecurityKeyOutcomeFailed>(outcome).message.empty());
        // Bad input never reaches the device.
        if (std::string(c.code) == "invalid_application" || std::string(c.algorithm) == "rsa") {
            EXPECT_EQ(_device->makes, before);
        }
    }
    // The right PIN makes the key.
    _device->pin = "123456";
    EXPECT_TRUE(std::holds_alternative<wire::SecurityKeyOutcomeCreated>(
        createSecurityKey("x", "ssh:", "auto", true, false, std::string("123456"))));
}

// Through libzelvik.so and libfido2 on this machine, which has no security key: the Part's error.
TEST(SecurityKeyThroughTheCore, NoDeviceIsNoDevice)
{
    for (const auto &entry : fs::directory_iterator("/dev"))
        if (entry.path().filename().string().starts_with("hidraw"))
            GTEST_SKIP() << "a HID device is attached: the answer would depend on it";
    qv::test::RealCore &core = qv::test::RealCore::instance();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    wire::Writer args;
    wire::encode(args, std::string("Work key"));
    wire::encode(args, std::string("ssh:"));
    wire::encode(args, std::string("auto"));
    wire::encode(args, false);
    wire::encode(args, false);
    wire::encode(args, std::optional<std::string>());
    const auto message = core.next(core.callAsync(225, args), std::chrono::seconds(60));
    ASSERT_TRUE(message);
    ASSERT_EQ(message->at(0), uint8_t(wire::ReplyAction::Success));
    wire::Reader reader(message->data() + 1, message->size() - 1);
    wire::SecurityKeyOutcome outcome;
    wire::decode(reader, outcome);
    ASSERT_TRUE(std::holds_alternative<wire::SecurityKeyOutcomeFailed>(outcome));
    EXPECT_EQ(std::get<wire::SecurityKeyOutcomeFailed>(outcome).code, "no_device");
}

} // namespace
