#include "app/shell/SettingsWindow.h"
#include "app/lock/QuickUnlockView.h"

#include "app/channels/MethodChannel.h"
#include "app/kit/QvIcon.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/LockState.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/AboutSettingsPage.h"
#include "app/shell/GeneralSettingsPage.h"
#include "app/shell/SecuritySettingsPage.h"
#include "app/shell/SettingsRowList.h"
#include "app/shell/UpdatePages.h"
#include "app/themes/UiAppearance.h"
#include "data/LanguageSettings.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/Ws.h"
#include "tablet/TabletSettings.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <tuple>
#include <utility>
#include <vector>

namespace shell {

namespace {

SettingsServices &services()
{
    static SettingsServices kept;
    return kept;
}

kit::ExtensionPoint<PrivacySwitches> privacySwitchesPoint("shell::privacySwitches");
kit::ExtensionPoint<ConnectionSettings> connectionSettingsPoint("shell::connectionSettings");
kit::ExtensionPoint<CompactProfileList> compactProfileListPoint("shell::compactProfileList");

std::vector<std::pair<appdata::ProfileRow, SettingsPage>> &otherPages()
{
    static std::vector<std::pair<appdata::ProfileRow, SettingsPage>> pages;
    return pages;
}

tablet::ProfileRow toSheetRow(const appdata::ProfileRow &row)
{
    using K = appdata::ProfileRow::Kind;
    static const char *groups[] = {"general", "terminal", "keyboard", "sessions", "security", "sshAgent"};
    switch (row.kind) {
    case K::account:
        return {tablet::ProfileRowKind::account, QStringLiteral("account")};
    case K::addDevice:
        return {tablet::ProfileRowKind::addDevice, QStringLiteral("addDevice")};
    case K::team:
        return {tablet::ProfileRowKind::team, QStringLiteral("team")};
    case K::about:
        return {tablet::ProfileRowKind::about, QStringLiteral("about")};
    case K::feedback:
        return {tablet::ProfileRowKind::other, QStringLiteral("feedback")};
    case K::group:
        break;
    }
    return {tablet::ProfileRowKind::group, QString::fromLatin1(groups[int(row.group)])};
}

appdata::ProfileRow fromSheetRow(const tablet::ProfileRow &row)
{
    using K = appdata::ProfileRow::Kind;
    switch (row.kind) {
    case tablet::ProfileRowKind::account:
        return {K::account};
    case tablet::ProfileRowKind::addDevice:
        return {K::addDevice};
    case tablet::ProfileRowKind::team:
        return {K::team};
    case tablet::ProfileRowKind::about:
        return {K::about};
    case tablet::ProfileRowKind::other:
        return {K::feedback};
    case tablet::ProfileRowKind::group:
        break;
    }
    static const char *groups[] = {"general", "terminal", "keyboard", "sessions", "security", "sshAgent"};
    for (int i = 0; i < 6; ++i)
        if (row.name == QLatin1String(groups[i])) return {K::group, appdata::SettingsGroup(i)};
    return {K::group, appdata::SettingsGroup::general};
}

enum class SheetList { rows, profileTab };

// The sheet's list and pages for an open vault: the tablet sheet lists the profile tab's rows, the
// settings window its own row list.
tablet::TabletSettings::Pages sheetPages(SettingsVault vault, const QString &language, SheetList kind = SheetList::rows)
{
    tablet::TabletSettings::Pages pages;
    QPointer<QObject> lifetime(&vault.get<app::OpenVault>().lifetime());
    if (kind == SheetList::profileTab && compactProfileList().filled())
        pages.list = [vault, lifetime](tablet::TabletSettings &sheet) -> QWidget * {
            QPointer<tablet::TabletSettings> target(&sheet);
            CompactProfileList *profile = compactProfileList().get();
            if (!lifetime || !profile) return nullptr;
            return profile->list(
                vault.get<app::OpenVault>(), fromSheetRow(sheet.shown()),
                [target](const appdata::ProfileRow &row) { return target && target->show(toSheetRow(row)); });
        };
    else
        pages.list = [language](tablet::TabletSettings &sheet) -> QWidget * {
            QPointer<tablet::TabletSettings> target(&sheet);
            auto *list = new SettingsRowList(
                fromSheetRow(sheet.shown()),
                [target](const appdata::ProfileRow &row) {
                    if (target) target->show(toSheetRow(row));
                },
                language);
            QObject::connect(&sheet, &tablet::TabletSettings::shownChanged, list,
                             [list, target] { list->setShown(fromSheetRow(target->shown())); });
            return list;
        };
    QPointer<QObject> owner(&vault.get<app::OpenVault>().lifetime());
    pages.page = [owner, vault, language](const tablet::ProfileRow &row) -> QWidget * {
        return owner ? settingsPageOf(vault, fromSheetRow(row), language) : nullptr;
    };
    return pages;
}

} // namespace

namespace {

QCoro::Task<void> checkAndTell(QPointer<QWidget> where, QString language)
{
    const QString said = co_await MacUpdates::instance().checkNow(language);
    if (where) kit::showToast(where, said);
}

class SettingsWindowOpener final : public SettingsOpener {
public:
    void show(QWidget *context, SettingsVault vault, SettingsTab tab) override { showSettings(context, vault, tab); }
    // The menu's check says what it found in the window in front, as the settings page does.
    void checkForUpdates() override
    {
        const QPointer<QWidget> where = QApplication::activeWindow();
        const QString language = settingsLanguage();
        checkAndTell(where, language);
    }
};

} // namespace

void installSettingsSeams(SettingsServices given)
{
    services() = std::move(given);
    settingsOpener().provide<SettingsWindowOpener>();
}

SettingsServices &settingsServices() { return services(); }

kit::ExtensionPoint<PrivacySwitches> &privacySwitches() { return privacySwitchesPoint; }
kit::ExtensionPoint<ConnectionSettings> &connectionSettings() { return connectionSettingsPoint; }
kit::ExtensionPoint<CompactProfileList> &compactProfileList() { return compactProfileListPoint; }

void addSettingsPage(appdata::ProfileRow row, SettingsPage page) { otherPages().emplace_back(row, std::move(page)); }

QString settingsLanguage() { return l10n::LanguageSettings::inForce(); }

appdata::ProfileRow settingsRowOf(SettingsTab tab)
{
    using K = appdata::ProfileRow::Kind;
    switch (tab) {
    case SettingsTab::account:
        return {K::account};
    case SettingsTab::linkDevice:
        return {K::addDevice};
    case SettingsTab::team:
        return {K::team};
    case SettingsTab::about:
        return {K::about};
    case SettingsTab::keyboard:
        return {K::group, appdata::SettingsGroup::keyboard};
    case SettingsTab::general:
        break;
    }
    return {K::group, appdata::SettingsGroup::general};
}

void showSettings(QWidget *context, SettingsVault vault, SettingsTab tab)
{
    const appdata::ProfileRow row = settingsRowOf(tab);
    if (!SettingsWindow::available()) {
        tablet::TabletSettings::open(context, sheetPages(vault, settingsLanguage(), SheetList::profileTab), false,
                                     toSheetRow(row));
        return;
    }
    SettingsWindow::of(vault).open(row);
}

QWidget *settingsPageOf(SettingsVault vault, const appdata::ProfileRow &row, const QString &language)
{
    using K = appdata::ProfileRow::Kind;
    if (row.kind == K::about) return new AboutSettingsPage(language);
    if (row.kind == K::group && row.group == appdata::SettingsGroup::general) return new GeneralSettingsPage(language);
    if (row.kind == K::group && row.group == appdata::SettingsGroup::security)
        return new SecuritySettingsPage(vault, vault.get<app::LockState>().appLock(), language);
    // The other groups and rows belong to their own areas, which the joins add.
    for (const auto &[answers, page] : otherPages())
        if (answers == row) return page(vault);
    return nullptr;
}

// --- the window ------------------------------------------------------------------------------

SettingsWindow &SettingsWindow::of(SettingsVault vault)
{
    QObject &owner = vault.get<app::OpenVault>().lifetime();
    return app::vaultPart<SettingsWindow>(owner, [&vault] { return new SettingsWindow(vault); });
}

bool SettingsWindow::available() { return services().windowsAvailable ? services().windowsAvailable() : true; }

SettingsWindow::SettingsWindow(SettingsVault vault) : _vault(vault)
{
    connect(&l10n::LanguageSettings::instance(), &l10n::LanguageSettings::changed, this, [this] {
        if (_window) rebuild();
    });
    if (auto *appearance = services().appearance)
        connect(appearance, &themes::UiAppearance::applied, this, [this] {
            if (_window) rebuild();
        });
}

SettingsWindow::~SettingsWindow() { delete _window.data(); }

void SettingsWindow::open(appdata::ProfileRow row)
{
    _row = row;
    ++_openCount;
    if (!_window) {
        create();
    } else {
        _window->setWindowTitle(l10n::SettingsTexts(settingsLanguage()).settings());
        rebuild();
        _window->raise();
        _window->activateWindow();
    }
    Q_EMIT changed();
}

void SettingsWindow::create()
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("settings-window"));
    window->installEventFilter(this); // closing ends it: the next open makes a new one
    window->setWindowTitle(l10n::SettingsTexts(settingsLanguage()).settings());
    window->setMinimumSize(kLeast);
    window->setMaximumSize(kMost);
    window->resize(kSize);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *closeKey = new QShortcut(window);
    // The system's Close chord, and the one the menu bar shows for closing this window (the main
    // window's menu does not hear keys while this one is in front).
    closeKey->setKeys(QKeySequence::keyBindings(QKeySequence::Close) +
                      QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)});
    connect(closeKey, &QShortcut::activated, window, &QWidget::close);
    connect(window, &QObject::destroyed, this, [this, window] { gone(window); });
    _window = window;
    _native = window;
    // Only locking and unlocking change what the window shows; the pages follow the lock's other
    // changes themselves.
    if (app::AppLock *lock = _vault.get<app::LockState>().appLock())
        connect(lock, &app::AppLock::changed, window, [this, lock] {
            if (lock->locked() != _covered) rebuild();
        });
    rebuild();
    window->show();
    window->raise();
    window->activateWindow();
    if (services().messenger) {
        // The host sizes and places it as the settings window; without that it stays a plain one.
        [](channels::BinaryMessenger *messenger, qulonglong handle) -> QCoro::Task<void> {
            try {
                QVariantMap arguments;
                arguments.insert(QString::fromLatin1("handle"), handle);
                const channels::MethodChannel channel(messenger, QString::fromLatin1("quorvane/window"));
                const auto method = QString::fromLatin1("settingsWindow");
                co_await channel.invokeMethod(method, arguments);
            } catch (const std::exception &) { }
        }(services().messenger, qulonglong(window->winId()));
    }
}

void SettingsWindow::rebuild()
{
    if (!_window) return;
    const QString language = settingsLanguage();
    mobile::Ws::setBrightness(_window, kit::T::palette().brightness);
    for (QWidget *child : _window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    QWidget *content;
    app::AppLock *lock = _vault.get<app::LockState>().appLock();
    _covered = lock && lock->locked();
    if (_covered) {
        content = new app::LockedWindowCover({}, _window);
    } else {
        auto *sheet = new tablet::TabletSettings(toSheetRow(_row), sheetPages(_vault, language), _window);
        sheet->setObjectName(QStringLiteral("settings-window-") + QString::number(_openCount));
        // A rebuild (language, appearance, unlocking) comes back to the row the person chose.
        connect(sheet, &tablet::TabletSettings::shownChanged, this, [this, sheet] {
            if (!sheet->isHidden()) _row = fromSheetRow(sheet->shown());
        });
        content = sheet;
    }
    _window->layout()->addWidget(content);
    content->show();
}

bool SettingsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == _window.data()) {
        // Forgotten at once, so an open that comes before the deletion makes a new window.
        QWidget *window = _window;
        _window = nullptr;
        window->deleteLater();
        gone(window);
    }
    return QObject::eventFilter(watched, event);
}

void SettingsWindow::close()
{
    if (_window) delete _window.data();
}

bool SettingsWindow::inFront() const { return _window && _window->isActiveWindow(); }

void SettingsWindow::gone(QWidget *window)
{
    // A late notice of an older window leaves the current one alone.
    if (window != _native) return;
    _native = nullptr;
    Q_EMIT changed();
}

} // namespace shell
