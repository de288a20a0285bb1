// The leaked-password check over the real core: passwords saved in a vault come back from it as
// secret references, whose prefix and count the core works out; the app never holds them, and
// only five hex digits reach the range stand-in.

#include "RealVaultFixture.h"

#include "data/account/LeakCheck.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "tests/support/RangeStandIn.h"

using account::LeakCheck;
using account::LeakedPassword;
using namespace real_vault_test;

TEST_F(RealVault, LeakCheckComparesReferencesInTheCore)
{
    const QString shared = QStringLiteral("leak-check-shared-password");
    const QString alone = QStringLiteral("leak-check-other-password");
    {
        auto model = open();
        auto identity = std::make_shared<vault::Identity>();
        identity->label = QStringLiteral("ops");
        identity->username = QStringLiteral("deploy");
        identity->password = shared;
        identity->isVisible = true;
        model->data.identities.push_back(identity);
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("web");
        host->address = QStringLiteral("web.example");
        host->rootPassword = shared;
        host->ssh.proxy.emplace();
        host->ssh.proxy->kind = vault::ProxyKind::socks5;
        host->ssh.proxy->host = QStringLiteral("proxy.example");
        host->ssh.proxy->port = 1080;
        host->ssh.proxy->password = alone;
        model->data.hosts.push_back(host);
        ASSERT_TRUE(write(model->data));
    }
    auto model = open();
    const auto passwords = LeakCheck::vaultPasswords(model->data, QStringLiteral("en"));
    QStringList where;
    for (const auto &password : passwords) where << password.where;
    ASSERT_EQ(where, (QStringList{QStringLiteral("ops"), QStringLiteral("web (root)"), QStringLiteral("web (proxy)")}));
    for (const auto &password : passwords)
        EXPECT_TRUE(vault::SecretRefs::isSecretRef(password.password)) << password.where.toStdString();

    qv::test::RangeStandIn standIn;
    const QByteArray sharedHash = qv::test::RangeStandIn::sha1(shared);
    const QByteArray aloneHash = qv::test::RangeStandIn::sha1(alone);
    ASSERT_NE(sharedHash.left(5), aloneHash.left(5));
    // The list carries each prefix the core worked out, so the run asks the core only to compare.
    EXPECT_EQ(passwords[0].prefix, QString::fromLatin1(sharedHash.left(5)));
    EXPECT_EQ(passwords[1].prefix, QString::fromLatin1(sharedHash.left(5)));
    EXPECT_EQ(passwords[2].prefix, QString::fromLatin1(aloneHash.left(5)));
    // With the rest of each SHA-1 sealed by the core, so the count opens no entry again.
    for (const auto &password : passwords) {
        ASSERT_TRUE(password.sealedRest) << password.where.toStdString();
        const QByteArray sealed(reinterpret_cast<const char *>(password.sealedRest->data()),
                                qsizetype(password.sealedRest->size()));
        EXPECT_FALSE(sealed.contains(sharedHash.mid(5)) || sealed.contains(aloneHash.mid(5)));
    }
    standIn.set(sharedHash.left(5),
                {200, "00000000000000000000000000000000000:0\r\n" + sharedHash.mid(5).toLower() + ":41\r\n"});
    standIn.set(aloneHash.left(5), {200, "00000000000000000000000000000000000:0\r\n"});
    const auto fetch = [base = standIn.base()](QString prefix) {
        LeakCheck::Options options;
        options.base = base;
        return LeakCheck::fetchRange(std::move(prefix), options);
    };
    const auto found = awaitTask(LeakCheck::run(model->data, QStringLiteral("en"), fetch), 20000);
    EXPECT_EQ(found, (std::vector<LeakedPassword>{{QStringLiteral("ops"), 41}, {QStringLiteral("web (root)"), 41}}));
    ASSERT_EQ(standIn.requests().size(), 2u) << "the shared prefix is asked once";
    EXPECT_EQ(standIn.requests()[0].path, "/range/" + sharedHash.left(5));
    EXPECT_EQ(standIn.requests()[1].path, "/range/" + aloneHash.left(5));
    for (const auto &request : standIn.requests())
        for (const QByteArray &value : request.headers)
            EXPECT_FALSE(value.contains(sharedHash.mid(5)) || value.contains(shared.toUtf8()));
}
