// The answer cache: its stored form and key, expiry on a test clock, the 300-answer bound, one
// write per burst, store failures that leave the cache working in memory, and the sealed store of
// the real core library kept across a restart, without the request in the file.
#include "assist/AskCache.h"
#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using assist::AskCache;
using assist::AskCacheStore;
using assist::CachedAnswer;
using assist::Verification;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

struct AskMemory {
    std::optional<std::string> text;
    std::vector<std::string> saves;
    int wipes = 0;
    bool failLoad = false;
    bool failSave = false;

    AskCacheStore store()
    {
        AskCacheStore s;
        s.open = [](QString) -> QCoro::Task<void> { co_return; };
        s.load = [this]() -> QCoro::Task<std::optional<std::string>> {
            if (failLoad) throw std::runtime_error("the stored answer cache does not open");
            co_return text;
        };
        s.save = [this](std::string json) -> QCoro::Task<void> {
            if (failSave) throw std::runtime_error("disk full");
            saves.push_back(json);
            text = json;
            co_return;
        };
        s.wipe = [this]() -> QCoro::Task<void> {
            ++wipes;
            text.reset();
            co_return;
        };
        return s;
    }
};

CachedAnswer answerAt(const QDateTime &at, const QString &command = QStringLiteral("df -h"))
{
    CachedAnswer a;
    a.items.push_back(
        {command, QStringLiteral("Show free disk space"), false, QStringLiteral("df"), Verification::verified});
    a.items.push_back(
        {QStringLiteral("du -sh *"), QStringLiteral("Sizes here"), true, std::nullopt, Verification::checked});
    a.state = QStringLiteral("unavailable");
    a.dropped = 1;
    a.at = at;
    return a;
}

class AskCacheTest : public testing::Test {
protected:
    std::unique_ptr<AskCache> make()
    {
        auto cache = std::make_unique<AskCache>(memory.store(), QStringLiteral("/unused"), [this] { return now; });
        cache->diagnose = [this](const QString &line) { said << line; };
        return cache;
    }

    AskMemory memory;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    QStringList said;
};

} // namespace

TEST_F(AskCacheTest, StoredFormAndKey)
{
    EXPECT_EQ(
        AskCache::toJson({{QStringLiteral("k"), answerAt(now)}}),
        R"({"k":{"i":[{"c":"df -h","e":"Show free disk space","p":"df","v":0},{"c":"du -sh *","e":"Sizes here","m":1,"v":1}],"s":"unavailable","d":1,"t":1700000000000}})");
    const QString a = AskCache::key("", "linux", "Debian", "bash", "fr",
                                    QStringLiteral("Libérer   de l'ESPACE disque ?"));
    EXPECT_EQ(a, QStringLiteral("|linux|Debian|bash|fr|liberer de l'espace disque"));
    EXPECT_EQ(AskCache::key("", "linux", "Debian", "bash", "fr", QStringLiteral("  libérer de l'espace DISQUE!")), a);
    EXPECT_NE(AskCache::key("", "linux", "Debian", "bash", "it", QStringLiteral("libérer de l'espace disque")), a);
}

TEST_F(AskCacheTest, ExpiresAfterADayOnTheClock)
{
    auto cache = make();
    awaitTask(cache->prepare());
    cache->put(QStringLiteral("old"), answerAt(now.addMSecs(-AskCache::lifetimeMs)));
    cache->put(QStringLiteral("almost"), answerAt(now.addSecs(-(24 * 3600 - 60))));
    EXPECT_FALSE(cache->get(QStringLiteral("old")));
    ASSERT_TRUE(cache->get(QStringLiteral("almost")));
    EXPECT_EQ(cache->get(QStringLiteral("almost"))->items.size(), 2u);
    now = now.addSecs(61);
    awaitTask(cache->flush());
    EXPECT_EQ(memory.saves.back(), "{}") << "an answer a day old is not written";
    EXPECT_FALSE(cache->get(QStringLiteral("almost")));
}

TEST_F(AskCacheTest, BoundedNewestLastAndOneWritePerBurst)
{
    auto cache = make();
    awaitTask(cache->prepare());
    for (int i = 0; i < AskCache::maxAnswers + 1; ++i) cache->put(QString::number(i), answerAt(now));
    EXPECT_EQ(cache->answers().size(), size_t(AskCache::maxAnswers));
    EXPECT_FALSE(cache->get(QStringLiteral("0")));
    cache->put(QStringLiteral("1"), answerAt(now, QStringLiteral("ls")));
    EXPECT_EQ(cache->answers().back().first, QStringLiteral("1"));
    EXPECT_TRUE(cache->savePending());
    ASSERT_TRUE(spinUntil([&] { return !memory.saves.empty(); }, 5000));
    EXPECT_EQ(memory.saves.size(), 1u) << "one write for the burst";
    // Closing with nothing pending writes nothing; a closed cache keeps answering in memory.
    awaitTask(cache->close());
    EXPECT_EQ(memory.saves.size(), 1u);
    cache->put(QStringLiteral("after"), answerAt(now));
    EXPECT_TRUE(cache->get(QStringLiteral("after")));
    EXPECT_FALSE(cache->savePending());
}

TEST_F(AskCacheTest, ReadsWhatIsUsableAndSurvivesStoreFailures)
{
    memory.text = R"({"good":{"i":[{"c":"ls","e":"List","v":1}],"s":"unavailable","t":1699999999000},)"
                  R"("bad":{"i":[{"c":"ls","e":"List","v":4}],"s":"unavailable","t":1699999999000},)"
                  R"("stale":{"i":[],"s":"unavailable","t":1600000000000},)"
                  R"("also":{"i":[{"c":"pwd","e":"Here","v":2,"m":1}],"s":"modelAnswered","d":2,"t":1699999999000}})";
    {
        auto cache = make();
        awaitTask(cache->prepare());
        ASSERT_EQ(cache->answers().size(), 2u);
        EXPECT_EQ(cache->answers()[0].first, QStringLiteral("good"));
        EXPECT_EQ(cache->answers()[1].second.items[0].verification, Verification::unverified);
        EXPECT_TRUE(cache->answers()[1].second.items[0].model);
        EXPECT_EQ(cache->answers()[1].second.dropped, 2);
        EXPECT_TRUE(said.isEmpty());
    }
    // A page of the wrong type ends the reading there; what came before stays.
    memory.text =
        R"({"a":{"i":[],"s":"x","t":1699999999000},"b":{"i":[{"c":"ls","e":"L","v":1,"p":7}],"s":"x","t":1699999999000},"c":{"i":[],"s":"x","t":1699999999000}})";
    {
        auto cache = make();
        awaitTask(cache->prepare());
        ASSERT_EQ(cache->answers().size(), 1u);
        EXPECT_EQ(said, QStringList{"Ask cache not read"});
    }
    said.clear();
    memory.failLoad = true;
    memory.failSave = true;
    auto cache = make();
    awaitTask(cache->prepare());
    EXPECT_EQ(said, QStringList{"Ask cache not read"});
    cache->put(QStringLiteral("k"), answerAt(now));
    awaitTask(cache->flush());
    EXPECT_EQ(said.last(), QStringLiteral("Ask cache not saved"));
    EXPECT_TRUE(cache->get(QStringLiteral("k")));
    awaitTask(cache->clear());
    EXPECT_FALSE(cache->get(QStringLiteral("k")));
    EXPECT_EQ(memory.wipes, 1);
}

// The sealed store of the real core library, reopened by a new cache as after a restart.
TEST(AskCacheRealCore, KeptAcrossARestartSealedAndUnreadableWhenTampered)
{
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ask"));
    const QString key = AskCache::key("", "linux", "Debian GNU/Linux 12", "bash", "en", "free disk space on root");
    {
        AskCache first(AskCacheStore::core(), path);
        awaitTask(first.prepare());
        first.put(key, answerAt(QDateTime::currentDateTime()));
        awaitTask(first.close());
    }
    {
        AskCache second(AskCacheStore::core(), path);
        awaitTask(second.prepare());
        ASSERT_TRUE(second.get(key));
        EXPECT_EQ(second.get(key)->items[0].command, QStringLiteral("df -h"));
    }
    QByteArray bytes;
    for (const QString &name : QDir(path).entryList(QDir::Files)) {
        QFile file(path + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes += file.readAll();
    }
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("free disk space")) << "the request is sealed";
    EXPECT_FALSE(bytes.contains("Show free disk space"));

    // Another program changes the file: the cache reads as empty and says so in the log. (The
    // core's own test changes the sealed row alone.)
    {
        QFile file(path + QStringLiteral("/ask.db"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray all = file.readAll();
        // Every byte after SQLite's file header: no page of it reads any more.
        for (qsizetype i = 100; i < all.size(); ++i) all[i] = char(~all[i]);
        file.seek(0);
        file.write(all);
    }
    QStringList said;
    AskCache third(AskCacheStore::core(), path);
    third.diagnose = [&](const QString &line) { said << line; };
    awaitTask(third.prepare());
    EXPECT_FALSE(third.get(key));
    EXPECT_EQ(said, QStringList{"Ask cache not read"});
}
