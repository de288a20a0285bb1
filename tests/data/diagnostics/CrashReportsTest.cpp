// Crash reports and the usage ping: scrubbing of messages and frames, the native report readers,
// the queue with its daily limit, back-off and signatures on a fake clock and poster, the ping's
// day and id, and a real core panic and a ping delivered by the real poster to quorvane-sync.
#include "data/diagnostics/CrashReports.h"
#include "core_api/CoreErrors.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Crash.h"
#include "data/diagnostics/CrashNative.h"
#include "data/diagnostics/CrashScrub.h"
#include "data/diagnostics/UsageSignal.h"
#include "l10n/gen/Texts.h"
#include "support/ServerProcess.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using product::CrashReports;
using testing_support::awaitTask;

namespace {

TEST(CrashScrub, MessagesLoseWhatNamesTheUserOrTheirServers)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"", ""},
        {"\n  \n", ""},
        {"first line\nsecond", "first line"},
        {"ssh -p 2222 ann@10.0.0.5", "[command]"},
        {"cannot reach 192.168.1.20:22 now", "cannot reach [ip] now"},
        {"peer [fe80::1%eth0]:2222 gone", "peer [ip] gone"},
        {"Authorization: Bearer abcdefghijklmnopqrstuvwxyz0123456789ABCD", "Authorization: Bearer [token]"},
        {"bearer abcdefghij", "bearer [token]"},
        {"PASSWORD=hunter2 and api_key: 1234", "PASSWORD=[redacted] and api_key: [redacted]"},
        {"see HTTPS://example.org/x?y=1", "see https://[url]"},
        {"open file:///home/ann/x failed", "open [path] failed"},
        {"mail ann@example.org", "mail [email]"},
        {"as root@db-1", "as [user@host]"},
        {"u.s-e_r@h[::1]:22 x", "[user@host] x"},
        {"a@b@c@d", "[user@host]@[user@host]"},
        {"ann@:22 here", "[user@host] here"},
        {"x+ann@db stays", "x+ann@db stays"},
        {"é@x and ann@@db", "é@x and ann@@db"},
        {"to ann@ now", "to ann@ now"},
        {"host db.internal.example refused", "host [host] refused"},
        {"config.yaml broken", "[path] broken"},
        {"main.cpp broken", "[path] broken"},
        {"read /home/ann/.ssh/id_ed25519 failed", "read [path] failed"},
        {"in /opt/Quorvane.app/Contents/MacOS/Quorvane", "in [path]/Quorvane"},
        {"key ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIExample ann@laptop", "key [key]"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk\n-----END OPENSSH PRIVATE KEY----- left", "[key] left"},
        {"token ghp_abcdefghijklmnop1234 leaked", "token [token] leaked"},
        {"uuid 123e4567-e89b-12d3-a456-426614174000 x", "uuid [id] x"},
        {"blob aGVsbG8rd29ybGQ9PQabcdefghijkl1 end", "blob [secret] end"},
        {"run abcdefghijklmnopqrstuvwxyzabcd end", "run abcdefghijklmnopqrstuvwxyzabcd end"},
        {"id 0123456789abcdef0123456789abcdef", "id [secret]"},
        {"ann@box:~$ make install", "[terminal]"},
        {"bare :: stays", "bare :: stays"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(product::scrubCrashText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(product::scrubCrashText(QString(500, QLatin1Char('z')) + QStringLiteral(" x")).size(), 300);
    // Text read from a file may hold unpaired surrogates: they become U+FFFD and the rules still
    // apply around them, where a matcher told the text was valid would read past them.
    const QChar lone[] = {QChar(0xD800), QChar(0xDC00)};
    for (const QChar c : lone)
        EXPECT_EQ(product::scrubCrashText(QStringLiteral("at ") + c + QStringLiteral(" mail ann@example.org")),
                  QStringLiteral("at \uFFFD mail [email]"));
    EXPECT_EQ(product::scrubCrashText(QStringLiteral("pair \U0001F600 ann@example.org")),
              QStringLiteral("pair \U0001F600 [email]"));
}

TEST(CrashScrub, FramesKeepOurOwnPlacesAndSymbols)
{
    EXPECT_EQ(product::scrubFrame(QStringLiteral("#3  vault::Store::open(QString const&) (qv:libApp.so:4660)")),
              QStringLiteral("#3  vault::Store::open(QString const&) (qv:libApp.so:4660)"));
    EXPECT_EQ(product::scrubFrame(
                  QStringLiteral("#4 QWidget::event(QEvent*) (/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6)")),
              QStringLiteral("#4 QWidget::event(QEvent*) ([path])"));
    // An own reference comes back whole, even holding what would be scrubbed.
    EXPECT_EQ(product::scrubFrame(QStringLiteral("#0 f (qv:db.example.org/x.cpp:12)")),
              QStringLiteral("#0 f (qv:db.example.org/x.cpp:12)"));
    EXPECT_EQ(
        product::scrubFrames({QStringLiteral("libApp.so + 1234"), QStringLiteral("  "),
                              QStringLiteral("Term.cpp in  db.example.org"), QStringLiteral("x in /lib/libfoo.so")}),
        (QStringList{QStringLiteral("libApp.so + 1234"), QStringLiteral("Term.cpp in db.example.org"),
                     QStringLiteral("x in [path]/libfoo.so")}));
    EXPECT_EQ(product::scrubFrames(QStringList(70, QStringLiteral("f"))).size(), 64);
    EXPECT_EQ(product::scrubFrames({QString(5000, QLatin1Char('z'))}).at(0).size(), 300);
    // The blanks after the 299th character become the 300th, the last kept.
    EXPECT_EQ(product::scrubFrames({QString(299, QLatin1Char('z')) + QStringLiteral("  \t y")}).at(0),
              QString(299, QLatin1Char('z')) + QLatin1Char(' '));
}

TEST(CrashNative, ReportsOfEachKindAreReadAndNonReportsGiveNone)
{
    const auto ips = product::parseIps(QStringLiteral(
        R"({"app_version":"1.2","build_version":"7","timestamp":"2024-05-01 10:11:12.34 +0200"})"
        "\n"
        R"({"exception":{"type":"EXC_CRASH","signal":"SIGABRT"},"faultingThread":9,"threads":[{"frames":[]},)"
        R"({"triggered":true,"frames":[{"imageIndex":0,"imageOffset":42},{"imageIndex":5,"symbol":"main"}]}],)"
        R"("usedImages":[{"name":"quorvane"}]})"));
    ASSERT_TRUE(ips);
    EXPECT_EQ(ips->type, QStringLiteral("EXC_CRASH (SIGABRT)"));
    EXPECT_EQ(ips->frames, (QStringList{QStringLiteral("quorvane + 42"), QStringLiteral("??? + main")}));
    EXPECT_EQ(ips->version, QStringLiteral("1.2+7"));
    EXPECT_EQ(
        ips->time.toMSecsSinceEpoch(),
        QDateTime::fromString(QStringLiteral("2024-05-01T10:11:12.340+02:00"), Qt::ISODateWithMs).toMSecsSinceEpoch());
    EXPECT_FALSE(product::parseIps(QStringLiteral(R"({"a":1})")));
    EXPECT_FALSE(product::parseIps(QStringLiteral("{}\n{}")));
    EXPECT_EQ(product::parseIps(QStringLiteral("{}\n{\"termination\":{\"namespace\":\"SIGNAL\"}}"))->type,
              QStringLiteral("termination SIGNAL"));

    struct Kit {
        const char *meta;
        const char *type;
    };
    const Kit kits[] = {{R"({"exceptionType":1,"signal":11})", "EXC_BAD_ACCESS (SIGSEGV)"},
                        {R"({"signal":11})", "SIGSEGV"},
                        {R"({"exceptionType":42,"signal":0})", "EXC_42"},
                        {R"({"terminationReason":"watchdog"})", "termination"},
                        {R"({})", "crash"}};
    const auto now = [] { return QDateTime::fromMSecsSinceEpoch(5); };
    for (const Kit &k : kits) {
        const auto crash = product::parseMetricKit(
            QStringLiteral(R"({"diagnosticMetaData":%1,"callStackTree":{"callStacks":[{"callStackRootFrames":[]}]}})")
                .arg(QString::fromUtf8(k.meta)),
            now);
        ASSERT_TRUE(crash) << k.meta;
        EXPECT_EQ(crash->type, QString::fromUtf8(k.type)) << k.meta;
    }
    // 200 nested frames give 64, depth first.
    QString nested = QStringLiteral("[]");
    for (int i = 0; i < 200; ++i)
        nested = QStringLiteral(R"([{"binaryName":"libApp.so","offsetIntoBinaryTextSegment":%1,"subFrames":%2}])")
                     .arg(i)
                     .arg(nested);
    const auto deep = product::parseMetricKit(
        QStringLiteral(R"({"diagnosticMetaData":{"signal":6},"callStackTree":{"callStacks":[{"threadAttributed":true,)"
                       R"("callStackRootFrames":%1}]},"timeStampBegin":1000})")
            .arg(nested),
        now);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->frames.size(), 64);
    EXPECT_EQ(deep->frames.first(), QStringLiteral("libApp.so + 199"));
    EXPECT_EQ(deep->time.toMSecsSinceEpoch(), 1000);

    const auto panic = product::parseZelvPanic(QStringLiteral(
        R"({"t":"panic","msg":"boom","loc":"zelvik function 98","bt":["a",1,"b"],"at":77,"v":"1.0+2"})"));
    ASSERT_TRUE(panic);
    EXPECT_EQ(panic->kind, QStringLiteral("zelv"));
    EXPECT_EQ(panic->frames,
              (QStringList{QStringLiteral("zelvik function 98"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(panic->time.toMSecsSinceEpoch(), 77);
    EXPECT_FALSE(product::parseZelvPanic(QStringLiteral(R"({"t":"other"})")));
}

TEST(CrashNative, ThePanicFolderIsEmptiedAndOnlyItsReportsKept)
{
    QTemporaryDir folder;
    const auto write = [&](const char *name, const QByteArray &text) {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("a.json", R"({"t":"panic","msg":"one"})");
    write("b.json", R"({"t":"nope"})");
    write("c.txt", "left alone");
    auto &sides = product::crashNativeSides();
    const auto keptTake = sides.hostTake;
    sides.hostTake = []() -> QCoro::Task<QStringList> { throw std::runtime_error("no host"); };
    const auto crashes = awaitTask(product::crashNativeTake(folder.path()));
    sides.hostTake = keptTake;
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(crashes[0].message, QStringLiteral("one"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("c.txt")});
}

// A service of the test's own: its files in a folder of the test's, a fake clock and poster.
struct Reports {
    QTemporaryDir support;
    CrashReports reports;
    qint64 clock = 1'766'000'000'000; // a Tuesday, mid-day UTC
    std::vector<int> answers;         // statuses the poster gives in turn; 200 once they run out
    QStringList posted;
    std::optional<QString> version = QStringLiteral("1.4.2+57");

    Reports()
    {
        reports.settingsFile = [this] { return support.filePath(QStringLiteral("crash_reports.json")); };
        reports.queueFile = [this] { return support.filePath(QStringLiteral("crash_queue.json")); };
        reports.zelvDir = [this] { return support.filePath(QStringLiteral("zelv")); };
        reports.now = [this] { return QDateTime::fromMSecsSinceEpoch(clock); };
        reports.version = [this] { return version; };
        reports.device = [] {
            return product::CrashDevice{QStringLiteral("linux"), QStringLiteral("12"), QStringLiteral("linux_x86_64")};
        };
        reports.post = [this](QString address, QByteArray body) -> QCoro::Task<int> {
            posted.append(address);
            int status = 200;
            if (!answers.empty()) {
                status = answers.front();
                answers.erase(answers.begin());
            }
            if (status < 0) throw std::runtime_error("unreachable");
            Q_UNUSED(body);
            co_return status;
        };
        reports.nativeTake = [](std::optional<QString>) -> QCoro::Task<std::vector<product::RawCrash>> {
            co_return {};
        };
        reports.nativeSetEnabled = [](bool, std::optional<QString>) -> QCoro::Task<void> { co_return; };
    }
    ~Reports()
    {
        // A write or send still under way would reach a service and a folder that are going.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reports.idle(); }));
    }
    void error(const char *what, int frame = 0)
    {
        reports.recordError(std::runtime_error(what),
                            {QStringLiteral("#0 f%1 (qv:libApp.so:%2)").arg(frame).arg(frame * 7)});
    }
};

TEST(CrashReports, TheQueueCountsRepeatsKeepsTwentyAndNeedsAVersion)
{
    Reports r;
    r.error("before the choice");
    EXPECT_TRUE(r.reports.queue().isEmpty()) << "off until asked";
    awaitTask(r.reports.setEnabled(true));
    for (int i = 0; i < 1200; ++i) r.error("again", 1);
    ASSERT_EQ(r.reports.queue().size(), 1);
    EXPECT_EQ(r.reports.queue()[0].toObject()[QStringLiteral("b")].toObject()[QStringLiteral("n")].toInt(), 1000);
    // Frames differing only in offsets are the same report.
    r.reports.recordError(std::runtime_error("again"), {QStringLiteral("#9 f1 (qv:libApp.so:99999)")});
    EXPECT_EQ(r.reports.queue().size(), 1);
    for (int i = 2; i <= 21; ++i) r.error("distinct", i);
    ASSERT_EQ(r.reports.queue().size(), 20);
    EXPECT_EQ(r.reports.queue()[0].toObject()[QStringLiteral("b")].toObject()[QStringLiteral("msg")].toString(),
              QStringLiteral("distinct"))
        << "the oldest went";
    r.version.reset();
    r.error("no version", 40);
    EXPECT_EQ(r.reports.queue().size(), 20);
    // A core panic is the core's own report.
    r.version = QStringLiteral("1.4.2+57");
    r.reports.recordError(core::CorePanic("boom"), {});
    EXPECT_EQ(r.reports.queue().size(), 20);

    const QJsonObject body = r.reports.queue().last().toObject()[QStringLiteral("b")].toObject();
    EXPECT_EQ(body.keys().size(), 11);
    EXPECT_EQ(body[QStringLiteral("src")].toString(), QStringLiteral("app_code"));
    EXPECT_EQ(body[QStringLiteral("t")].toString(), QStringLiteral("std::runtime_error"));
}

TEST(CrashReports, ChoicesStepsAndTypesAsTheFileAndPatternsSay)
{
    {
        Reports r;
        QFile file(r.support.filePath(QStringLiteral("crash_reports.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"on": true})");
        file.close();
        awaitTask(r.reports.load());
        EXPECT_FALSE(r.reports.on());
        EXPECT_FALSE(r.reports.asked());
    }
    Reports r;
    awaitTask(r.reports.setEnabled(true));
    QFile saved(r.support.filePath(QStringLiteral("crash_reports.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray(R"({"on":true,"asked":true})"));
    r.reports.step(QStringLiteral("settings"), QStringLiteral("open"));
    r.reports.step(QStringLiteral("Settings"), QStringLiteral("open"));
    r.reports.step(QString(41, QLatin1Char('a')), QStringLiteral("open"));
    EXPECT_EQ(r.reports.steps().size(), 1);
    for (int i = 0; i < 12; ++i) r.reports.step(QStringLiteral("tab"), QStringLiteral("t%1").arg(i));
    EXPECT_EQ(r.reports.steps().size(), 10);
    EXPECT_EQ(r.reports.steps()[0].toObject()[QStringLiteral("a")].toString(), QStringLiteral("t2"));

    const auto body = [&](const QString &type) {
        return r.reports
            .reportBody(QDateTime::fromMSecsSinceEpoch(1), {}, QStringLiteral("m"), QStringLiteral("app_code"),
                        std::nullopt, type, std::nullopt)
            ->value(QStringLiteral("t"))
            .toString();
    };
    EXPECT_EQ(body(QString(200, QLatin1Char('x'))).size(), 120);
    EXPECT_EQ(body(QStringLiteral("日本語")), QStringLiteral("Error"));
    EXPECT_FALSE(r.reports.reportBody(QDateTime(), {}, {}, QStringLiteral("native"), std::nullopt, {},
                                      QStringLiteral("1.0 beta")));
}

TEST(CrashReports, SendingKeepsTheDailyLimitBacksOffAndDropsOldReports)
{
    Reports r;
    awaitTask(r.reports.setEnabled(true));
    r.reports.start([] { return QStringLiteral("http://sync.test/"); });
    for (int i = 0; i < 12; ++i) r.error("e", i);
    EXPECT_EQ(r.reports.pendingDelayMs(), 3000);
    EXPECT_EQ(awaitTask(r.reports.flush()), 10);
    EXPECT_EQ(r.posted.first(), QStringLiteral("http://sync.test/api/v1/crash/report"));
    EXPECT_EQ(r.reports.queue().size(), 2) << "the 11th waits for the next UTC day";
    EXPECT_EQ(awaitTask(r.reports.flush()), 0);
    r.clock += 86'400'000;
    // 429 and 5xx count towards the ten and back off; a network failure does not count.
    r.answers = {-1};
    EXPECT_EQ(awaitTask(r.reports.flush()), 0);
    EXPECT_EQ(r.reports.sentToday(), 0);
    EXPECT_EQ(r.reports.queue()[0].toObject()[QStringLiteral("tries")].toInt(), 1);
    EXPECT_EQ(r.reports.queue()[0].toObject()[QStringLiteral("next")].toDouble(), double(r.clock + 30'000));
    r.clock += 30'000;
    r.answers = {503};
    awaitTask(r.reports.flush());
    EXPECT_EQ(r.reports.sentToday(), 1);
    r.clock += 60'000;
    r.answers = {503};
    awaitTask(r.reports.flush());
    const QJsonObject third = r.reports.queue()[0].toObject();
    EXPECT_EQ(third[QStringLiteral("tries")].toInt(), 3);
    EXPECT_EQ(third[QStringLiteral("next")].toDouble(), double(r.clock + 120'000));
    EXPECT_EQ(CrashReports::backoffMs(11), 21'600'000);
    EXPECT_EQ(CrashReports::backoffMs(40), 21'600'000);
    // A 4xx other than 429 drops the report without counting it as delivered.
    r.clock += 120'000;
    r.answers = {400, 200};
    EXPECT_EQ(awaitTask(r.reports.flush()), 1);
    EXPECT_TRUE(r.reports.queue().isEmpty());

    // One report failing: the next send is timed for when it is due, within the hour only.
    r.error("alone");
    r.answers = {503};
    awaitTask(r.reports.flush());
    EXPECT_EQ(r.reports.pendingDelayMs(), 30'000);
    r.reports.step(QStringLiteral("x"), QStringLiteral("y"));
    r.clock += 30'000;
    r.answers = {200};
    EXPECT_EQ(awaitTask(r.reports.flush()), 1);

    // A week-old report goes without being sent.
    r.reports.recordError(std::runtime_error("old"), {});
    r.clock += CrashReports::kMaxAgeMs + 1;
    const qsizetype before = r.posted.size();
    EXPECT_EQ(awaitTask(r.reports.flush()), 0);
    EXPECT_EQ(r.posted.size(), before);
    EXPECT_TRUE(r.reports.queue().isEmpty());
}

TEST(CrashReports, SwitchingOffDuringASendLeavesNoQueueBehind)
{
    Reports r;
    awaitTask(r.reports.setEnabled(true));
    r.reports.start([] { return QStringLiteral("http://sync.test"); });
    r.error("e");
    r.reports.post = [&r](QString, QByteArray) -> QCoro::Task<int> {
        co_await r.reports.setEnabled(false);
        co_return 200;
    };
    awaitTask(r.reports.flush());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.reports.saving(); }));
    EXPECT_FALSE(QFile::exists(r.support.filePath(QStringLiteral("crash_queue.json"))));
    EXPECT_TRUE(r.reports.queue().isEmpty());
}

// A real core panic: the core writes its report into the folder the service gave it, the next
// start takes it, scrubs it and posts it to the sync server with the real poster.
TEST(CrashReports, ACorePanicReachesTheSyncServer)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir data;
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", data.filePath("sync.db").toStdString()});
    ASSERT_GT(server.port(), 0) << server.banner();
    Reports r;
    r.reports.post = product::postJson;
    r.reports.nativeTake = [](std::optional<QString> folder) { return product::crashNativeTake(std::move(folder)); };
    product::crashNativeSides().zelvEnable = [](std::optional<QString> folder) {
        core::crash::crashReportsEnable(folder ? std::optional(folder->toStdString()) : std::nullopt);
    };
    product::crashNativeSides().protect = [](QString folder) -> QCoro::Task<void> {
        QDir().mkpath(folder);
        co_return;
    };
    product::crashNativeSides().hostTake = []() -> QCoro::Task<QStringList> { co_return {}; };
    r.reports.nativeSetEnabled = [](bool on, std::optional<QString> folder) {
        return product::crashNativeSetEnabled(on, std::move(folder));
    };
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    r.reports.start([base] { return base; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.reports.idle(); }));
    awaitTask(r.reports.setEnabled(true));
    // An operation that cannot fail, given arguments it cannot read, panics.
    EXPECT_THROW((core::api().callSync<void>(98, core::errorKindOf(wire::FailKind::CannotFail), true)),
                 core::CorePanic);
    awaitTask(r.reports.takeNative());
    ASSERT_EQ(r.reports.queue().size(), 1);
    EXPECT_EQ(awaitTask(r.reports.flush()), 1);
    const auto stored = server.get("/test/v1/crash-reports").json()["reports"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["src"], "zelv");
    EXPECT_EQ(stored[0]["t"], "panic");
    EXPECT_NE(stored[0]["msg"].get<std::string>().find("malformed arguments"), std::string::npos);
    EXPECT_EQ(stored[0]["st"][0], "zelvik function 98");
    product::crashNativeSides() = {};
    core::crash::crashReportsEnable(std::nullopt);
}

} // namespace

namespace {

struct Usage {
    QTemporaryDir support;
    product::UsageSignal signal;
    qint64 clock = 1'766'000'000'000;
    std::vector<int> answers;
    std::vector<QJsonObject> bodies;

    Usage()
    {
        signal.stateFile = [this] { return support.filePath(QStringLiteral("usage_signal.json")); };
        signal.now = [this] { return QDateTime::fromMSecsSinceEpoch(clock); };
        signal.version = [] { return std::optional<QString>(QStringLiteral("1.4.2+57")); };
        signal.post = [this](QString, QByteArray body) -> QCoro::Task<int> {
            bodies.push_back(QJsonDocument::fromJson(body).object());
            int status = 200;
            if (!answers.empty()) {
                status = answers.front();
                answers.erase(answers.begin());
            }
            co_return status;
        };
    }
    ~Usage()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !signal.busy(); }));
    }
    bool send(const char *language = "en")
    {
        return awaitTask(signal.maybeSend({true, QString::fromLatin1(language)}));
    }
};

TEST(UsageSignal, OnePingADayRetriedAfterServerFailuresWithTheSameId)
{
    Usage u;
    EXPECT_FALSE(u.send()) << "off until asked";
    awaitTask(u.signal.setEnabled(true));
    u.answers = {503};
    EXPECT_FALSE(u.send());
    EXPECT_FALSE(u.signal.last());
    EXPECT_TRUE(u.send());
    EXPECT_FALSE(u.send()) << "the day had its ping";
    ASSERT_EQ(u.bodies.size(), 2u);
    EXPECT_EQ(u.bodies[0][QStringLiteral("id")], u.bodies[1][QStringLiteral("id")]);
    EXPECT_EQ(u.bodies[1][QStringLiteral("s")].toInt(), 0);
    u.clock += 86'400'000;
    u.answers = {400};
    EXPECT_TRUE(u.send()) << "a refusal other than 429 counts as done";
    EXPECT_NE(u.bodies[2][QStringLiteral("id")], u.bodies[1][QStringLiteral("id")]);
    EXPECT_EQ(u.bodies[2][QStringLiteral("s")].toInt(), 1);
    u.clock += 40 * 86'400'000LL;
    EXPECT_TRUE(u.send());
    EXPECT_EQ(u.bodies[3][QStringLiteral("s")].toInt(), 0);

    // Off and on again: a new secret, so the same day's id differs.
    const QString before = *u.signal.secret();
    awaitTask(u.signal.setEnabled(false));
    awaitTask(u.signal.setEnabled(true));
    u.clock += 86'400'000;
    EXPECT_TRUE(u.send());
    EXPECT_NE(*u.signal.secret(), before);
    const qint64 day = product::dayOf(u.clock);
    EXPECT_NE(product::UsageSignal::bodyFor(day, {}, QStringLiteral("linux"), before, QStringLiteral("1"))
                  .value(QStringLiteral("id")),
              u.bodies.back().value(QStringLiteral("id")));
}

TEST(UsageSignal, TheStateFileAndLanguagesReadAsTheyShould)
{
    struct Case {
        const char *file;
        bool on, asked;
    };
    const Case cases[] = {{R"({"on": false})", false, true},
                          {R"({"on": true})", false, false},
                          {R"({"on": true, "asked": true, "secret": "ABCD"})", true, true}};
    for (const Case &c : cases) {
        Usage u;
        QFile file(u.support.filePath(QStringLiteral("usage_signal.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();
        awaitTask(u.signal.load());
        EXPECT_EQ(u.signal.on(), c.on) << c.file;
        EXPECT_EQ(u.signal.asked(), c.asked) << c.file;
        EXPECT_FALSE(u.signal.secret()) << "a secret not of 64 lower-case digits is not taken";
    }
    const auto language = [](const char *code) {
        return product::UsageSignal::bodyFor(1, {false, QString::fromLatin1(code)}, QStringLiteral("linux"),
                                             QString(64, QLatin1Char('0')), QStringLiteral("1"))
            .value(QStringLiteral("l"))
            .toString();
    };
    EXPECT_EQ(language("fr_CA"), QStringLiteral("fr"));
    EXPECT_EQ(language("fr-CA"), QStringLiteral("fr"));
    EXPECT_EQ(language("pt_BR"), QStringLiteral("en"));
    EXPECT_EQ(language("it"), QStringLiteral("it"));
}

// The real poster to the real server: the ping is kept under its day and id.
// What the question card and the settings row say is sent names every field of the ping, in each
// language: a field added to the ping without a word for it fails here.
TEST(UsageSignal, WhatIsSentNamesEveryFieldOfThePing)
{
    const QJsonObject body = product::UsageSignal::bodyFor(1, {true, QStringLiteral("en")}, QStringLiteral("linux"),
                                                           QStringLiteral("ab").repeated(32), QStringLiteral("1.0+1"));
    struct Words {
        const char *language;
        std::map<QString, QString> byField;
    };
    const std::vector<Words> cases = {
        {"en",
         {{"id", "anonymous ID"},
          {"p", "system"},
          {"v", "version"},
          {"l", "language"},
          {"a", "linked"},
          {"s", "days since"}}},
        {"es",
         {{"id", "ID anónimo"},
          {"p", "sistema"},
          {"v", "versión"},
          {"l", "idioma"},
          {"a", "vinculado"},
          {"s", "días desde"}}},
        {"fr",
         {{"id", "identifiant anonyme"},
          {"p", "système"},
          {"v", "version"},
          {"l", "langue"},
          {"a", "lié"},
          {"s", "jours depuis"}}},
        {"it",
         {{"id", "ID anonimo"},
          {"p", "sistema"},
          {"v", "versione"},
          {"l", "lingua"},
          {"a", "collegato"},
          {"s", "giorni dall"}}},
    };
    for (const Words &c : cases) {
        const QString said = l10n::SettingsTexts(QLatin1String(c.language)).usageStatsInfo();
        EXPECT_EQ(int(c.byField.size()), int(body.size())) << c.language;
        for (const QString &field : body.keys()) {
            const auto words = c.byField.find(field);
            ASSERT_NE(words, c.byField.end()) << "the ping's \"" << field.toStdString() << "\" has no words";
            EXPECT_TRUE(said.contains(words->second))
                << c.language << ": " << said.toStdString() << " does not say " << words->second.toStdString();
        }
    }
}

TEST(UsageSignal, APingReachesTheSyncServer)
{
    QTemporaryDir data;
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", data.filePath("sync.db").toStdString()});
    ASSERT_GT(server.port(), 0) << server.banner();
    Usage u;
    u.signal.post = product::postJson;
    u.signal.now = [] { return QDateTime::currentDateTime(); };
    awaitTask(u.signal.setEnabled(true));
    u.signal.start(
        [] {
            return product::UsageFacts{false, QStringLiteral("es_ES")};
        },
        [port = server.port()] { return QStringLiteral("http://127.0.0.1:%1/").arg(port); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.signal.last().has_value(); }, 10000));
    const auto pings = server.get("/test/v1/usage-pings").json()["pings"];
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0]["l"], "es");
    EXPECT_EQ(pings[0]["p"], "linux");
    EXPECT_EQ(pings[0]["a"], false);
}

} // namespace
