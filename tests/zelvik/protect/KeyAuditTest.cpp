#include "zelvik/protect/KeyAudit.h"
#include "zelvik/keys/PublicKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace zelvik::protect {
namespace {

// Keys made by ssh-keygen in a folder of the test's own.
class GeneratedKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/qv-keys-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    // The private key text of a new key; the public key line goes to `publicKey`.
    static std::string generate(const std::string &name, const std::string &type, int bits,
                                const std::string &passphrase, std::string *publicKey = nullptr)
    {
        const std::string path = folder + "/" + name;
        std::string command = "ssh-keygen -q -t " + type + (bits ? " -b " + std::to_string(bits) : "") + " -N '" +
            passphrase + "' -C test -f " + path + " </dev/null >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (status != 0 || !WIFEXITED(status)) return {};
        if (publicKey) *publicKey = read(path + ".pub");
        return read(path);
    }
    static std::string read(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static inline std::string folder;
};

TEST_F(GeneratedKeys, PublicKeyFromPrivateMatchesSshKeygen)
{
    for (const char *type : {"ed25519", "ecdsa", "rsa"}) {
        std::string expected;
        const std::string privateKey = generate(std::string("plain-") + type, type, 0, "", &expected);
        ASSERT_FALSE(privateKey.empty()) << type;
        const auto derived = keys::publicKeyFromPrivate(privateKey, std::nullopt);
        ASSERT_TRUE(derived) << type;
        // ssh-keygen adds the comment after the key.
        EXPECT_EQ(*derived + " test\n", expected) << type;
    }
}

TEST_F(GeneratedKeys, EncryptedKeyNeedsItsPassphrase)
{
    std::string expected;
    const std::string privateKey = generate("locked", "ed25519", 0, "correct horse", &expected);
    ASSERT_FALSE(privateKey.empty());
    EXPECT_FALSE(keys::publicKeyFromPrivate(privateKey, std::nullopt));
    EXPECT_FALSE(keys::publicKeyFromPrivate(privateKey, std::string("wrong")));
    const auto derived = keys::publicKeyFromPrivate(privateKey, std::string("correct horse"));
    ASSERT_TRUE(derived);
    EXPECT_EQ(*derived + " test\n", expected);
    EXPECT_FALSE(keys::publicKeyFromPrivate("not a key", std::nullopt));
    EXPECT_FALSE(keys::publicKeyFromPrivate(expected, std::nullopt)); // a public key is not a private one
}

TEST_F(GeneratedKeys, AuditRatesAlgorithmsAndSizes)
{
    std::string rsa1024, rsa2048, rsa4096, ed25519, ecdsa;
    generate("rsa1024", "rsa", 1024, "", &rsa1024);
    generate("rsa2048", "rsa", 2048, "", &rsa2048);
    generate("rsa4096", "rsa", 4096, "", &rsa4096);
    generate("ed", "ed25519", 0, "", &ed25519);
    generate("ec", "ecdsa", 384, "", &ecdsa);
    ASSERT_FALSE(rsa1024.empty());
    EXPECT_EQ(keys::readPublicKeyLine(rsa4096)->rsaBits, 4096);

    const std::vector<wire::KeyInput> inputs = {
        {"k1024", rsa1024, false, {}},
        {"k2048", rsa2048, false, {}},
        {"k4096", rsa4096, false, {}},
        {"ked", ed25519, false, {}},
        {"kec", ecdsa, false, {}},
        {"kbad", "ssh-foo AAAAB3NzaC1yc2E=", false, {}},
        {"kjunk", "not a key", false, {}},
        // A blob that names ssh-rsa but ends before its modulus.
        {"kshort", "ssh-rsa AAAAB3NzaC1yc2EAAAADAQAB", false, {}},
    };
    const std::vector<wire::KeyAuditItem> items = KeyAudit::audit(inputs, 1700000000);
    auto firstOf = [&](const std::string &id) -> const wire::KeyAuditItem * {
        for (const auto &i : items)
            if (i.keyId == id) return &i;
        return nullptr;
    };
    ASSERT_TRUE(firstOf("k1024"));
    EXPECT_EQ(firstOf("k1024")->code, "key.rsa-under-2048");
    EXPECT_EQ(firstOf("k1024")->count, 1024);
    EXPECT_EQ(firstOf("k1024")->text, "RSA key of 1024 bits");
    EXPECT_GE(firstOf("k1024")->level, 1);
    EXPECT_EQ(firstOf("k2048")->code, "key.rsa-under-3072");
    EXPECT_EQ(firstOf("k2048")->count, 2048);
    EXPECT_EQ(firstOf("k4096")->code, "key.age-unknown");
    EXPECT_EQ(firstOf("k4096")->level, 0);
    EXPECT_EQ(firstOf("ked")->code, "key.age-unknown");
    EXPECT_EQ(firstOf("kec")->code, "key.age-unknown");
    EXPECT_EQ(firstOf("kbad")->code, "key.type-unknown");
    EXPECT_EQ(firstOf("kjunk")->code, "key.type-unknown");
    EXPECT_EQ(firstOf("kshort")->code, "key.rsa-size-unknown");
}

TEST(KeyAuditTest, DsaKeys)
{
    // An ssh-dss blob (type name, then p, q, g, y) cut to its name: the type alone decides.
    const auto items = KeyAudit::audit({{"d", "ssh-dss AAAAB3NzaC1kc3M= old", false, {}}}, 0);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].code, "key.dsa");
    EXPECT_EQ(items[0].level, 2);
}

TEST(KeyAuditTest, OneKeyOnManyHostsCountsTheHostsOfEveryCopy)
{
    const std::string line = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHJ1c3R5a2V5c2FyZWZ1bmZvcnRlc3RpbmcxMjM0NTY3";
    std::vector<std::string> firstHosts, secondHosts;
    for (int i = 0; i < 6; ++i) firstHosts.push_back("web" + std::to_string(i));
    for (int i = 4; i < 10; ++i) secondHosts.push_back("web" + std::to_string(i));
    const auto items = KeyAudit::audit(
        {{"a", line + " laptop", false, firstHosts}, {"b", line + " desktop", false, secondHosts}}, 0);
    int many = 0;
    for (const auto &i : items) {
        if (i.code != "key.many-hosts") continue;
        ++many;
        EXPECT_EQ(i.count, 10);
        EXPECT_EQ(i.text, "Same key on 10 hosts");
    }
    EXPECT_EQ(many, 2);
    // Fewer hosts: no note.
    for (const auto &i : KeyAudit::audit({{"a", line, false, firstHosts}}, 0)) EXPECT_NE(i.code, "key.many-hosts");
}

} // namespace
} // namespace zelvik::protect
