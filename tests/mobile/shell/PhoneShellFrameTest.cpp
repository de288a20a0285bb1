#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/themes/service/MyThemes.h"
#include "data/vault/AppData.h"
#include "data/vault/CustomTheme.h"
#include "data/vault/Models.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/PhonePrefs.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/shell/SessionActions.h"
#include "tablet/SplitPane.h"
#include "tablet/TabletFormSheet.h"
#include "tablet/TabletSettings.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using mobile::PhoneShell;

namespace {

// A support folder of the test's own, so the shell's terminal-appearance.json lands there.
struct Support {
    QTemporaryDir dir;
    Support() { qputenv("QUORVANE_APP_SUPPORT", dir.path().toUtf8()); }
    ~Support() { qunsetenv("QUORVANE_APP_SUPPORT"); }
    QString file() const { return dir.filePath(QStringLiteral("terminal-appearance.json")); }
};

struct ShellFrameWorld {
    Support support;
    vault::AppData data;
    app::AppController controller{data};

    ~ShellFrameWorld()
    {
        const auto tabs = controller.tabs();
        for (const auto &tab : tabs) controller.closeTab(tab.get());
        QCoreApplication::processEvents();
    }

    app::TerminalTab *addTab(const QString &name)
    {
        controller.addTab(std::make_shared<app::TerminalTab>(std::vector<std::shared_ptr<app::TerminalPane>>{}, name));
        return controller.tabs().back().get();
    }
};

QLabel *labelPage(const QString &text)
{
    auto *page = new QLabel(text);
    page->setObjectName(text);
    return page;
}

void phoneShellFrameSettle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString shotDir()
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/phone-shell");
    QDir().mkpath(dir);
    return dir;
}

void shoot(QWidget &screen, const QString &name, const QWidget *front = nullptr)
{
    screen.show();
    phoneShellFrameSettle();
    QImage image(screen.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    screen.render(&image);
    ASSERT_TRUE(image.save(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    // Every text of the frame, or of the sheet in front, is readable (probed at the screen's own
    // scale).
    QImage shown(screen.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    screen.render(&shown);
    EXPECT_TRUE(qv::test::everyTextLegible(shown, &screen, front ? front : &screen)) << name.toStdString();
}

} // namespace

TEST(PhoneShellFrame, TabsKeepANavigatorEachAndGoingToATabReturnsToItsFirstPage)
{
    ShellFrameWorld w;
    std::vector<mobile::HapticKind> played;
    mobile::Haptic::setPlayer([&](mobile::HapticKind kind) { played.push_back(kind); });
    PhoneShell::Pages pages;
    pages.connections = [](PhoneShell &) -> QWidget * { return labelPage("sessions"); };
    pages.profile = [](PhoneShell &) -> QWidget * { return labelPage("profile"); };
    PhoneShell shell(w.controller, pages);
    shell.resize(390, 844);
    shell.show();
    phoneShellFrameSettle();

    // The pages given are used; a tab whose subsystem gives none is left off the bar.
    EXPECT_EQ(shell.navigator(PhoneShell::connectionsTab)->top()->objectName(), "sessions");
    EXPECT_EQ(shell.navigator(PhoneShell::profileTab)->top()->objectName(), "profile");
    EXPECT_FALSE(shell.tabButton(PhoneShell::vaultsTab)->isVisible());
    EXPECT_TRUE(shell.tabButton(PhoneShell::profileTab)->isVisible());
    EXPECT_FALSE(shell.findChild<mobile::NoticePage *>()) << "no notice stands in for a tab";

    QTest::mouseClick(shell.tabButton(PhoneShell::connectionsTab), Qt::LeftButton);
    EXPECT_EQ(shell.currentTab(), PhoneShell::connectionsTab);
    EXPECT_EQ(played, std::vector<mobile::HapticKind>{mobile::HapticKind::select});
    EXPECT_TRUE(shell.navigator(PhoneShell::connectionsTab)->isVisible());
    EXPECT_FALSE(shell.navigator(PhoneShell::vaultsTab)->isVisible());

    // Each tab's stack is its own: a page pushed on one leaves the others at their root.
    shell.navigator(PhoneShell::connectionsTab)->push(labelPage("history"));
    EXPECT_FALSE(shell.atRoot(PhoneShell::connectionsTab));
    EXPECT_TRUE(shell.atRoot(PhoneShell::vaultsTab));
    QTest::mouseClick(shell.tabButton(PhoneShell::profileTab), Qt::LeftButton);
    EXPECT_FALSE(shell.atRoot(PhoneShell::connectionsTab));

    // Going to a tab (the drawer's links) pops it to its first page and then runs the follow-up.
    QString followedOn;
    shell.goTab(PhoneShell::connectionsTab, [&](mobile::PhoneNavigator &navigator) {
        followedOn = navigator.top()->objectName();
        navigator.push(labelPage("recordings"));
    });
    EXPECT_TRUE(shell.atRoot(PhoneShell::connectionsTab));
    EXPECT_TRUE(followedOn.isEmpty());
    phoneShellFrameSettle();
    EXPECT_EQ(followedOn, "sessions");
    EXPECT_EQ(shell.navigator(PhoneShell::connectionsTab)->top()->objectName(), "recordings");
    played.clear();
    shell.goTab(PhoneShell::connectionsTab);
    EXPECT_TRUE(played.empty()) << "no haptic when the tab does not change";
    mobile::Haptic::setPlayer({});
}

TEST(PhoneShellFrame, TheSplitFollowsTheWidthAndIsTheProcessWidePane)
{
    ShellFrameWorld w;
    {
        PhoneShell shell(w.controller);
        EXPECT_EQ(tablet::SplitPane::current(), &shell.splitPane());
        shell.show();
        struct Case {
            int width;
            bool handset;
            bool split;
        };
        for (const Case c :
             {Case{1000, false, true}, Case{700, false, false}, Case{720, false, true}, Case{1000, true, false}}) {
            shell.setHandset(c.handset);
            shell.resize(c.width, 800);
            phoneShellFrameSettle();
            EXPECT_EQ(shell.splitPane().on(), c.split) << c.width << " handset " << c.handset;
            EXPECT_EQ(shell.detail()->isVisible(), c.split) << c.width;
            EXPECT_EQ(shell.column()->width(), c.split ? (c.width >= 900 ? 320 : 280) : c.width) << c.width;
        }
    }
    EXPECT_EQ(tablet::SplitPane::current(), nullptr);
}

TEST(PhoneShellFrame, TheDetailShowsTheActiveSessionOrWhatToDo)
{
    ShellFrameWorld w;
    PhoneShell::Pages pages;
    pages.terminal = [](app::TerminalTab *tab, bool embedded) -> QWidget * {
        return labelPage((embedded ? QStringLiteral("embedded ") : QStringLiteral("own ")) + tab->name);
    };
    pages.folder = [](QObject *, const QString &path) -> QWidget * { return labelPage("files " + path); };
    pages.vaults = [](PhoneShell &) -> QWidget * { return labelPage("vaults"); };
    pages.profile = [](PhoneShell &) -> QWidget * { return labelPage("profile"); };
    PhoneShell shell(w.controller, pages);
    shell.resize(1000, 800);
    shell.show();
    shell.goTab(PhoneShell::profileTab);
    phoneShellFrameSettle();
    ASSERT_TRUE(shell.splitPane().on());

    auto *empty = shell.detail()->findChild<mobile::NoticePage *>(QStringLiteral("detail-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), "No sessions open");
    ASSERT_TRUE(empty->action());
    QTest::mouseClick(empty->action(), Qt::LeftButton);
    EXPECT_EQ(shell.currentTab(), PhoneShell::vaultsTab);

    w.addTab(QStringLiteral("web-01"));
    phoneShellFrameSettle();
    EXPECT_TRUE(shell.detail()->findChild<QLabel *>(QStringLiteral("embedded web-01")));

    // A browsing session in the split pane comes in front of the terminal.
    QObject session;
    shell.splitPane().openFiles(&session, QStringLiteral("/srv"));
    phoneShellFrameSettle();
    EXPECT_TRUE(shell.detail()->findChild<QLabel *>(QStringLiteral("files /srv")));
    EXPECT_FALSE(shell.detail()->findChild<QLabel *>(QStringLiteral("embedded web-01")));

    // Turning narrow: the session and the files each become a page of their own.
    shell.resize(600, 800);
    phoneShellFrameSettle();
    EXPECT_FALSE(shell.splitPane().on());
    EXPECT_EQ(shell.splitPane().session(), nullptr);
    mobile::PhoneNavigator *navigator = shell.navigator(shell.currentTab());
    ASSERT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->widget(1)->objectName(), "own web-01");
    EXPECT_EQ(navigator->widget(2)->objectName(), "files /srv");

    // Wide again: the detail shows the session, so its own page leaves the stack.
    navigator->pop();
    shell.resize(1000, 800);
    phoneShellFrameSettle();
    EXPECT_TRUE(shell.splitPane().on());
    EXPECT_EQ(navigator->depth(), 1);
}

// A turn of the phone moves the session between the detail and a page of its own: what was
// typed into (its terminal, named after its pane) has the keys again afterwards.
TEST(PhoneShellFrame, TheSessionKeepsTheKeysAcrossAMoveOfTheSplit)
{
    ShellFrameWorld w;
    PhoneShell::Pages pages;
    pages.terminal = [](app::TerminalTab *tab, bool) -> QWidget * {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *typed = new QLineEdit(page);
        typed->setObjectName(QStringLiteral("pane-") + tab->name);
        column->addWidget(typed);
        return page;
    };
    PhoneShell shell(w.controller, pages);
    shell.resize(1000, 800);
    shell.show();
    w.addTab(QStringLiteral("web-01"));
    phoneShellFrameSettle();
    ASSERT_TRUE(shell.splitPane().on());
    const auto typedInto = [&]() -> QWidget * {
        QWidget *focus = shell.window()->focusWidget();
        return focus && focus->objectName() == QLatin1String("pane-web-01") && focus->isVisible() ? focus : nullptr;
    };
    for (const int width : {600, 1000, 600}) {
        SCOPED_TRACE(width);
        QWidget *field = nullptr;
        for (QWidget *each : shell.findChildren<QWidget *>(QStringLiteral("pane-web-01")))
            if (each->isVisible()) field = each;
        ASSERT_TRUE(field);
        field->setFocus();
        ASSERT_TRUE(typedInto());
        shell.resize(width, 800);
        phoneShellFrameSettle();
        phoneShellFrameSettle();
        EXPECT_TRUE(typedInto()) << "the keys were lost in the move";
    }
}

TEST(PhoneShellFrame, TheColumnHidesWhileTypingOnlyWhenTheKeyboardLeavesTooLittleRoom)
{
    ShellFrameWorld w;
    PhoneShell shell(w.controller);
    shell.resize(1024, 768);
    shell.show();
    phoneShellFrameSettle();
    ASSERT_TRUE(shell.splitPane().on());
    shell.setKeyboard(400, true);
    EXPECT_FALSE(shell.columnHidden()) << "768 - 400 keeps 368";
    shell.setKeyboard(500, true);
    EXPECT_TRUE(shell.columnHidden());
    EXPECT_EQ(shell.detail()->x(), 0);
    shell.setKeyboard(500, false);
    EXPECT_FALSE(shell.columnHidden()) << "only while the session's pane has the focus";
}

TEST(PhoneShellFrame, SyncNoticesAskToSignInAndTellOfANewDevice)
{
    ShellFrameWorld w;
    PhoneShell::Pages pages;
    pages.account = []() -> QWidget * { return labelPage("account"); };
    PhoneShell shell(w.controller, pages);
    shell.resize(390, 844);
    shell.show();
    phoneShellFrameSettle();

    w.controller.sync().leftOldServer = true;
    w.controller.sync().deviceAdded = true;
    Q_EMIT w.controller.sync().changed();
    EXPECT_FALSE(w.controller.sync().leftOldServer) << "one-shot flags are cleared when shown";
    EXPECT_FALSE(w.controller.sync().deviceAdded);
    phoneShellFrameSettle();
    auto *toast = mobile::PhoneToast::current(&shell);
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->request().text.startsWith("A new device was added to your account."));
    auto *alert = shell.findChild<mobile::AlertBox *>(QStringLiteral("sign-in-needed"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->actions().size(), 2u);
    // A second change raises nothing new.
    Q_EMIT w.controller.sync().changed();
    phoneShellFrameSettle();
    EXPECT_EQ(shell.findChildren<mobile::AlertBox *>(QStringLiteral("sign-in-needed")).size(), 1);

    QWidget *signIn = alert->findChild<QWidget *>(QStringLiteral("sign-in-needed-open"));
    ASSERT_TRUE(signIn);
    QTest::mouseClick(signIn, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.navigator(shell.currentTab())->depth() >= 2; }, 10000));
    EXPECT_EQ(shell.navigator(shell.currentTab())->top()->objectName(), "account");
}

TEST(PhonePrefs, OlderFilesKeepTheirDefaultsOutAndNewerOnesApply)
{
    struct Case {
        const char *json;
        QString family;
        double size;
        QString theme;
    };
    const QString keepFamily = QStringLiteral("JetBrains Mono");
    for (const Case &c : {Case{R"({"family": "Source Code Pro", "theme": "Quorvane Dark", "size": 13})", keepFamily, 13,
                               "Quorvane Light"},
                          Case{R"({"family": "Source Code Pro", "theme": "Quorvane Dark", "size": 13, "v": 2})",
                               "Source Code Pro", 13, "Quorvane Dark"},
                          Case{R"({"size": "big", "theme": 4})", keepFamily, 14, "Quorvane Light"},
                          Case{R"(not json)", keepFamily, 14, "Quorvane Light"}}) {
        ShellFrameWorld w;
        terminal::TerminalTheme light, dark;
        light.name = QStringLiteral("Quorvane Light");
        dark.name = QStringLiteral("Quorvane Dark");
        w.controller.setBuiltInThemes({light, dark});
        w.controller.setTheme(light);
        w.controller.setFont({keepFamily, 14});
        QFile file(w.support.file());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.json);
        file.close();
        QStringList log;
        mobile::PhonePrefs::setLog([&](const QString &line) { log << line; });
        mobile::PhonePrefs prefs(w.controller, w.support.file());
        prefs.load();
        mobile::PhonePrefs::setLog({});
        EXPECT_EQ(w.controller.font().family, c.family) << c.json;
        EXPECT_EQ(w.controller.font().size, c.size) << c.json;
        EXPECT_EQ(w.controller.theme().name, c.theme) << c.json;
        EXPECT_EQ(log.size(), QByteArray(c.json).startsWith("not") ? 1 : 0) << log.join('|').toStdString();
    }
}

TEST(PhonePrefs, AStoredThemeOfTheUsersIsTakenOnceItSyncsIn)
{
    ShellFrameWorld w;
    terminal::TerminalTheme light;
    light.name = QStringLiteral("Quorvane Light");
    auto *mine = new themes::MyThemes(w.data, {light}, &w.controller);
    w.controller.followThemes(mine);
    w.controller.setTheme(light);
    QFile file(w.support.file());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"size": 14, "family": "JetBrains Mono", "theme": "Harbour", "v": 2})");
    file.close();
    mobile::PhonePrefs prefs(w.controller, w.support.file());
    prefs.load();
    EXPECT_EQ(w.controller.theme().name, QStringLiteral("Quorvane Light")) << "not here yet";

    terminal::TerminalTheme harbour = light;
    harbour.name = QStringLiteral("Harbour");
    harbour.background = QColor(1, 2, 3);
    w.data.themes.push_back(std::make_shared<vault::CustomTheme>(themes::toVault(vault::Models::newId(), harbour)));
    w.data.changed();
    EXPECT_EQ(w.controller.theme().name, QStringLiteral("Harbour")) << "taken when the vault brings it";
    EXPECT_EQ(w.controller.theme().background, QColor(1, 2, 3));
    w.controller.followThemes(nullptr);
}

TEST(PhonePrefs, WritesOnlyAfterLoadAndOnlyWhatChanged)
{
    ShellFrameWorld w;
    terminal::TerminalTheme light, dark;
    light.name = QStringLiteral("Quorvane Light");
    dark.name = QStringLiteral("Quorvane \"Dark\"");
    w.controller.setBuiltInThemes({light, dark});
    w.controller.setTheme(light);
    w.controller.setFont({QStringLiteral("JetBrains Mono"), 14});
    {
        PhoneShell shell(w.controller);
        // Loading writes nothing; a change writes the whole look with the keys in their order.
        EXPECT_FALSE(QFile::exists(w.support.file()));
        ASSERT_TRUE(shell.prefs().loaded());
        w.controller.setTheme(dark);
        QFile file(w.support.file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), R"({"size":14,"family":"JetBrains Mono","theme":"Quorvane \"Dark\"","v":2})");
        file.close();
        EXPECT_EQ(QFile::permissions(w.support.file()) & (QFile::ReadGroup | QFile::ReadOther), 0);
        ASSERT_TRUE(QFile::remove(w.support.file()));
        w.controller.changeFontSize(0);
        EXPECT_FALSE(QFile::exists(w.support.file())) << "an unchanged look is not written again";
        w.controller.setFont({QStringLiteral("Fira Code"), 15});
        EXPECT_TRUE(QFile::exists(w.support.file()));
    }
    // A new shell reads the look back into a fresh controller.
    vault::AppData data;
    app::AppController again(data);
    again.setBuiltInThemes({light, dark});
    mobile::PhonePrefs prefs(again, w.support.file());
    prefs.load();
    EXPECT_EQ(again.font().family, "Fira Code");
    EXPECT_EQ(again.font().size, 15);
    EXPECT_EQ(again.theme().name, "Quorvane \"Dark\"");
}

TEST(PhoneSessions, TheCloseActionClosesItsTabOnce)
{
    ShellFrameWorld w;
    app::TerminalTab *tab = w.addTab(QStringLiteral("db-02"));
    const mobile::SwipeAction action = mobile::closeSessionAction(w.controller, tab);
    EXPECT_EQ(action.label, "Close");
    EXPECT_EQ(action.key, "session-close-db-02");
    action.onPressed();
    EXPECT_TRUE(w.controller.tabs().empty());
    action.onPressed(); // the tab is gone: nothing happens
    EXPECT_TRUE(w.controller.tabs().empty());
}

TEST(TabletSettingsSheet, OpensOnceClosesWithEscapeAndShowsTheRowsItKnows)
{
    QWidget window;
    window.resize(1180, 820);
    window.show();
    tablet::TabletSettings::Pages pages;
    pages.page = [](const tablet::ProfileRow &row) -> QWidget * {
        return row.kind == tablet::ProfileRowKind::team ? labelPage("team") : nullptr;
    };
    tablet::TabletFormSheet *sheet = tablet::TabletSettings::open(&window, pages);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->objectName(), "tablet-settings");
    EXPECT_EQ(tablet::TabletSettings::open(&window, pages, true), sheet) << "a second request is ignored";
    auto *settings = sheet->findChild<tablet::TabletSettings *>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->shown(), tablet::ProfileRow{});
    phoneShellFrameSettle();
    EXPECT_EQ(settings->list()->width(), tablet::TabletSettings::kListWidth);
    EXPECT_EQ(settings->pageNavigator()->top(), nullptr) << "a row with no page leaves the side empty";

    EXPECT_FALSE(settings->show({tablet::ProfileRowKind::other, QStringLiteral("feedback")}));
    EXPECT_EQ(settings->shown(), tablet::ProfileRow{});
    EXPECT_TRUE(settings->show({tablet::ProfileRowKind::team, QStringLiteral("team")}));
    auto *team = qobject_cast<QLabel *>(settings->pageNavigator()->top());
    ASSERT_TRUE(team);
    EXPECT_EQ(team->text(), "team");
    EXPECT_EQ(team->objectName(), "tablet-settings-page");

    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isClosed());
    EXPECT_EQ(tablet::TabletSettings::openSheet(), nullptr);
    phoneShellFrameSettle();
    tablet::TabletFormSheet *account = tablet::TabletSettings::open(&window, pages, true);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->objectName(), "tablet-account");
    EXPECT_EQ(account->findChild<tablet::TabletSettings *>()->shown().kind, tablet::ProfileRowKind::account);
    account->close();
    phoneShellFrameSettle();
}

TEST(PhoneShellFrame, Screenshots)
{
    for (kit::Brightness b : {kit::Brightness::light, kit::Brightness::dark}) {
        const QString tone = b == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        ShellFrameWorld w;
        {
            // Each tab with a page of its own, so that the bar shows all three.
            PhoneShell::Pages pages;
            pages.vaults = [](PhoneShell &) -> QWidget * { return labelPage("vaults"); };
            pages.connections = [](PhoneShell &) -> QWidget * { return labelPage("sessions"); };
            pages.profile = [](PhoneShell &) -> QWidget * { return labelPage("profile"); };
            PhoneShell phone(w.controller, pages);
            mobile::Ws::setBrightness(&phone, b);
            phone.resize(390, 844);
            w.addTab(QStringLiteral("web-01"));
            shoot(phone, QStringLiteral("phone-") + tone);
        }
        {
            ShellFrameWorld t;
            PhoneShell tablet(t.controller);
            mobile::Ws::setBrightness(&tablet, b);
            tablet.resize(1180, 820);
            tablet.show();
            phoneShellFrameSettle();
            shoot(tablet, QStringLiteral("tablet-") + tone);
            tablet::TabletSettings::open(&tablet, {});
            phoneShellFrameSettle();
            shoot(tablet, QStringLiteral("tablet-settings-") + tone, tablet::TabletSettings::openSheet());
            if (auto *sheet = tablet::TabletSettings::openSheet()) sheet->close();
            phoneShellFrameSettle();
        }
    }
}
