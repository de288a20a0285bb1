// The settings groups Terminal and Sessions as the app joins them, over a real controller, local
// shells on the real core and a throw-away sshd: from the phone's Profile tab, the tablet sheet
// and the desktop settings window, a change reaches the open pane at once (size, theme, font,
// scrollback through the core); forgetting learned habits keeps the commands; with the shortest
// keep-alive a server that stops answering closes the pane as lost after the core's dead time,
// and with automatic reconnection off the banner shows no countdown; with alerts off a
// program's notification raises none. The Profile tab's feedback row opens the phone's feedback
// sheet, not the desktop dialog. Screenshots of both pages, phone and window, dark and light.
#include "app/kit/T.h"
#include "app/AppRoot.h"
#include "app/assistant/service/AskHome.h"
#include "app/channels/BinaryMessenger.h"
#include "app/connections/tools/CommandHistory.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/diagnostics/service/LocalNotify.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/shell/SettingsWindow.h"
#include "app/workspace/ClosedBanner.h"
#include "app/workspace/TabView.h"
#include "assist/AskCache.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Terminal.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/account/ProfileTab.h"
#include "mobile/diagnostics/FeedbackSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/SessionsSettingsPage.h"
#include "mobile/terminal/SettingsControls.h"
#include "mobile/terminal/TerminalSettingsPage.h"
#include "tablet/TabletFormSheet.h"
#include "tablet/TabletSettings.h"
#include "terminal/TerminalFont.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"
#include "tests/support/ShellPrompt.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing_support::spinUntil;

namespace {

QString settingsShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settingsSettle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The app's joins, once for the process, over a window and a host channel that live as long.
void joinTheAppOnce()
{
    static bool joined = false;
    if (joined) return;
    joined = true;
    static auto *window = new QMainWindow;
    static channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    app::joinAreas({window, &appEnd});
}

// The visible widget of that key under a root, or none.
template<class W> W *shownIn(QWidget *root, const QString &key)
{
    if (!root) return nullptr;
    for (W *candidate : root->findChildren<W *>(key))
        if (candidate->isVisibleTo(root->window())) return candidate;
    return nullptr;
}

void tapRow(QWidget *root, const QString &key)
{
    auto *row = shownIn<mobile::ValueRow>(root, key);
    ASSERT_TRUE(row) << key.toStdString();
    ASSERT_TRUE(row->tile()) << key.toStdString();
    row->tile()->click();
    settingsSettle();
}

void tapButton(QWidget *root, const QString &key)
{
    auto *button = shownIn<QAbstractButton>(root, key);
    ASSERT_TRUE(button) << key.toStdString();
    button->click();
    settingsSettle();
}

QString screenOf(const terminal::TerminalSession &session)
{
    QStringList rows;
    for (int row = 0; row < session.renderer().rows(); ++row) rows << session.renderer().rowText(row);
    return rows.join(QLatin1Char('\n'));
}

appdata::DevicePrefs &prefs() { return appdata::DevicePrefs::shared(); }

// A controller over the real core and a fresh support folder, the app joined, device settings at
// their defaults.
struct SettingsWorld {
    QTemporaryDir dir;
    vault::AppData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    std::unique_ptr<app::AppController> controller;

    SettingsWorld()
    {
        qputenv("QUORVANE_APP_SUPPORT", dir.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        joinTheAppOnce();
        prefs().apply(nlohmann::json::object());
        kit::Motion::setReduced(true);
        controller = std::make_unique<app::AppController>(data);
        controller->setClock(clock);
        controller->setAsker(asker);
    }
    ~SettingsWorld()
    {
        shell::SettingsWindow::of(*controller).close();
        const auto tabs = controller->tabs();
        for (const auto &tab : tabs) controller->closeTab(tab.get());
        settingsSettle();
        controller.reset();
        settingsSettle();
        kit::Motion::setReduced(false);
        prefs().apply(nlohmann::json::object());
        qunsetenv("QUORVANE_APP_SUPPORT");
    }
    app::TerminalTab *openLocal()
    {
        controller->openLocal();
        app::TerminalTab *tab = controller->tabs().back().get();
        EXPECT_TRUE(
            spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
        EXPECT_TRUE(shellprompt::waitForPrompt(tab->pane().session())) << "no prompt from the local shell";
        return tab;
    }
    std::shared_ptr<vault::Host> host(const qv::test::TestSshd &sshd)
    {
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("test key");
        key->privateKey = QString::fromStdString(sshd.userPrivateKey());
        data.keys.push_back(key);
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(sshd.userName());
        identity->keyId = key->id;
        data.identities.push_back(identity);
        auto h = std::make_shared<vault::Host>();
        h->label = QStringLiteral("loopback");
        h->address = QString::fromStdString(sshd.address());
        h->ssh.port = sshd.port();
        h->ssh.identityId = identity->id;
        data.hosts.push_back(h);
        return h;
    }
};

appdata::ProfileRow groupRow(appdata::SettingsGroup group) { return {appdata::ProfileRow::Kind::group, group}; }

tablet::ProfileRow sheetRow(const char *name) { return {tablet::ProfileRowKind::group, QLatin1String(name)}; }

// One of the three places that show a settings group, opened at that group; `top` is the page
// on its navigator.
struct Place {
    const char *name;
    std::function<mobile::PhoneNavigator *(SettingsWorld &, appdata::SettingsGroup, const char *,
                                           std::unique_ptr<QWidget> &)>
        open;
};

mobile::PhoneNavigator *openOnPhone(SettingsWorld &w, appdata::SettingsGroup group, const char *,
                                    std::unique_ptr<QWidget> &holder)
{
    auto *navigator = new mobile::PhoneNavigator;
    holder.reset(navigator);
    auto *tab = new mobile::accountpage::ProfileTab(*w.controller, QStringLiteral("en"));
    navigator->push(tab);
    navigator->resize(390, 844);
    navigator->show();
    settingsSettle();
    tab->open(groupRow(group)); // the tab's row, through the phone's opener
    settingsSettle();
    return navigator;
}

mobile::PhoneNavigator *openInSheet(SettingsWorld &w, appdata::SettingsGroup, const char *name,
                                    std::unique_ptr<QWidget> &holder)
{
    holder = std::make_unique<QWidget>();
    holder->resize(1180, 820);
    holder->show();
    shell::settingsServices().windowsAvailable = [] { return false; };
    shell::openSettings(holder.get(), *w.controller, shell::SettingsTab::general);
    shell::settingsServices().windowsAvailable = nullptr;
    settingsSettle();
    tablet::TabletFormSheet *sheet = tablet::TabletSettings::openSheet();
    EXPECT_TRUE(sheet);
    auto *settings = sheet ? sheet->findChild<tablet::TabletSettings *>() : nullptr;
    EXPECT_TRUE(settings);
    if (!settings) return nullptr;
    settings->show(sheetRow(name));
    settingsSettle();
    return settings->pageNavigator();
}

mobile::PhoneNavigator *openInWindow(SettingsWorld &w, appdata::SettingsGroup group, const char *,
                                     std::unique_ptr<QWidget> &)
{
    shell::SettingsWindow &window = shell::SettingsWindow::of(*w.controller);
    window.open(groupRow(group));
    settingsSettle();
    auto *settings = window.window() ? window.window()->findChild<tablet::TabletSettings *>() : nullptr;
    EXPECT_TRUE(settings);
    return settings ? settings->pageNavigator() : nullptr;
}

const std::vector<Place> &places()
{
    static const std::vector<Place> all{{"phone", openOnPhone}, {"tablet", openInSheet}, {"desktop", openInWindow}};
    return all;
}

} // namespace

TEST(TermSettings, EachPlaceChangesTheOpenPanesAtOnce)
{
    SettingsWorld w;
    app::TerminalTab *tab = w.openLocal();
    terminal::TerminalSession &session = tab->pane().session();
    for (const Place &place : places()) {
        SCOPED_TRACE(place.name);
        terminal::TerminalFont unlisted = w.controller->font();
        unlisted.family = QStringLiteral("Not A Listed Mono");
        unlisted.size = 14;
        w.controller->setFont(unlisted);
        std::unique_ptr<QWidget> holder;
        mobile::PhoneNavigator *navigator = place.open(w, appdata::SettingsGroup::terminal, "terminal", holder);
        ASSERT_TRUE(navigator);
        QWidget *page = navigator->top();
        ASSERT_TRUE(page && page->inherits("mobile::TerminalSettingsPage"))
            << (page ? page->metaObject()->className() : "");

        // Text size: one point up, on the pane at once.
        tapButton(navigator, QStringLiteral("size-plus"));
        EXPECT_EQ(w.controller->font().size, 15);
        EXPECT_EQ(session.renderer().font().size, 15);
        auto *sizeRow = shownIn<mobile::ValueRow>(navigator, QStringLiteral("settings-size"));
        ASSERT_TRUE(sizeRow);

        // A theme chip that is not the current one.
        const QString before = w.controller->theme().name;
        mobile::ThemeChip *other = nullptr;
        for (auto *chip : navigator->findChildren<mobile::ThemeChip *>())
            if (!chip->selected() && chip->isVisibleTo(navigator->window())) other = chip;
        ASSERT_TRUE(other);
        const QString chipName = other->accessibleName(); // the strip is built again after the tap
        other->click();
        settingsSettle();
        EXPECT_NE(w.controller->theme().name, before);
        EXPECT_EQ(session.renderer().theme().name, w.controller->theme().name);
        EXPECT_EQ(chipName, w.controller->theme().name) << "the chip speaks the whole name";

        // All themes: the list with the current one checked; a pick sets it on the pane and closes.
        tapRow(navigator, QStringLiteral("settings-theme"));
        ASSERT_TRUE(navigator->top()->inherits("mobile::OptionsPage"));
        const QString picked = w.controller->themes().back().name;
        tapButton(navigator, QStringLiteral("theme-") + picked);
        EXPECT_EQ(w.controller->theme().name, picked);
        EXPECT_EQ(session.renderer().theme().name, picked);
        EXPECT_TRUE(navigator->top()->inherits("mobile::TerminalSettingsPage")) << "back on the page";

        // The font row shows an unlisted family as the default; the picker sets one on the pane.
        QStringList rowTexts;
        for (auto *label :
             shownIn<mobile::ValueRow>(navigator, QStringLiteral("settings-font"))->findChildren<QWidget *>())
            if (auto *text = qobject_cast<QLabel *>(label)) rowTexts << text->text();
        tapRow(navigator, QStringLiteral("settings-font"));
        ASSERT_TRUE(navigator->top()->inherits("mobile::FontPicker"));
        EXPECT_TRUE(shownIn<QWidget>(navigator, QStringLiteral("font-check")));
        tapButton(navigator, QStringLiteral("font-JetBrains Mono"));
        EXPECT_EQ(w.controller->font().family, QStringLiteral("JetBrains Mono"));
        EXPECT_EQ(session.renderer().font().family, QStringLiteral("JetBrains Mono"));
        EXPECT_EQ(session.renderer().font().size, 15) << "the size stays";
        navigator->pop();
        settingsSettle();

        // The bell switch: stored and copied into the pane's session.
        const bool bell = prefs().bell;
        tapButton(navigator, QStringLiteral("settings-bell-switch"));
        EXPECT_EQ(prefs().bell, !bell);
        EXPECT_EQ(session.settings().bellSound, !bell);
        tapButton(navigator, QStringLiteral("settings-bell-switch"));
        EXPECT_EQ(session.settings().bellSound, bell);
        if (auto *window = shell::SettingsWindow::of(*w.controller).window()) window->close();
        settingsSettle();
    }
    EXPECT_EQ(terminal::terminalFontFamilies().first(), QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(terminal::shownTerminalFontFamily(QStringLiteral("Menlo")), QStringLiteral("JetBrains Mono"));
}

// The more part: scrollback from the options page reaches the core's terminal of the open pane,
// and the reminder lists what differs from the defaults.
TEST(TermSettings, ScrollbackReachesTheOpenPaneThroughTheCore)
{
    SettingsWorld w;
    app::TerminalTab *tab = w.openLocal();
    terminal::TerminalSession &session = tab->pane().session();
    std::unique_ptr<QWidget> holder;
    mobile::PhoneNavigator *navigator = openOnPhone(w, appdata::SettingsGroup::terminal, "terminal", holder);
    ASSERT_TRUE(navigator);
    EXPECT_TRUE(mobile::TerminalSettingsPage::changedAdvanced(QStringLiteral("en")).isEmpty());
    EXPECT_FALSE(shownIn<QWidget>(navigator, QStringLiteral("settings-memory-section"))) << "folded at first";
    tapButton(navigator, QStringLiteral("settings-more-terminal"));
    EXPECT_TRUE(prefs().settingsMore.contains(QStringLiteral("terminal")));
    ASSERT_TRUE(shownIn<QWidget>(navigator, QStringLiteral("settings-memory-section")));

    tapRow(navigator, QStringLiteral("settings-scrollback"));
    ASSERT_TRUE(navigator->top()->inherits("mobile::OptionsPage"));
    tapButton(navigator, QStringLiteral("scrollback-1000"));
    EXPECT_EQ(prefs().scrollback, 1000);
    EXPECT_EQ(mobile::TerminalSettingsPage::changedAdvanced(QStringLiteral("en")),
              QStringList{QStringLiteral("Scrollback")});
    session.writeText(QStringLiteral("seq 1 3000; echo seq-do''ne\r"));
    ASSERT_TRUE(spinUntil([&] { return screenOf(session).contains(QStringLiteral("seq-done")); }, 15000))
        << screenOf(session).toStdString();
    ASSERT_TRUE(spinUntil([&] { return session.renderer().scrollback() > 0; }, 5000));
    EXPECT_LE(session.renderer().scrollback(), 1000u) << "the core keeps no more than chosen";
    EXPECT_GE(session.renderer().scrollback(), 900u);
}

// The page follows the device settings: suggestions off hides the prediction and shows path
// completion off and fixed while its stored value stays; the more part's reminder lists what
// differs from the defaults, in order; a blank upload folder becomes /tmp; Ask off forgets.
TEST(TermSettings, RowsFollowTheDeviceSettings)
{
    SettingsWorld w;
    prefs().change([](appdata::DevicePrefs &p) { p.settingsMore = {QStringLiteral("terminal")}; });
    std::unique_ptr<QWidget> holder;
    mobile::PhoneNavigator *navigator = openOnPhone(w, appdata::SettingsGroup::terminal, "terminal", holder);
    ASSERT_TRUE(navigator);
    const auto pathSwitch = [&] {
        return shownIn<mobile::HapticSwitch>(navigator, QStringLiteral("settings-path-suggestions-switch"));
    };
    ASSERT_TRUE(shownIn<QWidget>(navigator, QStringLiteral("settings-predict-next")));
    ASSERT_TRUE(pathSwitch() && pathSwitch()->isEnabled() && pathSwitch()->value());

    tapButton(navigator, QStringLiteral("settings-suggestions-switch"));
    EXPECT_FALSE(prefs().suggestions);
    EXPECT_FALSE(shownIn<QWidget>(navigator, QStringLiteral("settings-predict-next")));
    ASSERT_TRUE(pathSwitch());
    EXPECT_FALSE(pathSwitch()->value()) << "shown off";
    EXPECT_FALSE(pathSwitch()->isEnabled()) << "and fixed";
    EXPECT_TRUE(prefs().pathSuggestions) << "while the stored choice stays";
    tapButton(navigator, QStringLiteral("settings-suggestions-switch"));
    ASSERT_TRUE(pathSwitch());
    EXPECT_TRUE(pathSwitch()->value() && pathSwitch()->isEnabled());

    // The reminder, in its order, whatever order the changes came in.
    const QString en = QStringLiteral("en");
    EXPECT_TRUE(mobile::TerminalSettingsPage::changedAdvanced(en).isEmpty());
    prefs().change([](appdata::DevicePrefs &p) {
        p.uploadFolder = QStringLiteral("/srv/in");
        p.scrollback = 40000;
        p.pathSuggestions = false;
        p.boldIsBright = true;
    });
    EXPECT_EQ(mobile::TerminalSettingsPage::changedAdvanced(en),
              (QStringList{QStringLiteral("Bold text in bright colors"), QStringLiteral("File and folder completion"),
                           QStringLiteral("Scrollback"), QStringLiteral("Upload folder")}));
    settingsSettle();

    // The upload folder: a blank answer stores /tmp; a path is stored trimmed.
    for (const auto &[typed, stored] : {std::pair{"  /data/drop  ", "/data/drop"}, std::pair{"   ", "/tmp"}}) {
        SCOPED_TRACE(typed);
        tapRow(navigator, QStringLiteral("settings-upload-folder"));
        QLineEdit *field = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                settingsSettle();
                field = shownIn<QLineEdit>(navigator->window(), QStringLiteral("alert-field"));
                return field != nullptr;
            },
            5000));
        field->setText(QString::fromLatin1(typed));
        tapButton(navigator->window(), QStringLiteral("alert-accept"));
        ASSERT_TRUE(spinUntil([&] { return prefs().uploadFolder == QLatin1String(stored); }, 5000))
            << prefs().uploadFolder.toStdString();
    }

    // Ask off is stored and empties the answer cache, which turning it on does not bring back; on a
    // machine without the on-device model no model row shows either way.
    assist::AskCache &cache = assistant::AskHome::of(w.controller->lifetime()).assistant().cache();
    testing_support::awaitTask(cache.prepare());
    assist::CachedAnswer answer;
    answer.items.push_back(
        {QStringLiteral("df -h"), QStringLiteral("Free space"), false, std::nullopt, assist::Verification::unverified});
    answer.state = QStringLiteral("ready");
    answer.at = QDateTime::currentDateTime();
    cache.put(QStringLiteral("free space"), answer);
    ASSERT_TRUE(cache.get(QStringLiteral("free space")));
    tapButton(navigator, QStringLiteral("settings-ask-switch"));
    EXPECT_FALSE(prefs().commandAssist);
    EXPECT_TRUE(spinUntil([&] { return !cache.get(QStringLiteral("free space")); }, 5000))
        << "the answers are forgotten";
    EXPECT_FALSE(shownIn<QWidget>(navigator, QStringLiteral("settings-ask-model")));
    tapButton(navigator, QStringLiteral("settings-ask-switch"));
    EXPECT_TRUE(prefs().commandAssist);
    EXPECT_FALSE(cache.get(QStringLiteral("free space"))) << "and not brought back";
}

// Forgetting learned habits clears what came before and where, and keeps the commands.
TEST(TermSettings, ForgettingHabitsKeepsTheCommands)
{
    SettingsWorld w;
    app::CommandHistory &history = app::commandHistoryOf(*w.controller);
    ASSERT_TRUE(testing_support::awaitTask(history.prepare()));
    testing_support::awaitTask(history.add(QStringLiteral("make"), QStringLiteral("local"), QStringLiteral("Local"),
                                           QStringLiteral("cd src"), QStringLiteral("/home/me")));
    testing_support::awaitTask(history.add(QStringLiteral("make test"), QStringLiteral("local"),
                                           QStringLiteral("Local"), QStringLiteral("make"),
                                           QStringLiteral("/home/me")));
    ASSERT_TRUE(history.hasHabits());
    prefs().change([](appdata::DevicePrefs &p) { p.settingsMore = {QStringLiteral("terminal")}; });
    std::unique_ptr<QWidget> holder;
    mobile::PhoneNavigator *navigator = openOnPhone(w, appdata::SettingsGroup::terminal, "terminal", holder);
    ASSERT_TRUE(navigator);
    QPointer<QAbstractButton> forget = shownIn<QAbstractButton>(navigator, QStringLiteral("settings-forget-habits"));
    ASSERT_TRUE(forget && forget->isEnabled());
    // A command typed in a terminal and a save of the vault between the press and its release
    // leave the row where it is: the tap lands.
    QTest::mousePress(forget, Qt::LeftButton, {}, forget->rect().center());
    testing_support::awaitTask(history.add(QStringLiteral("ls"), QStringLiteral("local"), QStringLiteral("Local"),
                                           QStringLiteral("make test"), QStringLiteral("/home/me")));
    Q_EMIT w.data.updated();
    settingsSettle();
    ASSERT_EQ(shownIn<QAbstractButton>(navigator, QStringLiteral("settings-forget-habits")), forget.data())
        << "the page was made again";
    QTest::mouseRelease(forget, Qt::LeftButton, {}, forget->rect().center());
    const size_t kept = history.entries().size();
    QAbstractButton *confirm = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            settingsSettle();
            confirm = shownIn<QAbstractButton>(navigator->window(), QStringLiteral("forget-habits-confirm"));
            return confirm != nullptr;
        },
        5000));
    confirm->click();
    ASSERT_TRUE(spinUntil([&] { return !history.hasHabits(); }, 5000));
    const auto entries = history.entries();
    EXPECT_EQ(entries.size(), kept) << "the commands stay";
    for (const auto &entry : entries) EXPECT_TRUE(entry.after.empty() && entry.folders.empty());
    ASSERT_TRUE(spinUntil(
        [&] {
            settingsSettle();
            auto *row = shownIn<QAbstractButton>(navigator, QStringLiteral("settings-forget-habits"));
            return row && !row->isEnabled();
        },
        5000))
        << "greyed once nothing is learned";
}

// With alerts off a program's own notification from a session in the background raises none;
// turned on again, the next one shows.
TEST(TermSettings, WithAlertsOffNoAlertIsRaised)
{
    SettingsWorld w;
    auto &inFront = app::AppController::appInFront();
    const auto before = inFront;
    inFront = [] { return false; };
    app::TerminalTab *tab = w.openLocal();
    terminal::TerminalSession &session = tab->pane().session();
    std::unique_ptr<QWidget> holder;
    mobile::PhoneNavigator *navigator = openOnPhone(w, appdata::SettingsGroup::sessions, "sessions", holder);
    ASSERT_TRUE(navigator);
    ASSERT_TRUE(navigator->top()->inherits("mobile::SessionsSettingsPage"));
    const auto notices = [] { return diagnostics::LocalNotify::shown().value().size(); };
    const size_t shownBefore = notices();

    tapButton(navigator, QStringLiteral("settings-session-alerts-switch"));
    EXPECT_FALSE(prefs().sessionAlerts);
    session.writeText(QStringLiteral("printf '\\033]9;first\\007'; echo one-do''ne\r"));
    ASSERT_TRUE(spinUntil([&] { return screenOf(session).contains(QStringLiteral("one-done")); }, 15000));
    settingsSettle();
    EXPECT_EQ(notices(), shownBefore) << "no alert while off";

    tapButton(navigator, QStringLiteral("settings-session-alerts-switch"));
    EXPECT_TRUE(prefs().sessionAlerts);
    session.writeText(QStringLiteral("printf '\\033]9;second\\007'; echo two-do''ne\r"));
    EXPECT_TRUE(spinUntil([&] { return notices() > shownBefore; }, 15000)) << "on again, it is raised";
    inFront = before;
}

// The keep-alive page: Off and its footer, then the shortest interval; a server whose session
// processes stop answering closes the pane as lost after the core's dead time for it, and with
// automatic reconnection off the banner has no countdown.
TEST(TermSettingsLive, ASilentServerClosesThePaneAsLostAfterTheDeadTime)
{
    qv::test::TestSshd sshd;
    sshd.start();
    SettingsWorld w;
    std::unique_ptr<QWidget> holder;
    mobile::PhoneNavigator *navigator = openOnPhone(w, appdata::SettingsGroup::sessions, "sessions", holder);
    ASSERT_TRUE(navigator);
    tapButton(navigator, QStringLiteral("settings-more-sessions"));
    tapRow(navigator, QStringLiteral("settings-keepalive"));
    tapButton(navigator, QStringLiteral("keepalive-0"));
    EXPECT_EQ(prefs().keepaliveSecs, 0);
    auto *footer = shownIn<QWidget>(navigator, QStringLiteral("settings-keepalive-section"));
    ASSERT_TRUE(footer);
    QStringList texts;
    for (auto *label : footer->findChildren<QLabel *>()) texts << label->text();
    tapRow(navigator, QStringLiteral("settings-keepalive"));
    tapButton(navigator, QStringLiteral("keepalive-15"));
    EXPECT_EQ(prefs().keepaliveSecs, 15);
    tapButton(navigator, QStringLiteral("settings-auto-reconnect-switch"));
    EXPECT_FALSE(prefs().autoReconnect);
    const uint64_t dead = core::terminal::deadAfterSecs(15);
    EXPECT_EQ(mobile::SessionsSettingsPage::keepaliveFooter(QStringLiteral("en"), 15, core::terminal::deadAfterSecs),
              QStringLiteral("A connection that stops answering shows as dropped within %1 seconds.").arg(dead));

    // The session then runs at a shorter interval than any the page offers: the pane closes as
    // lost the same way at any interval, and the shortest one offered waits a whole minute.
    prefs().keepaliveSecs = 2;
    const uint64_t deadNow = core::terminal::deadAfterSecs(2);
    w.controller->connect(w.host(sshd));
    app::TerminalTab *tab = w.controller->tabs().front().get();
    terminal::TerminalSession &session = tab->pane().session();
    ASSERT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::connected; }, 20000))
        << session.error().value_or(QString()).toStdString();
    workspace::TerminalTabView view(*w.controller, *tab);
    view.resize(900, 520);
    view.show();
    settingsSettle();
    ASSERT_TRUE(shellprompt::waitForPrompt(session)) << screenOf(session).toStdString();
    // Heard from just before it stops: the dead time counts from here.
    session.writeText(QStringLiteral("echo live-m''ark\r"));
    ASSERT_TRUE(spinUntil([&] { return screenOf(session).contains(QStringLiteral("live-mark")); }, 15000));
    sshd.freezeSessions();
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::closed; }, int(deadNow + 30) * 1000))
        << "still open after " << waited.elapsed() << " ms";
    const qint64 took = waited.elapsed();
    sshd.thawSessions();
    EXPECT_TRUE(session.lost());
    EXPECT_GE(took, qint64(deadNow - 2) * 1000) << "not before the dead time";
    EXPECT_LE(took, qint64(deadNow + 20) * 1000);
    settingsSettle();
    EXPECT_EQ(tab->pane().reconnection, nullptr) << "no automatic reconnection";
    workspace::PaneView *pane = view.paneViewOf(&tab->pane());
    ASSERT_TRUE(pane);
    auto *banner = pane->findChild<workspace::ClosedBanner *>(QStringLiteral("closed-banner"));
    ASSERT_TRUE(banner && banner->isVisible());
    auto *title = banner->findChild<QLabel *>(QStringLiteral("closed-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Connection lost"));
    auto *status = banner->findChild<QLabel *>(QStringLiteral("reconnect-status"));
    EXPECT_TRUE(!status || !status->isVisible()) << "no countdown";
    EXPECT_TRUE(shownIn<QAbstractButton>(banner, QStringLiteral("banner-reconnect")));
    EXPECT_FALSE(shownIn<QAbstractButton>(banner, QStringLiteral("banner-retry-stop")));
}

// Both pages, with their more parts open, on a phone and in the desktop window, dark and light.
TEST(TermSettings, TheProfileFeedbackRowOpensThePhoneSheet)
{
    SettingsWorld w;
    auto navigator = std::make_unique<mobile::PhoneNavigator>();
    auto *tab = new mobile::accountpage::ProfileTab(*w.controller, QStringLiteral("en"));
    navigator->push(tab);
    navigator->resize(390, 844);
    navigator->show();
    settingsSettle();
    tab->open({appdata::ProfileRow::Kind::feedback});
    settingsSettle();
    QWidget *top = navigator->window();
    auto *sheet = top->findChild<mobile::diagnostics::FeedbackSheet *>();
    ASSERT_TRUE(sheet) << "the row opens the phone's sheet";
    EXPECT_TRUE(sheet->isVisibleTo(top));
    for (QWidget *shown : QApplication::topLevelWidgets())
        EXPECT_FALSE(shown->findChild<QWidget *>(QStringLiteral("feedback-dialog")))
            << "no desktop dialog over the phone";
    QPointer<mobile::diagnostics::FeedbackSheet> kept(sheet);
    sheet->bar()->cancelButton()->click();
    EXPECT_TRUE(spinUntil([&] { return !kept || !kept->isVisibleTo(top); })) << "Cancel closes it";
}

// The strip's themes: the current one first, then the vault's own, then only the product's
// built-in ones (not every theme the app ships), each name once, eight at most.
TEST(TermSettings, TheThemeStripOffersTheCurrentTheOwnAndTheProductThemes)
{
    const auto theme = [](const QString &name, QColor background) {
        terminal::TerminalTheme out;
        out.name = name;
        out.background = background;
        return out;
    };
    std::vector<terminal::TerminalTheme> all{theme(QStringLiteral("Quorvane T2"), Qt::red),
                                             theme(QStringLiteral("Dracula"), Qt::black)};
    for (int i = 0; i < 10; ++i) all.push_back(theme(QStringLiteral("Quorvane T%1").arg(i), Qt::black));
    const auto mine = theme(QStringLiteral("Mine"), Qt::blue);
    const auto dracula = theme(QStringLiteral("Dracula"), Qt::black);
    const auto names = [](const std::vector<terminal::TerminalTheme> &themes) {
        QStringList out;
        for (const auto &t : themes) out << t.name;
        return out.join(QLatin1Char(','));
    };
    struct Case {
        terminal::TerminalTheme current;
        std::vector<terminal::TerminalTheme> custom;
        QString shown;
    } cases[] = {
        {mine,
         {all[0], mine},
         QStringLiteral("Mine,Quorvane T2,Quorvane T0,Quorvane T1,Quorvane T3,Quorvane T4,Quorvane T5,Quorvane T6")},
        {dracula,
         {},
         QStringLiteral("Dracula,Quorvane T2,Quorvane T0,Quorvane T1,Quorvane T3,Quorvane T4,Quorvane T5,Quorvane T6")},
        {all[2],
         {},
         QStringLiteral(
             "Quorvane T0,Quorvane T2,Quorvane T1,Quorvane T3,Quorvane T4,Quorvane T5,Quorvane T6,Quorvane T7")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(mobile::SettingsThemeStrip::shown(c.current, c.custom, all)), c.shown)
            << c.current.name.toStdString();
    // A custom theme named like a built-in one is shown as the custom one.
    const auto shown = mobile::SettingsThemeStrip::shown(mine, {theme(QStringLiteral("Quorvane T2"), Qt::green)}, all);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[1].name, QStringLiteral("Quorvane T2"));
    EXPECT_EQ(shown[1].background, QColor(Qt::green));
}

TEST(TermSettings, Screenshots)
{
    SettingsWorld w;
    prefs().change([](appdata::DevicePrefs &p) {
        p.settingsMore = {QStringLiteral("terminal"), QStringLiteral("sessions")};
        p.keepaliveSecs = 30;
    });
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        const char *shade = brightness == kit::Brightness::dark ? "dark" : "light";
        kit::T::usePalette(brightness);
        kit::buildTheme();
        for (const auto &[group, name] : {std::pair{appdata::SettingsGroup::terminal, "terminal"},
                                          std::pair{appdata::SettingsGroup::sessions, "sessions"}}) {
            std::unique_ptr<QWidget> holder;
            mobile::PhoneNavigator *phone = openOnPhone(w, group, name, holder);
            ASSERT_TRUE(phone);
            mobile::Ws::setBrightness(phone, brightness);
            settingsSettle();
            const QString phoneFile = settingsShot(
                QStringLiteral("settings-%1-phone-%2.png").arg(QLatin1String(name), QLatin1String(shade)));
            const QImage phoneShot = phone->grab().toImage();
            EXPECT_TRUE(phoneShot.save(phoneFile)) << phoneFile.toStdString();
            EXPECT_TRUE(qv::test::everyTextLegible(phoneShot, phone, phone)) << phoneFile.toStdString();
            if (group == appdata::SettingsGroup::terminal) {
                tapRow(phone, QStringLiteral("settings-font"));
                const QString fontFile = settingsShot(
                    QStringLiteral("settings-font-phone-%1.png").arg(QLatin1String(shade)));
                const QImage fontShot = phone->grab().toImage();
                EXPECT_TRUE(fontShot.save(fontFile)) << fontFile.toStdString();
                EXPECT_TRUE(qv::test::everyTextLegible(fontShot, phone, phone)) << fontFile.toStdString();
            }
            mobile::PhoneNavigator *desk = openInWindow(w, group, name, holder);
            ASSERT_TRUE(desk);
            QWidget *window = shell::SettingsWindow::of(*w.controller).window();
            ASSERT_TRUE(window);
            settingsSettle();
            const QString deskFile = settingsShot(
                QStringLiteral("settings-%1-window-%2.png").arg(QLatin1String(name), QLatin1String(shade)));
            const QImage deskShot = window->grab().toImage();
            EXPECT_TRUE(deskShot.save(deskFile)) << deskFile.toStdString();
            EXPECT_TRUE(qv::test::everyTextLegible(deskShot, window, window)) << deskFile.toStdString();
            window->close();
            settingsSettle();
        }
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}
