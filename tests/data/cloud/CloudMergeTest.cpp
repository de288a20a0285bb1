#include "data/cloud/CloudRefresh.h"
#include "data/cloud/CloudSync.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cloud;

namespace {

CloudMachine machine(const char *id, const char *name, const char *publicIp, QStringList tags = {})
{
    CloudMachine m;
    m.id = QString::fromLatin1(id);
    m.name = QString::fromLatin1(name);
    m.publicIp = QString::fromLatin1(publicIp);
    m.tags = tags;
    return m;
}

std::shared_ptr<vault::HostGroup> cloudGroup(vault::AppData &data, const char *tag = "", const char *key = "link-1")
{
    auto group = std::make_shared<vault::HostGroup>();
    group->label = QStringLiteral("Hetzner Cloud");
    vault::CloudLink link;
    link.provider = QStringLiteral("hetzner");
    link.token = QStringLiteral("t");
    link.key = QString::fromLatin1(key);
    link.tag = QString::fromLatin1(tag);
    group->cloud = link;
    data.groups.push_back(group);
    return group;
}

std::shared_ptr<vault::Host> hostOf(const vault::AppData &data, const char *id)
{
    for (const auto *list : {&data.hosts, &data.trashedHosts})
        for (const auto &h : *list)
            if (h->cloud && h->cloud->id == QLatin1String(id)) return h;
    return nullptr;
}

TEST(CloudMerge, MachinesBecomeHostsAndFollowTheProviderWhereTheUserLeftThem)
{
    vault::AppData data;
    auto group = cloudGroup(data);
    const auto first = applyCloudMachines(
        data, *group,
        {machine("1", "web", "1.1.1.1", {QStringLiteral("a"), QStringLiteral("b")}), machine("2", "db", "2.2.2.2")});
    EXPECT_EQ(first, (CloudUpdate{2, 0, 0}));
    auto web = hostOf(data, "1");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->groupId, group->id);
    EXPECT_EQ(web->label, QStringLiteral("web"));

    QSignalSpy changes(&data, &vault::AppData::updated);
    EXPECT_EQ(applyCloudMachines(data, *group,
                                 {machine("1", "web", "1.1.1.1", {QStringLiteral("b"), QStringLiteral("a")}),
                                  machine("2", "db", "2.2.2.2")}),
              (CloudUpdate{}))
        << "tags compare as sets";
    EXPECT_EQ(changes.count(), 0);

    // The user renames web and moves it; the provider renames it and changes its address.
    web->label = QStringLiteral("my web");
    auto other = std::make_shared<vault::HostGroup>();
    data.groups.push_back(other);
    web->groupId = other->id;
    const auto second = applyCloudMachines(data, *group,
                                           {machine("1", "web-renamed", "9.9.9.9"), machine("2", "db", "2.2.2.2")});
    EXPECT_EQ(second, (CloudUpdate{0, 1, 0}));
    EXPECT_EQ(web->label, QStringLiteral("my web")) << "the user's label stays";
    EXPECT_EQ(web->address, QStringLiteral("9.9.9.9"));
    EXPECT_TRUE(web->tags.isEmpty()) << "unedited tags follow";
    EXPECT_EQ(web->groupId, other->id) << "matched by key and id wherever it lies";
}

TEST(CloudMerge, VanishedMachinesGoToTheTrashAndComeBack)
{
    vault::AppData data;
    auto group = cloudGroup(data);
    applyCloudMachines(data, *group, {machine("1", "", ""), machine("2", "db", "2.2.2.2")});
    const auto gone = applyCloudMachines(data, *group, {});
    EXPECT_EQ(gone.removed, 2);
    EXPECT_TRUE(data.hosts.empty());
    ASSERT_EQ(data.trashedHosts.size(), 2u) << "a blank host of the cloud goes to the trash too";
    EXPECT_TRUE(hostOf(data, "1")->cloud->gone);
    data.groups.clear();
    data.groups.push_back(group);
    const auto back = applyCloudMachines(data, *group, {machine("1", "", ""), machine("2", "db", "2.2.2.2")});
    EXPECT_EQ(back.added, 2);
    EXPECT_EQ(data.hosts.size(), 2u);
    EXPECT_FALSE(hostOf(data, "2")->cloud->gone);

    // A host the user put in the trash keeps its machine from coming back while it is there.
    data.trash(hostOf(data, "2"));
    EXPECT_EQ(applyCloudMachines(data, *group, {machine("1", "", ""), machine("2", "db", "2.2.2.2")}), (CloudUpdate{}));
    EXPECT_EQ(data.hosts.size(), 1u);
}

TEST(CloudMerge, TagsAddressesAndDuplicates)
{
    vault::AppData data;
    auto group = cloudGroup(data, " Web ");
    CloudMachine onlyV6 = machine("3", "v6", "", {QStringLiteral("WEB")});
    onlyV6.ipv6 = QStringLiteral("2001:db8::1");
    const auto update = applyCloudMachines(data, *group,
                                           {machine("1", "a", "1.1.1.1", {QStringLiteral("WEB")}),
                                            machine("2", "b", "2.2.2.2", {QStringLiteral("webserver")}), onlyV6});
    EXPECT_EQ(update.added, 2) << "the tag matches whole, without regard to case";
    EXPECT_EQ(hostOf(data, "3")->address, QStringLiteral("2001:db8::1"));
    // Two live hosts for one machine: the older stays.
    auto copy = std::make_shared<vault::Host>(*hostOf(data, "1"));
    copy->id = QStringLiteral("zzz");
    copy->createdAt = QDateTime::currentDateTime();
    hostOf(data, "1")->createdAt = copy->createdAt->addSecs(-3600);
    data.hosts.push_back(copy);
    const auto dedup = applyCloudMachines(data, *group,
                                          {machine("1", "a", "1.1.1.1", {QStringLiteral("web")}), onlyV6});
    EXPECT_EQ(dedup.removed, 1);
    EXPECT_EQ(data.trashedHosts.back()->id, QStringLiteral("zzz"));
}

TEST(CloudMerge, AChangeOfAccountKeepsTheLoginRulesAndADrasticMergeIsAsked)
{
    vault::AppData data;
    auto group = cloudGroup(data);
    auto login = std::make_shared<vault::Identity>();
    login->username = QStringLiteral("root");
    login->isVisible = false;
    data.identities.push_back(login);
    group->ssh.identityId = login->id;
    applyCloudMachines(data, *group,
                       {machine("1", "a", "1.1.1.1"), machine("2", "b", "2.2.2.2"), machine("3", "c", "3.3.3.3")});
    const std::vector<CloudMachine> one{machine("1", "a", "1.1.1.1")};
    EXPECT_TRUE(previewCloudMachines(data, *group, one).drastic()) << "two of three would go";
    EXPECT_FALSE(previewCloudMachines(data, *group, {machine("1", "a", ""), machine("2", "b", "")}).drastic());
    EXPECT_TRUE(previewCloudMachines(data, *group, {}).drastic());
    EXPECT_EQ(cloudUserOf(data, *group), QStringLiteral("root"));
}

// A provider that answers when the test lets it, counting its listings.
class GatedProvider final : public CloudProvider {
public:
    GatedProvider() { id = QStringLiteral("hetzner"); }
    struct Gate {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiting;
    };
    // The awaiter points at the gate: GCC 12 awaits a copy of an awaitable it is handed.
    struct Waiting {
        Gate *gate;
        bool await_ready() const { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const { }
    };
    mutable Gate gate;
    mutable int listings = 0;
    std::vector<CloudMachine> answer;
    std::optional<CloudError> failure;
    // A listing with this credential fails as a reader that lets a JSON error out would.
    QString escapingJsonError;
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override
    {
        ++listings;
        co_await Waiting{&gate};
        if (failure) throw *failure;
        if (!escapingJsonError.isEmpty() && credential == escapingJsonError) {
            const CloudJson never = CloudJson::parse("1e400"); // throws out_of_range
            co_return {};
        }
        co_return answer;
    }
    void release()
    {
        gate.open = true;
        const auto waiting = std::move(gate.waiting);
        for (auto h : waiting) h.resume();
    }
};

class CloudRefreshTest : public ::testing::Test {
protected:
    GatedProvider provider;
    CloudRefresh &refresh = CloudRefresh::instance();
    CloudRefresh::Time now = CloudRefresh::Time(std::chrono::seconds(1'800'000'000));
    void SetUp() override
    {
        refresh.reset();
        refresh.providerFor = [this](const QString &) { return &provider; };
        refresh.clock = [this] { return now; };
    }
    void TearDown() override
    {
        refresh.providerFor = [](const QString &id) { return cloudProvider(id); };
        refresh.clock = [] { return std::chrono::system_clock::now(); };
        refresh.reset();
    }
};

TEST_F(CloudRefreshTest, TwoRefreshesOfOneGroupShareOneListing)
{
    vault::AppData data;
    auto group = cloudGroup(data);
    provider.answer = {machine("1", "a", "1.1.1.1")};
    std::optional<CloudUpdate> a, b;
    auto first = [&]() -> QCoro::Task<void> { a = co_await refresh.refresh(data, group); };
    auto second = [&]() -> QCoro::Task<void> { b = co_await refresh.refresh(data, group); };
    auto t1 = first();
    auto t2 = second();
    EXPECT_TRUE(refresh.isRunning(group->cloud->key));
    provider.release();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(provider.listings, 1);
    EXPECT_EQ(*a, (CloudUpdate{1, 0, 0}));
    EXPECT_EQ(*b, *a);
    EXPECT_FALSE(refresh.isRunning(group->cloud->key));
}

TEST_F(CloudRefreshTest, AGroupIsDueAfterTenMinutesExactly)
{
    vault::AppData data;
    auto group = cloudGroup(data);
    provider.gate.open = true;
    const auto pass = [&] {
        const int before = provider.listings;
        auto task = refresh.refreshDue(data);
        return provider.listings - before;
    };
    EXPECT_EQ(pass(), 1) << "after a start every group is due";
    EXPECT_EQ(pass(), 0);
    now += std::chrono::microseconds(599'999'999);
    EXPECT_EQ(pass(), 0) << "599.999999 s is not yet";
    now += std::chrono::microseconds(1);
    EXPECT_EQ(pass(), 1) << "600 s is";
    // A failure is passed over, and the group waits another ten minutes.
    provider.failure = CloudError(CloudErrorKind::rateLimited, 429);
    now += std::chrono::minutes(10);
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(pass(), 0);
}

TEST_F(CloudRefreshTest, AnAccountWhoseListingFailsOtherwiseEndsOnlyItsOwnRefresh)
{
    vault::AppData data;
    auto broken = cloudGroup(data, "", "link-1");
    broken->cloud->token = QStringLiteral("broken");
    auto next = cloudGroup(data, "", "link-2");
    provider.gate.open = true;
    provider.escapingJsonError = QStringLiteral("broken");
    provider.answer = {machine("1", "a", "1.1.1.1")};
    auto pass = refresh.refreshDue(data);
    EXPECT_EQ(provider.listings, 2) << "the account after the failing one was left out of the pass";
    ASSERT_EQ(data.hosts.size(), 1u);
    EXPECT_EQ(hostOf(data, "1")->groupId, next->id);
}

TEST_F(CloudRefreshTest, TheBackgroundNeverAppliesAnEmptyOrDrasticListButAskedItMay)
{
    vault::AppData data;
    auto group = cloudGroup(data);
    applyCloudMachines(data, *group, {machine("1", "a", ""), machine("2", "b", ""), machine("3", "c", "")});
    provider.gate.open = true;
    provider.answer = {};
    std::optional<CloudUpdate> quiet;
    auto background = [&]() -> QCoro::Task<void> { quiet = co_await refresh.refresh(data, group); };
    auto t1 = background();
    ASSERT_TRUE(quiet);
    EXPECT_EQ(*quiet, CloudUpdate{});
    EXPECT_EQ(data.hosts.size(), 3u) << "nothing trashed by an empty answer";
    int asked = 0;
    std::optional<CloudUpdate> manual;
    auto byHand = [&]() -> QCoro::Task<void> {
        manual = co_await refresh.refresh(data, group, [&](CloudMergePreview preview) -> QCoro::Task<bool> {
            ++asked;
            EXPECT_EQ(preview.leaving, 3);
            co_return true;
        });
    };
    auto t2 = byHand();
    ASSERT_TRUE(manual);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(manual->removed, 3);
    EXPECT_EQ(data.trashedHosts.size(), 3u);
}

TEST_F(CloudRefreshTest, AChangedTokenOrAnUnwritableVaultMergesNothing)
{
    vault::AppData data;
    auto group = cloudGroup(data);
    provider.answer = {machine("1", "a", "1.1.1.1")};
    std::optional<CloudUpdate> result;
    auto run = [&]() -> QCoro::Task<void> { result = co_await refresh.refresh(data, group); };
    auto t1 = run();
    group->cloud->token = QStringLiteral("changed meanwhile");
    provider.release();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, CloudUpdate{});
    EXPECT_TRUE(data.hosts.empty());
    group->vaultId = QStringLiteral("not-listed");
    result.reset();
    auto t2 = run();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, CloudUpdate{}) << "listed, but a vault the user may not write takes nothing";
    const int before = provider.listings;
    auto pass = refresh.refreshDue(data);
    EXPECT_EQ(provider.listings, before) << "and the background pass leaves it alone";
}

} // namespace
