// tools.keyExport through the real core: a side connection to a throw-away sshd as its password
// user, whose home starts without ~/.ssh.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/ops/ToolsOps.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>

namespace {

using qv::test::RealCore;
using qv::test::TestSshd;
using Log = qv::test::StreamLog<wire::TerminalEvent>;
namespace fs = std::filesystem;

enum : int32_t { kAnswerHostKey = 44, kConnectionClose = 90, kConnectionOpen = 96 };

RealCore &core() { return RealCore::instance(); }

struct Answer {
    std::optional<std::string> value;
    std::string error;
};

Answer exportKey(uint64_t connection, const std::string &line)
{
    const RealCore::Message reply = core().async(wire::ops::tools::KeyExport::id, connection, line);
    if (reply.empty()) return {std::nullopt, "no reply"};
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    if (reply[0] != uint8_t(wire::ReplyAction::Success)) {
        wire::CoreErrorRecord error;
        wire::decode(reader, error);
        return {std::nullopt, error.message};
    }
    std::string out;
    wire::decode(reader, out);
    return {out, {}};
}

wire::GeneratedKeyResult generated(const std::string &kind)
{
    const auto reply = core().async(wire::ops::tools::KeyGenerate::id, kind, std::optional<std::string>{},
                                    std::string("exported"));
    wire::GeneratedKeyResult out;
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Success)) return out;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::decode(reader, out);
    return out;
}

std::string contentOf(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t modeOf(const fs::path &p)
{
    struct stat s { };
    EXPECT_EQ(::stat(p.c_str(), &s), 0) << p;
    return s.st_mode & 07777;
}

// Signs in as `user` with the key alone, through libssh.
bool signsInWith(const TestSshd &sshd, const std::string &user, const std::string &privateKey)
{
    ssh_key raw = nullptr;
    if (ssh_pki_import_privkey_base64(privateKey.c_str(), "", nullptr, nullptr, &raw) != SSH_OK) return false;
    std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)> key(raw, ssh_key_free);
    std::unique_ptr<ssh_session_struct, decltype(&ssh_free)> session(ssh_new(), ssh_free);
    const std::string host = sshd.address();
    const unsigned port = sshd.port();
    bool noConfig = false;
    ssh_options_set(session.get(), SSH_OPTIONS_HOST, host.c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_PORT, &port);
    ssh_options_set(session.get(), SSH_OPTIONS_USER, user.c_str());
    ssh_options_set(session.get(), SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    const std::string knownHosts = sshd.folder() + "/client_known_hosts";
    ssh_options_set(session.get(), SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    if (ssh_connect(session.get()) != SSH_OK) return false;
    const bool ok = ssh_userauth_publickey(session.get(), nullptr, key.get()) == SSH_AUTH_SUCCESS;
    ssh_disconnect(session.get());
    return ok;
}

class KeyExportCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        TestSshd::Options options;
        options.passwordUserOwnKeys = true;
        sshd = std::make_unique<TestSshd>(options);
        sshd->start();
        if (!sshd->passwordUser()) GTEST_SKIP() << sshd->passwordSkipReason();
        const passwd *entry = getpwnam(sshd->passwordUser()->name.c_str());
        ASSERT_TRUE(entry);
        home = entry->pw_dir;
        fs::remove_all(home / ".ssh");
        wire::SshHop hop;
        hop.address = sshd->address();
        hop.port = sshd->port();
        hop.username = sshd->passwordUser()->name;
        hop.auths.push_back(wire::SshAuthPassword{sshd->passwordUser()->password});
        side = 8'810'000 + uint64_t(::getpid() % 1000);
        port = core().stream(kConnectionOpen, side, hop, std::vector<wire::SshHop>{});
        bool answered = false;
        const Log log = core().waitForLog<wire::TerminalEvent>(port, [&](const Log &l) {
            for (const auto &e : l.events) {
                if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                    core().async(kAnswerHostKey, q->requestId, true);
                    answered = true;
                }
                if (std::holds_alternative<wire::TerminalEventConnected>(e)) return true;
            }
            return l.closed;
        });
        ASSERT_FALSE(log.closed) << log.error;
        opened = true;
    }
    void TearDown() override
    {
        if (opened) {
            core().async(kConnectionClose, side);
            core().waitForLog<wire::TerminalEvent>(port, [](const Log &l) { return l.closed; });
        }
        sshd.reset();
    }

    std::unique_ptr<TestSshd> sshd;
    fs::path home;
    uint64_t side = 0;
    int64_t port = 0;
    bool opened = false;
};

TEST_F(KeyExportCore, AddsTheKeyOnceWithOwnerOnlyModesAndItSignsIn)
{
    const wire::GeneratedKeyResult key = generated("ed25519");
    ASSERT_FALSE(key.publicKey.empty());
    ASSERT_FALSE(fs::exists(home / ".ssh"));
    EXPECT_FALSE(signsInWith(*sshd, sshd->passwordUser()->name, key.privateKey));

    const Answer first = exportKey(side, key.publicKey);
    ASSERT_TRUE(first.value) << first.error;
    EXPECT_EQ(*first.value, "Added");
    EXPECT_EQ(modeOf(home / ".ssh"), 0700u);
    EXPECT_EQ(modeOf(home / ".ssh/authorized_keys"), 0600u);
    EXPECT_EQ(contentOf(home / ".ssh/authorized_keys"), key.publicKey + "\n");
    EXPECT_TRUE(signsInWith(*sshd, sshd->passwordUser()->name, key.privateKey)) << sshd->log();

    // Again, and with another comment: the same key is there already.
    const std::string typeAndBlob = key.publicKey.substr(0, key.publicKey.rfind(' '));
    for (const std::string &again : {key.publicKey, typeAndBlob + " another comment", "  " + typeAndBlob + "\n"}) {
        const Answer second = exportKey(side, again);
        ASSERT_TRUE(second.value) << second.error;
        EXPECT_NE(*second.value, "Added");
    }
    EXPECT_EQ(contentOf(home / ".ssh/authorized_keys"), key.publicKey + "\n");

    // A second key goes on its own line, after a last line that had no line end.
    {
        std::ofstream(home / ".ssh/authorized_keys", std::ios::app) << "# kept by hand";
    }
    const wire::GeneratedKeyResult other = generated("rsa2048");
    const Answer third = exportKey(side, other.publicKey);
    ASSERT_TRUE(third.value) << third.error;
    EXPECT_EQ(*third.value, "Added");
    EXPECT_EQ(contentOf(home / ".ssh/authorized_keys"), key.publicKey + "\n# kept by hand\n" + other.publicKey + "\n");
}

TEST_F(KeyExportCore, RefusesLinesThatAreNotOneKey)
{
    const wire::GeneratedKeyResult key = generated("ed25519");
    const wire::GeneratedKeyResult rsa = generated("rsa2048");
    ASSERT_TRUE(exportKey(side, key.publicKey).value);
    const std::string before = contentOf(home / ".ssh/authorized_keys");
    const std::string rsaBlob = rsa.publicKey.substr(8, rsa.publicKey.find(' ', 8) - 8);
    for (const std::string &line : {
             "command=\"/bin/sh\" " + rsa.publicKey,
             "from=\"10.0.0.1\" " + rsa.publicKey,
             rsa.publicKey + "\n" + key.publicKey,
             rsa.publicKey + "\r" + "ssh-ed25519 AAAA",
             "ssh-ed25519 " + rsaBlob, // a blob of another type
             std::string("ssh-rsa"),
             std::string("ssh-rsa not-base64!"),
             rsa.publicKey + " comment\x1b[2J",
             std::string(),
         }) {
        SCOPED_TRACE(line);
        const Answer refused = exportKey(side, line);
        EXPECT_FALSE(refused.value);
        EXPECT_EQ(refused.error, "The public key must be one line: its type, its key data and an optional comment");
    }
    EXPECT_EQ(contentOf(home / ".ssh/authorized_keys"), before);
}

} // namespace
