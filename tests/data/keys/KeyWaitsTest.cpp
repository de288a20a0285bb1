// The list of vault keys waiting for verification: matching members by fingerprint, the texts and
// the vault labels, and badges on keychain items.

#include "data/keys/KeyWaits.h"
#include "data/keys/KeychainView.h"
#include "data/vault/AppData.h"
#include "data/vault/VaultRef.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace keys {
namespace {

wire::UnverifiedVaultKey entry(const char *vault, const char *print, bool content = false)
{
    return {vault, print, content};
}

vault::VaultRef vaultRef(const char *id, const char *kind, const char *name)
{
    vault::VaultRef ref;
    ref.id = QString::fromLatin1(id);
    ref.kind = QString::fromLatin1(kind);
    ref.name = QString::fromUtf8(name);
    ref.role = QStringLiteral("Member");
    return ref;
}

// Fingerprints the fake core knows by member id; the others fail as the core does.
struct Prints {
    std::map<QString, QString> known;
    QStringList asked;
    KeyWaits::FingerprintOf fn()
    {
        return [this](const QString &id) -> QCoro::Task<QString> {
            asked << id;
            const auto it = known.find(id);
            if (it == known.end()) throw std::runtime_error("no account is signed in");
            co_return it->second;
        };
    }
};

std::vector<KeyWait> build(std::vector<wire::UnverifiedVaultKey> list, QSet<QString> unverified,
                           std::vector<KeyWaitMember> members, Prints &prints)
{
    return testing_support::awaitTask(KeyWaits::build(
        std::move(list), std::move(unverified), std::move(members),
        [](const QString &id) { return QStringLiteral("name of ") + id; }, prints.fn()));
}

TEST(KeyWaits, EmptyListAsksNoMember)
{
    Prints prints;
    prints.known[QStringLiteral("m1")] = QStringLiteral("SHA256:AAA");
    EXPECT_TRUE(build({}, {}, {{QStringLiteral("m1"), QStringLiteral("a@x.io"), true}}, prints).empty());
    EXPECT_TRUE(prints.asked.isEmpty());
    EXPECT_EQ(KeyWaits::signature({}), QString());
}

TEST(KeyWaits, MembersMatchByPlainFingerprint)
{
    Prints prints;
    prints.known[QStringLiteral("m1")] = QStringLiteral("sha256: abcd EF12");
    prints.known[QStringLiteral("m3")] = QStringLiteral("SHA256:ZZZZ");
    // m2 has no key, m4's fingerprint cannot be had.
    const std::vector<KeyWaitMember> members{{QStringLiteral("m1"), QStringLiteral("ann@x.io"), true},
                                             {QStringLiteral("m2"), QStringLiteral("bob@x.io"), false},
                                             {QStringLiteral("m4"), QStringLiteral("dan@x.io"), true},
                                             {QStringLiteral("m3"), QStringLiteral("cy@x.io"), true}};
    const auto waits = build({entry("v1", "SHA256:ABCDEF12"), entry("v2", "SHA256:zzzz", true),
                              entry("v3", "SHA256:nobody", true), entry("v4", "SHA256:NOBODY")},
                             {QStringLiteral("v2"), QStringLiteral("v3")}, members, prints);
    EXPECT_EQ(prints.asked, (QStringList{QStringLiteral("m1"), QStringLiteral("m4"), QStringLiteral("m3")}));
    ASSERT_EQ(waits.size(), 4u);
    const std::vector<KeyWait> expected{
        {QStringLiteral("v1"), QStringLiteral("name of v1"), QStringLiteral("m1"), QStringLiteral("ann@x.io"), false},
        {QStringLiteral("v2"), QStringLiteral("name of v2"), QStringLiteral("m3"), QStringLiteral("cy@x.io"), true},
        {QStringLiteral("v3"), QStringLiteral("name of v3"), std::nullopt, std::nullopt, true},
        {QStringLiteral("v4"), QStringLiteral("name of v4"), std::nullopt, std::nullopt, false}};
    EXPECT_EQ(waits, expected);
}

TEST(KeyWaits, TextsByMemberAndContent)
{
    const struct {
        bool member, content;
        const char *language;
        QString text;
    } cases[] = {
        {true, false, "en",
         QStringLiteral("Verify ann@x.io to trust the key of Ops. Until then you can read its content, and your "
                        "changes stay on this device.")},
        {false, false, "en", QStringLiteral("The key of Ops is not verified yet. Your changes stay on this device.")},
        {true, true, "en",
         QStringLiteral("The content of Ops comes from ann@x.io, not verified yet. Connect to its servers only if "
                        "you expect them, and verify ann@x.io to trust it. Your changes stay on this device.")},
        {false, true, "en",
         QStringLiteral("The content of Ops comes from a sender not verified yet. Connect to its servers only if "
                        "you expect them. Your changes stay on this device.")},
        {false, false, "de", QStringLiteral("The key of Ops is not verified yet. Your changes stay on this device.")},
        {false, false, "fr",
         QStringLiteral("La clé de Ops n’est pas encore vérifiée. Vos modifications restent sur cet appareil.")},
    };
    for (const auto &c : cases) {
        KeyWait wait{QStringLiteral("v1"), QStringLiteral("Ops"), std::nullopt, std::nullopt, c.content};
        if (c.member) {
            wait.memberId = QStringLiteral("m1");
            wait.memberEmail = QStringLiteral("ann@x.io");
        }
        EXPECT_EQ(KeyWaits::text(QString::fromLatin1(c.language), wait), c.text) << c.member << c.content;
    }
    // The member's address goes in first, and both come out fit to show.
    KeyWait odd{QStringLiteral("v1"), QStringLiteral("{member}"), QStringLiteral("m1"),
                QStringLiteral("e\u202Eve@x.io\x1b[2J"), false};
    const QString text = KeyWaits::text(QStringLiteral("en"), odd);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Verify eve@x.io to trust the key of {member}."))) << text.toStdString();
}

TEST(KeyWaits, SignatureAndVaultNames)
{
    EXPECT_EQ(KeyWaits::signature({entry("v1", "SHA256:A"), entry("v2", "SHA256:B", true)}),
              QStringLiteral("v1/SHA256:A,v2/SHA256:B"));
    vault::AppData data;
    data.setVaults({vaultRef("p", "personal", "Mine"), vaultRef("t", "team_default", "Acme"),
                    vaultRef("s", "shared", "Ops\u202E\x07 servers")});
    const QString en = QStringLiteral("en"), es = QStringLiteral("es");
    EXPECT_EQ(KeyWaits::vaultName(data, en, QStringLiteral("p")), QStringLiteral("Personal"));
    EXPECT_EQ(KeyWaits::vaultName(data, en, QStringLiteral("t")), QStringLiteral("Team"));
    EXPECT_EQ(KeyWaits::vaultName(data, en, QStringLiteral("s")), QStringLiteral("Ops servers"));
    EXPECT_EQ(KeyWaits::vaultName(data, en, QStringLiteral("gone")), QStringLiteral("Shared vault"));
    EXPECT_EQ(KeyWaits::vaultName(data, es, QStringLiteral("gone")), QStringLiteral("Bóveda compartida"));
}

TEST(KeyWaits, VaultBadgeOfKeychainItems)
{
    vault::AppData data;
    data.setVaults({vaultRef("p", "personal", "Mine")});
    KeychainView alone(data, QStringLiteral("en"));
    EXPECT_EQ(alone.vaultBadge(std::nullopt), std::nullopt); // no shared vault: no badge
    data.setVaults({vaultRef("p", "personal", "Mine"), vaultRef("s", "shared", "Ops")});
    data.unverified.insert(QStringLiteral("s"));
    KeychainView view(data, QStringLiteral("en"));
    EXPECT_EQ(view.vaultBadge(std::nullopt), QStringLiteral("Personal"));
    EXPECT_EQ(view.vaultBadge(QStringLiteral("s")), QStringLiteral("Ops · Not verified"));
    EXPECT_EQ(view.vaultBadge(QStringLiteral("gone")), std::nullopt);
}

} // namespace
} // namespace keys
