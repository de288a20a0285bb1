// The command history with an in-memory store: recording, scores, predictions and completions as
// tables, limits, import, the stored form read element by element, a stored text that does not
// read never written over, lines holding secrets left out, and the sealed store of the real core
// library reopened as after a restart.

#include "app/connections/tools/CommandHistory.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "tests/app/connections/tools/MemoryHistoryStore.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using testing_support::awaitTask;

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

class CommandHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdata::DevicePrefs::shared().predictNext = true;
        history.now = [this] { return clock; };
        history.diagnose = [this](const QString &line) { said << line; };
    }
    void TearDown() override { appdata::DevicePrefs::shared().predictNext = true; }

    void run(const QString &command, const QString &server = QStringLiteral("h1"),
             std::optional<QString> previous = std::nullopt, std::optional<QString> folder = std::nullopt,
             bool typed = true)
    {
        awaitTask(history.add(command, server, QStringLiteral("Web"), previous, folder, typed));
    }
    QStringList commands(const std::optional<QString> &server = std::nullopt)
    {
        QStringList out;
        for (const auto &e : history.entries({}, server)) out << e.command;
        return out;
    }

    qv::test::MemoryHistoryStore memory;
    CommandHistory history{memory.store(), QStringLiteral("/unused")};
    QDateTime clock = kNow;
    QStringList said;
};

HistoryEntry entry(int count, double daysAgo, HistoryCounts after = {}, HistoryCounts folders = {})
{
    HistoryEntry e;
    e.command = QStringLiteral("x");
    e.count = count;
    e.time = kNow.addMSecs(-qint64(daysAgo * 86'400'000));
    e.after = std::move(after);
    e.folders = std::move(folders);
    return e;
}

TEST(CommandHistoryScore, FollowsCountAgeFolderAndPreviousCommand)
{
    const auto none = std::nullopt;
    const QString dir = QStringLiteral("/srv"), prev = QStringLiteral("cd /srv");
    struct Case {
        const char *name;
        HistoryEntry entry;
        std::optional<QString> folder, previous;
        double expected;
    };
    const Case cases[] = {
        {"new, once", entry(1, 0), none, none, std::log(2.0) + 0.6},
        {"a week old, three times", entry(3, 7), none, none, std::log(4.0) + 0.6 * std::exp(-1.0)},
        {"older than a year counts as a year", entry(1, 500), none, none, std::log(2.0) + 0.6 * std::exp(-365.0 / 7)},
        {"from the future counts as now", entry(1, -2), none, none, std::log(2.0) + 0.6},
        {"ran once in the folder", entry(1, 0, {}, {{dir, 1}}), dir, none, std::log(2.0) + 0.6 + 1.0},
        {"ran four times in the folder", entry(1, 0, {}, {{dir, 4}}), dir, none,
         std::log(2.0) + 0.6 + 0.3 * std::log(4.0) + 1.0},
        {"another folder adds nothing", entry(1, 0, {}, {{dir, 4}}), QStringLiteral("/tmp"), none, std::log(2.0) + 0.6},
        {"followed the previous twice", entry(1, 0, {{prev, 2}}), none, prev,
         std::log(2.0) + 0.6 + 0.8 * std::log(2.0) + 1.5},
        {"both", entry(2, 0, {{prev, 1}}, {{dir, 1}}), dir, prev, std::log(3.0) + 0.6 + 1.0 + 1.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CommandHistory::score(c.entry, kNow, c.folder, c.previous), c.expected, 1e-9);
    }
}

TEST_F(CommandHistoryTest, PredictsByWhatFollowedAndWhere)
{
    const QString dir = QStringLiteral("/srv/app");
    // "git pull" followed "cd /srv/app" twice, "make" once; "ls" ran in the folder 3 times,
    // "du -sh" twice; "top" never followed and never ran there.
    for (int i = 0; i < 2; ++i) run(QStringLiteral("git pull"), QStringLiteral("h1"), QStringLiteral("cd /srv/app"));
    run(QStringLiteral("make"), QStringLiteral("h1"), QStringLiteral("cd /srv/app"));
    for (int i = 0; i < 3; ++i) run(QStringLiteral("ls"), QStringLiteral("h1"), std::nullopt, dir);
    for (int i = 0; i < 2; ++i) run(QStringLiteral("du -sh"), QStringLiteral("h1"), std::nullopt, dir);
    run(QStringLiteral("top"));
    run(QStringLiteral("cd /srv/app"));
    run(QStringLiteral("tail\t-f log"), QStringLiteral("h1"), QStringLiteral("cd /srv/app"));
    run(QStringLiteral("git pull"), QStringLiteral("h2"), QStringLiteral("cd /srv/app"));

    const auto no = std::nullopt;
    const QString prev = QStringLiteral("cd /srv/app");
    struct Case {
        const char *name;
        std::optional<QString> folder, previous;
        bool learning;
        std::function<bool(const QString &)> reject;
        QStringList expected;
    };
    const Case cases[] = {
        {"after the previous command, most followed first", no, prev, true, {}, {"git pull", "make"}},
        {"in the folder: three runs there are needed", dir, no, true, {}, {"ls"}},
        {"both, at most three", dir, prev, true, {}, {"git pull", "make", "ls"}},
        {"a rejected command is left out",
         dir,
         prev,
         true,
         [](const QString &c) { return c == QLatin1String("git pull"); },
         {"make", "ls"}},
        {"neither folder nor previous", no, no, true, {}, {}},
        {"learning off", dir, prev, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        appdata::DevicePrefs::shared().predictNext = c.learning;
        EXPECT_EQ(history.predictions(QStringLiteral("h1"), c.folder, c.previous, c.reject), c.expected);
    }
}

TEST_F(CommandHistoryTest, CompletesAPrefixFromThisServerThenExtrasThenOtherServers)
{
    for (int i = 0; i < 3; ++i) run(QStringLiteral("git status"));
    run(QStringLiteral("git stash"));
    clock = clock.addSecs(60);
    run(QStringLiteral("git stash"));
    run(QStringLiteral("git log  \t --oneline"));                                           // not readable
    run(QStringLiteral("git      log"));                                                    // six blanks in a row
    run(QStringLiteral("git fetch"), QStringLiteral("h2"));                                 // typed elsewhere
    run(QStringLiteral("git ") + QString(56, QLatin1Char('a')), QStringLiteral("h2"));      // 60 characters
    run(QStringLiteral("git ") + QString(57, QLatin1Char('b')), QStringLiteral("h2"));      // 61 characters
    run(QStringLiteral("git gc"), QStringLiteral("h2"), std::nullopt, std::nullopt, false); // not typed

    const QStringList extra{QStringLiteral("git push origin"), QStringLiteral("git"), QStringLiteral("g\x01x")};
    struct Case {
        const char *name;
        QString prefix;
        bool learning;
        QStringList expected;
    };
    const Case cases[] = {
        {"one character gives nothing", QStringLiteral(" g "), true, {}},
        {"scored: count, then recency",
         QStringLiteral("git "),
         true,
         {"git status", "git stash", "git push origin", QStringLiteral("git ") + QString(56, QLatin1Char('a')),
          "git fetch"}},
        {"by count when learning is off", QStringLiteral("git s"), false, {"git status", "git stash"}},
        {"case counts", QStringLiteral("GIT"), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        appdata::DevicePrefs::shared().predictNext = c.learning;
        EXPECT_EQ(history.suggestions(QStringLiteral("h1"), c.prefix, std::nullopt, std::nullopt, extra), c.expected);
    }
    // Unreadable commands are still listed.
    EXPECT_TRUE(commands().contains(QStringLiteral("git      log")));
}

TEST_F(CommandHistoryTest, RecordsRunsOnePerServerAndCommand)
{
    run(QStringLiteral("   "));
    EXPECT_TRUE(commands().isEmpty());
    run(QStringLiteral("  ls -la   "), QStringLiteral("h1"), std::nullopt, std::nullopt, true);
    clock = clock.addSecs(5);
    run(QStringLiteral("pwd"));
    awaitTask(history.add(QStringLiteral("  ls -la"), QStringLiteral("h1"), QStringLiteral("Web 2"),
                          QStringLiteral("  ls -la"), std::nullopt, false));
    run(QStringLiteral("  ls -la"), QStringLiteral("h2"));
    const auto entries = history.entries({}, QStringLiteral("h1"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].command, QStringLiteral("  ls -la")); // moved to the end, leading blanks kept
    EXPECT_EQ(entries[0].count, 2);
    EXPECT_TRUE(entries[0].typed);
    EXPECT_EQ(entries[0].serverLabel, QStringLiteral("Web 2"));
    EXPECT_EQ(entries[0].time, clock);
    EXPECT_TRUE(entries[0].after.empty()) << "the command itself is not its own previous";
    EXPECT_EQ(history.servers().front().first, QStringLiteral("h2"));
    EXPECT_EQ(history.entries(QStringLiteral("WEB 2")).size(), 1u);
}

TEST_F(CommandHistoryTest, CountersKeepEightKeysAndServersAThousandEntries)
{
    for (int i = 1; i <= 8; ++i)
        for (int n = 0; n < (i == 1 ? 1 : 2); ++n)
            run(QStringLiteral("make"), QStringLiteral("h1"), QString::number(i));
    run(QStringLiteral("make"), QStringLiteral("h1"), QStringLiteral("9"));
    const HistoryEntry e = history.entries({}, QStringLiteral("h1")).front();
    ASSERT_EQ(e.after.size(), 8u);
    EXPECT_EQ(HistoryEntry::countOf(e.after, QStringLiteral("1")), 0) << "the least counted went";
    EXPECT_EQ(HistoryEntry::countOf(e.after, QStringLiteral("9")), 1) << "the key just counted stays";

    run(QStringLiteral("other"), QStringLiteral("h2"));
    std::vector<std::pair<QString, std::optional<QDateTime>>> lines;
    for (int i = 0; i < 1000; ++i) lines.emplace_back(QStringLiteral("cmd %1").arg(i), kNow.addSecs(i));
    EXPECT_EQ(awaitTask(history.addAll(lines, QStringLiteral("h1"), QStringLiteral("Web"))), 1000);
    EXPECT_EQ(history.entries({}, QStringLiteral("h1")).size(), 1000u);
    EXPECT_FALSE(commands(QStringLiteral("h1")).contains(QStringLiteral("make")));
    EXPECT_EQ(commands(QStringLiteral("h2")), QStringList{QStringLiteral("other")});
    // The same shell history again adds nothing.
    EXPECT_EQ(awaitTask(history.addAll(lines, QStringLiteral("h1"), QStringLiteral("Web"))), 0);
}

TEST_F(CommandHistoryTest, LinesHoldingSecretsAreNotRecorded)
{
    history.setSecretTest([](const QString &line) { return lineHoldsSecret(line, {QStringLiteral("hunter22")}); });
    const char *secret[] = {
        "mysql -u root -phunter99 shop",
        "sshpass -p hunter99 ssh web",
        "export API_TOKEN=abc123",
        "AWS_SECRET_ACCESS_KEY=xyz aws s3 ls",
        "curl -H 'Authorization: Bearer abcdefgh12345' https://api",
        "curl https://bob:pw@example.com/",
        "deploy --password=x",
        "echo hunter22 | sudo -S true",
    };
    const char *kept[] = {"mkdir -p /tmp/x", "mysql -u root -p shop", "ls -la", "echo hunt", "grep TOKEN file"};
    for (const char *line : secret) run(QString::fromUtf8(line));
    for (const char *line : kept) run(QString::fromUtf8(line));
    // A secret line is not kept as the command before another either.
    run(QStringLiteral("whoami"), QStringLiteral("h1"), QStringLiteral("export API_TOKEN=abc123"));
    QStringList expected{QStringLiteral("whoami")};
    for (auto it = std::rbegin(kept); it != std::rend(kept); ++it) expected << QString::fromUtf8(*it);
    EXPECT_EQ(commands(), expected);
    EXPECT_TRUE(history.entries().front().after.empty());
    EXPECT_FALSE(lineHoldsSecret(QStringLiteral("echo abc"), {QStringLiteral("abc")})) << "under 4 characters";
}

TEST_F(CommandHistoryTest, StoredEntriesAreReadOneByOne)
{
    memory.text = R"([{"s":"h1","n":"Web","c":"ls","t":1700000000000,"k":2,"y":true,"p":{"cd":3,"x":"no"},"d":7},
        {"s":"h1","c":"no time"},
        {"s":"h1","n":"Web","c":"bad count","t":1700000000000,"k":"two"},
        {"s":"h1","n":5,"c":"bad label","t":1700000000000},
        {"s":"h1","c":"far future","t":999999999999999999},
        "not an object",
        {"s":"h2","c":"pwd","t":1700000000001,"y":1}])";
    ASSERT_TRUE(awaitTask(history.prepare()));
    const auto entries = history.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].command, QStringLiteral("ls"));
    EXPECT_EQ(entries[1].count, 2);
    EXPECT_TRUE(entries[1].typed);
    EXPECT_EQ(entries[1].after, (HistoryCounts{{QStringLiteral("cd"), 3}}));
    EXPECT_TRUE(entries[1].folders.empty());
    EXPECT_EQ(entries[0].serverLabel, QString());
    EXPECT_EQ(entries[0].count, 1);
    EXPECT_FALSE(entries[0].typed) << "typed only when exactly true";

    // Written back in the same form.
    run(QStringLiteral("ls"), QStringLiteral("h1"), QStringLiteral("cd"), QStringLiteral("/srv"));
    awaitTask(history.flush());
    ASSERT_EQ(memory.saves.size(), 1u);
    EXPECT_EQ(memory.saves[0].substr(0, 38), R"([{"s":"h2","n":"","c":"pwd","t":170000)");
    EXPECT_NE(memory.saves[0].find(R"("c":"ls","t":1700000000000,"k":3,"y":true,"p":{"cd":4},"d":{"/srv":1}})"),
              std::string::npos)
        << memory.saves[0];
}

TEST_F(CommandHistoryTest, AStoredHistoryThatDoesNotReadIsNeverWrittenOver)
{
    memory.text = "{ not a list";
    run(QStringLiteral("ls"));
    awaitTask(history.flush());
    EXPECT_TRUE(memory.saves.empty());
    EXPECT_EQ(memory.text, "{ not a list");
    EXPECT_TRUE(said.contains(QStringLiteral("History not read")));
    EXPECT_EQ(commands(), QStringList{QStringLiteral("ls")}) << "kept in memory";
    awaitTask(history.clear(QStringLiteral("h1")));
    EXPECT_EQ(memory.text, "{ not a list") << "clearing one server replaces nothing";
    run(QStringLiteral("pwd"));
    awaitTask(history.clear());
    EXPECT_EQ(memory.wipes, 1) << "clearing everything erases it";
}

TEST(CommandHistoryWrites, ABurstIsWrittenOnceAndWhatIsPendingWhenTheOwnerGoes)
{
    qv::test::MemoryHistoryStore memory;
    {
        CommandHistory history(memory.store(), QStringLiteral("/unused"));
        for (const char *line : {"a", "b", "c"})
            awaitTask(history.add(QString::fromUtf8(line), QStringLiteral("h1"), QStringLiteral("Web")));
        ASSERT_TRUE(testing_support::spinUntil([&] { return !memory.saves.empty(); }, 5000));
        EXPECT_EQ(memory.saves.size(), 1u) << "one write for the burst";
        awaitTask(history.add(QStringLiteral("d"), QStringLiteral("h1"), QStringLiteral("Web")));
    }
    ASSERT_TRUE(testing_support::spinUntil([&] { return memory.saves.size() == 2; }, 5000));
    EXPECT_NE(memory.saves.back().find(R"("c":"d")"), std::string::npos);
}

TEST_F(CommandHistoryTest, AFailedOpeningDropsTheCommandAndIsTriedAgain)
{
    memory.failOpen = true;
    run(QStringLiteral("ls"));
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_TRUE(said.contains(QStringLiteral("History not available")));
    memory.failOpen = false;
    run(QStringLiteral("ls"));
    EXPECT_EQ(commands(), QStringList{QStringLiteral("ls")});
    // Clearing the last entries erases the store instead of writing an empty list.
    awaitTask(history.clear(QStringLiteral("h1")));
    EXPECT_EQ(memory.wipes, 1);
    EXPECT_TRUE(memory.saves.empty());
}

// The settings page that made the history can close while the store is still opening: the
// opening's end then reads nothing of the history that is gone.
TEST(CommandHistoryWrites, AHistoryGoneWhileItsStoreOpensReadsNothing)
{
    QTimer opened;
    opened.setSingleShot(true);
    int loads = 0;
    CommandHistoryStore store;
    store.open = [&opened](QString) -> QCoro::Task<void> { co_await qCoro(&opened, &QTimer::timeout); };
    store.load = [&loads]() -> QCoro::Task<std::optional<std::string>> {
        ++loads;
        co_return std::nullopt;
    };
    auto history = std::make_unique<CommandHistory>(std::move(store), QStringLiteral("/unused"));
    QCoro::Task<bool> preparing = history->prepare();
    history.reset();
    opened.start(0);
    EXPECT_FALSE(awaitTask(std::move(preparing)));
    EXPECT_EQ(loads, 0);
}

// The sealed store of the real core library, reopened by a new history as after a restart.
TEST(CommandHistoryRealCore, ASealedHistoryComesBackAfterARestart)
{
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history"));
    {
        CommandHistory first(CommandHistoryStore::core(), path);
        awaitTask(first.add(QStringLiteral("uptime"), QStringLiteral("h1"), QStringLiteral("Web"), std::nullopt,
                            QStringLiteral("/srv"), true));
        awaitTask(first.add(QStringLiteral("df -h"), QStringLiteral("h1"), QStringLiteral("Web"),
                            QStringLiteral("uptime"), std::nullopt, true));
        awaitTask(first.close());
    }
    CommandHistory second(CommandHistoryStore::core(), path);
    ASSERT_TRUE(awaitTask(second.prepare()));
    const auto entries = second.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].command, QStringLiteral("df -h"));
    EXPECT_EQ(HistoryEntry::countOf(entries[0].after, QStringLiteral("uptime")), 1);
    EXPECT_EQ(HistoryEntry::countOf(entries[1].folders, QStringLiteral("/srv")), 1);
    awaitTask(second.clear());
    CommandHistory third(CommandHistoryStore::core(), path);
    ASSERT_TRUE(awaitTask(third.prepare()));
    EXPECT_TRUE(third.entries().empty());
}

} // namespace
