// The conflicts list over a stand-in for the core's operations: a failed read says why and a
// second read mends it, a failed choice says why and keeps the pair, a pair takes no second
// choice while the first runs, and the versions' secrets stay out of every text at any depth.

#include "data/vaults/ConflictsList.h"
#include "data/vault/AppData.h"
#include "data/vault/ConflictText.h"
#include "data/vault/ConflictsSource.h"
#include "tests/support/AwaitTask.h"

#include "core_api/CoreErrors.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace vaults;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// Holds an operation until the test lets it go.
class Hold final : public QObject {
    Q_OBJECT
public:
    bool held = false;
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

wire::ConflictPairItem pairOf(std::string id, nlohmann::json mine, nlohmann::json other)
{
    wire::ConflictPairItem pair;
    pair.id = std::move(id);
    pair.subject = "Server";
    pair.mine.json = mine.dump();
    pair.mine.thisDevice = true;
    pair.other.json = other.dump();
    pair.other.deviceName = "desk\u202eevil";
    return pair;
}

// The stand-in: what the reads answer, whether they fail, and every choice made.
class ConflictsListTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = vault::ConflictsSource::current();
        auto &source = vault::ConflictsSource::current();
        source.pairs = [this]() -> QCoro::Task<std::vector<wire::ConflictPairItem>> {
            ++reads;
            if (readFails) throw core::CoreError("0|the vault is locked");
            co_return std::vector<wire::ConflictPairItem>(pairs);
        };
        source.duplicates = []() -> QCoro::Task<std::vector<wire::DuplicateItem>> { co_return {}; };
        source.resolve = [this](std::string id, std::string choice) -> QCoro::Task<void> {
            made.push_back(id + ":" + choice);
            if (hold.held) co_await qCoro(&hold, &Hold::released);
            if (choiceFails) throw core::CoreError("0|the vault refused the change");
            pairs.clear();
        };
    }
    void TearDown() override { vault::ConflictsSource::current() = saved; }

    vault::ConflictsSource saved;
    std::vector<wire::ConflictPairItem> pairs{pairOf("c1", {{"label", "web"}}, {{"label", "web-2"}})};
    bool readFails = false;
    bool choiceFails = false;
    int reads = 0;
    std::vector<std::string> made;
    Hold hold;
    vault::AppData data;
};

} // namespace

TEST_F(ConflictsListTest, AFailedReadSaysWhyAndTryingAgainMendsIt)
{
    ConflictsList list(data, nullptr);
    readFails = true;
    awaitTask(list.load());
    EXPECT_FALSE(list.pairs()) << "nothing was read yet";
    ASSERT_TRUE(list.loadError());
    EXPECT_TRUE(list.loadError()->contains(QStringLiteral("locked"))) << list.loadError()->toStdString();
    EXPECT_FALSE(list.loading());
    readFails = false;
    awaitTask(list.load());
    EXPECT_FALSE(list.loadError());
    ASSERT_TRUE(list.pairs());
    EXPECT_EQ(list.pairs()->size(), 1u);
    // A later failure keeps what is shown.
    readFails = true;
    awaitTask(list.load());
    ASSERT_TRUE(list.pairs());
    EXPECT_EQ(list.pairs()->size(), 1u);
    EXPECT_TRUE(list.loadError());
}

TEST_F(ConflictsListTest, AFailedChoiceSaysWhyAndKeepsThePair)
{
    ConflictsList list(data, nullptr);
    awaitTask(list.load());
    choiceFails = true;
    EXPECT_FALSE(awaitTask(list.resolve("c1", "this")));
    ASSERT_TRUE(list.actionError());
    EXPECT_TRUE(list.actionError()->contains(QStringLiteral("refused")));
    EXPECT_FALSE(list.busy(ConflictsList::pairKey("c1")));
    EXPECT_EQ(list.pairs()->size(), 1u);
    choiceFails = false;
    EXPECT_TRUE(awaitTask(list.resolve("c1", "other")));
    EXPECT_FALSE(list.actionError());
    EXPECT_TRUE(list.pairs()->empty()) << "the list is read again after a choice";
}

TEST_F(ConflictsListTest, APairTakesNoSecondChoiceWhileTheFirstRuns)
{
    ConflictsList list(data, nullptr);
    awaitTask(list.load());
    hold.held = true;
    bool first = false;
    // A named closure: the coroutine reads its captures through it until it ends.
    auto press = [&]() -> QCoro::Task<void> { first = co_await list.resolve("c1", "both"); };
    auto running = press();
    ASSERT_TRUE(spinUntil([&] { return made.size() == 1; }));
    EXPECT_TRUE(list.busy(ConflictsList::pairKey("c1")));
    EXPECT_FALSE(awaitTask(list.resolve("c1", "this"))) << "a second press starts nothing";
    EXPECT_EQ(made, std::vector<std::string>{"c1:both"});
    hold.release();
    ASSERT_TRUE(spinUntil([&] { return !list.busy(ConflictsList::pairKey("c1")); }));
    EXPECT_TRUE(first);
    EXPECT_EQ(reads, 2);
}

TEST_F(ConflictsListTest, AListGoneBeforeTheAnswerTakesNothing)
{
    auto list = std::make_unique<ConflictsList>(data, nullptr);
    awaitTask(list->load());
    hold.held = true;
    auto choice = list->resolve("c1", "this");
    ASSERT_TRUE(spinUntil([&] { return made.size() == 1; }));
    list.reset();
    hold.release();
    EXPECT_TRUE(awaitTask(std::move(choice)));
}

TEST(ShownVersions, SecretsAreMaskedAtAnyDepth)
{
    const auto texts = vault::ConflictText::of(QStringLiteral("en"));
    const nlohmann::json mine = {
        {"label", "db"},
        {"port", 22},
        {"ssh_config", {{"proxy", {{"kind", "http"}, {"host", "p.example"}, {"password", "Nested-Proxy-Pw-1"}}}}},
        {"env", {{"API_TOKEN", "Env-Secret-7"}}},
        {"password", "Top-Secret-3"},
        {"tunnels", nlohmann::json::array({{{"token", "List-Token-9"}, {"port", 80}}})},
    };
    nlohmann::json other = mine;
    other["ssh_config"]["proxy"]["password"] = "Nested-Proxy-Pw-2";
    other["ssh_config"]["proxy"]["host"] = "q.example";
    other["env"]["API_TOKEN"] = "Env-Secret-8";
    other["password"] = "Top-Secret-4";
    other["tunnels"][0]["token"] = "List-Token-10";
    other["tunnels"][0]["port"] = 81;
    const ShownPair shown = shownPair(texts, pairOf("c9", mine, other), QLocale(QStringLiteral("en_US")));
    ASSERT_EQ(shown.fields.size(), 4u);
    QStringList all{shown.title, shown.thisLine, shown.otherLine};
    for (const auto &field : shown.fields) all << field.label << field.thisValue << field.otherValue;
    const QString text = all.join(QLatin1Char('\n'));
    for (const char *secret : {"Nested-Proxy-Pw", "Env-Secret", "Top-Secret", "List-Token"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << text.toStdString();
    // What is not secret still shows, and the device name loses its bidi control.
    EXPECT_TRUE(text.contains(QStringLiteral("q.example")));
    EXPECT_TRUE(text.contains(QStringLiteral("API_TOKEN")));
    EXPECT_EQ(shown.otherLine, QStringLiteral("deskevil"));
    EXPECT_EQ(shown.same, 2) << "label and port";
}

#include "ConflictsListTest.moc"
