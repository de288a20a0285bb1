#include "VaultFixture.h"

#include "zelvik/vault/KeychainScope.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/SealedBox.h"
#include "zelvik/vault/VaultError.h"

#include <sys/stat.h>

namespace zelvik::vault::test {
namespace {

TEST(KitCodesTest, SecretKeysNormaliseOrAreRefused)
{
    const std::string key = KitCodes::newSecretKey();
    ASSERT_EQ(key.size(), 33u);
    EXPECT_TRUE(key.starts_with("Q1-"));
    EXPECT_NE(KitCodes::newSecretKey(), key);
    EXPECT_EQ(KitCodes::normalizeSecretKey(key), key);

    struct Case {
        const char *typed;
        const char *canonical; // null: refused
    };
    const Case cases[] = {
        {"Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z0123", "Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z0123"},
        {" q1 abcdef ghjkm npqrs tvwxy z0123 ", "Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z0123"},
        {"Q1ABCDEFGHJKMNPQRSTVWXYZOIL3", "Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z0113"},
        {"Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z012", nullptr},  // one symbol short
        {"Q2-ABCDEF-GHJKM-NPQRS-TVWXY-Z0123", nullptr}, // another generation
        {"Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z012U", nullptr}, // U is not a symbol
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.canonical) EXPECT_EQ(KitCodes::normalizeSecretKey(c.typed), c.canonical);
        else EXPECT_THROW(KitCodes::normalizeSecretKey(c.typed), VaultError);
    }
    const std::string code = KitCodes::newRecoveryCode();
    EXPECT_EQ(code.size(), 39u);
    EXPECT_EQ(KitCodes::normalizeRecoveryCode(code), code);
}

TEST(KeychainScopeTest, ScopesThatCouldNameAPathAreRefused)
{
    const struct {
        std::string scope;
        bool accepted;
    } cases[] = {
        {"", true},
        {".dev", true},
        {".dev.my-test-1", true},
        {"a/b", false},
        {"..", false},
        {"x..y", false},
        {"/etc", false},
        {std::string("a\nb"), false},
        {std::string(65, 'a'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scope);
        if (c.accepted) EXPECT_EQ(KeychainScope::checked(c.scope), c.scope);
        else EXPECT_THROW(KeychainScope::checked(c.scope), VaultError);
    }
    EXPECT_THROW(LocalKeyStore("../other"), VaultError);
}

class SealedBoxTest : public VaultFixture { };

TEST_F(SealedBoxTest, StoresAreSealedApartAndFilesAreOwnerOnly)
{
    const auto ref = module->keychainLocalKeyRef();
    const SealedBox history = SealedBox::fromReference(*keys, ref, "history");
    const SealedBox recordings = SealedBox::fromReference(*keys, ref, "recordings");

    const auto sealed = history.seal("ls -la", "entries");
    EXPECT_EQ(history.open(sealed, "entries"), "ls -la");
    EXPECT_THROW(history.open(sealed, "other-label"), VaultError);
    EXPECT_THROW(recordings.open(sealed, "entries"), VaultError);

    const auto file = root / "support" / "history" / "history.bin";
    history.writeFile(file, "secret command line");
    EXPECT_EQ(history.readFile(file), "secret command line");
    EXPECT_EQ(fileBytes(file).find("secret command line"), std::string::npos);
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(history.readFile(root / "missing.bin"), std::nullopt);

    // A reference from another scope is refused rather than resolved to some other key.
    LocalKeyStore other("qvtest-other-scope");
    EXPECT_THROW(other.resolve(ref), VaultError);
}

} // namespace
} // namespace zelvik::vault::test
