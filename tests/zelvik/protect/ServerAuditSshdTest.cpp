// The server audit against a real OpenSSH server on loopback, started with chosen algorithms and
// host keys; and the same audit through the real libzelvik.so, as the app calls it.

#include "zelvik/protect/RsaHostKeyProbe.h"
#include "zelvik/protect/ServerAudit.h"
#include "zelvik/protect/ServerAuditError.h"

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/protect/FakeSshServer.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/ProtectRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <set>

namespace zelvik::protect {
namespace {

using qv::test::TestSshd;

std::unique_ptr<TestSshd> startedSshd(TestSshd::Options options)
{
    options.passwordUser = false;
    options.logLevel = "DEBUG1";
    auto sshd = std::make_unique<TestSshd>(std::move(options));
    sshd->start();
    return sshd;
}

std::set<std::string> idsOf(const wire::ServerAudit &audit)
{
    std::set<std::string> ids;
    for (const auto &item : audit.items) ids.insert(item.id);
    return ids;
}

const wire::AuditItem *findItem(const wire::ServerAudit &audit, const std::string &id)
{
    for (const auto &item : audit.items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// OpenSSH's own defaults still offer SHA-1 and 64-bit-tag MACs (for old clients), which the audit
// lists for review; its key exchanges, host key types and ciphers are all sound.
TEST(ServerAuditSshd, TheStockConfigurationIsOnlyAskedToReviewItsOlderMacs)
{
    const auto sshd = startedSshd({});
    const auto audit = ServerAuditor().audit(sshd->address(), sshd->port());
    EXPECT_EQ(audit.banner.rfind("SSH-2.0-OpenSSH_", 0), 0u) << audit.banner;
    for (const auto &item : audit.items) {
        if (item.titleKey == "weak.mac") {
            EXPECT_EQ(item.severity, 1) << item.id;
            EXPECT_TRUE(item.textKeys == std::vector<std::string>{"why.mac-sha1"} ||
                        item.textKeys == std::vector<std::string>{"why.umac-64"})
                << item.id;
            continue;
        }
        // Not protocol 1, a post-quantum exchange (OpenSSH 9.0 and later), strict key exchange
        // against Terrapin: only a version advisory can remain.
        EXPECT_EQ(item.titleKey, "openssh.advisory") << item.id;
    }
    EXPECT_TRUE(std::is_sorted(audit.items.begin(), audit.items.end(),
                               [](const auto &a, const auto &b) { return a.severity > b.severity; }));
}

TEST(ServerAuditSshd, AModernConfigurationHasNoWeakAlgorithm)
{
    TestSshd::Options options;
    options.rsaHostKeyBits = 3072;
    options.extraConfig = {"MACs hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,umac-128-etm@openssh.com"};
    const auto sshd = startedSshd(options);
    const auto audit = ServerAuditor().audit(sshd->address(), sshd->port());
    for (const auto &item : audit.items) EXPECT_EQ(item.titleKey, "openssh.advisory") << item.id;
}

TEST(ServerAuditSshd, FindsTheWeakAlgorithmsAServerIsConfiguredToOffer)
{
    TestSshd::Options options;
    options.kexAlgorithms = "curve25519-sha256,diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,"
                            "diffie-hellman-group-exchange-sha1";
    options.rsaHostKeyBits = 3072;
    options.extraConfig = {
        "Ciphers aes128-ctr,3des-cbc,aes256-cbc",
        "MACs hmac-sha2-256,hmac-md5,hmac-sha1,hmac-sha1-96,umac-64@openssh.com",
        "HostKeyAlgorithms ssh-ed25519,rsa-sha2-512,ssh-rsa",
    };
    const auto sshd = startedSshd(options);
    const auto audit = ServerAuditor().audit(sshd->address(), sshd->port());
    const std::set<std::string> expected = {"kex:diffie-hellman-group1-sha1",
                                            "kex:diffie-hellman-group14-sha1",
                                            "kex:diffie-hellman-group-exchange-sha1",
                                            "hostkey:ssh-rsa",
                                            "cipher:3des-cbc",
                                            "cipher:aes256-cbc",
                                            "mac:hmac-md5",
                                            "mac:hmac-sha1",
                                            "mac:hmac-sha1-96",
                                            "mac:umac-64@openssh.com",
                                            "kex.no-post-quantum"};
    std::set<std::string> found = idsOf(audit);
    std::erase_if(found, [](const std::string &id) { return id.rfind("advisory.", 0) == 0; });
    EXPECT_EQ(found, expected) << sshd->log();

    const wire::AuditItem *logjam = findItem(audit, "kex:diffie-hellman-group1-sha1");
    ASSERT_NE(logjam, nullptr);
    EXPECT_EQ(logjam->titleKey, "weak.kex");
    EXPECT_EQ(logjam->textKeys, std::vector<std::string>{"why.logjam"});
    EXPECT_EQ(logjam->severity, 2);
    EXPECT_EQ(logjam->value, "diffie-hellman-group1-sha1");
    const wire::AuditItem *sha1 = findItem(audit, "mac:hmac-sha1");
    ASSERT_NE(sha1, nullptr);
    EXPECT_EQ(sha1->textKeys, std::vector<std::string>{"why.mac-sha1"});
    EXPECT_EQ(sha1->severity, 1);
}

struct RsaCase {
    int bits;
    const char *expectedTitleKey; // empty: no finding
};

class ServerAuditRsaHostKey : public testing::TestWithParam<RsaCase> { };

TEST_P(ServerAuditRsaHostKey, MeasuresTheKeyOverAKeyExchange)
{
    TestSshd::Options options;
    options.rsaHostKeyBits = GetParam().bits;
    const auto sshd = startedSshd(options);
    std::string reason;
    EXPECT_EQ(measureRsaHostKey(sshd->address(), sshd->port(), std::chrono::seconds(15), &reason), GetParam().bits)
        << reason << "\n"
        << sshd->log();

    const auto audit = ServerAuditor().audit(sshd->address(), sshd->port());
    const wire::AuditItem *item = findItem(audit, "hostkey.rsa-size");
    if (std::string(GetParam().expectedTitleKey).empty()) {
        EXPECT_EQ(item, nullptr);
        return;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->titleKey, GetParam().expectedTitleKey);
    EXPECT_EQ(item->value, std::to_string(GetParam().bits));
    // The measuring connection ends before authentication: sshd saw no sign-in attempt.
    EXPECT_EQ(sshd->log().find("Accepted "), std::string::npos);
    EXPECT_EQ(sshd->log().find("Failed "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ServerAuditRsaHostKey,
                         testing::Values(RsaCase{1024, "hostkey.rsa-under-2048"},
                                         RsaCase{2048, "hostkey.rsa-under-3072"}, RsaCase{3072, ""}),
                         [](const testing::TestParamInfo<RsaCase> &info) { return std::to_string(info.param.bits); });

TEST(ServerAuditSshd, TheRsaMeasurementLeavesNoDescriptorOpen)
{
    TestSshd::Options options;
    options.rsaHostKeyBits = 2048;
    const auto sshd = startedSshd(options);
    const int before = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(before);
    ASSERT_TRUE(measureRsaHostKey(sshd->address(), sshd->port(), std::chrono::seconds(15)));
    const int after = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(after);
    EXPECT_EQ(after, before);
}

TEST(ServerAuditSshd, AModulusIsMeasuredFromItsBlob)
{
    namespace b = qv::test::ssh_bytes;
    const auto blob = [](const std::string &modulus) {
        return b::string("ssh-rsa") + b::string("\x01\x00\x01") + b::string(modulus);
    };
    EXPECT_EQ(rsaModulusBits(blob(std::string(1, '\0') + "\x80" + std::string(127, 'x'))), 1024);
    EXPECT_EQ(rsaModulusBits(blob("\x01" + std::string(255, 'x'))), 2041);
    EXPECT_EQ(rsaModulusBits(blob("\x80" + std::string(3, 'x'))), std::nullopt); // negative
    EXPECT_EQ(rsaModulusBits(b::string("ssh-ed25519") + b::string(std::string(32, 'k'))), std::nullopt);
    EXPECT_EQ(rsaModulusBits(blob("x").substr(0, 20)), std::nullopt);
}

// --- Through the real core library, by its C entry points -----------------------------------

// Calls protect.auditServer and waits for its one reply (the core's own time-outs end it).
std::vector<uint8_t> auditThroughCore(const std::string &address, uint16_t port)
{
    auto &core = qv::test::RealCore::instance();
    wire::Writer args;
    wire::encode(args, address);
    wire::encode(args, port);
    return core.next(core.callAsync(76, args), std::chrono::seconds(90)).value_or(std::vector<uint8_t>{});
}

TEST(ServerAuditThroughTheCore, AuditsTheTestServer)
{
    ASSERT_TRUE(qv::test::RealCore::instance().loaded()) << qv::test::RealCore::instance().loadError();
    TestSshd::Options options;
    options.rsaHostKeyBits = 2048;
    options.extraConfig = {"Ciphers aes128-ctr,aes128-cbc"};
    const auto sshd = startedSshd(options);
    const auto reply = auditThroughCore(sshd->address(), sshd->port());
    ASSERT_FALSE(reply.empty()) << "no reply";
    ASSERT_EQ(reply[0], uint8_t(wire::ReplyAction::Success));
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::ServerAudit audit;
    wire::decode(reader, audit);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(audit.banner.rfind("SSH-2.0-OpenSSH_", 0), 0u);
    const std::set<std::string> ids = idsOf(audit);
    EXPECT_TRUE(ids.count("cipher:aes128-cbc"));
    EXPECT_TRUE(ids.count("hostkey.rsa-size"));
    const wire::AuditItem *cbc = findItem(audit, "cipher:aes128-cbc");
    ASSERT_NE(cbc, nullptr);
    EXPECT_EQ(cbc->title, "Weak cipher offered: aes128-cbc");
    EXPECT_EQ(cbc->explanation, "CBC is a weak cipher mode. CTR or GCM modes do not share its problems.");
}

TEST(ServerAuditThroughTheCore, AnUnreachableServerFailsWithItsText)
{
    ASSERT_TRUE(qv::test::RealCore::instance().loaded()) << qv::test::RealCore::instance().loadError();
    qv::test::ClosedPort closed;
    const auto reply = auditThroughCore("127.0.0.1", closed.port());
    ASSERT_FALSE(reply.empty()) << "no reply";
    ASSERT_EQ(reply[0], uint8_t(wire::ReplyAction::Error));
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    EXPECT_EQ(reader.string(), "Could not reach 127.0.0.1:" + std::to_string(closed.port()) + ": Connection refused");
}

} // namespace
} // namespace zelvik::protect
