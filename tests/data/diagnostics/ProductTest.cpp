// The app's version and the release check: versions compared part by part, the release answer
// read, the system label from os-release, the check at most every four hours on a moved clock,
// and one check through the real core against quorvane-sync with an operator's release file.
#include "data/diagnostics/Product.h"
#include "core_api/Refusal.h"
#include "core_api/Zelvik.h"
#include "data/diagnostics/Feedback.h"
#include "support/ServerProcess.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using product::AppInfo;
using product::ProductService;
using testing_support::awaitTask;

namespace {

AppInfo productApp(const QString &version, int build)
{
    AppInfo app;
    app.version = version;
    app.build = build;
    return app;
}

// A support folder of the test's own and the version file the service reads.
struct ProductWorld {
    QTemporaryDir support;
    QString answer = QStringLiteral(R"({"release": {"version": "1.1.0", "build": 3}})");
    int fetched = 0;
    bool fail = false;
    const std::function<QCoro::Task<QString>(QString, QString)> core = ProductService::fetchRelease();
    ProductWorld()
    {
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        AppInfo::versionFile() = [] { return QStringLiteral("version: 1.0.2+50\n"); };
        ProductService::fetchRelease() = [this](QString, QString platform) -> QCoro::Task<QString> {
            ++fetched;
            if (platform != QLatin1String("linux")) throw std::runtime_error("wrong platform");
            if (fail) throw core::Refusal(0, "network", "unreachable");
            co_return answer;
        };
    }
    ~ProductWorld() { ProductService::fetchRelease() = core; }
};

} // namespace

TEST(Product, VersionsCompareByPartsThenBuilds)
{
    struct Case {
        const char *a;
        int buildA;
        const char *b;
        int buildB;
        int expected;
    };
    const Case cases[] = {
        {"1.2", 1, "1.2.0", 1, 0}, {"1.10", 1, "1.9", 9, 1}, {"1.2", 5, "1.2", 7, -1},
        {"3a", 1, "0", 1, 0},      {"2.0.1", 0, "2", 0, 1},  {"1.4.9", 99, "1.5", 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(product::compareVersions(c.a, c.buildA, c.b, c.buildB), c.expected) << c.a << " " << c.b;

    struct Release {
        const char *what;
        const char *answer;
        const char *app;
        int build;
        int found; // 0 none, 1 newer, 2 required
    };
    const Release releases[] = {
        {"equal", R"({"release": {"version": "1.4.9", "build": 3}})", "1.4.9", 3, 0},
        {"older", R"({"release": {"version": "1.4", "build": 9}})", "1.4.9", 3, 0},
        {"none named", R"({"release": null})", "1.0", 1, 0},
        {"build as text", R"({"release": {"version": "2.0", "build": "4"}})", "1.0", 1, 0},
        {"newer", R"({"release": {"version": "2.0", "build": 4}})", "1.4.9", 3, 1},
        {"below the minimum", R"({"release": {"version": "2.0", "build": 4, "min_version": "1.5"}})", "1.4.9", 3, 2},
        {"at the minimum without min_build", R"({"release": {"version": "2.0", "build": 4, "min_version": "1.5"}})",
         "1.5", 0, 1},
        {"below min_build", R"({"release": {"version": "2.0", "build": 4, "min_version": "1.5", "min_build": 8}})",
         "1.5", 7, 2},
        {"an empty minimum", R"({"release": {"version": "2.0", "build": 4, "min_version": ""}})", "0.1", 1, 1},
    };
    for (const Release &r : releases) {
        const auto info = product::readRelease(QString::fromUtf8(r.answer), productApp(r.app, r.build));
        EXPECT_EQ(info ? (info->required ? 2 : 1) : 0, r.found) << r.what;
        if (info) {
            EXPECT_EQ(info->label(), QStringLiteral("2.0 (4)"));
        }
    }
    EXPECT_THROW(product::readRelease(QStringLiteral("<html>"), productApp("1.0", 1)), std::exception);
}

TEST(Product, TheVersionFileAndTheSystemLabel)
{
    EXPECT_EQ(AppInfo::parseVersionFile(QStringLiteral("name: q\nversion: 2.0.1+77\n")),
              std::optional(std::pair{QStringLiteral("2.0.1"), 77}));
    EXPECT_FALSE(AppInfo::parseVersionFile(QStringLiteral("version: 2.0.1\n")));
    EXPECT_FALSE(AppInfo::parseVersionFile(QStringLiteral("version: 2.0a+1\n")));

    struct Case {
        const char *osRelease;
        const char *label;
    };
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "Debian 12"},
        {"NAME=Fedora\nVERSION_ID=39\n", "Fedora 39"},
        {"NAME='Arch Linux'\n", "Arch"},
        {"NAME=\"Evil\x1b[31m\u202e\"\nVERSION_ID=\"1\n2\"\n", "Evil31m 1"},
        {"", "Linux"},
    };
    for (const Case &c : cases) EXPECT_EQ(product::osLabel(QString::fromUtf8(c.osRelease)), c.label) << c.osRelease;
}

TEST(Product, TheCheckRunsAtMostEveryFourHoursAndKeepsItsAnswer)
{
    ProductWorld world;
    bool linked = false;
    QDateTime now = QDateTime(QDate(2026, 12, 20), QTime(9, 0));
    auto service = std::make_unique<ProductService>([&linked] { return linked; },
                                                    [] { return QStringLiteral("http://127.0.0.1:1"); });
    service->now = [&now] { return now; };
    EXPECT_EQ(ProductService::current(), service.get());

    awaitTask(service->autoCheck());
    EXPECT_EQ(world.fetched, 0) << "only a linked device checks by itself";
    linked = true;
    awaitTask(service->autoCheck());
    EXPECT_EQ(world.fetched, 1);
    ASSERT_TRUE(service->release());
    EXPECT_EQ(service->release()->label(), QStringLiteral("1.1.0 (3)"));

    now = now.addSecs(4 * 3600 - 60);
    awaitTask(service->autoCheck());
    EXPECT_EQ(world.fetched, 1) << "three hours and 59 minutes";
    now = now.addSecs(60);
    awaitTask(service->autoCheck());
    EXPECT_EQ(world.fetched, 2) << "four hours exactly";

    // A failed check keeps the release found before; an answer equal to this version is up to date.
    world.fail = true;
    awaitTask(service->check());
    EXPECT_TRUE(service->failed());
    EXPECT_TRUE(service->release());
    world.fail = false;
    world.answer = QStringLiteral(R"({"release": {"version": "1.0.2", "build": 50}})");
    awaitTask(service->check());
    EXPECT_FALSE(service->release());
    EXPECT_TRUE(service->upToDate());
    EXPECT_FALSE(service->failed());

    // A new vault's service reads the kept answer instead of asking again within the hours.
    world.answer = QStringLiteral(R"({"release": {"version": "9.0", "build": 1, "min_version": "2.0"}})");
    awaitTask(service->check());
    service.reset();
    EXPECT_EQ(ProductService::current(), nullptr);
    ProductService again([] { return true; }, [] { return QString(); });
    again.now = [&now] { return now; };
    const int before = world.fetched;
    awaitTask(again.autoCheck());
    EXPECT_EQ(world.fetched, before);
    ASSERT_TRUE(again.release());
    EXPECT_TRUE(again.release()->required);
}

TEST(Product, AReleaseComesThroughTheCoreFromTheOperatorsFile)
{
    QTemporaryDir folder;
    const std::string file = folder.filePath(QStringLiteral("releases.json")).toStdString();
    std::ofstream(file) << R"({"linux": {"version": "7.0", "build": 1}})";
    qvsync::test::ServerProcess server({"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                        folder.filePath(QStringLiteral("sync.db")).toStdString(), "--release-file",
                                        file});
    ASSERT_GT(server.port(), 0) << server.banner();
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    qputenv("QUORVANE_APP_SUPPORT", folder.path().toUtf8());
    AppInfo::versionFile() = [] { return QStringLiteral("version: 1.0.2+50\n"); };
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    ProductService service([] { return true; }, [base] { return base; });
    awaitTask(service.check());
    ASSERT_FALSE(service.failed());
    ASSERT_TRUE(service.release());
    EXPECT_EQ(service.release()->label(), QStringLiteral("7.0 (1)"));
}

TEST(Feedback, TheFormIsReadyByItsRulesAndKeepsItsLimitsInCharacters)
{
    using product::FeedbackDraft;
    struct Case {
        const char *what;
        std::optional<int> rating;
        const char *message, *name;
        bool publish, ready;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, "", "", false, false},
        {"white space only", std::nullopt, " \n\t", "", false, false},
        {"a rating alone", 3, "", "", false, true},
        {"a message alone", std::nullopt, "hi", "", false, true},
        {"a review without a name", 4, "good", "  ", true, false},
        {"a review without stars", std::nullopt, "good", "Ann", true, false},
        {"a review without a message", 4, " ", "Ann", true, false},
        {"a review", 4, "good", "Ann", true, true},
    };
    for (const Case &c : cases) {
        FeedbackDraft f;
        f.rating = c.rating;
        f.setMessage(QString::fromUtf8(c.message));
        f.setPublicName(QString::fromUtf8(c.name));
        f.publish = c.publish;
        EXPECT_EQ(f.ready(), c.ready) << c.what;
    }

    FeedbackDraft f;
    f.tapStar(3);
    f.tapStar(3);
    EXPECT_FALSE(f.rating) << "the star of the rating clears it";
    f.tapStar(3);
    f.tapStar(5);
    EXPECT_EQ(f.rating, 5);
    // Characters as a reader counts them: an e with its accent, a family emoji.
    const QString accented = QStringLiteral("e\u0301");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    f.setMessage(accented.repeated(5000));
    EXPECT_EQ(f.message, accented.repeated(4000));
    f.setPublicName(family.repeated(80));
    EXPECT_EQ(product::characterCount(f.publicName), 60);
    EXPECT_EQ(f.publicName, family.repeated(60));
}

TEST(Feedback, TheJsonKeepsTheServersOrderAndTheErrorsSayWhy)
{
    product::FeedbackDraft f;
    f.tapStar(4);
    f.kind = QStringLiteral("problem");
    f.setMessage(QStringLiteral("  Tabs \"vanish\"\n "));
    f.email = QStringLiteral(" a@b.c ");
    f.setPublicName(QStringLiteral("Ann"));
    AppInfo app = productApp(QStringLiteral("1.4.2"), 57);
    app.osVersion = QStringLiteral("Debian 12");
    EXPECT_EQ(f.toJsonText(app).toStdString(),
              R"({"rating":4,"kind":"problem","message":"Tabs \"vanish\"","email":"a@b.c","app_version":"1.4.2",)"
              R"("app_build":"57","platform":"linux","os_version":"Debian 12","publish":false,"public_name":""})")
        << "a name without a review is not sent";
    f.rating.reset();
    f.publish = true;
    EXPECT_NE(f.toJsonText(app).indexOf(R"("rating":null)"), -1);
    EXPECT_NE(f.toJsonText(app).indexOf(R"("public_name":"Ann")"), -1);

    const product::FeedbackTexts en(QStringLiteral("en"));
    EXPECT_EQ(en.errorText(core::Refusal(429, "rate_limited", "Too many")),
              QStringLiteral("Too many messages from here. Please try again later."));
    EXPECT_EQ(en.errorText(core::Refusal(0, "network", "unreachable")),
              QStringLiteral("This could not be sent. Check the connection and try again."));
    EXPECT_EQ(en.errorText(core::CoreMessage("no fields")),
              QStringLiteral("The server did not accept this. Check the form and try again."));
    EXPECT_EQ(en.errorText(core::CoreMessage("0|network|unreachable")), en.errorText(core::CoreMessage("")))
        << "only a refusal has a code";
    EXPECT_EQ(en.errorText(core::Refusal(400, "malformed_request", "x")), en.errorText(core::CoreMessage("")));
}
