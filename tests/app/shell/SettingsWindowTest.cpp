// The settings window over a real controller, a real vault on a private keyring and the real
// core library: opened at each page, re-texted by a language change, switches that persist,
// server checks a few at a time, the update pages and the host's updater channel, and
// screenshots in the build tree (dark and light).
#include "app/shell/SettingsWindow.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/AboutSettingsPage.h"
#include "app/shell/SecuritySettingsPage.h"
#include "app/shell/UpdatePages.h"
#include "app/shell/views/SettingsGroupPage.h"
#include "app/shell/views/SettingsPlatform.h"
#include "app/shell/views/ShortcutList.h"
#include "app/themes/UiAppearance.h"
#include "core_api/modules/Tools.h"
#include "data/DevicePrefs.h"
#include "data/LanguageSettings.h"
#include "data/diagnostics/Product.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"
#include "mobile/account/ProfileTab.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/JoinTermSettings.h"
#include "tablet/TabletFormSheet.h"
#include "tablet/TabletSettings.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/mobile/account/AccountPointsDoubles.h"
#include "tests/support/Picture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString settingsWindowOutputPath(const QString &name)
{
    return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name);
}

// Every text a view shows: painted blocks, labels and buttons.
QStringList textsOf(const QWidget *root)
{
    QStringList texts;
    for (const auto *block : root->findChildren<mobile::TextBlock *>())
        if (block->isVisibleTo(root->window())) texts << block->text();
    for (const auto *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root->window())) texts << label->text();
    for (const auto *button : root->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(root->window()) && !button->text().isEmpty()) texts << button->text();
    return texts;
}

// Receives the addresses the app opens in the browser.
class BrowserRecorder final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class SettingsWindowTest : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        model = open();
        controller = std::make_unique<app::AppController>(model->data);
        appearance = std::make_unique<themes::UiAppearance>(
            appdata::DevicePrefs::shared(), [] { return kit::Brightness::light; }, nullptr);
        shell::SettingsServices services;
        services.appearance = appearance.get();
        shell::installSettingsSeams(services);
        mobile::joinTermSettings(); // the Terminal and Sessions groups
        appearance->choose(themes::UiTheme::light);
        QDir().mkpath(QFileInfo(l10n::LanguageSettings::instance().file()).absolutePath());
        l10n::LanguageSettings::instance().choose(QStringLiteral("en"));
    }
    void TearDown() override
    {
        if (controller) shell::SettingsWindow::of(*controller).close();
        l10n::LanguageSettings::instance().choose(std::nullopt);
        controller.reset();
        shell::installSettingsSeams({});
        appearance.reset();
        QCoreApplication::processEvents();
        model.reset();
        RealVault::TearDown();
    }

    shell::SettingsWindow &window() { return shell::SettingsWindow::of(*controller); }
    void show(shell::SettingsTab tab) { shell::openSettings(nullptr, *controller, tab); }
    QWidget *page() const
    {
        auto *sheet = find<tablet::TabletSettings>(QString());
        return sheet && sheet->pageNavigator() ? sheet->pageNavigator()->top() : nullptr;
    }
    QWidget *window_() const { return shell::SettingsWindow::of(*controller).window(); }
    int settingsWindowsOnScreen() const
    {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("settings-window") && w->isVisible()) ++count;
        return count;
    }
    template<class W> W *find(const QString &name) const
    {
        QCoreApplication::processEvents();
        for (W *widget : window_()->findChildren<W *>(name))
            if (widget->isVisibleTo(window_())) return widget;
        return nullptr;
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<themes::UiAppearance> appearance;
};

} // namespace

TEST_F(SettingsWindowTest, OpensOneWindowAtEachTabWithThePageStartedAfresh)
{
    struct Case {
        shell::SettingsTab tab;
        appdata::ProfileRow row;
        const char *page; // the page's class; empty: the part's area is not joined here
    };
    using K = appdata::ProfileRow::Kind;
    const std::vector<Case> cases{
        {shell::SettingsTab::general, {K::group, appdata::SettingsGroup::general}, "shell::GeneralSettingsPage"},
        {shell::SettingsTab::about, {K::about}, "shell::AboutSettingsPage"},
        {shell::SettingsTab::keyboard, {K::group, appdata::SettingsGroup::keyboard}, ""},
        {shell::SettingsTab::account, {K::account}, ""},
        {shell::SettingsTab::linkDevice, {K::addDevice}, ""},
        {shell::SettingsTab::team, {K::team}, ""},
    };
    QWidget *first = nullptr;
    for (const Case &c : cases) {
        show(c.tab);
        ASSERT_NE(window_(), nullptr);
        if (!first) first = window_();
        EXPECT_EQ(window_(), first) << "one window, brought forward";
        EXPECT_EQ(settingsWindowsOnScreen(), 1);
        EXPECT_EQ(window().row(), c.row);
        EXPECT_EQ(window_()->windowTitle(), QStringLiteral("Settings"));
        EXPECT_EQ(window_()->size(), shell::SettingsWindow::kSize);
        EXPECT_EQ(window_()->minimumSize(), shell::SettingsWindow::kLeast);
        EXPECT_NE(find<QWidget>(QStringLiteral("settings-window-") + QString::number(window().openCount())), nullptr)
            << "a fresh page for every open";
        QWidget *shown = page();
        if (!*c.page) {
            EXPECT_EQ(shown, nullptr) << "a row without its area shows no page";
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), QLatin1String("tablet-settings-page"));
        EXPECT_TRUE(shown->inherits(c.page)) << c.page << " " << shown->metaObject()->className();
    }
    // The About page's version comes from the shipped version file.
    show(shell::SettingsTab::about);
    const product::AppInfo version = product::AppInfo::load();
    EXPECT_TRUE(textsOf(page()).contains(version.label())) << textsOf(page()).join(QLatin1Char('|')).toStdString();

    // Choosing a row in the list shows its page; a row the sheet does not show leaves it.
    auto *security = find<QAbstractButton>(QStringLiteral("settings-row-security"));
    ASSERT_NE(security, nullptr);
    security->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page()->inherits("shell::SecuritySettingsPage"));
    EXPECT_TRUE(page()->findChild<QWidget *>(QStringLiteral("leak-check"))) << "the leaked-password section";
    EXPECT_TRUE(security->isChecked());
    find<QAbstractButton>(QStringLiteral("settings-row-feedback"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page()->inherits("shell::SecuritySettingsPage")) << "feedback is not the sheet's to show";
}

TEST_F(SettingsWindowTest, TheCloseChordsCloseTheWindowInFront)
{
    // The system's Close chord, and Ctrl+Shift+W that the main window's menu shows for it.
    for (const QKeySequence &chord :
         {QKeySequence(QKeySequence::Close), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)}) {
        SCOPED_TRACE(chord.toString().toStdString());
        show(shell::SettingsTab::general);
        QPointer<QWidget> shown = window_();
        ASSERT_NE(shown, nullptr);
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QTest::keySequence(shown, chord);
        EXPECT_EQ(window_(), nullptr);
    }
}

TEST_F(SettingsWindowTest, ClosingEndsTheWindowAndTheNextOpenMakesANewOne)
{
    show(shell::SettingsTab::general);
    QPointer<QWidget> first = window_();
    int notices = 0;
    QObject::connect(&window(), &shell::SettingsWindow::changed, [&] { ++notices; });
    first->close(); // the window's close button
    EXPECT_EQ(window_(), nullptr) << "forgotten at once";
    EXPECT_EQ(notices, 1);
    show(shell::SettingsTab::about); // before the first window is deleted
    QPointer<QWidget> second = window_();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.data(), first.data());
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }));
    EXPECT_EQ(window_(), second.data()) << "a late end of the first window leaves the second";
    window().close();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(window_(), nullptr);
}

TEST_F(SettingsWindowTest, TheHostIsAskedToMakeItTheSettingsWindow)
{
    channels::BinaryMessenger appEnd, hostEnd;
    channels::BinaryMessenger::pair(appEnd, hostEnd);
    channels::MethodChannel host(&hostEnd, QStringLiteral("quorvane/window"));
    QVariantList handles;
    host.setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
        if (call.method != QLatin1String("settingsWindow")) return result.notImplemented();
        handles << call.arguments.toMap().value(QStringLiteral("handle"));
        result.error(QStringLiteral("failed")); // an error leaves a plain window
    });
    shell::settingsServices().messenger = &appEnd;
    show(shell::SettingsTab::general);
    ASSERT_TRUE(spinUntil([&] { return !handles.isEmpty(); }));
    EXPECT_EQ(handles[0].toULongLong(), qulonglong(window_()->winId()));
    show(shell::SettingsTab::about);
    QCoreApplication::processEvents();
    EXPECT_EQ(handles.size(), 1) << "only a new window is styled";
    EXPECT_NE(window_(), nullptr);
    shell::settingsServices().messenger = nullptr;
}

TEST_F(SettingsWindowTest, WithoutWindowsOfTheirOwnTheSettingsOpenAsASheet)
{
    shell::settingsServices().windowsAvailable = [] { return false; };
    QWidget main;
    main.resize(1200, 900);
    main.show();
    shell::openSettings(&main, *controller, shell::SettingsTab::about);
    EXPECT_EQ(window_(), nullptr) << "no window of its own";
    auto *sheet = tablet::TabletSettings::openSheet();
    ASSERT_NE(sheet, nullptr);
    auto *settings = sheet->findChild<tablet::TabletSettings *>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->shown().kind, tablet::ProfileRowKind::about);
    EXPECT_TRUE(settings->pageNavigator()->top()->inherits("shell::AboutSettingsPage"));
    sheet->close();
    shell::settingsServices().windowsAvailable = nullptr;
}

// The tablet sheet lists the compact profile tab, as the account's join sets it: a row the sheet
// shows opens beside the tab and is marked; feedback, which the sheet does not show, goes to the
// tab's own opener.
TEST_F(SettingsWindowTest, TheTabletSheetListsTheCompactProfileTab)
{
    shell::settingsServices().windowsAvailable = [] { return false; };
    struct CompactTab final : shell::CompactProfileList {
        QWidget *list(app::OpenVault &vault, const appdata::ProfileRow &shown,
                      std::function<bool(const appdata::ProfileRow &)> showRow) override
        {
            return new mobile::accountpage::ProfileTab(vault, QStringLiteral("en"), std::move(showRow), shown);
        }
    };
    auto earlierList = shell::compactProfileList().provide(std::make_unique<CompactTab>());
    std::vector<appdata::ProfileRow> opened;
    auto before = mobile::accountpage::profilePages().provide(std::make_unique<account_test::NotedRows>(opened));
    QWidget main;
    main.resize(1200, 900);
    main.show();
    shell::openSettings(&main, *controller, shell::SettingsTab::about);
    auto *sheet = tablet::TabletSettings::openSheet();
    ASSERT_NE(sheet, nullptr);
    auto *settings = sheet->findChild<tablet::TabletSettings *>();
    ASSERT_NE(settings, nullptr);
    auto *tab = qobject_cast<mobile::accountpage::ProfileTab *>(settings->list());
    ASSERT_NE(tab, nullptr) << "the profile tab, not the window's row list";
    EXPECT_TRUE(tab->compact());
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    settle();
    EXPECT_TRUE(tab->findChild<QWidget *>(QStringLiteral("profile-about-selected")));
    const auto tapRow = [&](const char *key) {
        QWidget *row = nullptr;
        spinUntil([&] {
            settle();
            row = nullptr;
            for (auto *candidate : tab->findChildren<mobile::ValueRow *>(QLatin1String(key)))
                if (candidate->isVisibleTo(tab)) row = candidate;
            return row != nullptr;
        });
        ASSERT_NE(row, nullptr) << key;
        static_cast<mobile::ValueRow *>(row)->tile()->click();
        settle();
    };
    tapRow("profile-group-general");
    EXPECT_EQ(settings->shown(), (tablet::ProfileRow{tablet::ProfileRowKind::group, QStringLiteral("general")}));
    EXPECT_TRUE(spinUntil([&] { return tab->findChild<QWidget *>(QStringLiteral("profile-group-general-selected")); }));
    EXPECT_EQ(tab->findChild<QWidget *>(QStringLiteral("profile-about-selected")), nullptr);
    EXPECT_TRUE(settings->pageNavigator()->top()->inherits("shell::GeneralSettingsPage"));
    EXPECT_TRUE(opened.empty()) << "the sheet showed it: the tab pushed nothing";
    tapRow("profile-feedback");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, appdata::ProfileRow::Kind::feedback);
    EXPECT_EQ(settings->shown().name, QStringLiteral("general"));
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        mobile::Ws::setBrightness(sheet, brightness);
        settle();
        EXPECT_TRUE(sheet->grab().save(settingsWindowOutputPath(
            QStringLiteral("tablet-profile-tab-%1.png").arg(brightness == kit::Brightness::dark ? "dark" : "light"))));
    }
    sheet->close();
    mobile::accountpage::profilePages().provide(std::move(before));
    shell::compactProfileList().provide(std::move(earlierList));
    shell::settingsServices().windowsAvailable = nullptr;
}

TEST_F(SettingsWindowTest, ALockedAppShowsTheCoverAndNothingOfTheSettings)
{
    app::AppLock lock;
    controller->setAppLock(&lock);
    show(shell::SettingsTab::general);
    EXPECT_EQ(find<QWidget>(QStringLiteral("window-locked")), nullptr);
    awaitTask(lock.lockNow());
    QCoreApplication::processEvents();
    EXPECT_NE(find<QWidget>(QStringLiteral("window-locked")), nullptr);
    EXPECT_EQ(find<tablet::TabletSettings>(QString()), nullptr);
    controller->setAppLock(nullptr);
}

TEST_F(SettingsWindowTest, SecurityStaysInFrontWhileTheLockTellsOfItsState)
{
    app::AppLock lock;
    controller->setAppLock(&lock);
    show(shell::SettingsTab::general);
    QSignalSpy told(&lock, &app::AppLock::changed);
    auto *security = find<QAbstractButton>(QStringLiteral("settings-row-security"));
    ASSERT_NE(security, nullptr);
    security->click();
    QPointer<QWidget> shown = page();
    ASSERT_TRUE(shown && shown->inherits("shell::SecuritySettingsPage"));
    EXPECT_TRUE(shown->findChild<QWidget *>(QStringLiteral("app-lock-settings"))) << "the lock's own section";
    // The section asks the lock for its state as it is built; the lock then tells of a change.
    ASSERT_TRUE(told.count() > 0 || told.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(page(), shown.data()) << "a change that neither locks nor unlocks rebuilds nothing";
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->inherits("shell::SecuritySettingsPage")) << page()->metaObject()->className();
    using K = appdata::ProfileRow::Kind;
    EXPECT_EQ(window().row(), (appdata::ProfileRow{K::group, appdata::SettingsGroup::security}));

    // A rebuild for the language comes back to the row chosen, not the one opened.
    l10n::LanguageSettings::instance().choose(QStringLiteral("fr"));
    QCoreApplication::processEvents();
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->inherits("shell::SecuritySettingsPage")) << page()->metaObject()->className();
    l10n::LanguageSettings::instance().choose(QStringLiteral("en"));
    QCoreApplication::processEvents();

    // Locking still covers the window.
    awaitTask(lock.lockNow());
    QCoreApplication::processEvents();
    EXPECT_NE(find<QWidget>(QStringLiteral("window-locked")), nullptr);
    EXPECT_EQ(find<tablet::TabletSettings>(QString()), nullptr);
    controller->setAppLock(nullptr);
}

// Where sending is possible, the keys of the people the user sends copies to sit under a fold-out
// row; opening it builds the page again with them. Without sending there is no row.
TEST_F(SettingsWindowTest, SendingKeysFoldOutOnTheSecurityPage)
{
    struct StandInKeys final : shell::SendKeysSection {
        bool sending = true;
        bool offered(shell::SecurityServices) override { return sending; }
        QWidget *make(shell::SecurityServices, const QString &) override
        {
            auto *keys = new QWidget;
            keys->setObjectName(QStringLiteral("stand-in-send-keys"));
            return keys;
        }
    };
    auto standIn = std::make_unique<StandInKeys>();
    StandInKeys &keys = *standIn;
    std::unique_ptr<shell::SendKeysSection> joined = shell::sendKeysSection().provide(std::move(standIn));
    const QString id = QString::fromLatin1(shell::SecuritySettingsPage::kMoreId);
    if (appdata::DevicePrefs::shared().settingsMore.contains(id)) shell::SettingsMoreSection::toggle(id);
    {
        shell::SecuritySettingsPage page(*controller, nullptr, QStringLiteral("en"));
        const auto more = [&] { return page.findChild<QWidget *>(QStringLiteral("settings-more-security")); };
        const auto shown = [&] { return page.findChild<QWidget *>(QStringLiteral("stand-in-send-keys")); };
        // The page built before goes on the next turn of the loop.
        const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        ASSERT_NE(more(), nullptr);
        EXPECT_EQ(shown(), nullptr) << "folded";
        shell::SettingsMoreSection::toggle(id);
        settle();
        EXPECT_NE(shown(), nullptr);
        shell::SettingsMoreSection::toggle(id);
        settle();
        EXPECT_EQ(shown(), nullptr);
        keys.sending = false;
        Q_EMIT appdata::DevicePrefs::shared().changed();
        settle();
        EXPECT_EQ(more(), nullptr) << "no sending, no row";
    }
    shell::sendKeysSection().provide(std::move(joined));
}

TEST_F(SettingsWindowTest, ChoosingALanguageReTextsThePagesAndIsWrittenDown)
{
    show(shell::SettingsTab::general);
    auto *languageRow = find<mobile::ValueRow>(QStringLiteral("settings-language"));
    ASSERT_NE(languageRow, nullptr);
    ASSERT_NE(languageRow->tile(), nullptr);
    languageRow->tile()->click();
    auto *options = find<mobile::OptionsPage>(QStringLiteral("options-page"));
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->tiles().size(), 5u) << "same as system, then the four languages";
    EXPECT_EQ(options->checkedIndex(), 1) << "English";
    static_cast<QAbstractButton *>(options->tiles()[3])->click(); // Français
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(l10n::LanguageSettings::instance().code(), QStringLiteral("fr"));
    const QStringList texts = textsOf(window_());
    EXPECT_TRUE(texts.contains(QStringLiteral("Général"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Enregistrer automatiquement les modifications")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sécurité")));
    EXPECT_FALSE(texts.contains(QStringLiteral("General")));
    EXPECT_EQ(window_()->windowTitle(), QStringLiteral("Settings")) << "the title changes at the next open";
    QFile file(l10n::LanguageSettings::instance().file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("fr"));
    file.close();

    show(shell::SettingsTab::general);
    EXPECT_EQ(window_()->windowTitle(), QStringLiteral("Réglages"));
    find<mobile::ValueRow>(QStringLiteral("settings-language"))->tile()->click();
    options = find<mobile::OptionsPage>(QStringLiteral("options-page"));
    ASSERT_NE(options, nullptr);
    static_cast<QAbstractButton *>(options->tiles()[0])->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(l10n::LanguageSettings::instance().code());
    EXPECT_FALSE(QFile::exists(l10n::LanguageSettings::instance().file())) << "the system's language: no file";
}

TEST_F(SettingsWindowTest, SwitchesTakeEffectAndPersist)
{
    auto &prefs = appdata::DevicePrefs::shared();
    prefs.autoSave = true;
    prefs.restoreTabs = true;
    prefs.lastTabs = std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json{{"tabs", 2}});
    show(shell::SettingsTab::general);

    auto *autoSave = find<mobile::HapticSwitch>(QStringLiteral("settings-auto-save-switch"));
    ASSERT_NE(autoSave, nullptr);
    EXPECT_TRUE(autoSave->value());
    autoSave->click();
    EXPECT_FALSE(prefs.autoSave);
    auto *restore = find<mobile::HapticSwitch>(QStringLiteral("settings-restore-tabs-switch"));
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->value());
    EXPECT_EQ(restore->accessibleName(), "Reopen tabs at launch") << "a screen reader names it by its row";
    restore->click();
    EXPECT_FALSE(prefs.restoreTabs);
    EXPECT_FALSE(prefs.lastTabs) << "the saved tabs go with the switch";

    const auto saved = [] {
        QFile file(appdata::DevicePrefs::file());
        if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    ASSERT_TRUE(spinUntil([&] {
        const QJsonObject o = saved();
        return o.contains(QStringLiteral("autoSave")) && !o.value(QStringLiteral("autoSave")).toBool() &&
            !o.value(QStringLiteral("restoreTabs")).toBool() && !o.contains(QStringLiteral("lastTabs"));
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<mobile::HapticSwitch>(QStringLiteral("settings-auto-save-switch"))->value())
        << "the page was built again from the setting";

    // Without a usage signal to change, its switch is shown and cannot be flipped.
    auto *usage = find<mobile::HapticSwitch>(QStringLiteral("settings-usage-stats-switch"));
    ASSERT_NE(usage, nullptr);
    EXPECT_FALSE(usage->isEnabled());

    // The appearance page applies the choice at once.
    find<mobile::ValueRow>(QStringLiteral("settings-ui-theme"))->tile()->click();
    auto *options = find<mobile::OptionsPage>(QStringLiteral("options-page"));
    ASSERT_NE(options, nullptr);
    static_cast<QAbstractButton *>(options->tiles()[2])->click();
    EXPECT_EQ(appearance->choice(), themes::UiTheme::dark);
    EXPECT_EQ(kit::T::palette().brightness, kit::Brightness::dark);
    EXPECT_EQ(prefs.uiTheme, QStringLiteral("dark"));
    appearance->choose(themes::UiTheme::light);
    prefs.autoSave = true;
}

// The Terminal page's "Bold text in bright colors" is stored, and every open pane's renderer takes
// it at once, as do the sessions opened after it.
TEST_F(SettingsWindowTest, BoldInBrightColoursReachesEveryPane)
{
    auto &prefs = appdata::DevicePrefs::shared();
    prefs.boldIsBright = false;
    prefs.settingsMore = {QStringLiteral("terminal")}; // the bold row sits in the more part
    controller->setSessionCore(std::make_shared<FakeCore>());
    controller->openLocal();
    const auto bright = [&](size_t tab) {
        return controller->tabs().at(tab)->pane().session().renderer().boldBright();
    };
    ASSERT_FALSE(bright(0));

    show(shell::SettingsTab::general);
    find<QAbstractButton>(QStringLiteral("settings-row-terminal"))->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(page()->inherits("mobile::TerminalSettingsPage")) << page()->metaObject()->className();
    const QStringList texts = textsOf(page());
    EXPECT_TRUE(texts.contains(QStringLiteral("Bold text in bright colors")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Bold uses the bright shade of its color")));
    auto *bold = find<mobile::HapticSwitch>(QStringLiteral("settings-bold-bright-switch"));
    ASSERT_NE(bold, nullptr);
    EXPECT_FALSE(bold->value());
    bold->click();
    EXPECT_TRUE(prefs.boldIsBright);
    EXPECT_TRUE(bright(0)) << "the open pane at once";
    controller->openLocal();
    EXPECT_TRUE(bright(1)) << "and a session opened after";
    QCoreApplication::processEvents();
    bold = find<mobile::HapticSwitch>(QStringLiteral("settings-bold-bright-switch"));
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->value()) << "the page was built again from the setting";
    bold->click();
    EXPECT_FALSE(prefs.boldIsBright);
    EXPECT_FALSE(bright(0));
    EXPECT_FALSE(bright(1));

    l10n::LanguageSettings::instance().choose(QStringLiteral("it"));
    QCoreApplication::processEvents();
    find<QAbstractButton>(QStringLiteral("settings-row-terminal"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(textsOf(page()).contains(QStringLiteral("Grassetto con colori brillanti")))
        << textsOf(page()).join(QLatin1Char('|')).toStdString();
    const auto tabs = controller->tabs();
    for (const auto &tab : tabs) controller->closeTab(tab.get());
}

TEST_F(SettingsWindowTest, ServerChecksRunAFewAtATimeThroughTheCore)
{
    // A server that takes connections and says nothing: each audit waits until it is let go.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket *> held;
    int accepted = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            held.push_back(socket);
            ++accepted;
        }
    });
    for (int i = 0; i < 7; ++i) {
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("quiet %1").arg(i);
        host->address = QStringLiteral("127.0.0.1");
        host->ssh.port = server.serverPort();
        model->data.hosts.push_back(host);
    }
    auto telnet = std::make_shared<vault::Host>();
    telnet->address = QStringLiteral("127.0.0.1");
    telnet->protocol = vault::HostProtocol::telnet;
    model->data.hosts.push_back(telnet);
    model->data.hosts.push_back(std::make_shared<vault::Host>()); // no address
    EXPECT_EQ(shell::auditCandidates(*controller).size(), 7u) << "SSH hosts with an address";

    int most = 0;
    QObject::connect(controller.get(), &app::AppController::changed, [&] {
        int running = 0;
        for (const auto &audit : controller->audits()) running += audit.running ? 1 : 0;
        most = std::max(most, running);
    });
    show(shell::SettingsTab::general);
    find<QAbstractButton>(QStringLiteral("settings-row-security"))->click();
    auto *check = find<mobile::ActionRow>(QStringLiteral("security-check-servers"));
    ASSERT_NE(check, nullptr);
    check->click();
    int released = 0;
    while (released < 7) {
        ASSERT_TRUE(spinUntil([&] { return accepted > released; }, 30000)) << "released " << released;
        // Everything let go so far has been answered; the ones waiting now are the ones running.
        ASSERT_TRUE(spinUntil([&] { return int(controller->audits().size()) >= accepted; }, 30000));
        QCoreApplication::processEvents();
        auto *busy = find<mobile::ActionRow>(QStringLiteral("security-check-servers"));
        EXPECT_FALSE(busy->isEnabled()) << "no second start while checks run";
        EXPECT_EQ(shell::SecurityChecksSection::footerOf(*controller, QStringLiteral("en")).first,
                  QStringLiteral("Checking…"));
        for (QTcpSocket *socket : held) socket->abort();
        held.clear();
        released = accepted;
    }
    ASSERT_TRUE(spinUntil([&] { return !shell::ServerCheckQueue::of(*controller).busy(); }, 30000));
    EXPECT_EQ(accepted, 7);
    EXPECT_EQ(most, shell::ServerCheckQueue::kAtOnce) << "a few at a time, never all seven";
    for (const auto &audit : controller->audits()) EXPECT_FALSE(audit.error.isEmpty());
    EXPECT_EQ(shell::SecurityChecksSection::footerOf(*controller, QStringLiteral("en")),
              std::pair(QStringLiteral("No issues"), false))
        << "failed audits count neither way";
}

TEST(SettingsSecurityFooter, SumsTheFindingsInTheLanguage)
{
    vault::AppData data;
    app::AppController controller(data);
    auto core = std::make_shared<FakeControllerCore>();
    controller.setControllerCore(core);
    auto host = std::make_shared<vault::Host>();
    host->address = QStringLiteral("db.example");
    data.hosts.push_back(host);
    EXPECT_EQ(shell::SecurityChecksSection::footerOf(controller, QStringLiteral("en")).first, QString())
        << "no audit, no footer";
    wire::ServerAudit audit;
    for (uint8_t severity : {2, 1, 1, 1, 0}) audit.items.push_back(wire::AuditItem{"x", severity});
    core->audit = audit;
    awaitTask(controller.checkServer(host));
    struct Case {
        const char *language, *footer;
    };
    for (const Case &c : {Case{"en", "1 serious, 3 to review"}, Case{"it", "1 grave, 3 da verificare"},
                          Case{"es", "1 grave, 3 por revisar"}, Case{"fr", "1 grave, 3 à examiner"}}) {
        const auto [footer, danger] = shell::SecurityChecksSection::footerOf(controller,
                                                                             QString::fromLatin1(c.language));
        EXPECT_EQ(footer, QString::fromUtf8(c.footer));
        EXPECT_TRUE(danger);
    }
    audit.items = {wire::AuditItem{"x", 2}, wire::AuditItem{"y", 2}};
    core->audit = audit;
    awaitTask(controller.checkServer(host));
    EXPECT_EQ(shell::SecurityChecksSection::footerOf(controller, QStringLiteral("es")).first,
              QStringLiteral("2 graves"));
}

// The security checks follow the audits alone: a new terminal font or another page shown leaves
// the section as it was built; an audit builds it again.
TEST(SettingsSecurityFooter, TheSectionRebuildsForAuditsNotForTheLookOrTheTabs)
{
    vault::AppData data;
    app::AppController controller(data);
    auto core = std::make_shared<FakeControllerCore>();
    controller.setControllerCore(core);
    auto host = std::make_shared<vault::Host>();
    host->address = QStringLiteral("db.example");
    data.hosts.push_back(host);
    shell::SecurityChecksSection section(controller, QStringLiteral("en"));
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QPointer<QWidget> built = section.findChild<QWidget *>(QStringLiteral("security-checks"));
    ASSERT_NE(built, nullptr);

    controller.changeFontSize(2);
    controller.showVault(app::VaultSection::keychain);
    settle();
    EXPECT_NE(built, nullptr) << "neither the look nor the page shown rebuilds the section";

    core->audit = wire::ServerAudit{"SSH-2.0-OpenSSH_9.2", {wire::AuditItem{"x", 2}}};
    awaitTask(controller.checkServer(host));
    settle();
    EXPECT_EQ(built, nullptr) << "the audit rebuilt it";
    EXPECT_NE(section.findChild<mobile::Section *>(QStringLiteral("security-checks")), nullptr);
}

TEST(SettingsTexts, ShortcutListAndVersionAndPaths)
{
    for (const char *language : {"en", "es", "fr", "it"}) {
        const auto list = shell::shortcutList(QString::fromLatin1(language));
        ASSERT_EQ(list.size(), 23u) << language;
        EXPECT_EQ(list[14].first, QStringLiteral("Ctrl+Shift+G")) << "the chord of tiling all sessions";
        EXPECT_EQ(list[0].first, shell::shortcutList(QStringLiteral("en"))[0].first) << "keys are the same";
    }
    EXPECT_EQ(shell::shortcutList(QStringLiteral("it"))[14].second, QStringLiteral("Affianca tutte le sessioni"));

    EXPECT_EQ(shell::keepaliveText(l10n::ST(QStringLiteral("en")), 0), QStringLiteral("Off"));
    EXPECT_EQ(shell::keepaliveText(l10n::ST(QStringLiteral("it")), -5), QStringLiteral("Spento"));
    EXPECT_EQ(shell::keepaliveText(l10n::ST(QStringLiteral("en")), 30), QStringLiteral("30 s"));

    struct PathCase {
        const char *path, *parent, *last;
    };
    for (const PathCase &c :
         {PathCase{"/home/ann/logs", "/home/ann", "logs"}, PathCase{"/home", "/", "home"}, PathCase{"/", "/", ""},
          PathCase{"C:/Users", "C:/", "Users"}, PathCase{"C:", "/", "C:"}, PathCase{"C:/", "/", ""},
          PathCase{"/home/ann/", "/home/ann", ""}, PathCase{"/a/b/", "/a/b", ""}}) {
        EXPECT_EQ(shell::parentPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.parent)) << c.path;
        EXPECT_EQ(shell::lastPathPart(QString::fromLatin1(c.path)), QString::fromLatin1(c.last)) << c.path;
    }
}

TEST(UpdateDownloads, OpenOnlyTheMakersPagesOverHttps)
{
    const QString site = shell::makerSiteHost();
    struct Case {
        QString url;
        bool trusted;
    };
    for (const Case &c : {Case{"https://" + site + "/download/", true}, Case{"https://" + site.toUpper() + "/x", true},
                          Case{"http://" + site + "/download/", false}, Case{"https://evil.example/download/", false},
                          Case{"https://" + site + ".evil.example/", false}, Case{"file:///etc/passwd", false},
                          Case{"https://user:pw@" + site + "/", false}, Case{"https://" + site + ":8443/", false},
                          Case{"javascript:alert(1)", false}, Case{"", false}})
        EXPECT_EQ(shell::isTrustedDownload(QUrl(c.url)), c.trusted) << c.url.toStdString();
}

TEST(UpdatePages, RequiredPageTextsButtonsAndItsDownload)
{
    BrowserRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    const QString site = QStringLiteral("https://") + shell::makerSiteHost();
    {
        shell::UpdateRequiredPage page({QStringLiteral("2.0.0"), 120, QUrl(site + "/download/"), true}, nullptr,
                                       nullptr, QStringLiteral("en"));
        auto *text = page.findChild<QLabel *>(QStringLiteral("update-required-text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("This version is no longer supported. Please update to 2.0.0 (120)."));
        EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("update-required-lock")), nullptr);
        EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("update-required-sign-out")), nullptr);
        // No updater in the host: the download page opens instead.
        awaitTask(page.openUpdate());
        ASSERT_EQ(browser.opened.size(), 1);
        EXPECT_EQ(browser.opened[0], QUrl(site + "/download/"));
    }
    for (const char *answered : {"http://quorvane.example.org/q.deb", "file:///etc/passwd", "https://evil.example/"}) {
        browser.opened.clear();
        shell::UpdateRequiredPage page({QStringLiteral("2.0.0"), 1, QUrl(QString::fromLatin1(answered)), true}, nullptr,
                                       nullptr, QStringLiteral("en"));
        awaitTask(page.openUpdate());
        ASSERT_EQ(browser.opened.size(), 1);
        EXPECT_EQ(browser.opened[0], QUrl(site + "/download/")) << "never " << answered;
    }
    app::AppLock lock;
    shell::UpdateRequiredPage demanded({QString(), 0, QUrl(), false}, nullptr, &lock, QStringLiteral("it"));
    EXPECT_EQ(demanded.findChild<QLabel *>(QStringLiteral("update-required-text"))->text(),
              QStringLiteral("Aggiorna Quorvane per continuare"));
    EXPECT_NE(demanded.findChild<QWidget *>(QStringLiteral("update-required-lock")), nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(UpdatesChannel, AnswersTheHostAndFollowsItsUpdater)
{
    channels::BinaryMessenger appEnd, hostEnd;
    channels::BinaryMessenger::pair(appEnd, hostEnd);
    channels::MethodChannel host(&hostEnd, QStringLiteral("quorvane/updates"));
    host.setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
        if (call.method == QLatin1String("automatic")) return result.success(true);
        if (call.method == QLatin1String("waiting")) return result.success(QStringLiteral("1.1.0"));
        if (call.method == QLatin1String("check")) return result.success(true);
        if (call.method == QLatin1String("setAutomatic")) return result.success(!call.arguments.toBool());
        result.notImplemented();
    });
    vault::AppData data;
    app::AppController controller(data);
    controller.setSessionCore(std::make_shared<FakeCore>());
    app::AppController *open = nullptr;
    auto &updates = shell::MacUpdates::instance();
    // A version the host reported already is newer than the answer to "waiting".
    updates.setReady(QStringLiteral("1.3.0"));
    updates.start(&appEnd, [&] { return open; });
    ASSERT_TRUE(spinUntil([&] { return updates.automatic().has_value(); }));
    EXPECT_EQ(updates.automatic(), true);
    ASSERT_TRUE(awaitTask(updates.call(QStringLiteral("waiting"))).has_value()); // after start's own
    EXPECT_EQ(updates.ready(), QStringLiteral("1.3.0"));
    awaitTask(host.invokeMethod(QStringLiteral("ready"), QStringLiteral("1.2.0")));
    EXPECT_EQ(updates.ready(), QStringLiteral("1.2.0")) << "a ready call replaces it";

    EXPECT_EQ(awaitTask(host.invokeMethod(QStringLiteral("busy"))), QVariant(false)) << "no vault open";
    open = &controller;
    EXPECT_EQ(awaitTask(host.invokeMethod(QStringLiteral("busy"))), QVariant(false)) << "no tab";
    controller.openLocal();
    EXPECT_EQ(awaitTask(host.invokeMethod(QStringLiteral("busy"))), QVariant(true)) << "a local terminal tab";
    EXPECT_THROW(awaitTask(host.invokeMethod(QStringLiteral("other"))), channels::MissingPluginException);

    EXPECT_TRUE(awaitTask(updates.checkWithMacUpdater()));
    auto flip = updates.setAutomatic(false);
    EXPECT_EQ(updates.automatic(), false) << "the choice shows at once";
    awaitTask(std::move(flip));
    EXPECT_EQ(updates.automatic(), true) << "then the host's real setting";
    for (const auto &tab : controller.tabs()) controller.closeTab(tab.get());
    QCoreApplication::processEvents();
}

TEST_F(SettingsWindowTest, ImportsKnownHostsThroughTheCore)
{
    const QString file = QString::fromStdString((root / "known_hosts").string());
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            "# plain, a port, revoked\n"
            "alpha.example ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJJS3J8AW1ll3+47sLA1MMRuFGRlGJ7gMgepMDW7NKZs\n"
            "[alpha.example]:2222 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJJS3J8AW1ll3+47sLA1MMRuFGRlGJ7gMgepMDW7NKZs\n"
            "@revoked beta.example ssh-ed25519 "
            "AAAAC3NzaC1lZDI1NTE5AAAAIJJS3J8AW1ll3+47sLA1MMRuFGRlGJ7gMgepMDW7NKZs\n");
    }
    const wire::KnownHostsResult result = awaitTask(core::tools::importKnownHosts(file.toStdString()));
    ASSERT_EQ(result.hosts.size(), 2u);
    EXPECT_EQ(result.hosts[1].port, 2222);
    EXPECT_EQ(result.hosts[0].fingerprint, "SHA256:DBiv7HyCw58TMlxRpV6QAv0pDJ/6JYbpOQ2RY8hqMVk");
    try {
        awaitTask(core::tools::importKnownHosts((root / "absent").string()));
        ADD_FAILURE() << "a missing file imports nothing";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("there is no file"), std::string::npos) << e.what();
    }
}

TEST_F(SettingsWindowTest, Screenshots)
{
    for (const auto theme : {themes::UiTheme::dark, themes::UiTheme::light}) {
        appearance->choose(theme);
        const QString suffix = theme == themes::UiTheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const auto &[tab, name] :
             {std::pair{shell::SettingsTab::general, "general"}, std::pair{shell::SettingsTab::about, "about"}}) {
            show(tab);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(qv::test::savedReadable(
                window_(), settingsWindowOutputPath(QStringLiteral("settings-%1-%2.png").arg(name, suffix))));
        }
        for (const char *row : {"security", "terminal"}) {
            find<QAbstractButton>(QStringLiteral("settings-row-") + QLatin1String(row))->click();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(qv::test::savedReadable(
                window_(),
                settingsWindowOutputPath(QStringLiteral("settings-%1-%2.png").arg(QLatin1String(row), suffix))));
        }

        QWidget frame;
        frame.resize(900, 600);
        app::AppLock lock;
        auto *required = new shell::UpdateRequiredPage(
            {QStringLiteral("2.0.0"), 120, QUrl(QStringLiteral("https://") + shell::makerSiteHost()), true}, nullptr,
            &lock, QStringLiteral("en"), &frame);
        required->setGeometry(0, 0, 900, 600);
        auto *ready = new shell::MacUpdateReady(
            QStringLiteral("2.1.0"), [] {}, QStringLiteral("en"), &frame);
        const QSize card = ready->sizeHint().boundedTo(QSize(shell::MacUpdateReady::kMostWidth, 200));
        ready->setGeometry((900 - 520) / 2, 600 - card.height() - 20, 520, card.height());
        frame.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(qv::test::savedReadable(
            &frame, settingsWindowOutputPath(QStringLiteral("update-pages-%1.png").arg(suffix))));
    }
}

TEST_F(SettingsWindowTest, WithoutTheHostsUpdaterAboutAsksTheReleaseCheckAndNamesWhatItFound)
{
    const auto core = product::ProductService::fetchRelease();
    QString answer = QStringLiteral(R"({"release": {"version": "9.1.0", "build": 7}})");
    bool fail = false;
    product::ProductService::fetchRelease() = [&answer, &fail](QString, QString) -> QCoro::Task<QString> {
        if (fail) throw core::Refusal(0, "network", "unreachable");
        co_return answer;
    };
    auto *release = app::findVaultPart<product::ProductService>(controller->lifetime());
    ASSERT_TRUE(release);
    ASSERT_EQ(product::ProductService::current(), release);
    ASSERT_FALSE(shell::MacUpdates::instance().automatic()) << "no host updater in this test";
    show(shell::SettingsTab::about);
    const auto footer = [this] { return textsOf(page()).join(QLatin1Char('|')); };
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("settings-update-get")));
    struct Case {
        bool fail;
        const char *answer;
        const char *note;
        bool get;
    };
    const Case cases[] = {
        {false, R"({"release": {"version": "1.0.2", "build": 50}})", "You have the latest version.", false},
        {false, R"({"release": {"version": "9.1.0", "build": 7}})", "Version 9.1.0 (7) is available", true},
        // A failed check keeps the release found before, which the note names.
        {true, "", "Version 9.1.0 (7) is available", true},
        {false, R"({"release": {"version": "9.2.0", "build": 1, "min_version": "9.0"}})",
         "This version is no longer supported. Please update to 9.2.0 (1).", true},
    };
    for (const Case &c : cases) {
        fail = c.fail;
        answer = QString::fromUtf8(c.answer);
        auto *check = find<QAbstractButton>(QStringLiteral("settings-check-updates"));
        ASSERT_TRUE(check);
        check->click();
        EXPECT_TRUE(testing_support::spinUntil([&] {
            return !release->checking() && footer().contains(QString::fromUtf8(c.note));
        })) << c.note
            << " | " << footer().toStdString();
        EXPECT_EQ(bool(find<QAbstractButton>(QStringLiteral("settings-update-get"))), c.get) << c.note;
    }
    for (const auto theme : {themes::UiTheme::dark, themes::UiTheme::light}) {
        appearance->choose(theme);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window_()->grab().save(settingsWindowOutputPath(
            QStringLiteral("settings-about-required-%1.png").arg(theme == themes::UiTheme::dark ? "dark" : "light"))));
    }
    product::ProductService::fetchRelease() = core;
}

#include "SettingsWindowTest.moc"
#include "core_api/Refusal.h"
