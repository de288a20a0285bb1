#include "app/shell/Root.h"

#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/views/PhoneKitView.h"
#include "app/kit/Dialogs.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/LockClosers.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/AfterOpenGate.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/RootGates.h"
#include "app/shell/RootTexts.h"
#include "app/shell/StartUp.h"
#include "app/shell/VaultChecks.h"
#include "app/shell/WindowPresence.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/themes/UiAppearance.h"
#include "app/vaults/LeaveVault.h"
#include "core_api/Refusal.h"
#include "data/LanguageSettings.h"
#include "data/containers/SudoPasswords.h"
#include "data/diagnostics/Product.h"
#include "data/diagnostics/QuickSurvey.h"
#include "data/diagnostics/UsageSignal.h"
#include "data/enrolment/KitTexts.h"
#include "data/teams/TeamService.h"
#include "data/vault/AppData.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/SaveOnLeave.h"
#include "data/vault/SyncService.h"
#include "data/vault/VaultStore.h"
#include "l10n/Language.h"
#include "l10n/TextTable.h"
#include "mobile/kit/FormFactor.h"
#include "mobile/kit/WindowCover.h"
#include "mobile/kit/Ws.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

#include <exception>
#include <utility>

namespace shell {

namespace {

kit::Brightness appBrightness()
{
    if (auto *appearance = uiAppearance()) return appearance->brightness();
    return kit::T::palette().brightness;
}

QString appLanguage() { return RootTexts::language(); }

class PlainPage final : public QWidget {
public:
    explicit PlainPage(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("shell-plain")); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kit::T::paper()); }
};

// Reads the open vault's team again.
void refreshTeam(app::AppController *controller)
{
    if (!controller) return;
    if (auto *team = app::findVaultPart<teams::TeamService>(controller->lifetime())) team->refresh();
}

// What the areas' flows ask of the root, for the root that shows an open vault.
class RootOfOpenVault final : public VaultRoot {
public:
    QCoro::Task<void> signInAgain() override
    {
        QPointer<QuorvaneApp> root = QuorvaneApp::withVault();
        if (!root) throw core::Refusal(0, "error", "No vault is open");
        co_await root->leaveVault();
    }
    QCoro::Task<bool> signOut() override
    {
        QPointer<QuorvaneApp> root = QuorvaneApp::withVault();
        if (!root) noVaultSwitch();
        const bool heard = co_await root->signOutHere();
        co_return heard;
    }
    QCoro::Task<void> switchVault(account::MergeChoice choice, std::function<QCoro::Task<void>()> write) override
    {
        QPointer<QuorvaneApp> root = QuorvaneApp::withVault();
        if (!root) noVaultSwitch();
        co_await root->switchVault(choice, std::move(write));
    }
    bool vaultOpen() const override { return QuorvaneApp::withVault() != nullptr; }
    enrolment::FirstOpenApi firstOpenApi() override
    {
        QuorvaneApp *root = QuorvaneApp::withVault();
        if (!root) noVaultSwitch();
        return SecretKeyFlow(root->location()).firstOpenApi();
    }
    QWidget *mainWindow() override
    {
        QuorvaneApp *root = QuorvaneApp::withVault();
        return root ? root->window() : nullptr;
    }

private:
    [[noreturn]] static void noVaultSwitch()
    {
        throw core::Refusal(0, "internal", "No vault switch in this app", "QV-4001");
    }
};

} // namespace

// The open vault: its model, its controller and the view built on them.
struct QuorvaneApp::Open {
    std::unique_ptr<OpenedVault> vault;
    std::unique_ptr<app::AppController> controller;
    QPointer<QWidget> view;

    ~Open()
    {
        // Views first, then the controller, then the model it works on.
        delete view.data();
        controller.reset();
        vault.reset();
    }
};

QStringList launchLabels(const QString &language)
{
    // clang-format off
    static constexpr l10n::TextRow rows[] = {
        {"terminal", "SSH terminal", "Terminal SSH", "Terminal SSH", "Terminale SSH"},
        {"vault", "Encrypted vault", "Bóveda cifrada", "Coffre chiffré", "Vault cifrato"},
        {"sync", "Sync on all devices", "Sincronizado en todos tus dispositivos", "Synchronisé sur tous vos appareils", "Sincronizzazione su tutti i dispositivi"},
        {"share", "Share with your team", "Comparte con tu equipo", "Partagez avec votre équipe", "Condividi con il team"},
    };
    // clang-format on
    static const l10n::TextTable table(rows);
    const QString shown = l10n::TextTable::language(language);
    QStringList labels;
    for (const l10n::TextRow &row : rows) labels << table.text(shown, QString::fromLatin1(row.key));
    return labels;
}

QWidget *QuorvaneApp::plainShell(app::AppController &, QWidget *parent) { return new PlainPage(parent); }

QuorvaneApp::QuorvaneApp(VaultLocation location, ShellFactory shell, QWidget *parent)
    : QWidget(parent), _location(std::move(location)), _shell(shell ? std::move(shell) : ShellFactory(&plainShell)),
      _lock(new app::AppLock(std::make_unique<app::ZelvAppLockBackend>(_location.databasePath, _location.localKeyRef),
                             std::make_unique<app::SystemBiometricKeychain>(), app::AppLockClocks::system(), this)),
      _launchMode(_location.exists() ? LaunchSplashMode::full : LaunchSplashMode::bridge),
      _stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("quorvane-app"));
    _stack->setContentsMargins(0, 0, 0, 0);
    // Phone-kit views that no frame above sets a brightness for (the first-open and recovery-kit
    // pages, the phone shell, their sheets) take the app's appearance, and follow its switches.
    const auto phoneKitFollows = [] { mobile::Ws::setPlatformBrightness(kit::T::palette().brightness); };
    phoneKitFollows();
    connect(kit::Appearance::instance(), &kit::Appearance::changed, this, phoneKitFollows);
    // Pending changes are written when the app leaves the foreground.
    _lifecycle = new vault::SaveOnLeave(
        [this]() -> vault::AppData * { return _open ? _open->vault->data.get() : nullptr; },
        [this]() -> QCoro::Task<bool> {
            const bool agreed = takeQuitAgreed();
            if (!_open) co_return true;
            // A phone or tablet closes its apps from the system's switcher, which waits for no
            // answer: only the desktop asks before ending live sessions.
            const std::optional<mobile::UiLayout> touch = mobile::FormFactor::forced();
            const bool desktop = !touch || *touch == mobile::UiLayout::tablet;
            const QuitAnswer answer = co_await askBeforeQuitting(this, *_open->controller, !agreed && desktop);
            co_return answer != QuitAnswer::refused;
        },
        [this]() -> vault::SyncSender * { return _open ? &_open->controller->sync() : nullptr; },
        [this]() -> QCoro::Task<vault::FailedQuitChoice> {
            const bool quit = co_await kit::dialogs::askYesNo(
                this, RootTexts::current().notWrittenTitle, RootTexts::current().notWrittenText,
                RootTexts::current().quitAnyway, kit::dialogs::Danger::yes);
            co_return quit ? vault::FailedQuitChoice::quitAnyway : vault::FailedQuitChoice::stay;
        },
        this);
    // Linux desktops report no hidden state of their own: the root's watcher tells it when every
    // window is hidden or minimised.
    new WindowPresence(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, _lifecycle,
            [this, away = false](Qt::ApplicationState state) mutable {
                // Coming back from hidden or suspended is a show before whatever state it comes back to.
                const bool nowAway = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
                if (away && !nowAway) _lifecycle->onLifecycle(vault::Lifecycle::show);
                away = nowAway;
                switch (state) {
                case Qt::ApplicationActive:
                    _lifecycle->onLifecycle(vault::Lifecycle::resume);
                    break;
                case Qt::ApplicationInactive:
                    _lifecycle->onLifecycle(vault::Lifecycle::inactive);
                    break;
                case Qt::ApplicationHidden:
                    _lifecycle->onLifecycle(vault::Lifecycle::hide);
                    break;
                case Qt::ApplicationSuspended:
                    _lifecycle->onLifecycle(vault::Lifecycle::pause);
                    break;
                }
            });
    const QStringList labels = _launchMode == LaunchSplashMode::bridge ? launchLabels(appLanguage()) : QStringList();
    _splash = new LaunchSplash(_launchMode, appBrightness(), labels, this);
    // Started before the first screen exists, so the welcome motion finds the splash's hold.
    _splash->start();
    showLockView();
}

QuorvaneApp::~QuorvaneApp()
{
    if (StartUpState::activeAppLock() == _lock) StartUpState::activeAppLock() = nullptr;
    if (app::AppLock::current() == _lock) app::AppLock::setCurrent(nullptr);
    if (withVault() == this) withVault() = nullptr;
    delete _splash;
    _open.reset();
}

void provideVaultRoot() { vaultRoot().provide<RootOfOpenVault>(); }

QPointer<QuorvaneApp> &QuorvaneApp::withVault()
{
    static QPointer<QuorvaneApp> root;
    return root;
}

app::AppController *QuorvaneApp::controller() const { return _open ? _open->controller.get() : nullptr; }

QWidget *QuorvaneApp::current() const { return _stack->currentWidget(); }

bool QuorvaneApp::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the main window quits the app: an open vault writes what waits first.
    if (event->type() == QEvent::Close && watched == window() && _open && !_quitting) {
        event->ignore();
        askToQuit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> QuorvaneApp::askToQuit()
{
    if (_askingToQuit) co_return;
    _askingToQuit = true;
    QPointer<QuorvaneApp> self(this);
    const bool mayQuit = co_await _lifecycle->exitRequested();
    if (!self) co_return;
    _askingToQuit = false;
    if (!mayQuit) co_return;
    if (_open) {
        auto ending = _open->controller->endHistoryAtQuit();
        co_await ending;
        if (!self) co_return;
    }
    _quitting = true;
    // Never from inside the close event that asked (nothing to write answers at once): the
    // toolkit ignores a close of a window that is already closing, and the app would stay.
    QTimer::singleShot(0, this, [this] { window()->close(); });
}

void QuorvaneApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (window() != this) window()->installEventFilter(this);
    _splash->setGeometry(rect());
    _splash->raise();
}

void QuorvaneApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _splash->setGeometry(rect());
}

bool QuorvaneApp::shown()
{
    _appShown = true;
    _splash->setReady();
    return true;
}

void QuorvaneApp::showLockView()
{
    QWidget *view = nullptr;
    if (_unseenKit) {
        // Going on needs the kit saved or copied: a kit never kept opens the vault nowhere else.
        view = new enrolment::PhoneKitView(
            *_unseenKit, enrolment::KitTexts::of(appLanguage()), [this] { kitKept(); }, {}, {}, this);
    } else {
        auto *gate = new PhoneLock(
            _location, [this](std::unique_ptr<OpenedVault> opened) { openedFromLock(std::move(opened)); },
            [this] { shown(); }, true, this);
        gate->setAppLock(_lock);
        view = gate;
    }
    if (_lockView) {
        _stack->removeWidget(_lockView);
        _lockView->deleteLater();
    }
    _lockView = view;
    _stack->addWidget(view);
    _stack->setCurrentWidget(view);
    _splash->raise();
    Q_EMIT viewChanged();
}

void QuorvaneApp::openedFromLock(std::unique_ptr<OpenedVault> opened)
{
    SecretKeyFlow flow(_location);
    std::optional<KitInfo> kit;
    try {
        kit = kitBeforeApp(flow, *_lock);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Recovery kit not read: ") + QString::fromUtf8(error.what());
    }
    if (!kit) {
        openedMerging(std::move(opened));
        return;
    }
    _unseenKit = kit;
    _kitData = std::move(opened);
    showLockView();
    shown();
}

void QuorvaneApp::kitKept()
{
    std::unique_ptr<OpenedVault> waiting = std::move(_kitData);
    try {
        SecretKeyFlow(_location).kitSeen();
    } catch (const std::exception &error) {
        // The app opens all the same; the kit is offered again next time.
        qDebug().noquote() << QStringLiteral("Recovery kit not marked seen: ") + QString::fromUtf8(error.what());
    }
    _unseenKit.reset();
    if (waiting)
        // The kit page goes once the app is in place.
        openedMerging(std::move(waiting));
    else showLockView();
}

QCoro::Task<void> QuorvaneApp::openedMerging(std::unique_ptr<OpenedVault> opened)
{
    QPointer<QuorvaneApp> self(this);
    vault::VaultStore *store = opened->store.get();
    vault::AppData *data = opened->data.get();
    // Merged entries show once the model is read again.
    const auto reload = [store, data]() -> QCoro::Task<void> { co_await store->reload(*data); };
    const account::SettleOps ops = SecretKeyFlow(_location).settleOps(reload);
    co_await account::AccountSwitch::settleVaultOfBefore(ops);
    if (!self) co_return;
    openNow(std::move(opened));
}

QCoro::Task<void> QuorvaneApp::switchVault(account::MergeChoice choice, std::function<QCoro::Task<void>()> write)
{
    if (!_open) throw core::Refusal(0, "internal", "No vault switch in this app", "QV-4001");
    QPointer<QuorvaneApp> self(this);
    app::AppController &controller = *_open->controller;
    const SecretKeyFlow flow(_location);
    auto aside = std::make_shared<QString>();
    // The open vault goes aside with its Secret Key at the moment the account's one is written.
    const app::LeaveStep step = [flow, aside, write]() -> QCoro::Task<void> {
        SecretKeyFlow setting(flow);
        *aside = co_await setting.setAside();
        co_await write();
    };
    std::exception_ptr failure;
    try {
        co_await app::leaveVault(controller, *_lock, step);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (failure) {
        // Nothing is lost: what the write left in the vault's place goes, the copy comes back
        // with its Secret Key, and the lock screen opens it again.
        if (!aside->isEmpty()) {
            SecretKeyFlow back(flow);
            try {
                if (back.location().exists()) co_await back.removeLocal();
                const QString name = *aside;
                co_await back.putBack(name);
            } catch (const std::exception &error) {
                qDebug().noquote() << QStringLiteral("Vault of before not put back: ") +
                        QString::fromUtf8(error.what());
            }
        }
        if (self) useController(nullptr);
        std::rethrow_exception(failure);
    }
    account::AccountSwitch::recordAside(choice, *aside);
    std::unique_ptr<OpenedVault> opened;
    try {
        opened = co_await OpenedVault::load();
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        useController(nullptr);
        std::rethrow_exception(failure);
    }
    co_await openedMerging(std::move(opened));
}

void QuorvaneApp::openNow(std::unique_ptr<OpenedVault> opened)
{
    enrolment::DeviceTraces::takeBack(_location.databasePath);
    vault::AppData &data = *opened->data;
    auto controller = std::make_unique<app::AppController>(data);
    controller->setLanguage(appLanguage());
    vault::loadMark("controller made");
    VaultChecks::keepSecretKeyOpen();
    controller->setAppLock(_lock);
    StartUpState::activeAppLock() = _lock;
    app::AppLock::setCurrent(_lock);
    _lock->watch();
    [](QPointer<app::AppLock> lock) -> QCoro::Task<void> {
        if (!lock) co_return;
        try {
            co_await lock->refresh();
            // The vault opened here with its password (or by itself without a lock): the lock
            // screen's notes of before are done with.
            if (lock) co_await lock->afterPassword();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("App lock not read: ") + QString::fromUtf8(error.what());
        }
    }(_lock);
    app::AppController *c = controller.get();
    QPointer<app::AppController> guard(c);
    _lock->beforeLock = [guard, &data]() -> QCoro::Task<void> {
        if (!guard) co_return;
        // The forms that asked to go before a lock (the hosts page's editor) close first.
        app::LockClosers::of(*guard).closeAll();
        co_await data.pauseWrites();
        if (guard && guard->sync().linked()) guard->sync().stop();
        if (guard) co_await guard->holdLoginsInUse();
        co_await data.forgetSecrets();
        containers::SudoPasswords::clear();
    };
    _lock->afterUnlock = [guard, &data]() -> QCoro::Task<void> {
        co_await data.restoreSecrets();
        if (guard) guard->releaseHeldLogins();
    };
    _lock->onUnlocked = [guard, &data] {
        VaultChecks::keepSecretKeyOpen();
        data.resumeWrites();
        if (guard && guard->sync().linked()) guard->sync().start();
        refreshTeam(guard);
    };
    // A wipe the account ordered for this device removes the vault as leaving the device does.
    c->sync().wipeCheck = [location = _location]() -> QCoro::Task<int> {
        const std::vector<uint8_t> localKey = co_await location.localKeyRef();
        const std::string path = location.databasePath.toStdString();
        const uint8_t answer = co_await VaultChecks::wipeOrder(path, localKey);
        co_return int(answer);
    };
    c->sync().wipe = [self = QPointer<QuorvaneApp>(this)]() -> QCoro::Task<void> {
        if (self) co_await self->leaveVault();
    };
    withVault() = this;
    auto open = std::make_unique<Open>();
    open->vault = std::move(opened);
    open->controller = std::move(controller);
    useController(std::move(open));
    // The team as the core holds it, once the sync has started; later reads follow each sync run.
    refreshTeam(guard);
    shown();
}

void QuorvaneApp::useController(std::unique_ptr<Open> open)
{
    std::unique_ptr<Open> before = std::move(_open);
    _open = std::move(open);
    if (_open) {
        app::AppController &controller = *_open->controller;
        QWidget *shell = _shell(controller, nullptr);
        vault::loadMark("shell built");
        tellShellBuilt(controller, shell);
        _afterOpen = new AfterOpenGate(&controller.sync(), shell, _lock, controller.language());
        std::optional<QString> email;
        if (controller.sync().linked() && controller.sync().accountStatus())
            email = QString::fromStdString(controller.sync().accountStatus()->email);
        _lockGate = new AppLockGate(*_lock, email, _afterOpen, this);
        _open->view = _lockGate;
        _stack->addWidget(_lockGate);
        _stack->setCurrentWidget(_lockGate);
        if (_lockView) {
            _stack->removeWidget(_lockView);
            _lockView->deleteLater();
            _lockView = nullptr;
        }
        // The open app shows no icon until a lock screen comes.
        LaunchIcon::letGo();
        // The version report and the release check once the shell has painted, while the
        // version is known.
        if (StartUpState::versionKnown())
            if (auto *release = app::findVaultPart<product::ProductService>(controller.lifetime()))
                QTimer::singleShot(0, release, [release, &controller] {
                    controller.quickSurvey().start();
                    release->start();
                });
        // The daily ping, while allowed, once a vault is open and again each time the app comes
        // back to the front.
        product::UsageSignal::shared().start(
            [sync = QPointer<vault::SyncService>(&controller.sync())] {
                const auto &chosen = l10n::LanguageSettings::instance().code();
                return product::UsageFacts{sync && sync->linked(), chosen ? *chosen : QLocale::system().name()};
            },
            [] { return vault::SyncService::defaultServer(); });
        tellVaultShown(controller);
    } else {
        _lockGate = nullptr;
        _afterOpen = nullptr;
        if (before) {
            if (withVault() == this) withVault() = nullptr;
            _lock->beforeLock = nullptr;
            _lock->afterUnlock = nullptr;
            _lock->onUnlocked = nullptr;
        }
        showLockView();
    }
    _splash->raise();
    // A full-window page of the in-app flow stays above the app it swapped in.
    mobile::WindowCover::raiseOver(this);
    Q_EMIT viewChanged();
    if (before) {
        if (before->view) {
            _stack->removeWidget(before->view);
            before->view->hide();
        }
        // After the frame that shows the successor.
        QTimer::singleShot(0, this,
                           [retired = std::shared_ptr<Open>(std::move(before))]() mutable { retired.reset(); });
    }
}

QCoro::Task<bool> QuorvaneApp::signOutHere()
{
    if (!_open) throw core::Refusal(0, "internal", "No vault switch in this app", "QV-4001");
    QPointer<QuorvaneApp> self(this);
    app::AppController &controller = *_open->controller;
    const bool heard = co_await controller.sync().signOut();
    if (!self || !_open) co_return heard;
    const SecretKeyFlow flow(_location);
    // The vault leaves this device's use but stays set aside with its Secret Key: signing in
    // again brings the account's vault, and the copy is among the other vaults on this device.
    const app::LeaveStep aside = [flow]() -> QCoro::Task<void> {
        SecretKeyFlow setting(flow);
        co_await setting.setAside();
    };
    co_await app::leaveVault(controller, *_lock, aside);
    if (self) useController(nullptr);
    co_return heard;
}

QCoro::Task<void> QuorvaneApp::leaveVault()
{
    if (!_open) co_return;
    QPointer<QuorvaneApp> self(this);
    app::AppController &controller = *_open->controller;
    const SecretKeyFlow flow(_location);
    try {
        // Removing the vault deletes this device's traces with it.
        const app::LeaveStep remove = [flow]() -> QCoro::Task<void> {
            SecretKeyFlow removing(flow);
            co_await removing.removeLocal();
        };
        co_await app::leaveVault(controller, *_lock, remove);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Vault not removed from this device: ") + QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    useController(nullptr);
}

} // namespace shell
