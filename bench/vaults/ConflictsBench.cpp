// The conflicts dialog over 1,000 pairs of full host records, to its first painted frame, against
// the desktop hosts page over 10,000 hosts, to its first painted frame, in the same run and the
// same window (1280 by 800, offscreen).
//
// The pairs are what the core's conflict read answers for hosts edited on two devices: both
// versions of each host entity with every field the vault writes, a few of them changed on the
// other device (label, address, environment, operating system, root password). They come in
// through the conflicts source the dialog reads, so the figure is the app's alone: the list
// read, every pair compared field by field with its secrets masked, the cards built and laid
// out, and the dialog painted.
//
// Usage: quorvane_conflicts_bench [rounds=5]; QV_BENCH_PAIRS=n sets the number of pairs,
// QV_BENCH_PARTS=1 prints each round's dialog made and painted and the cards made.
#include "app/hosts/HostList.h"
#include "app/hosts/HostsPage.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/vaults/ConflictsView.h"
#include "bench/support/BenchLoop.h"
#include "bench/support/LargeVault.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/ConflictsSource.h"
#include "data/vault/ListChoices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::initCore;
using bench::median;
using bench::runUntil;
using bench::worst;

constexpr int kPairs = 1000;
constexpr int kHostsShown = 10000;

// A host entity with every field the vault writes for one.
nlohmann::json hostEntity(int i, bool other)
{
    const std::string n = std::to_string(i);
    return nlohmann::json{
        {"address",
         other ? "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256) : "web-" + n + ".example.net"},
        {"label", other ? "web-" + n + " (laptop)" : "web-" + n},
        {"backspace", "default"},
        {"group", "5d1c2a4e-7b7f-4c1e-9a55-0c1d2e3f4a" + std::to_string(10 + i % 90)},
        {"sv_environment", other ? "production" : "staging"},
        {"ssh_config", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c" + std::to_string(10 + i % 90)},
        {"telnet_config", nullptr},
        {"sv_protocol", nullptr},
        {"sv_serial", nullptr},
        {"last_connected", "2026-12-0" + std::to_string(1 + i % 9) + "T08:30:00Z"},
        {"sv_root_password", other ? "Root-" + n + "-new" : "Root-" + n},
        {"sv_os", {{"id", other ? "debian" : "ubuntu"}, {"version", other ? "12" : "22.04"}}},
        {"os_name", other ? "Debian" : "Ubuntu"},
        {"sv_trashed_at", nullptr},
        {"sv_created", "2026-01-15T10:00:00Z"},
        {"sv_cloud", nullptr},
    };
}

std::vector<wire::ConflictPairItem> somePairs()
{
    std::vector<wire::ConflictPairItem> pairs;
    const int count = qEnvironmentVariableIsSet("QV_BENCH_PAIRS") ? qEnvironmentVariableIntValue("QV_BENCH_PAIRS")
                                                                  : kPairs;
    pairs.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        wire::ConflictPairItem pair;
        pair.id = "conflict-" + std::to_string(i);
        pair.subject = "Server";
        pair.mine.id = "host-" + std::to_string(i);
        pair.mine.json = hostEntity(i, false).dump();
        pair.mine.thisDevice = true;
        pair.mine.changedAt = 1767225600000 + int64_t(i) * 60000;
        pair.other.id = pair.mine.id;
        pair.other.json = hostEntity(i, true).dump();
        pair.other.deviceName = "laptop";
        pair.other.changedAt = 1767229200000 + int64_t(i) * 60000;
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

// The main thread's processor time, which other work on a loaded machine does not lengthen.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times the first paint of a named widget after `start`: the frame in which it shows, by the
// clock and in the main thread's processor time.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QString name) : _name(std::move(name)) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    void start()
    {
        _seen = false;
        _cpuAtStart = threadCpuMs();
        _clock.start();
    }
    bool seen() const { return _seen; }
    qint64 elapsedNs() const { return _clock.nsecsElapsed(); }
    double ms() const { return _ms; }
    double cpuMs() const { return _cpuMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_seen && event->type() == QEvent::Paint && watched->objectName() == _name) {
            _seen = true;
            _ms = double(_clock.nsecsElapsed()) / 1e6;
            _cpuMs = threadCpuMs() - _cpuAtStart;
        }
        return false;
    }

private:
    QString _name;
    QElapsedTimer _clock;
    double _cpuAtStart = 0;
    bool _seen = false;
    double _ms = 0;
    double _cpuMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!initCore()) return 1;
    kit::buildTheme();
    // The dialog shows at once instead of fading in: its first frame holds the whole list.
    kit::Motion::setReduced(true);
    appdata::DevicePrefs::shared().listViews2.clear();
    vault::ListChoices::set(vault::ListKind::servers(), vault::ItemView::list, std::nullopt, std::nullopt);

    vault::AppData data;
    bench_support::fillLargeVault(data);
    // Every host at the top level, so that the page lists all of them.
    data.hosts.resize(std::min<size_t>(data.hosts.size(), kHostsShown));
    for (const auto &host : data.hosts) host->groupId.reset();
    data.groups.clear();
    data.keys.clear();
    data.snippets.clear();
    app::AppController controller(data);

    const std::vector<wire::ConflictPairItem> pairs = somePairs();
    auto &source = vault::ConflictsSource::current();
    source.pairs = [&pairs]() -> QCoro::Task<std::vector<wire::ConflictPairItem>> {
        co_return std::vector<wire::ConflictPairItem>(pairs);
    };
    source.duplicates = []() -> QCoro::Task<std::vector<wire::DuplicateItem>> { co_return {}; };

    QWidget window;
    window.resize(1280, 800);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.show();
    runUntil([] { return false; }, 200);

    std::vector<double> hostsMs, dialogMs, hostsCpuMs, dialogCpuMs;
    for (int r = 0; r < rounds; ++r) {
        {
            FirstPaint painted(QStringLiteral("hosts-page-list"));
            painted.start();
            auto *page = new hosts::HostsPage(controller);
            page->list()->setObjectName(QStringLiteral("hosts-page-list"));
            column->addWidget(page);
            if (!runUntil([&] { return painted.seen(); })) {
                std::fprintf(stderr, "round %d: the hosts page was not painted\n", r);
                return 1;
            }
            hostsMs.push_back(painted.ms());
            hostsCpuMs.push_back(painted.cpuMs());
            if (r == 0) std::printf("hosts page: %d rows listed\n", int(page->list()->rows().size()));
            delete page;
        }
        {
            FirstPaint painted(QStringLiteral("conflict-this-conflict-0"));
            painted.start();
            bool closed = false;
            [](QWidget *context, app::OpenVault &vault, bool &done) -> QCoro::Task<void> {
                co_await vaults::showConflicts(context, vault);
                done = true;
            }(&window, controller, closed);
            const double opened = double(painted.elapsedNs()) / 1e6;
            if (!runUntil([&] { return painted.seen(); })) {
                std::fprintf(stderr, "round %d: the conflicts dialog did not paint its first pair\n", r);
                return 1;
            }
            dialogMs.push_back(painted.ms());
            dialogCpuMs.push_back(painted.cpuMs());
            if (qEnvironmentVariableIsSet("QV_BENCH_PARTS"))
                if (auto *view = window.findChild<vaults::ConflictsView *>())
                    std::fprintf(stderr, "dialog made %.1f ms, painted %.1f ms, %d cards made\n", opened, painted.ms(),
                                 view->builtCards());
            auto *close = window.findChild<QAbstractButton *>(QStringLiteral("conflicts-close"));
            if (!close) {
                std::fprintf(stderr, "round %d: no Close button\n", r);
                return 1;
            }
            close->click();
            if (!runUntil([&] { return closed; })) {
                std::fprintf(stderr, "round %d: the dialog did not close\n", r);
                return 1;
            }
            runUntil([] { return false; }, 100);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double hosts = median(hostsMs), dialog = median(dialogMs);
    const double hostsCpu = median(hostsCpuMs), dialogCpu = median(dialogCpuMs);
    std::printf("to the first painted frame, median of %d (worst), by the clock and in main-thread time:\n", rounds);
    std::printf("  hosts page, %d hosts:        %7.1f ms (%.1f ms)  %7.1f ms (%.1f ms)\n", int(data.hosts.size()),
                hosts, worst(hostsMs), hostsCpu, worst(hostsCpuMs));
    std::printf("  conflicts dialog, %d pairs: %7.1f ms (%.1f ms)  %7.1f ms (%.1f ms)\n", kPairs, dialog,
                worst(dialogMs), dialogCpu, worst(dialogCpuMs));
    std::printf("goal, no slower than the hosts page: %s by the clock (%+.0f %%), %s in main-thread time (%+.0f %%)\n",
                dialog <= hosts ? "met" : "NOT met", (dialog - hosts) / hosts * 100,
                dialogCpu <= hostsCpu ? "met" : "NOT met", (dialogCpu - hostsCpu) / hostsCpu * 100);
    return 0;
}
