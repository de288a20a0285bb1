// The app library's entry point in its order, and the vault housekeeping that must be done
// before any screen can touch the vault.

#include "app/shell/StartUp.h"

#include "app/lock/service/AppLockBackend.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/diagnostics/ProcessHardening.h"
#include "app/diagnostics/service/LocalNotify.h"
#include "app/kit/Motion.h"
#include "app/kit/QvIcons.h"
#include "app/kit/SystemAppearance.h"
#include "app/lock/service/AppLock.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/Root.h"
#include "app/shell/VaultChecks.h"
#include "app/themes/UiAppearance.h"
#include "core_api/Zelvik.h"
#include "core_api/ZelvikLibrary.h"
#include "data/AppFolders.h"
#include "data/BannerPrefs.h"
#include "data/DevicePrefs.h"
#include "data/KeychainScope.h"
#include "data/LanguageSettings.h"
#include "data/PrivateFiles.h"
#include "data/diagnostics/CrashReports.h"
#include "data/diagnostics/Product.h"
#include "data/diagnostics/UsageSignal.h"
#include "data/vault/SyncService.h"
#include "l10n/Language.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>

namespace shell {

namespace {

void ignoreMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

ShellFactory &factorySlot()
{
    static ShellFactory factory;
    return factory;
}

themes::UiAppearance *&appearanceSlot()
{
    static themes::UiAppearance *appearance = nullptr;
    return appearance;
}

QCoro::Task<void> nothing() { co_return; }

QCoro::Task<void> tellWindowsDark(QPointer<channels::BinaryMessenger> messenger, bool dark)
{
    if (!messenger) co_return;
    const channels::MethodChannel channel(messenger, QString::fromLatin1("quorvane/window"));
    const QString method = QString::fromLatin1("appearance");
    const QVariant argument(dark);
    try {
        co_await channel.invokeMethod(method, argument);
    } catch (const std::exception &) { }
}

// The vault housekeeping's first read of the device's local key connects the core to the system
// keyring, tens of milliseconds. Begun once the core is up, it runs in the core while the steps
// before the housekeeping run, and the core keeps the key for the housekeeping's own read (which
// reports any error). Only with a vault on this device: without one no key is read or made.
void readLocalKeyAhead()
{
    std::optional<VaultLocation> location;
    try {
        location = VaultLocation::in(appdata::AppFolders::applicationSupport());
    } catch (const std::exception &) {
        return;
    }
    if (!location->exists()) return;
    [](VaultLocation location) -> QCoro::Task<void> {
        try {
            co_await location.localKeyRef();
        } catch (const std::exception &) { }
    }(std::move(*location));
}

// A step of the start-up order with nothing to do in this program.
StartUpStep absent(const char *name)
{
    return {QString::fromLatin1(name), [] { return nothing(); }};
}

} // namespace

bool &StartUpState::versionKnown()
{
    static bool known = false;
    return known;
}

QPointer<app::AppLock> &StartUpState::activeAppLock()
{
    static QPointer<app::AppLock> lock;
    return lock;
}

LaunchHold &LaunchHold::instance()
{
    static LaunchHold hold;
    return hold;
}

void LaunchHold::set(bool held)
{
    if (_held == held) return;
    _held = held;
    Q_EMIT changed(held);
}

void populateFontsAhead()
{
    static bool started = false;
    if (started) return;
    started = true;
    QThreadPool::globalInstance()->start([] { (void)QFontDatabase::families(); });
}

void loadCoreAhead()
{
    static bool started = false;
    if (started || core::Zelvik::instance().isInitialised()) return;
    started = true;
    // The library is never closed, so this opening only leaves it mapped for the step's own.
    QThreadPool::globalInstance()->start([candidates = core::ZelvikLibrary::defaultCandidates()] {
        try {
            (void)core::ZelvikLibrary::open(candidates);
        } catch (const std::exception &) { }
    });
}

void setShellFactory(ShellFactory factory) { factorySlot() = std::move(factory); }
const ShellFactory &shellFactory() { return factorySlot(); }
themes::UiAppearance *uiAppearance() { return appearanceSlot(); }

void tellHostAppearance(channels::BinaryMessenger *messenger, bool dark) { tellWindowsDark(messenger, dark); }

QCoro::Task<void> finishOrderedWipe(VaultLocation location)
{
    try {
        // Named locals only inside co_await: GCC 12 may destroy such temporaries twice.
        const std::string path = location.databasePath.toStdString();
        const bool ordered = co_await VaultChecks::finishWipe(path);
        SecretKeyFlow flow(location);
        if (ordered) co_await flow.removeLocal();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Ordered delete not finished: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> dropEmptyVaultWithoutAccount(VaultLocation location)
{
    if (!location.exists()) co_return;
    try {
        const std::vector<uint8_t> localKey = co_await location.localKeyRef();
        const std::string path = location.databasePath.toStdString();
        const bool empty = co_await VaultChecks::emptyWithoutAccount(path, localKey);
        if (!empty) co_return;
        SecretKeyFlow flow(location);
        if (location.traces.anyKept()) co_await flow.setAside();
        else co_await flow.removeLocal();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Empty vault not checked: ") + QString::fromUtf8(error.what());
    }
}

std::optional<KitInfo> kitBeforeApp(const SecretKeyFlow &flow, app::AppLock &lock)
{
    auto kit = flow.unseenKit();
    // The kit page shows before the app: the lock guards it already, following the app's state,
    // the system's locks and the device settings.
    if (kit) {
        StartUpState::activeAppLock() = &lock;
        lock.watch();
    }
    return kit;
}

std::vector<StartUpStep> startUpSteps(StartUpContext &context)
{
    std::vector<StartUpStep> steps;
    // Before any secret is in memory.
    steps.push_back({QStringLiteral("hardenProcess"), [] {
                         diagnostics::hardenProcess();
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("quietInRelease"), [] {
#ifdef QV_RELEASE
                         qInstallMessageHandler(ignoreMessage);
#else
                         (void)&ignoreMessage;
#endif
                         return nothing();
                     }});
    // Qt's widgets open any number of top-level windows; the host made the application.
    steps.push_back(absent("multipleWindows"));
    steps.push_back(absent("bindings"));
    steps.push_back({QStringLiteral("keychainScope"), [&context]() -> QCoro::Task<void> {
                         if (!context.host.messenger) co_return;
                         app::SystemBiometricKeychain::setMessenger(context.host.messenger);
                         channels::MethodChannel channel(context.host.messenger, QStringLiteral("quorvane/applock"));
                         const appdata::KeychainScope::AskHost ask = [channel] {
                             return channel.invokeMethod(QStringLiteral("keychainScope"));
                         };
                         co_await appdata::KeychainScope::applyKeychainScope(ask);
                     }});
    steps.push_back({QStringLiteral("core"), []() -> QCoro::Task<void> {
                         if (!core::Zelvik::instance().isInitialised()) co_await core::Zelvik::instance().init();
                         readLocalKeyAhead();
                     }});
    steps.push_back({QStringLiteral("tightenAppFolders"),
                     []() -> QCoro::Task<void> { co_await appdata::PrivateFiles::tightenAppFolders(); }});
    steps.push_back({QStringLiteral("crashReportsInstall"), [] {
                         product::CrashReports::shared().install();
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("languageHook"), [] {
                         l10n::setOnLanguageResolved([](const QString &code) { VaultChecks::setCoreLanguage(code); });
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("languageSettings"), [] {
                         l10n::LanguageSettings::instance().load();
                         return nothing();
                     }});
    steps.push_back(
        {QStringLiteral("devicePrefs"), []() -> QCoro::Task<void> { co_await appdata::DevicePrefs::shared().load(); }});
    steps.push_back(
        {QStringLiteral("usageSignal"), []() -> QCoro::Task<void> { co_await product::UsageSignal::shared().load(); }});
    steps.push_back({QStringLiteral("crashReportsLoad"),
                     []() -> QCoro::Task<void> { co_await product::CrashReports::shared().load(); }});
    steps.push_back({QStringLiteral("icons"), [] {
                         if (!kit::QvIcons::load()) qDebug().noquote() << QStringLiteral("Not every icon loaded");
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("notificationHooks"), [] {
                         // What an earlier run left readable in the notification centre is
                         // covered before anything else is shown.
                         diagnostics::LocalNotify::coverSaved();
                         return nothing();
                     }});
    steps.push_back(absent("deviceKeys"));
    steps.push_back({QStringLiteral("bannerPrefs"),
                     []() -> QCoro::Task<void> { co_await appdata::BannerPrefs::shared().load(); }, true});
    steps.push_back({QStringLiteral("appearance"), [&context] {
                         if (!appearanceSlot()) {
                             auto *system = new kit::SystemAppearance(qApp);
                             auto *appearance = new themes::UiAppearance(
                                 appdata::DevicePrefs::shared(), [system] { return system->brightness(); },
                                 [messenger = QPointer<channels::BinaryMessenger>(context.host.messenger)](bool dark) {
                                     tellHostAppearance(messenger, dark);
                                 },
                                 qApp);
                             QObject::connect(system, &kit::SystemAppearance::brightnessChanged, appearance,
                                              &themes::UiAppearance::systemChanged);
                             QObject::connect(system, &kit::SystemAppearance::reducedMotionChanged, system,
                                              &kit::Motion::setReduced);
                             // The portal answers after start-up; until then the palette is the chosen one.
                             QObject::connect(system, &kit::SystemAppearance::readyChanged, appearance,
                                              [appearance] { appearance->apply(true); });
                             kit::Motion::setReduced(system->reducedMotion());
                             appearanceSlot() = appearance;
                             kit::applyAppearance(appearance->brightness());
                         }
                         appearanceSlot()->start();
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("appInfo"), [] {
                         try {
                             product::AppInfo::load();
                             StartUpState::versionKnown() = true;
                         } catch (const std::exception &e) {
                             qDebug().noquote() << QStringLiteral("Version not read: ") + QString::fromUtf8(e.what());
                         }
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("crashReportsStart"), [] {
                         product::CrashReports::shared().start([] { return vault::SyncService::defaultServer(); });
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("vaultLocation"), [&context] {
                         context.location = VaultLocation::system();
                         return nothing();
                     }});
    steps.push_back({QStringLiteral("finishOrderedWipe"), [&context] { return finishOrderedWipe(*context.location); }});
    steps.push_back({QStringLiteral("dropEmptyVaultWithoutAccount"),
                     [&context] { return dropEmptyVaultWithoutAccount(*context.location); }});
    steps.push_back({QStringLiteral("launchIcon"), [] { return launchIconReady(); }});
    steps.push_back({QStringLiteral("root"), [&context] {
                         auto *root = new QuorvaneApp(*context.location, shellFactory());
                         context.root = root;
                         if (context.host.window) {
                             context.host.window->setWindowTitle(QStringLiteral("Quorvane"));
                             context.host.window->setCentralWidget(root);
                         } else {
                             root->show();
                         }
                         return nothing();
                     }});
    return steps;
}

QCoro::Task<void> runStartUp(std::vector<StartUpStep> steps, std::function<void(const QString &)> seen)
{
    for (const StartUpStep &step : steps) {
        if (seen) seen(step.name);
        if (step.background) {
            // Runs on; its own errors are its own.
            step.run();
            continue;
        }
        co_await step.run();
    }
}

} // namespace shell
