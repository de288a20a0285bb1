// Every kind of the table of item kinds through the store and the trash: made in the model,
// written as its entity, read back into its list, and for kinds that go to the trash trashed,
// restored and purged, each step written and read back.

#include "FakeVaultCore.h"

#include "data/vault/AppData.h"
#include "data/vault/ItemKinds.h"
#include "data/vault/VaultStore.h"

#include "tests/support/AwaitTask.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace vault;
using testing_support::awaitTask;

namespace {

// One item of each kind that the load keeps (nothing blank); a port rule needs its host.
template<class Record> std::shared_ptr<Record> sample(AppData &data)
{
    auto item = std::make_shared<Record>();
    if constexpr (std::is_same_v<Record, SshKey>) {
        item->label = QStringLiteral("deploy key");
        item->publicKey = QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJ0 deploy");
    } else if constexpr (std::is_same_v<Record, Identity>) {
        item->label = QStringLiteral("ops");
        item->username = QStringLiteral("ops");
        item->isVisible = true;
    } else if constexpr (std::is_same_v<Record, Snippet>) {
        item->label = QStringLiteral("uptime");
        item->script = QStringLiteral("uptime");
        item->package = QStringLiteral("checks");
    } else if constexpr (std::is_same_v<Record, HostGroup>) {
        item->label = QStringLiteral("web");
    } else if constexpr (std::is_same_v<Record, Host>) {
        item->address = QStringLiteral("web1.example.net");
        item->tags = QStringList{QStringLiteral("prod")};
    } else if constexpr (std::is_same_v<Record, PortRule>) {
        auto host = std::make_shared<Host>();
        host->address = QStringLiteral("db.example.net");
        data.hosts.push_back(host);
        item->hostId = host->id;
        item->label = QStringLiteral("postgres");
        item->bindPort = 5432;
        item->destAddress = QStringLiteral("127.0.0.1");
        item->destPort = 5432;
    } else if constexpr (std::is_same_v<Record, KnownHost>) {
        item->host = QStringLiteral("web1.example.net");
        item->algorithm = QStringLiteral("ssh-ed25519");
        item->fingerprint = QStringLiteral("SHA256:abc");
        item->openssh = QStringLiteral("web1.example.net ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJ0");
    } else if constexpr (std::is_same_v<Record, Workgroup>) {
        item->label = QStringLiteral("morning");
    } else if constexpr (std::is_same_v<Record, CustomTheme>) {
        item->name = QStringLiteral("Dusk");
        item->background = QStringLiteral("#101010");
        item->foreground = QStringLiteral("#e0e0e0");
        item->cursor = QStringLiteral("#ffcc00");
        item->selection = QStringLiteral("#334455");
        for (int i = 0; i < 16; ++i) item->palette << QStringLiteral("#%1%1%1").arg(i * 16, 2, 16, QLatin1Char('0'));
    } else if constexpr (std::is_same_v<Record, SensitiveRuleItem>) {
        item->rule = QStringLiteral("password=\\S+");
    }
    return item;
}

class ItemKindsTest : public testing::Test {
protected:
    std::shared_ptr<FakeVaultCore> core = std::make_shared<FakeVaultCore>();

    // The entities of a type the core holds.
    int stored(const char *type) const
    {
        int count = 0;
        for (const auto &[id, entity] : core->entities) count += entity.type == type;
        return count;
    }

    // Writes the model, then reads a fresh one from what the core holds.
    std::unique_ptr<AppData> writeAndReread(AppData &data)
    {
        EXPECT_TRUE(awaitTask(data.flushQuietly()));
        _stores.push_back(std::make_unique<VaultStore>(core));
        auto model = std::make_unique<AppData>(_stores.back().get());
        awaitTask(model->load());
        return model;
    }

    // The text of the model's entity of the type as the store renders it now.
    static std::string entityText(VaultStore &store, AppData &data, const char *type)
    {
        for (const VaultStore::Entry &entry : store.desired(data))
            if (entry.type == QLatin1String(type)) return entry.content.dump();
        return {};
    }

    std::vector<std::unique_ptr<VaultStore>> _stores;
};

} // namespace

TEST_F(ItemKindsTest, EveryKindIsWrittenReadAndTrashedThroughTheTable)
{
    forEachKind([&](auto kind) {
        using Kind = decltype(kind);
        using Record = typename Kind::Record;
        SCOPED_TRACE(Kind::entityType);
        core = std::make_shared<FakeVaultCore>();
        _stores.push_back(std::make_unique<VaultStore>(core));
        AppData data(_stores.back().get());
        awaitTask(data.load());

        Kind::live(data).push_back(sample<Record>(data));
        auto model = writeAndReread(data);
        EXPECT_EQ(stored(Kind::entityType), 1);
        ASSERT_EQ(Kind::live(*model).size(), 1u) << "read back into its list";
        const std::shared_ptr<Record> item = Kind::live(*model).front();
        EXPECT_EQ(entityText(*_stores.back(), *model, Kind::entityType),
                  entityText(*_stores[_stores.size() - 2], data, Kind::entityType))
            << "read back as it was written";
        if constexpr (!Kind::trashable) return;
        else {
            model->trash(item);
            EXPECT_TRUE(Kind::live(*model).empty());
            ASSERT_EQ(Kind::trash(*model).size(), 1u);
            auto trashed = writeAndReread(*model);
            EXPECT_TRUE(Kind::live(*trashed).empty());
            ASSERT_EQ(Kind::trash(*trashed).size(), 1u) << "the trash mark is written";
            EXPECT_EQ(Kind::trash(*trashed).front()->trashedAt, item->trashedAt);

            trashed->restore(Kind::trash(*trashed).front());
            auto restored = writeAndReread(*trashed);
            EXPECT_TRUE(Kind::trash(*restored).empty());
            ASSERT_EQ(Kind::live(*restored).size(), 1u);
            EXPECT_FALSE(Kind::live(*restored).front()->trashedAt);

            restored->trash(Kind::live(*restored).front());
            restored->purge(Kind::trash(*restored).front());
            auto purged = writeAndReread(*restored);
            EXPECT_TRUE(Kind::live(*purged).empty());
            EXPECT_TRUE(Kind::trash(*purged).empty());
            EXPECT_EQ(stored(Kind::entityType), 0) << "a purged item's entity is deleted";
        }
    });
}

TEST_F(ItemKindsTest, TheRenderOrderCoversEveryPartOfEveryKind)
{
    forEachKind([&](auto kind) {
        using Kind = decltype(kind);
        int parts = 0;
        for (const RenderStep &step : kRenderOrder)
            if (step.render == &Kind::render) {
                EXPECT_EQ(step.part, parts) << Kind::entityType << ": parts in order, each once";
                ++parts;
            }
        EXPECT_EQ(parts, Kind::renderParts) << Kind::entityType;
    });
}
