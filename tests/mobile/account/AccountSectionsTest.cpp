// The account's devices section and recent activity with "Wasn't you?": over the real core
// against a quorvane-sync with a table of places, and over operations of the test's own for
// the folding, the failures and the sign-out of another device; screenshots in a phone frame and
// at the desktop settings window's width, dark and light.

#include "mobile/account/PhoneAccountDevices.h"
#include "mobile/account/RecentActivitySection.h"

#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "core_api/Refusal.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "support/ServerProcess.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

constexpr int kSectionsWait = 120000;
const QString kSectionsPassword = QStringLiteral("Harbour violet lantern quartz 9");

QString sectionsShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

wire::ActivityEntry sectionsEntry(const std::string &kind, int minutesAgo, const char *risk = "low")
{
    wire::ActivityEntry entry;
    entry.at = QDateTime::currentMSecsSinceEpoch() - qint64(minutesAgo) * 60000;
    entry.event = kind;
    entry.risk = risk;
    entry.device = "Work laptop";
    entry.city = "Lyon";
    entry.country = "FR";
    return entry;
}

wire::AccountDevice sectionsDevice(const std::string &id, const std::string &name, uint8_t kind, bool current)
{
    wire::AccountDevice device;
    device.id = id;
    device.name = name;
    device.kind = kind;
    device.lastSeen = QDateTime(QDate(2026, 12, 1), QTime(9, 30)).toMSecsSinceEpoch();
    device.current = current;
    return device;
}

class AccountSections : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Every sign-in of the tests comes from loopback, which the table places in Lyon.
        places = new QTemporaryDir;
        QFile table(places->filePath(QStringLiteral("places.csv")));
        table.open(QIODevice::WriteOnly);
        table.write("127.0.0.0/8,Lyon,FR,45.76,4.84\n");
        table.close();
        server = new qvsync::test::ServerProcess(std::vector<std::string>{
            "--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--places", table.fileName().toStdString(),
            // In the suite's own folder: a name made of the process id alone met an earlier run's
            // database once the id came round again, with this test's account already in it.
            "--data", places->filePath(QStringLiteral("sync.db")).toStdString()});
        base = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        qputenv(vault::SyncService::kServerVariable, base.toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete places;
        places = nullptr;
    }
    void SetUp() override { kit::buildTheme(); }
    void TearDown() override
    {
        window.reset();
        QApplication::processEvents();
    }

    QString mailedCode(const QString &email) const
    {
        const auto mails = server->get("/test/v1/outbox?to=" + email.toStdString()).json()["mails"];
        if (mails.empty()) return {};
        const QString body = QString::fromStdString(mails.back()["body"].get<std::string>());
        const auto m = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)")).match(body);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    QWidget *frame(int width = 390, kit::Brightness brightness = kit::Brightness::light)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 844);
        mobile::Ws::setBrightness(window.get(), brightness);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, mobile::Ws::page.on(brightness == kit::Brightness::dark));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        auto *scroll = new QScrollArea(window.get());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto *inner = new QWidget;
        inner->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 16, 0, 16);
        column->setSpacing(18);
        scroll->setWidget(inner);
        auto *outer = new QVBoxLayout(window.get());
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        return inner;
    }
    void show()
    {
        static_cast<QVBoxLayout *>(window->findChild<QScrollArea *>()->widget()->layout())->addStretch(1);
        window->show();
        QApplication::processEvents();
    }
    template<class T = QWidget> T *shown(const QString &key) const
    {
        QApplication::processEvents();
        for (auto *w : window->findChildren<T *>(key))
            if (w->isVisibleTo(window.get())) return w;
        return nullptr;
    }
    void tap(const QString &key)
    {
        auto *button = shown<QAbstractButton>(key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        QApplication::processEvents();
    }
    mobile::ActionSheet *sheet() const
    {
        for (auto *s : window->findChildren<mobile::ActionSheet *>())
            if (s->isVisibleTo(window.get())) return s;
        return nullptr;
    }
    mobile::AlertBox *alert() const
    {
        for (auto *a : window->findChildren<mobile::AlertBox *>())
            if (a->isVisibleTo(window.get())) return a;
        return nullptr;
    }
    static QStringList textsOf(const QWidget *w)
    {
        QStringList texts;
        if (!w) return texts;
        for (auto *t : w->findChildren<mobile::TextBlock *>()) texts << t->text();
        return texts;
    }
    void pressAlertButton(const QString &key)
    {
        ASSERT_TRUE(spinUntil([&] { return alert() != nullptr; }, 20000)) << key.toStdString();
        for (auto *button : alert()->findChildren<QAbstractButton *>(key))
            if (button->isVisibleTo(window.get())) {
                button->click();
                QApplication::processEvents();
                return;
            }
        FAIL() << key.toStdString();
    }

    static qvsync::test::ServerProcess *server;
    static QTemporaryDir *places;
    static QString base;
    std::unique_ptr<QWidget> window;
};

qvsync::test::ServerProcess *AccountSections::server = nullptr;
QTemporaryDir *AccountSections::places = nullptr;
QString AccountSections::base;

} // namespace

TEST_F(AccountSections, OverTheCoreAndTheSyncServer)
{
    ASSERT_GT(server->port(), 0) << server->banner();
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir folder;
    const shell::VaultLocation location = shell::VaultLocation::in(folder.filePath(QStringLiteral("support")));
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    const QString email = QStringLiteral("sections@example.org");
    awaitTask(api.createVault(kSectionsPassword), kSectionsWait);
    awaitTask(api.sendCode(email), kSectionsWait);
    awaitTask(api.registerAccount(email, mailedCode(email), kSectionsPassword), kSectionsWait);
    ASSERT_TRUE(core::vault::accountIsLinked());

    QWidget *column = frame();
    int added = 0;
    auto *devices = new mobile::PhoneAccountDevices(QStringLiteral("en"), [&added] { ++added; });
    auto *activity = new mobile::RecentActivitySection(QStringLiteral("en"), {}, {});
    column->layout()->addWidget(devices);
    column->layout()->addWidget(activity);
    show();

    // This device, marked, without a way to sign itself out.
    ASSERT_TRUE(spinUntil([&] { return devices->model().devices().has_value(); }, kSectionsWait));
    ASSERT_EQ(devices->model().devices()->size(), 1u);
    auto *current = shown(QStringLiteral("account-device-current"));
    ASSERT_TRUE(current);
    EXPECT_TRUE(textsOf(current).contains(QStringLiteral("This device")));
    EXPECT_FALSE(textsOf(current).contains(QStringLiteral("Sign out")));
    tap(QStringLiteral("account-add-device"));
    EXPECT_EQ(added, 1);

    // The registration, placed by the server's table.
    ASSERT_TRUE(spinUntil([&] { return activity->model().entries().has_value(); }, kSectionsWait));
    ASSERT_FALSE(activity->model().entries()->empty());
    auto *first = shown(QStringLiteral("activity-0"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(textsOf(first).join(QLatin1Char('|')).contains(QStringLiteral("Lyon, FR")))
        << textsOf(first).join(QLatin1Char('|')).toStdString();

    // Only this device: nothing to remove, and signing out the others signs out none.
    tap(QStringLiteral("activity-remove-device"));
    ASSERT_TRUE(spinUntil([&] { return alert() != nullptr; }, kSectionsWait));
    EXPECT_TRUE(textsOf(alert()).contains(QStringLiteral("No other device is signed in to your account.")));
    EXPECT_FALSE(sheet());
    alert()->close();
    ASSERT_TRUE(spinUntil([&] { return alert() == nullptr; }));

    tap(QStringLiteral("activity-sign-out-others"));
    pressAlertButton(QStringLiteral("activity-sign-out-others-yes"));
    mobile::TextAlert *asked = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto *t : window->findChildren<mobile::TextAlert *>())
            if (t->isVisibleTo(window.get())) asked = t;
        return asked != nullptr;
    }));
    EXPECT_EQ(asked->field()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(asked->field(), kSectionsPassword);
    asked->submit();
    ASSERT_TRUE(spinUntil([&] { return mobile::PhoneToast::current(window.get()) != nullptr; }, kSectionsWait));
    EXPECT_EQ(mobile::PhoneToast::current(window.get())->request().text,
              QStringLiteral("No other device was signed in."));
    window.reset();
    awaitTask(shell::SecretKeyFlow(location).removeLocal(), kSectionsWait);
}

TEST_F(AccountSections, FoldsFailsAndSignsADeviceOut)
{
    std::vector<wire::ActivityEntry> log;
    for (int i = 0; i < 9; ++i) log.push_back(sectionsEntry("signin.app", i * 10));
    log[1] = sectionsEntry("signin.app", 10, "high");
    log[1].signals_ = {"impossible_travel"};
    int loads = 0;
    bool failLoad = true;
    account::RecentActivity::Ops ops;
    ops.load = [&]() -> QCoro::Task<wire::AccountActivity> {
        ++loads;
        if (failLoad) throw core::Refusal(0, "network", "offline");
        co_return wire::AccountActivity{log, 0};
    };
    ops.devices = []() -> QCoro::Task<std::vector<wire::AccountDevice>> { co_return {}; };
    ops.remove = [](QString) -> QCoro::Task<void> { co_return; };
    ops.signOutOthers = [](QString) -> QCoro::Task<uint32_t> { co_return uint32_t(2); };

    std::vector<wire::AccountDevice> list = {sectionsDevice("me", "This laptop", 0, true),
                                             sectionsDevice("p1", "Ana's phone", 1, false),
                                             sectionsDevice("ghost", "\u200b\u2060", 7, false)};
    std::vector<QString> removed;
    bool failRemove = false;
    account::AccountDevices::Ops deviceOps;
    deviceOps.load = [&]() -> QCoro::Task<std::vector<wire::AccountDevice>> {
        std::vector<wire::AccountDevice> copy = list;
        co_return copy;
    };
    deviceOps.remove = [&](QString id) -> QCoro::Task<void> {
        if (failRemove) throw core::Refusal(401, "unauthorized", "signed out");
        removed.push_back(id);
        co_return;
    };

    QWidget *column = frame();
    auto *devices = new mobile::PhoneAccountDevices(QStringLiteral("en"), {}, deviceOps);
    auto *activity = new mobile::RecentActivitySection(QStringLiteral("en"), {}, {}, ops);
    column->layout()->addWidget(devices);
    column->layout()->addWidget(activity);
    show();

    // A first load that fails offers to try again.
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("activity-failed")) != nullptr; }));
    failLoad = false;
    tap(QStringLiteral("activity-try-again"));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("activity-7")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("activity-8"))) << "eight shown while folded";
    auto *more = shown<mobile::ActionRow>(QStringLiteral("activity-more"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), QStringLiteral("Show all"));
    tap(QStringLiteral("activity-more"));
    EXPECT_TRUE(shown(QStringLiteral("activity-8")));
    EXPECT_EQ(shown<mobile::ActionRow>(QStringLiteral("activity-more"))->text(), QStringLiteral("Show less"));
    auto *far = shown(QStringLiteral("activity-1"));
    ASSERT_TRUE(far);
    EXPECT_TRUE(far->findChild<QWidget *>(QStringLiteral("activity-unusual"))) << "an unusual entry has its badge";
    EXPECT_TRUE(textsOf(far).contains(QStringLiteral("too far from the sign-in before it")));
    EXPECT_FALSE(shown(QStringLiteral("activity-0"))->findChild<QWidget *>(QStringLiteral("activity-unusual")));
    // A later failure keeps the list.
    failLoad = true;
    awaitTask(activity->model().refresh());
    EXPECT_TRUE(shown(QStringLiteral("activity-8")));
    EXPECT_FALSE(shown(QStringLiteral("activity-failed")));

    // Devices: this one marked, the others with their sign-out; a name of nothing visible.
    ASSERT_TRUE(spinUntil([&] { return devices->model().devices().has_value(); }));
    EXPECT_TRUE(textsOf(shown(QStringLiteral("account-device-p1"))).contains(QStringLiteral("Ana's phone")));
    EXPECT_TRUE(textsOf(shown(QStringLiteral("account-device-p1"))).contains(QStringLiteral("Sign out")));
    const QStringList ghost = textsOf(shown(QStringLiteral("account-device-ghost")));
    ASSERT_FALSE(ghost.isEmpty());
    EXPECT_EQ(ghost[0], QString());
    shown<mobile::Tile>(QStringLiteral("account-device-ghost"))->click();
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(textsOf(sheet()).contains(QStringLiteral("Sign out \u201C?\u201D?")))
        << textsOf(sheet()).join('|').toStdString();
    for (auto *row : sheet()->rows())
        if (row->action().key == QStringLiteral("device-sign-out-confirm")) row->click();
    ASSERT_TRUE(spinUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], QStringLiteral("ghost"));
    // A failed removal says why in a toast.
    failRemove = true;
    QSignalSpy ended(devices, &mobile::PhoneAccountDevices::signOutEnded);
    ASSERT_TRUE(spinUntil([&] { return sheet() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return shown<mobile::Tile>(QStringLiteral("account-device-p1")) != nullptr; }));
    shown<mobile::Tile>(QStringLiteral("account-device-p1"))->click();
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    for (auto *row : sheet()->rows())
        if (row->action().key == QStringLiteral("device-sign-out-confirm")) row->click();
    ASSERT_TRUE(spinUntil([&] { return ended.count() > 0; }));
    ASSERT_TRUE(mobile::PhoneToast::current(window.get()));
    EXPECT_EQ(mobile::PhoneToast::current(window.get())->request().text,
              QStringLiteral("This device was signed out. Sign in again."));
    EXPECT_EQ(mobile::PhoneAccountDevices::addLabel(QStringLiteral("en"), 120), QStringLiteral("Add"));
    EXPECT_EQ(mobile::PhoneAccountDevices::addLabel(QStringLiteral("en"), 390), QStringLiteral("Link a device"));
}

// The activity is read again with a new sign-in on top: the entries shown keep their rows under
// the keys of their new places, and the actions below keep theirs.
TEST_F(AccountSections, ANewEntryKeepsTheOtherRowsAndTheActions)
{
    std::vector<wire::ActivityEntry> log{sectionsEntry("signin.app", 20), sectionsEntry("signin.app", 10)};
    account::RecentActivity::Ops ops;
    ops.load = [&]() -> QCoro::Task<wire::AccountActivity> { co_return wire::AccountActivity{log, 0}; };
    ops.devices = []() -> QCoro::Task<std::vector<wire::AccountDevice>> { co_return {}; };
    ops.remove = [](QString) -> QCoro::Task<void> { co_return; };
    ops.signOutOthers = [](QString) -> QCoro::Task<uint32_t> { co_return uint32_t(0); };
    QWidget *column = frame();
    auto *activity = new mobile::RecentActivitySection(QStringLiteral("en"), {}, {}, ops);
    column->layout()->addWidget(activity);
    show();
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("activity-1")) != nullptr; }));
    const QPointer<QWidget> newest = shown(QStringLiteral("activity-0"));
    const QPointer<QWidget> older = shown(QStringLiteral("activity-1"));
    const QPointer<QWidget> password = shown(QStringLiteral("activity-change-password"));
    ASSERT_TRUE(newest && older && password);

    log.insert(log.begin(), sectionsEntry("signin.web", 30));
    awaitTask(activity->model().refresh());
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("activity-2")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("activity-1")), newest.data());
    EXPECT_EQ(shown(QStringLiteral("activity-2")), older.data());
    EXPECT_NE(shown(QStringLiteral("activity-0")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("activity-change-password")), password.data());
}

// The list is read again with another device changed than Ana's phone, while a press is held on
// its row: the row keeps its widget, and every device has its row once the press lets go.
TEST_F(AccountSections, AChangeToAnotherDeviceKeepsARow)
{
    const auto me = sectionsDevice("me", "This laptop", 0, true);
    const auto phone = sectionsDevice("p1", "Ana's phone", 1, false);
    const auto tablet = sectionsDevice("t1", "Ana's tablet", 2, false);
    std::vector<wire::AccountDevice> list{me, phone, tablet};
    account::AccountDevices::Ops ops;
    ops.load = [&]() -> QCoro::Task<std::vector<wire::AccountDevice>> {
        std::vector<wire::AccountDevice> copy = list;
        co_return copy;
    };
    ops.remove = [](QString) -> QCoro::Task<void> { co_return; };
    QWidget *column = frame();
    auto *devices = new mobile::PhoneAccountDevices(QStringLiteral("en"), {}, ops);
    column->layout()->addWidget(devices);
    show();
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("account-device-p1")) != nullptr; }));
    const QPointer<mobile::Tile> row = shown<mobile::Tile>(QStringLiteral("account-device-p1"));
    ASSERT_TRUE(row);
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    auto renamed = tablet;
    renamed.name = "Tablet";
    const struct {
        const char *name;
        std::vector<wire::AccountDevice> next;
    } cases[] = {
        {"another device is renamed", {me, phone, renamed}},
        {"another device signs in", {me, phone, renamed, sectionsDevice("w1", "Work laptop", 0, false)}},
        {"another device is signed out", {me, phone}},
    };
    for (const auto &c : cases) {
        list = c.next;
        awaitTask(devices->model().refresh());
        EXPECT_EQ(shown<mobile::Tile>(QStringLiteral("account-device-p1")), row.data()) << c.name;
    }
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(-5, -5));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("account-device-t1")) == nullptr; }));
    EXPECT_EQ(shown<mobile::Tile>(QStringLiteral("account-device-p1")), row.data());
    EXPECT_TRUE(shown(QStringLiteral("account-device-current")));
}

TEST_F(AccountSections, Screenshots)
{
    std::vector<wire::ActivityEntry> log = {sectionsEntry("signin.app", 3), sectionsEntry("signin.app", 30, "high"),
                                            sectionsEntry("totp.enabled", 90), sectionsEntry("signin.failed", 200),
                                            sectionsEntry("device.removed", 400)};
    log[1].signals_ = {"impossible_travel"};
    log[1].city = "Auckland";
    log[1].country = "NZ";
    log[4].method = "website_all";
    log[4].count = 3;
    account::RecentActivity::Ops ops;
    ops.load = [log]() -> QCoro::Task<wire::AccountActivity> { co_return wire::AccountActivity{log, 0}; };
    ops.devices = []() -> QCoro::Task<std::vector<wire::AccountDevice>> { co_return {}; };
    ops.remove = [](QString) -> QCoro::Task<void> { co_return; };
    ops.signOutOthers = [](QString) -> QCoro::Task<uint32_t> { co_return uint32_t(0); };
    account::AccountDevices::Ops deviceOps;
    deviceOps.load = []() -> QCoro::Task<std::vector<wire::AccountDevice>> {
        co_return std::vector<wire::AccountDevice>{sectionsDevice("me", "This laptop", 0, true),
                                                   sectionsDevice("p1", "Ana's phone", 1, false)};
    };
    deviceOps.remove = [](QString) -> QCoro::Task<void> { co_return; };
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        for (const int width : {390, 640}) {
            const QString form = width == 390 ? QStringLiteral("phone") : QStringLiteral("desktop");
            QWidget *column = frame(width, brightness);
            auto *devices = new mobile::PhoneAccountDevices(
                QStringLiteral("en"), [] {}, deviceOps);
            auto *activity = new mobile::RecentActivitySection(
                QStringLiteral("en"), [] {}, [] {}, ops);
            column->layout()->addWidget(devices);
            column->layout()->addWidget(activity);
            show();
            ASSERT_TRUE(spinUntil(
                [&] { return devices->model().devices().has_value() && activity->model().entries().has_value(); }));
            QApplication::processEvents();
            EXPECT_TRUE(qv::test::savedReadable(
                window.get(), sectionsShot(form + QStringLiteral("-account-devices-activity") + suffix)));
            // The two sections' titles start at one margin.
            const auto titled = [&](const QString &text) -> QWidget * {
                for (auto *block : window->findChildren<mobile::TextBlock *>())
                    if (block->text() == text) return block;
                return nullptr;
            };
            QWidget *devicesTitle = titled(QStringLiteral("Devices"));
            QWidget *activityTitle = titled(QStringLiteral("Recent activity"));
            ASSERT_TRUE(devicesTitle && activityTitle);
            EXPECT_EQ(qv::test::areaIn(window.get(), devicesTitle).left(),
                      qv::test::areaIn(window.get(), activityTitle).left())
                << form.toStdString();
        }
    }
}
