// Start-up, the root and its gates, through the real core library on a private keyring: the
// start-up order, the first-open screen making a vault that reaches the shell, the app-lock gate,
// later starts opening the same vault by themselves or, when they cannot, with its password, the
// vault housekeeping before the first screen, and the launch splash and welcome motion with their
// screenshots.

#include "app/shell/Root.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/views/PhoneKitView.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/lock/LockTexts.h"
#include "app/lock/QuickUnlockFlow.h"
#include "app/lock/QuickUnlockView.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/LockClosers.h"
#include "app/shell/AfterOpenGate.h"
#include "app/shell/FirstLaunchMotion.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/RootGates.h"
#include "app/shell/RootTexts.h"
#include "app/shell/StartUp.h"
#include "app/shell/StartWait.h"
#include "app/shell/WindowPresence.h"
#include "app/shell/seams/ShellSeams.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "core_api/wire/records/ConnectionHistoryRecords.h"
#include "data/LanguageSettings.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using testing_support::awaitTask;
using testing_support::spinUntil;

constexpr const char *kPassword = "violet anchor gravel thunder";
constexpr int kVaultWait = 60000;

QString rootOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void rootShoot(QWidget *widget, const QString &name, kit::Brightness brightness)
{
    QCoreApplication::processEvents();
    const QString file = rootOutputPath(name + (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"));
    EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
}

class RootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        ASSERT_TRUE(folder.isValid());
        qputenv("QUORVANE_APP_SUPPORT", folder.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        kit::Motion::setReduced(false);
        shell::LaunchHold::instance().set(false);
    }
    void TearDown() override { awaitTask(core::vault::vaultLock()); }

    shell::VaultLocation location() const { return shell::VaultLocation::in(folder.path()); }

    // This device's vault, its kit seen, locked: the next start opens it by itself.
    void makeDeviceVault()
    {
        const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
        awaitTask(core::vault::vaultCreate(location().databasePath.toStdString(), localKey,
                                           shell::SecretKeyFlow::kLocalEmail, kPassword),
                  kVaultWait);
        core::vault::vaultKitSeen();
        awaitTask(core::vault::vaultLock());
    }

    QTemporaryDir folder;
};

// A shell that records the controller it was made for.
struct ShellProbe {
    app::AppController *controller = nullptr;
    int made = 0;
    shell::ShellFactory factory()
    {
        return [this](app::AppController &c, QWidget *parent) -> QWidget * {
            controller = &c;
            ++made;
            auto *page = new QLabel(QStringLiteral("shell"), parent);
            page->setObjectName(QStringLiteral("probe-shell"));
            return page;
        };
    }
};

// The app's root over this folder's vault in `window`, shown.
shell::QuorvaneApp *showRootIn(QMainWindow &window, const shell::VaultLocation &at, ShellProbe &probe)
{
    window.resize(900, 640);
    auto *root = new shell::QuorvaneApp(at, probe.factory());
    window.setCentralWidget(root);
    window.show();
    return root;
}

shell::PhoneLock *gateOf(shell::QuorvaneApp &root) { return qobject_cast<shell::PhoneLock *>(root.lockView()); }

// Runs one statement on the locked vault's file behind the core's back; answers the rows changed.
int changeVaultFile(const QString &databasePath, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    const int done = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? sqlite3_changes(db) : -1;
    sqlite3_close(db);
    return done;
}

// A vault as on a device that never proved its password: without the copy that opens it by
// itself.
void forgetRememberedCopy(const shell::VaultLocation &location)
{
    awaitTask(core::vault::vaultLock());
    ASSERT_EQ(changeVaultFile(location.databasePath, "DELETE FROM meta WHERE name = 'wrap_device'"), 1);
}

} // namespace

// First in this file: no screen has laid out text yet, so the worker is the one that fills the
// font list, while the main thread lays out text of its own.
// The app's light or dark reaches the host's window frames on the window channel.
TEST(StartUpAppearance, TheHostsWindowsHearWhetherTheAppIsDark)
{
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    QVariantList heard;
    channels::MethodChannel(&hostEnd, QStringLiteral("quorvane/window"))
        .setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method == QLatin1String("appearance")) heard << call.arguments;
            result.success();
        });
    shell::tellHostAppearance(&appEnd, true);
    shell::tellHostAppearance(&appEnd, false);
    ASSERT_TRUE(testing_support::spinUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QVariantList{true, false}));
    // A host without the method, or no host at all, is no failure.
    channels::MethodChannel(&hostEnd, QStringLiteral("quorvane/window")).setMethodCallHandler({});
    shell::tellHostAppearance(&appEnd, true);
    shell::tellHostAppearance(nullptr, true);
    QCoreApplication::processEvents();
}

// Linux reports no hidden state of its own: the watcher tells the app's listeners when the last
// shown window is hidden or minimised, once, and the state Qt holds when a window is back.
TEST(WindowPresence, EveryWindowGoneTellsHiddenOnceAndAWindowBackTellsTheStateAgain)
{
    // Windows other tests left shown would keep the app shown.
    for (QWidget *window : QApplication::topLevelWidgets()) window->hide();
    QCoreApplication::processEvents();
    QWidget main;
    QWidget dialog(nullptr, Qt::Dialog);
    shell::WindowPresence presence;
    QSignalSpy told(qGuiApp, &QGuiApplication::applicationStateChanged);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    // Qt itself may tell active or inactive as windows show and take the focus: only the
    // watcher tells Hidden.
    const auto hiddenTold = [&] {
        int n = 0;
        for (const QList<QVariant> &args : told)
            if (args.at(0).value<Qt::ApplicationState>() == Qt::ApplicationHidden) ++n;
        return n;
    };
    enum class Heard { nothing, hidden, shown };
    struct Step {
        const char *what;
        std::function<void()> act;
        Heard heard;
    };
    const Step steps[] = {
        {"the first window shows", [&] { main.show(); }, Heard::nothing},
        {"a dialog shows too", [&] { dialog.show(); }, Heard::nothing},
        {"the main window hides, the dialog stays", [&] { main.hide(); }, Heard::nothing},
        {"the last window hides", [&] { dialog.hide(); }, Heard::hidden},
        {"nothing more while all are away", [&] { dialog.hide(); }, Heard::nothing},
        {"a window is back", [&] { main.show(); }, Heard::shown},
        {"the only window is minimised", [&] { main.setWindowState(Qt::WindowMinimized); }, Heard::hidden},
        {"it is restored", [&] { main.setWindowState(Qt::WindowNoState); }, Heard::shown},
    };
    for (const Step &step : steps) {
        told.clear();
        step.act();
        settle();
        SCOPED_TRACE(step.what);
        switch (step.heard) {
        case Heard::nothing:
            EXPECT_EQ(hiddenTold(), 0);
            break;
        case Heard::hidden:
            EXPECT_EQ(hiddenTold(), 1);
            EXPECT_TRUE(presence.toldHidden());
            break;
        case Heard::shown:
            EXPECT_EQ(hiddenTold(), 0);
            EXPECT_GE(told.count(), 1) << "the state again, for those that rested";
            EXPECT_FALSE(presence.toldHidden());
            break;
        }
    }
}

TEST(StartUpFonts, TheFontListFilledAheadIsTheOneTheScreensUse)
{
    shell::populateFontsAhead();
    shell::populateFontsAhead(); // once per process
    const QFont font(QStringLiteral("Sans Serif"), 13);
    EXPECT_GT(QFontMetrics(font).horizontalAdvance(QStringLiteral("Quorvane")), 0);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    const QStringList families = QFontDatabase::families();
    EXPECT_FALSE(families.isEmpty());
    EXPECT_TRUE(families.contains(QFontInfo(font).family())) << qPrintable(QFontInfo(font).family());
}

TEST_F(RootTest, StartUpRunsInItsOrderAndShowsTheFirstOpenScreen)
{
    QMainWindow window;
    window.resize(900, 640);
    shell::StartUpContext context;
    context.host = {&window, nullptr};
    QStringList seen;
    awaitTask(shell::runStartUp(shell::startUpSteps(context), [&](const QString &step) { seen << step; }));
    const QStringList order{"hardenProcess",
                            "quietInRelease",
                            "multipleWindows",
                            "bindings",
                            "keychainScope",
                            "core",
                            "tightenAppFolders",
                            "crashReportsInstall",
                            "languageHook",
                            "languageSettings",
                            "devicePrefs",
                            "usageSignal",
                            "crashReportsLoad",
                            "icons",
                            "notificationHooks",
                            "deviceKeys",
                            "bannerPrefs",
                            "appearance",
                            "appInfo",
                            "crashReportsStart",
                            "vaultLocation",
                            "finishOrderedWipe",
                            "dropEmptyVaultWithoutAccount",
                            "launchIcon",
                            "root"};
    EXPECT_EQ(seen, order);
    ASSERT_TRUE(context.root);
    EXPECT_EQ(window.centralWidget(), context.root.data());
    EXPECT_EQ(context.location->databasePath, QDir(folder.path()).filePath("vault.db"));
    // No vault yet: the first-launch splash over the welcome screen.
    EXPECT_EQ(context.root->launchMode(), shell::LaunchSplashMode::bridge);
    ASSERT_NE(gateOf(*context.root), nullptr);
    EXPECT_EQ(gateOf(*context.root)->step(), "welcome");
    EXPECT_TRUE(shell::LaunchIcon::image().has_value()) << "the launch icon is compiled in";
    EXPECT_EQ(shell::LaunchIcon::grid().size(), 1600u);
}

TEST_F(RootTest, StartUpOverAnEmptyVaultWithoutAccountDropsItBeforeTheRoot)
{
    // The local key is read ahead once the core is up; the housekeeping still sees the vault,
    // drops it, and the root finds none.
    const shell::VaultLocation here = location();
    const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
    awaitTask(core::vault::vaultCreate(here.databasePath.toStdString(), localKey, shell::SecretKeyFlow::kLocalEmail,
                                       kPassword),
              kVaultWait);
    awaitTask(core::vault::vaultLock());
    ASSERT_TRUE(here.exists());

    QMainWindow window;
    shell::StartUpContext context;
    context.host = {&window, nullptr};
    std::optional<bool> vaultAtRoot;
    awaitTask(shell::runStartUp(shell::startUpSteps(context),
                                [&](const QString &step) {
                                    if (step == QLatin1String("root")) vaultAtRoot = here.exists();
                                }),
              kVaultWait);
    ASSERT_TRUE(vaultAtRoot.has_value());
    EXPECT_FALSE(*vaultAtRoot) << "gone before the root is made";
    ASSERT_TRUE(context.root);
    EXPECT_EQ(context.root->launchMode(), shell::LaunchSplashMode::bridge);
    ASSERT_NE(gateOf(*context.root), nullptr);
    EXPECT_EQ(gateOf(*context.root)->step(), "welcome");
}

TEST_F(RootTest, ThePasswordFormIsMadeOnlyWhenTheOpeningFails)
{
    const auto form = [](shell::PhoneLock &gate) { return gate.findChild<QWidget *>("vault-password"); };
    {
        // A vault that opens by itself never needs the form, painted or not.
        makeDeviceVault();
        bool opened = false;
        shell::PhoneLock gate(
            location(), [&](std::unique_ptr<shell::OpenedVault>) { opened = true; }, {}, false);
        gate.resize(600, 420);
        EXPECT_EQ(gate.step(), "checking");
        (void)gate.grab();
        ASSERT_TRUE(spinUntil([&] { return opened; }, kVaultWait));
        EXPECT_EQ(gate.step(), "checking");
        EXPECT_EQ(form(gate), nullptr);
        awaitTask(core::vault::vaultLock());
    }
    {
        // A damaged file: the failed opening shows its page, with no password form.
        QFile file(location().databasePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        shell::PhoneLock gate(
            location(), [](std::unique_ptr<shell::OpenedVault>) {}, {}, false);
        ASSERT_TRUE(spinUntil([&] { return gate.step() == "damaged"; }, kVaultWait));
        EXPECT_EQ(form(gate), nullptr);
        EXPECT_NE(gate.findChild<QWidget *>("vault-damaged-sign-in"), nullptr);
    }
}

TEST_F(RootTest, AVaultMadeOnFirstOpenReachesTheShellLocksAndOpensAgainOnTheNextStart)
{
    ShellProbe probe;
    QString hostId;
    {
        QMainWindow window;
        window.resize(900, 640);
        auto *app = new shell::QuorvaneApp(location(), probe.factory());
        window.setCentralWidget(app);
        window.show();
        shell::QuorvaneApp &root = *app;
        ASSERT_EQ(root.launchMode(), shell::LaunchSplashMode::bridge);
        shell::PhoneLock *gate = gateOf(root);
        ASSERT_NE(gate, nullptr);
        EXPECT_TRUE(root.appShown()) << "the first-open screen tells the splash it is on screen";
        EXPECT_TRUE(shell::LaunchHold::instance().held());
        EXPECT_TRUE(gate->welcome()->waiting()) << "the welcome motion waits for the first-launch splash";

        // Mistakes are told and make nothing.
        awaitTask(gate->create(kPassword, QStringLiteral("something else")), kVaultWait);
        EXPECT_EQ(gate->error(), "The passwords do not match.");
        awaitTask(gate->create(QStringLiteral("abc"), QStringLiteral("abc")), kVaultWait);
        EXPECT_EQ(gate->error(), "Use at least 8 characters.");
        awaitTask(gate->create(QStringLiteral("password"), QStringLiteral("password")), kVaultWait);
        EXPECT_TRUE(gate->error().startsWith("Too easy to guess")) << gate->error().toStdString();
        EXPECT_FALSE(root.location().exists());

        // A vault of no account: its recovery kit comes before the app.
        awaitTask(gate->create(kPassword, kPassword), kVaultWait);
        ASSERT_TRUE(root.location().exists()) << gate->error().toStdString();
        ASSERT_NE(root.lockView(), nullptr);
        auto *kitView = qobject_cast<enrolment::PhoneKitView *>(root.lockView());
        ASSERT_NE(kitView, nullptr);
        EXPECT_EQ(kitView->objectName(), "kit-panel");
        EXPECT_EQ(root.controller(), nullptr);
        EXPECT_EQ(shell::StartUpState::activeAppLock(), &root.lock());
        EXPECT_TRUE(root.lock().watching()) << "the app lock guards the kit page already";
        // The kit page, a phone-kit view that no frame sets a brightness for, takes the app's.
        const kit::Brightness before = kit::T::palette().brightness;
        for (const kit::Brightness brightness : {kit::Brightness::light, kit::Brightness::dark}) {
            kit::applyAppearance(brightness);
            EXPECT_EQ(mobile::Ws::isDark(kitView), brightness == kit::Brightness::dark);
        }
        kit::applyAppearance(before);
        EXPECT_TRUE(kitView->kit().secretKey.startsWith("Q1-"));
        // No way on before the kit is kept: a copy (the host has no clipboard service here, so
        // the app's own hinted copy) turns "Save kit" into "Continue".
        EXPECT_EQ(kitView->findChild<QWidget *>("kit-continue"), nullptr);
        ASSERT_NE(kitView->findChild<QWidget *>("kit-save"), nullptr);
        QTest::mouseClick(kitView->findChild<QWidget *>("kit-copy"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return kitView->findChild<QWidget *>("kit-continue") != nullptr; }));
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_TRUE(copied->text().contains(kitView->kit().secretKey));
        EXPECT_TRUE(copied->text().contains(kitView->kit().recoveryCode));
        EXPECT_TRUE(copied->hasFormat("x-kde-passwordManagerHint"));
        QTest::mouseClick(kitView->findChild<QWidget *>("kit-continue"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return root.controller() != nullptr; }));
        EXPECT_FALSE(core::vault::vaultUnseenKit().has_value()) << "the kit counts as kept";

        // The shell of the open vault, under the after-open and app-lock gates.
        EXPECT_EQ(probe.made, 1);
        EXPECT_EQ(probe.controller, root.controller());
        EXPECT_EQ(root.controller()->appLock(), &root.lock());
        EXPECT_EQ(shell::StartUpState::activeAppLock(), &root.lock());
        auto *page = root.findChild<QLabel *>("probe-shell");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(root.afterOpenGate()->child(), page);
        EXPECT_FALSE(root.afterOpenGate()->showsAccountDeleted());
        EXPECT_TRUE(page->isVisible());

        // Locking hides the app until the vault password opens it again.
        EXPECT_EQ(shell::QuorvaneApp::withVault(), &root) << "the areas' flows reach this root";
        bool formsClosed = false;
        const int closer = app::LockClosers::of(*root.controller()).add([&] { formsClosed = true; });
        root.controller()->appLock()->lockNow();
        ASSERT_TRUE(spinUntil([&] { return root.lockGate()->showsLock(); }));
        EXPECT_TRUE(formsClosed) << "the forms that close before a lock were closed";
        app::LockClosers::of(*root.controller()).remove(closer);
        EXPECT_FALSE(page->isVisible());
        app::QuickUnlockView *view = root.lockGate()->lockView();
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->pinMode()) << "no PIN is set: the password opens";
        awaitTask(view->flow().password(QStringLiteral("not the password"), app::LockTexts::current()), kVaultWait);
        EXPECT_TRUE(root.lock().locked());
        EXPECT_TRUE(root.lockGate()->showsLock());
        EXPECT_EQ(view->messageLine(), "Wrong password, or the vault cannot be opened.");
        awaitTask(view->flow().password(kPassword, app::LockTexts::current()), kVaultWait);
        EXPECT_FALSE(root.lock().locked()) << view->messageLine().toStdString();
        EXPECT_FALSE(root.lockGate()->showsLock());
        EXPECT_TRUE(page->isVisible());

        // Closing the window with a change not yet written holds the quit until it is written.
        vault::AppData &data = root.controller()->data();
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("build-01");
        host->address = QStringLiteral("build-01.internal");
        data.hosts.push_back(host);
        data.changed();
        hostId = host->label;
        ASSERT_TRUE(data.hasUnsavedChanges());
        window.close();
        EXPECT_TRUE(window.isVisible()) << "the close waits for the write";
        ASSERT_TRUE(spinUntil([&] { return !window.isVisible(); }, kVaultWait));
        EXPECT_FALSE(data.hasUnsavedChanges());
    }
    awaitTask(core::vault::vaultLock());

    {
        // The next start finds the vault made here and opens it by itself: only the logo shows,
        // and the splash stays until the shell is there.
        shell::QuorvaneApp byItself(location(), probe.factory());
        byItself.resize(900, 640);
        byItself.show();
        EXPECT_EQ(byItself.launchMode(), shell::LaunchSplashMode::full);
        shell::PhoneLock *gate = gateOf(byItself);
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->step(), "checking");
        EXPECT_FALSE(byItself.appShown());
        ASSERT_TRUE(spinUntil([&] { return byItself.controller() != nullptr; }, kVaultWait));
        EXPECT_TRUE(byItself.appShown());
        EXPECT_EQ(probe.made, 2);
        ASSERT_EQ(byItself.controller()->data().hosts.size(), 1u);
        EXPECT_EQ(byItself.controller()->data().hosts.front()->label, hostId);
    }
    forgetRememberedCopy(location());

    // Without that copy the next start asks for the password and opens the same vault with it.
    std::optional<shell::QuorvaneApp> asking(std::in_place, location(), probe.factory());
    asking->resize(900, 640);
    asking->show();
    shell::PhoneLock *gate = gateOf(*asking);
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gate->step() == "unlock"; }, kVaultWait));
    EXPECT_TRUE(asking->appShown()) << "the password form ends the splash";
    EXPECT_EQ(gate->error(), "") << "not opening by itself is no error for the user";
    awaitTask(gate->unlock(QStringLiteral("wrong horse")), kVaultWait);
    EXPECT_FALSE(gate->error().isEmpty());
    EXPECT_EQ(asking->controller(), nullptr);
    EXPECT_EQ(gate->step(), "unlock") << "it holds at the form";
    awaitTask(gate->unlock(kPassword), kVaultWait);
    ASSERT_NE(asking->controller(), nullptr) << gate->error().toStdString();
    EXPECT_EQ(probe.made, 3);
    ASSERT_EQ(asking->controller()->data().hosts.size(), 1u);
    EXPECT_EQ(asking->controller()->data().hosts.front()->label, hostId);
    asking.reset();
    awaitTask(core::vault::vaultLock());

    // The password proved it again: the start after that opens by itself.
    shell::QuorvaneApp again(location(), probe.factory());
    again.resize(900, 640);
    again.show();
    ASSERT_NE(gateOf(again), nullptr);
    EXPECT_EQ(gateOf(again)->step(), "checking");
    ASSERT_TRUE(spinUntil([&] { return again.controller() != nullptr; }, kVaultWait));
    EXPECT_EQ(probe.made, 4);
    ASSERT_EQ(again.controller()->data().hosts.size(), 1u);

    // Leaving the device's vault removes it; the first-open screen returns.
    QPointer<app::AppController> before(again.controller());
    awaitTask(again.leaveVault(), kVaultWait);
    EXPECT_EQ(again.controller(), nullptr);
    EXPECT_FALSE(again.location().exists());
    ASSERT_NE(gateOf(again), nullptr);
    EXPECT_EQ(gateOf(again)->step(), "welcome");
    EXPECT_EQ(shell::QuorvaneApp::withVault(), nullptr) << "no root shows an open vault";
    ASSERT_TRUE(spinUntil([&] { return before.isNull(); })) << "the old controller is retired after the frame";
}

TEST_F(RootTest, ClosingTheWindowWithNothingLeftToWriteCloses)
{
    makeDeviceVault();
    ShellProbe probe;
    QMainWindow window;
    shell::QuorvaneApp *root = showRootIn(window, location(), probe);
    ASSERT_TRUE(spinUntil([&] { return root->controller() != nullptr; }, kVaultWait));
    ASSERT_TRUE(spinUntil([&] { return !root->controller()->data().hasUnsavedChanges(); }, kVaultWait));

    // The quit's question and the write both answer at once here: the close still goes through.
    window.close();
    EXPECT_TRUE(spinUntil([&] { return !window.isVisible(); }, kVaultWait));
}

TEST_F(RootTest, AConnectionOpenAtTheQuitIsLoggedWithItsDuration)
{
    makeDeviceVault();
    ShellProbe probe;
    QMainWindow window;
    shell::QuorvaneApp *root = showRootIn(window, location(), probe);
    ASSERT_TRUE(spinUntil([&] { return root->controller() != nullptr; }, kVaultWait));
    const QString target = QStringLiteral("deploy@10.0.0.8:22");
    const auto live = root->controller()->connectionHistory().begin(appdata::ConnectionKind::ssh, target, target);
    ASSERT_NE(live, nullptr);
    live->connected();
    const QString id = live->entry().id;

    window.close();
    ASSERT_TRUE(spinUntil([&] { return !window.isVisible(); }, kVaultWait));
    // What the next start reads back: the store's record of the session, ended at the quit.
    const auto store = appdata::ConnectionStore::core();
    awaitTask(store->open());
    const auto records = awaitTask(store->list());
    const auto record = std::find_if(records.begin(), records.end(), [&](const wire::ConnectionRecord &r) {
        return QString::fromStdString(r.id) == id;
    });
    ASSERT_NE(record, records.end());
    EXPECT_EQ(record->outcome, wire::ConnectionOutcome::Success);
    ASSERT_TRUE(record->durationMs.has_value()) << "a session open at the quit ends with it";
    EXPECT_GE(*record->durationMs, 0);
}

TEST_F(RootTest, AVaultThatDoesNotOpenByItselfLeadsToThePasswordForm)
{
    const shell::VaultLocation here = location();
    const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
    struct Case {
        const char *name;
        // Leaves the locked vault so that this device cannot open it by itself; gives the
        // location the gate opens it at.
        std::function<shell::VaultLocation()> spoil;
    };
    const Case cases[] = {
        {"the keyring holds another local key than the reference names",
         [&] {
             std::vector<uint8_t> other = localKey;
             other.back() = other.back() == '0' ? '1' : '0';
             shell::VaultLocation elsewhere = here;
             elsewhere.localKeyRef = [other]() -> QCoro::Task<std::vector<uint8_t>> { co_return other; };
             return elsewhere;
         }},
        {"its copy was sealed under another device's local key",
         [&] {
             EXPECT_EQ(changeVaultFile(here.databasePath,
                                       "UPDATE meta SET value = randomblob(length(value)) WHERE name = 'wrap_device'"),
                       1);
             return here;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        awaitTask(core::vault::vaultCreate(here.databasePath.toStdString(), localKey, shell::SecretKeyFlow::kLocalEmail,
                                           kPassword),
                  kVaultWait);
        core::vault::vaultKitSeen();
        awaitTask(core::vault::vaultLock());
        const shell::VaultLocation at = c.spoil();

        ShellProbe probe;
        shell::QuorvaneApp root(at, probe.factory());
        root.resize(900, 640);
        root.show();
        shell::PhoneLock *gate = gateOf(root);
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->step(), "checking");
        ASSERT_TRUE(spinUntil([&] { return gate->step() == "unlock"; }, kVaultWait));
        EXPECT_TRUE(root.appShown());
        EXPECT_EQ(gate->error(), "");
        EXPECT_EQ(root.controller(), nullptr);
        EXPECT_EQ(probe.made, 0);
        awaitTask(core::vault::vaultRemoveFromDevice(here.databasePath.toStdString(), localKey), kVaultWait);
    }
}

TEST_F(RootTest, ADamagedVaultFileHasItsOwnPageWhoseSignInSetsTheFileAside)
{
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    QFile file(location().databasePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    ShellProbe probe;
    shell::QuorvaneApp root(location(), probe.factory());
    root.resize(900, 640);
    root.show();
    shell::PhoneLock *gate = gateOf(root);
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(spinUntil([&] { return gate->step() == "damaged"; }, kVaultWait));
    EXPECT_TRUE(root.appShown());
    auto *text = gate->findChild<QLabel *>("vault-damaged-text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains("damaged and there is no copy")) << text->text().toStdString();
    EXPECT_EQ(gate->findChild<QWidget *>("vault-password"), nullptr) << "no password opens a damaged file";
    EXPECT_EQ(root.controller(), nullptr);

    // "Sign in again" sets the damaged file aside and leads to the first open's sign-in.
    auto *button = gate->findChild<kit::ButtonFrame *>("vault-damaged-sign-in");
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(spinUntil([&] { return gate->step() == "wizard"; }, kVaultWait)) << gate->step().toStdString();
    ASSERT_NE(gate->wizard(), nullptr);
    EXPECT_EQ(gate->wizard()->step(), enrolment::FirstOpenStep::signIn);
    EXPECT_FALSE(QFileInfo::exists(location().databasePath)) << "the damaged file is no longer in the vault's place";
    QStringList aside;
    for (const QFileInfo &entry :
         QDir(folder.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.fileName() != QLatin1String("vault.db")) aside << entry.fileName();
    EXPECT_FALSE(aside.isEmpty()) << "the damaged file is kept aside on this device";
    EXPECT_EQ(probe.made, 0);
}

TEST_F(RootTest, ALinkInThePlaceOfAVaultFileIsNamedOnThePasswordFormNotShownAsDamage)
{
    const shell::VaultLocation here = location();
    const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
    const QString target = QDir(folder.path()).filePath(QStringLiteral("elsewhere"));
    struct Case {
        const char *name;
        bool withVault;
        QString link;
    };
    const Case cases[] = {
        {"beside a vault, at its log", true, here.databasePath + QStringLiteral("-wal")},
        {"at the vault's own name, leading nowhere", false, here.databasePath},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withVault) {
            awaitTask(core::vault::vaultCreate(here.databasePath.toStdString(), localKey,
                                               shell::SecretKeyFlow::kLocalEmail, kPassword),
                      kVaultWait);
            core::vault::vaultKitSeen();
            awaitTask(core::vault::vaultLock());
        }
        ASSERT_TRUE(QFile::link(target, c.link));

        shell::PhoneLock gate(
            here, [](std::unique_ptr<shell::OpenedVault>) {}, {}, false);
        // Something is there: never the welcome that would make a vault over it.
        EXPECT_EQ(gate.step(), "checking");
        ASSERT_TRUE(spinUntil([&] { return gate.step() == "unlock"; }, kVaultWait));
        EXPECT_EQ(gate.error(), "") << "no damage to show";
        awaitTask(gate.unlock(kPassword), kVaultWait);
        EXPECT_TRUE(gate.error().contains("is a symbolic link")) << gate.error().toStdString();
        EXPECT_FALSE(gate.error().contains("damaged")) << gate.error().toStdString();

        ASSERT_TRUE(QFile::remove(c.link));
        if (c.withVault)
            awaitTask(core::vault::vaultRemoveFromDevice(here.databasePath.toStdString(), localKey), kVaultWait);
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(RootTest, AnEmptyVaultWithoutAccountIsDroppedOrSetAsideWithItsTraces)
{
    const shell::VaultLocation here = location();
    const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
    auto makeEmptyVault = [&] {
        awaitTask(core::vault::vaultCreate(here.databasePath.toStdString(), localKey, shell::SecretKeyFlow::kLocalEmail,
                                           kPassword),
                  kVaultWait);
        awaitTask(core::vault::vaultLock());
    };

    // No wipe was ordered: the vault stays.
    makeEmptyVault();
    awaitTask(shell::finishOrderedWipe(here), kVaultWait);
    EXPECT_TRUE(here.exists());

    // Without device traces the empty vault is removed.
    awaitTask(shell::dropEmptyVaultWithoutAccount(here), kVaultWait);
    EXPECT_FALSE(here.exists());
    // Nothing to do without a vault.
    awaitTask(shell::dropEmptyVaultWithoutAccount(here), kVaultWait);

    // With a command history beside it, it is set aside and the history goes along.
    makeEmptyVault();
    ASSERT_TRUE(QDir(folder.path()).mkpath("history"));
    QFile note(QDir(folder.path()).filePath("history/commands"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("ls -la\n");
    note.close();
    awaitTask(shell::dropEmptyVaultWithoutAccount(here), kVaultWait);
    EXPECT_FALSE(here.exists());
    EXPECT_FALSE(here.traces.anyKept());
    const QDir aside(here.databasePath + ".aside");
    const QStringList copies = aside.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QFile::exists(aside.filePath(copies.front() + "/traces/history/commands")));
}

TEST_F(RootTest, SplashPlaysByFrameStepsAndLeavesOnceReady)
{
    QWidget over;
    over.resize(800, 560);
    over.show();
    {
        // A returning user: the short script; a frame that comes 2 s late adds 50 ms only.
        shell::LaunchSplash splash(shell::LaunchSplashMode::full, kit::Brightness::dark, {}, &over);
        splash.setManualClock(true);
        splash.start();
        splash.frame(2000);
        EXPECT_DOUBLE_EQ(splash.played(), 50);
        splash.setReady();
        EXPECT_FALSE(splash.fading()) << "ready before the script ended: the splash waits for it";
        while (splash.played() < splash.length()) splash.frame(16);
        EXPECT_TRUE(splash.fading());
        for (int i = 0; i < 30 && !splash.ended(); ++i) splash.frame(16);
        EXPECT_TRUE(splash.ended());
        EXPECT_FALSE(splash.isVisible());
    }
    {
        // The first launch holds the welcome motion until a key skips the splash.
        shell::LaunchSplash splash(shell::LaunchSplashMode::bridge, kit::Brightness::light, shell::launchLabels("en"),
                                   &over);
        splash.setManualClock(true);
        splash.start();
        EXPECT_TRUE(shell::LaunchHold::instance().held());
        QTest::keyClick(&over, Qt::Key_A);
        EXPECT_FALSE(shell::LaunchHold::instance().held());
        EXPECT_TRUE(splash.fading());
    }
    {
        // Reduced motion: no script, a 200 ms fade as soon as the app is shown.
        kit::Motion::setReduced(true);
        shell::LaunchSplash splash(shell::LaunchSplashMode::full, kit::Brightness::dark, {}, &over);
        splash.setManualClock(true);
        splash.start();
        EXPECT_FALSE(splash.fading());
        splash.setReady();
        EXPECT_TRUE(splash.fading());
        for (int i = 0; i < 4; ++i) splash.frame(50);
        EXPECT_TRUE(splash.ended());
        kit::Motion::setReduced(false);
    }
    {
        // A bridge splash that goes away releases the hold it set.
        auto *splash = new shell::LaunchSplash(shell::LaunchSplashMode::bridge, kit::Brightness::dark, {}, &over);
        splash->setManualClock(true);
        splash->start();
        EXPECT_TRUE(shell::LaunchHold::instance().held());
        delete splash;
        EXPECT_FALSE(shell::LaunchHold::instance().held());
    }
}

// The splash keeps its particles' layout between frames; a frame is the same as the one a new
// splash of that size paints, after a resize (which moves the icon) too.
TEST_F(RootTest, SplashFramesMatchAFreshSplashAfterAResize)
{
    awaitTask(shell::launchIconReady());
    QWidget over;
    over.resize(900, 640);
    auto frameOf = [&over](shell::LaunchSplash &splash, int at) {
        while (splash.played() < at) splash.frame(50);
        splash.setGeometry(over.rect());
        return splash.grab().toImage();
    };
    auto freshFrame = [&](int at) {
        shell::LaunchSplash fresh(shell::LaunchSplashMode::full, kit::Brightness::dark, {}, &over);
        fresh.setManualClock(true);
        fresh.start();
        return frameOf(fresh, at);
    };
    shell::LaunchSplash splash(shell::LaunchSplashMode::full, kit::Brightness::dark, {}, &over);
    splash.setManualClock(true);
    splash.start();
    const QImage first = frameOf(splash, 700);
    EXPECT_EQ(frameOf(splash, 700), first) << "the same frame again";
    EXPECT_EQ(first, freshFrame(700));

    over.resize(700, 500);
    const QImage resized = frameOf(splash, 900);
    EXPECT_EQ(resized.size(), QSize(700, 500));
    EXPECT_EQ(resized, freshFrame(900));
}

// On its own clock the short splash paints its frames on a worker while the vault loads on the
// main thread: each frame it shows is the one it paints itself at that script time, through the
// dot grid, the condensing particles, the icon and the word, in dark and light.
TEST_F(RootTest, SplashFramesPaintedAheadAreTheFramesPaintedHere)
{
    awaitTask(shell::launchIconReady());
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        SCOPED_TRACE(brightness == kit::Brightness::dark ? "dark" : "light");
        QWidget over;
        over.resize(900, 640);
        over.show();
        shell::LaunchSplash splash(shell::LaunchSplashMode::full, brightness, {}, &over);
        splash.start();
        EXPECT_FALSE(splash.aheadFrameAt()) << "the first frame is painted at once, here";
        for (const double from : {100.0, 700.0, 1600.0}) {
            ASSERT_TRUE(spinUntil(
                [&] {
                    const std::optional<double> at = splash.aheadFrameAt();
                    return at && *at >= from;
                },
                10000))
                << from;
            const double at = *splash.aheadFrameAt();
            const QImage ahead = splash.grab().toImage();
            shell::LaunchSplash here(shell::LaunchSplashMode::full, brightness, {}, &over);
            here.setManualClock(true);
            here.start();
            while (here.played() < at) here.frame(std::min(50.0, at - here.played()));
            ASSERT_EQ(here.played(), at);
            EXPECT_FALSE(here.aheadFrameAt());
            EXPECT_TRUE(ahead == here.grab().toImage()) << "at " << at;
        }
        // The fade is painted here, and the worker's images go with the splash.
        splash.setReady();
        ASSERT_TRUE(spinUntil([&] { return splash.fading(); }, 10000));
        EXPECT_FALSE(splash.aheadFrameAt());
        ASSERT_TRUE(spinUntil([&] { return splash.ended(); }, 10000));
        EXPECT_FALSE(splash.aheadFrameAt());
    }
}

TEST_F(RootTest, TheLaunchIconGoesOnceNoSplashPlaysAndIsDecodedAgainForALaterScreen)
{
    awaitTask(shell::launchIconReady());
    ASSERT_TRUE(shell::LaunchIcon::held());
    const QImage first = *shell::LaunchIcon::image();
    QWidget over;
    over.resize(800, 560);
    over.show();
    {
        shell::LaunchSplash splash(shell::LaunchSplashMode::full, kit::Brightness::dark, {}, &over);
        splash.setManualClock(true);
        splash.start();
        shell::LaunchIcon::letGo();
        EXPECT_TRUE(shell::LaunchIcon::held()) << "a playing splash keeps it";
        splash.setReady();
        while (splash.played() < splash.length()) splash.frame(16);
        for (int i = 0; i < 30 && !splash.ended(); ++i) splash.frame(16);
        ASSERT_TRUE(splash.ended());
        EXPECT_FALSE(shell::LaunchIcon::held()) << "it goes when the splash ends";
    }
    // A lock screen shown later decodes the same picture again.
    ASSERT_TRUE(shell::LaunchIcon::image().has_value());
    EXPECT_EQ(*shell::LaunchIcon::image(), first);
    EXPECT_TRUE(shell::LaunchIcon::held());
    shell::LaunchIcon::letGo();
    EXPECT_FALSE(shell::LaunchIcon::held()) << "without a splash it goes at once";
    EXPECT_EQ(shell::LaunchIcon::grid().size(), 1600u) << "the splash's small grid stays";
}

TEST_F(RootTest, TheLaunchIconDecodedAheadIsTheOneTheStartUpKeeps)
{
    shell::LaunchIcon::forget();
    awaitTask(shell::launchIconReady());
    ASSERT_TRUE(shell::LaunchIcon::held());
    const QImage decodedHere = *shell::LaunchIcon::image();
    const std::vector<QRgb> gridHere = shell::LaunchIcon::grid();
    ASSERT_EQ(gridHere.size(), 1600u);

    // Taken by the start-up's step, or by a screen that paints it before the step ran.
    for (const bool byTheStep : {true, false}) {
        SCOPED_TRACE(byTheStep ? "the step" : "a screen");
        shell::LaunchIcon::forget();
        shell::decodeLaunchIconAhead();
        EXPECT_FALSE(shell::LaunchIcon::held()) << "the worker's result is taken on the main thread";
        if (byTheStep) awaitTask(shell::launchIconReady());
        ASSERT_TRUE(shell::LaunchIcon::image().has_value());
        EXPECT_EQ(*shell::LaunchIcon::image(), decodedHere);
        EXPECT_EQ(shell::LaunchIcon::grid(), gridHere);
    }
}

TEST_F(RootTest, WelcomeMotionWaitsForTheSplashAndAPressCompletesIt)
{
    shell::LaunchHold::instance().set(true);
    auto make = [] {
        return new shell::FirstLaunchMotion(shell::appIcon(96), new QLabel("Welcome"), {new QLabel("action")}, true);
    };
    std::unique_ptr<shell::FirstLaunchMotion> motion(make());
    motion->resize(600, 500);
    motion->show();
    EXPECT_TRUE(motion->waiting());
    EXPECT_EQ(motion->progress(), 0);
    QTest::mouseClick(motion->findChild<QLabel *>(), Qt::LeftButton);
    EXPECT_TRUE(motion->done());
    EXPECT_EQ(motion->progress(), 1);
    // Icon at its final place: shrunk to 0.84 and moved up from the middle.
    EXPECT_EQ(motion->findChild<QWidget *>("lock-logo")->width(), 81);
    EXPECT_LT(motion->findChild<QWidget *>("lock-logo")->geometry().center().y(), 250);

    // Once the hold is released a waiting motion runs to its end.
    motion.reset(make());
    motion->show();
    EXPECT_TRUE(motion->waiting());
    shell::LaunchHold::instance().set(false);
    EXPECT_FALSE(motion->waiting());
    ASSERT_TRUE(spinUntil([&] { return motion->done(); }, 5000));

    // Under reduced motion everything is in place at once and the view only fades in.
    kit::Motion::setReduced(true);
    motion.reset(make());
    motion->resize(600, 500);
    motion->show();
    EXPECT_EQ(motion->findChild<QWidget *>("lock-logo")->width(), 81);
    ASSERT_TRUE(spinUntil([&] { return motion->done(); }, 5000));
    kit::Motion::setReduced(false);
}

TEST_F(RootTest, ScreenshotsOfTheSplashAndTheFirstOpenScreen)
{
    awaitTask(shell::launchIconReady());
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        QWidget over;
        over.resize(900, 640);
        over.show();
        const QString suffix = brightness == kit::Brightness::dark ? "dark" : "light";
        {
            shell::LaunchSplash splash(shell::LaunchSplashMode::bridge, brightness, shell::launchLabels("en"), &over);
            splash.setManualClock(true);
            splash.start();
            for (const int at : {2000, 2600, 4600, 5600}) {
                while (splash.played() < at) splash.frame(50);
                rootShoot(&splash, QStringLiteral("root-splash-bridge-%1").arg(at), brightness);
            }
        }
        {
            shell::LaunchSplash splash(shell::LaunchSplashMode::full, brightness, {}, &over);
            splash.setManualClock(true);
            splash.start();
            for (const int at : {700, 1800}) {
                while (splash.played() < at) splash.frame(50);
                rootShoot(&splash, QStringLiteral("root-splash-full-%1").arg(at), brightness);
            }
        }
        {
            shell::PhoneLock gate(
                location(), [](auto) {}, [] {}, false);
            gate.resize(900, 640);
            gate.show();
            rootShoot(&gate, "root-first-open", brightness);
            QTest::mouseClick(gate.findChild<QWidget *>("welcome-create-local"), Qt::LeftButton);
            EXPECT_EQ(gate.step(), "wizard");
            awaitTask(gate.create("one", "two"));
            rootShoot(&gate, "root-first-open-create", brightness);
        }
        {
            // A vault here: the gate shows only the logo while the vault opens by itself.
            const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
            const std::string path = location().databasePath.toStdString();
            awaitTask(core::vault::vaultCreate(path, localKey, shell::SecretKeyFlow::kLocalEmail, kPassword),
                      kVaultWait);
            awaitTask(core::vault::vaultLock());
            bool opened = false;
            shell::PhoneLock gate(
                location(), [&opened](auto) { opened = true; }, [] {}, false);
            gate.resize(900, 640);
            gate.show();
            EXPECT_EQ(gate.step(), "checking");
            rootShoot(&gate, "root-checking", brightness);
            ASSERT_TRUE(spinUntil([&] { return opened; }, kVaultWait));
            EXPECT_EQ(gate.step(), "checking") << "the root replaces the logo once the vault is open";
            awaitTask(core::vault::vaultRemoveFromDevice(path, localKey), kVaultWait);
        }
        (void)suffix;
    }
    // The longest texts of the four languages still fit the column.
    ASSERT_TRUE(l10n::LanguageSettings::instance().choose(QStringLiteral("fr")));
    {
        shell::PhoneLock gate(
            location(), [](auto) {}, [] {}, false);
        gate.resize(900, 640);
        gate.show();
        EXPECT_EQ(gate.findChild<QLabel *>("welcome-tagline")->text(),
                  "Serveurs, clés et commandes, chiffrés et synchronisés sur tous vos appareils.");
        rootShoot(&gate, "root-first-open-fr", kit::T::palette().brightness);
    }
    l10n::LanguageSettings::instance().choose(std::nullopt);
    kit::T::usePalette(kit::Brightness::dark);
}

TEST_F(RootTest, AStartThatWaitsShowsWhatItWaitsForUntilTheRootComes)
{
    // The steps before the root wait (the keyring asking for its password): the window says so.
    QMainWindow window;
    window.resize(900, 640);
    window.show();
    shell::showStartWaitAfter(&window, std::chrono::milliseconds(0));
    ASSERT_TRUE(spinUntil([&] { return window.centralWidget() != nullptr; }));
    auto *wait = qobject_cast<shell::StartWait *>(window.centralWidget());
    ASSERT_NE(wait, nullptr);
    auto *title = wait->findChild<QLabel *>(QStringLiteral("start-wait-title"));
    auto *text = wait->findChild<QLabel *>(QStringLiteral("start-wait-text"));
    ASSERT_TRUE(title && text);
    EXPECT_EQ(title->text(), shell::RootTexts::current().startWaiting);
    EXPECT_FALSE(text->text().isEmpty());
    for (const char *language : {"en", "es", "fr", "it"}) {
        const shell::RootTexts &t = shell::RootTexts::of(QString::fromLatin1(language));
        EXPECT_FALSE(t.startWaiting.isEmpty() || t.startWaitingText.isEmpty()) << language;
    }
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(rootOutputPath(brightness == kit::Brightness::dark
                                                          ? QStringLiteral("start-wait-dark.png")
                                                          : QStringLiteral("start-wait-light.png"))));
    }
    // The root takes its place; a start already showing its root shows no wait.
    auto *root = new QLabel(QStringLiteral("root"));
    window.setCentralWidget(root);
    EXPECT_EQ(window.centralWidget(), root);
    QMainWindow quick;
    auto *quickRoot = new QLabel(QStringLiteral("root"));
    quick.setCentralWidget(quickRoot);
    shell::showStartWaitAfter(&quick, std::chrono::milliseconds(0));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(quick.centralWidget(), quickRoot);
}
