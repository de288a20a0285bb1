// The trash's rows act on the real vault: a restored server and a purged key are so in vault.db
// when the vault is opened again.

#include "data/vault/Host.h"
#include "data/vault/SshKey.h"
#include "data/vaults/TrashEntries.h"
#include "tests/data/RealVaultFixture.h"

using namespace real_vault_test;

namespace {

class TrashReal : public RealVault { };

const vaults::TrashEntry *rowNamed(const std::vector<vaults::TrashEntry> &rows, const QString &name)
{
    for (const auto &row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

} // namespace

TEST_F(TrashReal, RestoreAndPurgeReachTheStoredVault)
{
    {
        auto model = open();
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("orchard-web");
        host->address = QStringLiteral("orchard.example");
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("old deploy key");
        key->privateKey = QStringLiteral("not a key");
        model->data.hosts.push_back(host);
        model->data.keys.push_back(key);
        model->data.changed();
        ASSERT_TRUE(write(model->data));
        model->data.trash<vault::Host>(model->data.hosts.front());
        model->data.trash<vault::SshKey>(model->data.keys.front());
        ASSERT_TRUE(write(model->data));
    }
    const vaults::VaultViewTexts texts(QStringLiteral("en"));
    {
        auto model = open();
        const auto rows = vaults::trashEntries(model->data, texts);
        ASSERT_EQ(rows.size(), 2u);
        const auto *server = rowNamed(rows, QStringLiteral("orchard-web"));
        const auto *key = rowNamed(rows, QStringLiteral("old deploy key"));
        ASSERT_TRUE(server && key);
        EXPECT_EQ(vaults::trashDaysLeft(model->data, server->trashedAt), 30);
        server->restore();
        key->purge();
        ASSERT_TRUE(write(model->data));
    }
    auto model = open();
    EXPECT_TRUE(vaults::trashEntries(model->data, texts).empty());
    ASSERT_EQ(model->data.hosts.size(), 1u);
    EXPECT_EQ(model->data.hosts.front()->label, QStringLiteral("orchard-web"));
    EXPECT_FALSE(model->data.hosts.front()->trashedAt);
    EXPECT_TRUE(model->data.keys.empty());
    EXPECT_TRUE(entities("ssh_key").empty()) << "the purged key is gone from vault.db";
}
