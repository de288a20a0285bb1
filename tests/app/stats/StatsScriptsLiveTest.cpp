// The statistics scripts run for real: fed to "sh -s" over a throw-away sshd through the real
// core library, once with the machine's dash and mawk and once in a login whose PATH puts busybox
// first (its sh, awk, timeout, df…), and what they print is read by the parsers: CPU, memory,
// disks (one mounted by the set-up at a folder with a space in its name), network, listening
// ports, failed units, temperatures and processes.

#include "app/connections/tools/RunOnServer.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "data/stats/MarkedStream.h"
#include "data/stats/StatsInfo.h"
#include "data/stats/StatsSample.h"
#include "data/stats/StatsScripts.h"
#include "data/vault/AppData.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

using namespace app;
using testing_support::awaitTask;

namespace {

// A small file system whose device name is no pseudo one, mounted at a folder with a space. The
// device name is this disk's own: the loop reports one entry per device, and every run of this
// test on the machine (other build trees' included, as mounts are shared) mounts a disk at a
// mount point of the same length, so under a shared name the first one mounted stood for all.
class SpacedDisk final {
public:
    SpacedDisk()
    {
        static int made = 0;
        _device = QStringLiteral("qv-stats-disk-%1-%2").arg(::getpid()).arg(++made);
        _at = _dir.path() + QStringLiteral("/disk with space");
        QDir().mkpath(_at);
        _mounted = ::mount(_device.toLatin1().constData(), _at.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=4m,mode=0700") == 0;
    }
    ~SpacedDisk()
    {
        if (_mounted) ::umount2(_at.toLocal8Bit().constData(), MNT_DETACH);
    }
    SpacedDisk(const SpacedDisk &) = delete;
    SpacedDisk &operator=(const SpacedDisk &) = delete;
    bool mounted() const { return _mounted; }
    const QString &at() const { return _at; }
    const QString &device() const { return _device; }

private:
    QTemporaryDir _dir;
    QString _device;
    QString _at;
    bool _mounted = false;
};

// Whether this machine's /sys has temperatures the Linux loop would report.
bool sysHasTemperatures()
{
    std::error_code error;
    for (const char *folder : {"/sys/class/thermal", "/sys/class/hwmon"})
        for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
            (void)entry;
            return true;
        }
    return false;
}

// Whether /proc/net/dev lists an interface the loop reports (neither lo nor veth…).
bool hasReportedInterface()
{
    QFile dev(QStringLiteral("/proc/net/dev"));
    if (!dev.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray &line : dev.readAll().split('\n')) {
        const QByteArray name = line.split(':').front().trimmed();
        if (line.contains(':') && name != "lo" && !name.startsWith("veth")) return true;
    }
    return false;
}

class StatsScriptsLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        _busybox = std::make_unique<QTemporaryDir>();
        ASSERT_EQ(
            qv::test::TestSshd::runProgram({"/usr/bin/busybox", "--install", "-s", _busybox->path().toStdString()}), 0);
        qv::test::TestSshd::Options plain;
        plain.passwordUser = false;
        _sshd = std::make_unique<qv::test::TestSshd>(plain);
        _sshd->start();
        qv::test::TestSshd::Options busy = plain;
        busy.userEnv = {"PATH=" + _busybox->path().toStdString() + ":/usr/sbin:/usr/bin:/sbin:/bin"};
        _busyboxSshd = std::make_unique<qv::test::TestSshd>(busy);
        _busyboxSshd->start();
    }
    static void TearDownTestSuite()
    {
        _sshd.reset();
        _busyboxSshd.reset();
        _busybox.reset();
    }

    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        c.setAsker(asker);
    }

    ServerRun runScript(const vault::Host &host, const QString &command, const QString &script)
    {
        ServerRunOptions options;
        const QByteArray bytes = script.toUtf8();
        options.stdinBytes = std::vector<uint8_t>(bytes.begin(), bytes.end());
        options.timeout = std::chrono::seconds(20);
        return awaitTask(runOnServer(c, host, command, options), 30000);
    }

    // Runs the loop until it has printed `passes` passes, then cancels it.
    QStringList loopPasses(const vault::Host &host, int passes)
    {
        const uint64_t runId = core::terminal::newSessionId();
        stats::MarkedStream stream(QString::fromLatin1(stats::kStatsEndMarker));
        QStringList blocks;
        ServerRunOptions options;
        const QByteArray bytes = stats::statsLoopScript(true).toUtf8();
        options.stdinBytes = std::vector<uint8_t>(bytes.begin(), bytes.end());
        options.runId = runId;
        options.timeout = std::chrono::seconds(30);
        bool cancelled = false;
        options.onOutput = [&](const QString &piece) {
            blocks += stream.add(piece);
            if (blocks.size() >= passes && !cancelled) {
                cancelled = true;
                core::run::runCancel(runId);
            }
        };
        const ServerRun run = awaitTask(runOnServer(c, host, QStringLiteral("sh -s"), options), 40000);
        EXPECT_EQ(run.error, QStringLiteral("cancelled")) << run.output.toStdString();
        return blocks;
    }

    void readsEverything(const qv::test::TestSshd &sshd, const char *shell)
    {
        SCOPED_TRACE(shell);
        SpacedDisk disk;
        ASSERT_TRUE(disk.mounted()) << "the set-up mounts a disk (runs as root, as CI does)";
        const auto host = qv::test::addLoopbackHost(data, sshd);

        const ServerRun look = runScript(*host, QStringLiteral("sh -s"), stats::statsInfoScript());
        ASSERT_EQ(look.error, std::nullopt) << look.output.toStdString();
        const stats::ServerInfo info = stats::parseStatsInfo(look.output);
        EXPECT_EQ(info.system, stats::StatsOs::Linux);
        EXPECT_TRUE(info.release) << look.output.toStdString();
        EXPECT_TRUE(info.cores && *info.cores >= 1);
        EXPECT_EQ(info.pageSize, sysconf(_SC_PAGESIZE));
        EXPECT_EQ(info.clockTicks, sysconf(_SC_CLK_TCK));
        EXPECT_EQ(info.hostName, QSysInfo::machineHostName());
        const auto ours = std::find_if(info.listening.begin(), info.listening.end(),
                                       [&](const stats::ListenPort &p) { return p.port == sshd.port(); });
        ASSERT_NE(ours, info.listening.end()) << "the test sshd listens: " << look.output.toStdString();
        EXPECT_TRUE(ours->localOnly) << "it listens on 127.0.0.1 only";
        if (!QFileInfo(QStringLiteral("/run/systemd/system")).isDir()) {
            EXPECT_FALSE(info.failedUnits) << "systemctl without a running systemd gives none";
        }

        const QStringList passes = loopPasses(*host, 2);
        ASSERT_GE(passes.size(), 2);
        const stats::StatsSample first = stats::parseStatsSample(passes[0], &info);
        const stats::StatsSample second = stats::parseStatsSample(passes[1], &info);
        for (const stats::StatsSample *s : {&first, &second}) {
            EXPECT_EQ(s->system, stats::StatsOs::Linux);
            ASSERT_TRUE(s->cpuTicks);
            EXPECT_GT(s->cpuTicks->total, 0);
            EXPECT_EQ(s->coreTicks.size(), size_t(sysconf(_SC_NPROCESSORS_CONF)));
            EXPECT_TRUE(s->uptime && *s->uptime > 0);
            EXPECT_TRUE(s->ramTotal && s->ramAvailable && s->ramUsed);
            EXPECT_TRUE(s->load && s->load->size() == 3);
            EXPECT_EQ(!s->net.empty(), hasReportedInterface());
            ASSERT_TRUE(s->topProcesses);
            EXPECT_FALSE(s->topProcesses->empty());
            ASSERT_TRUE(s->processCounts) << passes[0].toStdString();
            EXPECT_GT(s->processCounts->total, 1);
        }
        // The first pass is a slow one: file systems, sockets and temperatures.
        ASSERT_TRUE(first.filesystems) << passes[0].toStdString();
        const auto spaced = std::find_if(first.filesystems->begin(), first.filesystems->end(),
                                         [&](const stats::Filesystem &f) { return f.mount == disk.at(); });
        ASSERT_NE(spaced, first.filesystems->end()) << passes[0].toStdString();
        EXPECT_EQ(spaced->device, disk.device());
        EXPECT_EQ(spaced->total, 4 * 1024 * 1024);
        EXPECT_TRUE(first.tcpConnections && *first.tcpConnections >= 1) << "our own SSH connection";
        ASSERT_TRUE(first.temperatures);
        if (!sysHasTemperatures()) {
            EXPECT_TRUE(first.temperatures->empty());
        }
        EXPECT_FALSE(second.filesystems) << "the second pass is not slow";
        // The second pass has CPU deltas for the processes the first pass saw.
        EXPECT_TRUE(std::any_of(second.topProcesses->begin(), second.topProcesses->end(), [](const stats::ProcRead &p) {
            return p.cpuTicks.has_value();
        })) << passes[1].toStdString();
        EXPECT_TRUE(std::all_of(first.topProcesses->begin(), first.topProcesses->end(), [](const stats::ProcRead &p) {
            return !p.cpuTicks;
        })) << "the first pass knows no deltas";
    }

    static inline std::unique_ptr<QTemporaryDir> _busybox;
    static inline std::unique_ptr<qv::test::TestSshd> _sshd, _busyboxSshd;
    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};
};

TEST_F(StatsScriptsLive, DashAndMawkOutputParses) { readsEverything(*_sshd, "dash and mawk"); }

TEST_F(StatsScriptsLive, BusyboxOutputParses)
{
    // The login's own PATH must put busybox first, or this would test dash again.
    const auto host = qv::test::addLoopbackHost(data, *_busyboxSshd);
    const ServerRun which = runScript(
        *host, QStringLiteral("sh -s"),
        QStringLiteral("for t in awk sh timeout df; do readlink \"$(command -v $t)\"; done\n"));
    EXPECT_EQ(which.output, QStringLiteral("/usr/bin/busybox\n/usr/bin/busybox\n/usr/bin/busybox\n/usr/bin/busybox\n"));
    readsEverything(*_busyboxSshd, "busybox");
}

} // namespace
