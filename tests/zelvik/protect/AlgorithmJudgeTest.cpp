// The judgement of a server's algorithm offer and identification, as tables of offers and the
// findings they must give.

#include "zelvik/protect/AlgorithmJudge.h"
#include "zelvik/protect/BannerJudge.h"
#include "zelvik/protect/KexInit.h"
#include "zelvik/protect/ServerAuditError.h"
#include "zelvik/protect/ServerAuditText.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace zelvik::protect {
namespace {

std::vector<std::string> split(const std::string &list)
{
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) names.push_back(name);
    return names;
}

// A modern offer that gives no finding at all.
KexInit modernOffer()
{
    KexInit offer;
    offer.kexAlgorithms = split("sntrup761x25519-sha512@openssh.com,curve25519-sha256,ecdh-sha2-nistp256,"
                                "diffie-hellman-group14-sha256,ext-info-s,kex-strict-s-v00@openssh.com");
    offer.serverHostKeyAlgorithms = split("ssh-ed25519,rsa-sha2-512,rsa-sha2-256,ecdsa-sha2-nistp256");
    offer.ciphersClientToServer = split("chacha20-poly1305@openssh.com,aes128-ctr,aes256-gcm@openssh.com");
    offer.ciphersServerToClient = offer.ciphersClientToServer;
    offer.macsClientToServer = split("umac-128-etm@openssh.com,hmac-sha2-256-etm@openssh.com,hmac-sha2-512");
    offer.macsServerToClient = offer.macsClientToServer;
    return offer;
}

// "titleKey value reason severity" of each finding, in order.
std::vector<std::string> summary(const std::vector<wire::AuditItem> &items)
{
    std::vector<std::string> lines;
    for (const auto &item : items) {
        std::string line = item.titleKey + " " + item.value;
        for (const auto &key : item.textKeys) line += " " + key;
        lines.push_back(line + " " + std::to_string(item.severity));
    }
    return lines;
}

TEST(AlgorithmJudge, AModernOfferHasNoFinding) { EXPECT_TRUE(judgeAlgorithms(modernOffer()).empty()); }

struct OfferCase {
    const char *name;
    void (*change)(KexInit &);
    std::vector<std::string> expected;
};

class AlgorithmJudgeTable : public testing::TestWithParam<OfferCase> { };

TEST_P(AlgorithmJudgeTable, GivesTheFindingsOfTheOffer)
{
    KexInit offer = modernOffer();
    GetParam().change(offer);
    EXPECT_EQ(summary(judgeAlgorithms(offer)), GetParam().expected);
}

const OfferCase offerCases[] = {
    {"WeakKeyExchanges",
     [](KexInit &o) {
         o.kexAlgorithms.insert(o.kexAlgorithms.begin(),
                                {"diffie-hellman-group1-sha1", "diffie-hellman-group14-sha1",
                                 "diffie-hellman-group-exchange-sha1", "rsa1024-sha1",
                                 "gss-group1-sha1-toWM5Slw5Ew8Mqkay+al2g==", "diffie-hellman-group14-sha256"});
     },
     {"weak.kex diffie-hellman-group1-sha1 why.logjam 2", "weak.kex diffie-hellman-group14-sha1 why.group14-sha1 1",
      "weak.kex diffie-hellman-group-exchange-sha1 why.kex-sha1 1", "weak.kex rsa1024-sha1 why.rsa1024-sha1 2",
      "weak.kex gss-group1-sha1-toWM5Slw5Ew8Mqkay+al2g== why.logjam 2"}},
    {"WeakHostKeyTypes",
     [](KexInit &o) {
         o.serverHostKeyAlgorithms.insert(o.serverHostKeyAlgorithms.end(),
                                          {"ssh-rsa", "ssh-dss", "ssh-rsa-cert-v01@openssh.com",
                                           "ssh-dss-cert-v01@openssh.com", "rsa-sha2-512-cert-v01@openssh.com"});
     },
     {"weak.hostkey ssh-rsa why.ssh-rsa 1", "weak.hostkey ssh-dss why.dsa 2",
      "weak.hostkey ssh-rsa-cert-v01@openssh.com why.ssh-rsa 1",
      "weak.hostkey ssh-dss-cert-v01@openssh.com why.dsa 2"}},
    {"WeakCiphersOfBothDirectionsOnce",
     [](KexInit &o) {
         o.ciphersClientToServer = split("aes128-ctr,3des-cbc,blowfish-cbc,cast128-cbc,arcfour256,arcfour,none");
         o.ciphersServerToClient = split(
             "aes128-ctr,rijndael-cbc@lysator.liu.se,aes256-cbc,3des-cbc,aes128-gcm@openssh.com");
     },
     {"weak.cipher 3des-cbc why.3des 2", "weak.cipher blowfish-cbc why.blowfish 2",
      "weak.cipher cast128-cbc why.cast 2", "weak.cipher arcfour256 why.rc4 2", "weak.cipher arcfour why.rc4 2",
      "weak.cipher none why.no-encryption 2", "weak.cipher rijndael-cbc@lysator.liu.se why.rijndael 1",
      "weak.cipher aes256-cbc why.cbc 1"}},
    {"WeakMacs",
     [](KexInit &o) {
         o.macsClientToServer = split("hmac-sha2-256,hmac-md5,hmac-md5-96-etm@openssh.com,hmac-sha1,hmac-sha1-96,"
                                      "hmac-sha1-etm@openssh.com,umac-64@openssh.com,umac-64-etm@openssh.com,"
                                      "hmac-ripemd160,none,umac-128@openssh.com");
         o.macsServerToClient = {"hmac-sha2-512"};
     },
     {"weak.mac hmac-md5 why.md5 2", "weak.mac hmac-md5-96-etm@openssh.com why.md5 2",
      "weak.mac hmac-sha1 why.mac-sha1 1", "weak.mac hmac-sha1-96 why.mac-sha1-96 1",
      "weak.mac hmac-sha1-etm@openssh.com why.mac-sha1 1", "weak.mac umac-64@openssh.com why.umac-64 1",
      "weak.mac umac-64-etm@openssh.com why.umac-64 1", "weak.mac hmac-ripemd160 why.ripemd 1",
      "weak.mac none why.no-integrity 2"}},
    {"TerrapinThroughChaCha20WithoutStrictKex",
     [](KexInit &o) { std::erase(o.kexAlgorithms, "kex-strict-s-v00@openssh.com"); },
     {"protocol.terrapin chacha20-poly1305@openssh.com protocol.terrapin 1"}},
    {"TerrapinThroughCbcWithEncryptThenMac",
     [](KexInit &o) {
         std::erase(o.kexAlgorithms, "kex-strict-s-v00@openssh.com");
         o.ciphersClientToServer = o.ciphersServerToClient = {"aes128-ctr", "aes128-cbc"};
     },
     {"weak.cipher aes128-cbc why.cbc 1", "protocol.terrapin umac-128-etm@openssh.com protocol.terrapin 1"}},
    {"NoTerrapinWithCtrAndEncryptThenMac",
     [](KexInit &o) {
         std::erase(o.kexAlgorithms, "kex-strict-s-v00@openssh.com");
         o.ciphersClientToServer = o.ciphersServerToClient = {"aes128-ctr", "aes256-gcm@openssh.com"};
     },
     {}},
    {"NoTerrapinWhenOnlyTheClientsStrictMarkerIsListed",
     [](KexInit &o) {
         std::erase(o.kexAlgorithms, "kex-strict-s-v00@openssh.com");
         o.kexAlgorithms.push_back("kex-strict-c-v00@openssh.com");
     },
     {"protocol.terrapin chacha20-poly1305@openssh.com protocol.terrapin 1"}},
    {"NoPostQuantumKeyExchange",
     [](KexInit &o) { o.kexAlgorithms = split("curve25519-sha256,kex-strict-s-v00@openssh.com"); },
     {"kex.no-post-quantum  kex.no-post-quantum 0"}},
    {"MlKemCountsAsPostQuantum",
     [](KexInit &o) {
         o.kexAlgorithms = split("mlkem768x25519-sha256,curve25519-sha256,kex-strict-s-v00@openssh.com");
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Offers, AlgorithmJudgeTable, testing::ValuesIn(offerCases),
                         [](const testing::TestParamInfo<OfferCase> &info) { return std::string(info.param.name); });

TEST(AlgorithmJudge, FindingsCarryEnglishTextsForTheirKeys)
{
    KexInit offer = modernOffer();
    offer.ciphersClientToServer.push_back("3des-cbc");
    const auto items = judgeAlgorithms(offer);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Weak cipher offered: 3des-cbc");
    EXPECT_EQ(items[0].explanation, "3DES is deprecated and uses a 64-bit block, in CBC mode.");
    EXPECT_EQ(items[0].id, "cipher:3des-cbc");
}

TEST(AlgorithmJudge, RsaHostKeyLengths)
{
    const auto shortKey = judgeRsaHostKey(1024);
    ASSERT_TRUE(shortKey);
    EXPECT_EQ(shortKey->titleKey, "hostkey.rsa-under-2048");
    EXPECT_EQ(shortKey->value, "1024");
    EXPECT_EQ(shortKey->severity, 2);
    EXPECT_EQ(shortKey->title, "Short RSA host key: 1024 bits");
    const auto middle = judgeRsaHostKey(2048);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->titleKey, "hostkey.rsa-under-3072");
    EXPECT_EQ(middle->textKeys, std::vector<std::string>{"hostkey.rsa-under-3072"});
    EXPECT_EQ(middle->severity, 1);
    EXPECT_FALSE(judgeRsaHostKey(3072));
    EXPECT_FALSE(judgeRsaHostKey(4096));

    KexInit offer = modernOffer();
    EXPECT_TRUE(offersRsaHostKey(offer));
    offer.serverHostKeyAlgorithms = {"ssh-ed25519", "rsa-sha2-256-cert-v01@openssh.com"};
    EXPECT_FALSE(offersRsaHostKey(offer));
}

// Every key a finding uses is one the app's text table knows, with an English text here.
TEST(AlgorithmJudge, UsesOnlyKnownKeys)
{
    KexInit offer;
    offer.kexAlgorithms = split("diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,rsa1024-sha1,"
                                "diffie-hellman-group-exchange-sha1");
    offer.serverHostKeyAlgorithms = split("ssh-dss,ssh-rsa");
    offer.ciphersClientToServer = split("none,arcfour,3des-cbc,blowfish-cbc,cast128-cbc,rijndael-cbc@lysator.liu.se,"
                                        "aes128-cbc,chacha20-poly1305@openssh.com");
    offer.macsClientToServer = split("none,hmac-md5,hmac-ripemd160,hmac-sha1,hmac-sha1-96,umac-64@openssh.com");
    auto items = judgeAlgorithms(offer);
    for (int bits : {1024, 2048}) items.push_back(*judgeRsaHostKey(bits));
    const auto banner = judgeIdentification(SshIdentification::parse("SSH-1.99-OpenSSH_9.5p1"));
    items.insert(items.end(), banner.begin(), banner.end());
    for (const auto &item : items) {
        EXPECT_FALSE(englishTitle(item.titleKey).empty()) << item.titleKey;
        EXPECT_FALSE(item.textKeys.empty()) << item.id;
        for (const auto &key : item.textKeys) EXPECT_FALSE(englishText(key).empty()) << key;
    }
}

struct BannerCase {
    const char *line;
    std::vector<std::string> expected;
};

class BannerJudgeTable : public testing::TestWithParam<BannerCase> { };

TEST_P(BannerJudgeTable, GivesTheFindingsOfTheIdentification)
{
    EXPECT_EQ(summary(judgeIdentification(SshIdentification::parse(GetParam().line))), GetParam().expected);
}

const BannerCase bannerCases[] = {
    {"SSH-2.0-OpenSSH_8.4p1", {}},
    {"SSH-2.0-OpenSSH_8.5p1", {"openssh.advisory OpenSSH_8.5p1 advisory.cve-2024-6387 openssh.version-only 2"}},
    {"SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3",
     {"openssh.advisory OpenSSH_9.2p1 advisory.cve-2024-6387 openssh.packaged 1"}},
    {"SSH-2.0-OpenSSH_9.6p1",
     {"openssh.advisory OpenSSH_9.6p1 advisory.cve-2024-6387 openssh.version-only 2",
      "openssh.advisory OpenSSH_9.6p1 advisory.cve-2025-26466 openssh.version-only 1"}},
    {"SSH-2.0-OpenSSH_9.8p1", {"openssh.advisory OpenSSH_9.8p1 advisory.cve-2025-26466 openssh.version-only 1"}},
    {"SSH-2.0-OpenSSH_9.8", {"openssh.advisory OpenSSH_9.8 advisory.cve-2025-26466 openssh.version-only 1"}},
    {"SSH-2.0-OpenSSH_9.9p1 Ubuntu-3ubuntu0.1",
     {"openssh.advisory OpenSSH_9.9p1 advisory.cve-2025-26466 openssh.packaged 1"}},
    {"SSH-2.0-OpenSSH_9.9p2", {}},
    {"SSH-2.0-OpenSSH_10.0p2", {}},
    {"SSH-2.0-OpenSSH_for_Windows_9.5", {}},
    {"SSH-2.0-dropbear_2022.83", {}},
    {"SSH-2.0-OpenSSH_x.y", {}},
    {"SSH-1.5-1.2.27", {"protocol.ssh1 1.5 protocol.ssh1 2"}},
    {"SSH-1.99-OpenSSH_3.9p1", {"protocol.ssh1 1.99 protocol.ssh1 2"}},
};

INSTANTIATE_TEST_SUITE_P(Identifications, BannerJudgeTable, testing::ValuesIn(bannerCases));

TEST(BannerJudge, ReadsTheIdentificationsParts)
{
    const auto id = SshIdentification::parse("SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3 extra");
    EXPECT_EQ(id.protocol, SshIdentification::Protocol::ssh2);
    EXPECT_EQ(id.softwareVersion, "OpenSSH_9.2p1");
    EXPECT_EQ(id.comments, "Debian-2+deb12u3 extra");
    EXPECT_EQ(SshIdentification::parse("SSH-1.99-x").protocol, SshIdentification::Protocol::ssh1And2);
    EXPECT_EQ(SshIdentification::parse("SSH-1.5-x").protocol, SshIdentification::Protocol::ssh1);
}

TEST(BannerJudge, RefusesWhatIsNotAnIdentification)
{
    for (const char *line : {"SSH-2.0", "SSH--x", "SSH-3.0-Future", "SSH-1.-x", "HTTP/1.1 400 Bad Request"}) {
        EXPECT_THROW(SshIdentification::parse(line), ServerAuditError) << line;
    }
}

} // namespace
} // namespace zelvik::protect
