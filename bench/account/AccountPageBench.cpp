// The account page of a signed-in device rebuilt on a sync notification, with 50 devices in its
// devices section and, in a second scene, the recent-activity page of 500 entries (all shown)
// open over it: each round emits the sync service's notification and times the main thread until
// the page is rebuilt, its devices section loaded again and the window painted. The devices and
// the activity come from operations of the bench's own that answer at once, so only the app's
// work is timed. Goal: every rebuild within one 60 Hz frame (16.7 ms).
//   QT_QPA_PLATFORM=offscreen ./account_page_bench [rounds]
#include "mobile/account/AccountPage.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/PhoneAccountDevices.h"
#include "mobile/account/RecentActivitySection.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "tests/mobile/account/StillSync.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDevices = 50;
constexpr int kEntries = 500;

// The page's sections over the bench's devices and activity, answered at once.
class BenchSections final : public mobile::accountpage::AccountSections {
public:
    BenchSections(const std::vector<wire::AccountDevice> &devices, const wire::AccountActivity &activity,
                  mobile::RecentActivitySection *&shown)
        : _devices(devices), _activity(activity), _shown(shown)
    { }
    QWidget *devices(app::OpenVault &, const QString &language) override
    {
        account::AccountDevices::Ops ops;
        ops.load = [this]() -> QCoro::Task<std::vector<wire::AccountDevice>> {
            auto listed = _devices;
            co_return listed;
        };
        ops.remove = [](QString) -> QCoro::Task<void> { co_return; };
        return new mobile::PhoneAccountDevices(
            language, [] {}, ops);
    }
    QWidget *activity(app::OpenVault &, const QString &language, std::function<void()> changePassword) override
    {
        account::RecentActivity::Ops ops;
        ops.load = [this]() -> QCoro::Task<wire::AccountActivity> {
            auto entries = _activity;
            co_return entries;
        };
        ops.devices = [this]() -> QCoro::Task<std::vector<wire::AccountDevice>> {
            auto listed = _devices;
            co_return listed;
        };
        ops.remove = [](QString) -> QCoro::Task<void> { co_return; };
        ops.signOutOthers = [](QString) -> QCoro::Task<uint32_t> { co_return 0u; };
        _shown = new mobile::RecentActivitySection(
            language, std::move(changePassword), [] {}, ops);
        return _shown;
    }

private:
    const std::vector<wire::AccountDevice> &_devices;
    const wire::AccountActivity &_activity;
    mobile::RecentActivitySection *&_shown;
};

std::vector<wire::AccountDevice> someDevices()
{
    std::vector<wire::AccountDevice> devices;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < kDevices; ++i)
        devices.push_back({"device-" + std::to_string(i), "Workstation " + std::to_string(i), uint8_t(i % 3 + 1),
                           now - int64_t(i) * 3'600'000, i == 0});
    return devices;
}

wire::AccountActivity someActivity()
{
    static const char *const events[] = {"login", "password_change", "device_added", "totp_enabled", "signout"};
    wire::AccountActivity activity;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < kEntries; ++i) {
        wire::ActivityEntry entry;
        entry.at = now - int64_t(i) * 600'000;
        entry.event = events[i % 5];
        entry.risk = i % 50 == 0 ? "high" : "low";
        if (i % 50 == 0) entry.signals_ = {"impossible_travel"};
        entry.country = "NO";
        entry.city = i % 2 ? "Bergen" : "Oslo";
        entry.device = "Workstation " + std::to_string(i % kDevices);
        entry.method = "password";
        activity.entries.push_back(std::move(entry));
    }
    activity.field1 = now;
    return activity;
}

struct Figures {
    double median, p95, worst;
};

Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))], ms.back()};
}

// One notification: the queued rebuild, the sections made and loaded, the old ones deleted, and
// the window painted.
double rebuildOnce(vault::SyncService &sync, QWidget &window, QImage &canvas)
{
    QElapsedTimer t;
    t.start();
    Q_EMIT sync.changed();
    QCoreApplication::processEvents();
    const qint64 built = t.nsecsElapsed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 deleted = t.nsecsElapsed();
    QCoreApplication::processEvents();
    const qint64 settled = t.nsecsElapsed();
    QPainter painter(&canvas);
    window.render(&painter);
    if (qEnvironmentVariableIsSet("QV_BENCH_PARTS"))
        std::fprintf(stderr, "built %.1f deleted %.1f settled %.1f painted %.1f\n", built / 1e6, deleted / 1e6,
                     settled / 1e6, t.nsecsElapsed() / 1e6);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    vault::AppData data;
    auto core = std::make_shared<account_fakes::StillCore>();
    core->linked = true;
    core->email = "mira.lindqvist@example.com";
    vault::SyncService sync(data, core);
    testing_support::awaitTask(sync.refreshAccount());
    account_fakes::FakeVault vault(data, sync);

    const std::vector<wire::AccountDevice> devices = someDevices();
    const wire::AccountActivity activity = someActivity();
    mobile::RecentActivitySection *shownActivity = nullptr;
    mobile::accountpage::accountSections().provide<BenchSections>(devices, activity, shownActivity);

    std::printf("account page: %d devices, activity %d entries, %d rounds a scene\n", kDevices, kEntries, rounds);
    std::printf("%-34s %9s %9s %9s  %s\n", "scene", "median", "p95", "worst", "goal 16.7 ms");
    for (const QSize size : {QSize(390, 844), QSize(1000, 700)}) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new mobile::PhoneNavigator;
        layout->addWidget(navigator);
        navigator->push(new QWidget);
        auto *page = new mobile::accountpage::AccountPage(vault, QStringLiteral("en"));
        navigator->push(page);
        window.resize(size);
        window.show();
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 10; ++i) rebuildOnce(sync, window, canvas);
        const char *form = size.width() < 600 ? "phone" : "desktop";
        for (const bool activityOpen : {false, true}) {
            if (activityOpen) {
                // The activity page over the account page as its row opens it, every entry shown.
                auto *row = page->findChild<mobile::ValueRow *>(QStringLiteral("account-activity"));
                if (!row || !row->tile()) {
                    std::fprintf(stderr, "no activity row\n");
                    return 1;
                }
                shownActivity = nullptr;
                row->tile()->click();
                testing_support::spinUntil([&] { return shownActivity && shownActivity->model().entries(); });
                if (!shownActivity->model().showAll()) shownActivity->model().toggle();
                QCoreApplication::processEvents();
                for (int i = 0; i < 5; ++i) rebuildOnce(sync, window, canvas);
            }
            std::vector<double> ms;
            for (int round = 0; round < rounds; ++round) ms.push_back(rebuildOnce(sync, window, canvas));
            const Figures f = figuresOf(ms);
            const QString scene = QStringLiteral("%1, %2").arg(
                QLatin1String(form), activityOpen ? QStringLiteral("activity open") : QStringLiteral("account page"));
            std::printf("%-34s %7.2f ms %7.2f ms %7.2f ms  %s\n", scene.toUtf8().constData(), f.median, f.p95, f.worst,
                        f.worst <= 16.7     ? "met"
                            : f.p95 <= 16.7 ? "met at p95"
                                            : "NOT met");
        }
    }
    return 0;
}
