// The phone terminal's "Import shell history" as the app joins it, over a real controller, the
// real core and a throw-away sshd whose login has a bash history of its own: the more menu's
// entry asks with an action sheet, reads the server's history over SFTP into the device's
// command history and reports the counts in a toast; a second import adds nothing new; a server
// without a history, the command history turned off and a local pane each say so.
#include "app/connections/tools/CommandHistory.h"
#include "app/connections/tools/CommandRecording.h"
#include "data/DevicePrefs.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/terminal/JoinPhoneTerminal.h"
#include "mobile/terminal/JoinTerminalPieces.h"
#include "mobile/terminal/SessionMenus.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/mobile/terminal/PanelWorld.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QFile>
#include <QTest>

#include <algorithm>

using namespace panel_test;

namespace {

// The visible button of an open sheet or menu.
QAbstractButton *importInOverlay(QWidget *shell, const QString &key)
{
    QAbstractButton *found = nullptr;
    spinUntil([&] {
        for (auto *overlay : shell->findChildren<mobile::PhoneOverlay *>())
            if ((found = overlay->findChild<QAbstractButton *>(key)) && found->isVisible()) return true;
        return false;
    });
    return found;
}

mobile::ActionSheet *importSheet(QWidget *shell)
{
    mobile::ActionSheet *found = nullptr;
    spinUntil([&] {
        for (auto *sheet : shell->findChildren<mobile::ActionSheet *>())
            if (sheet->isVisible()) found = sheet;
        return found != nullptr;
    });
    return found;
}

QStringList importHeader(mobile::ActionSheet *sheet)
{
    QStringList lines;
    if (sheet && sheet->header())
        for (auto *line : sheet->header()->findChildren<mobile::TextBlock *>()) lines << line->text();
    return lines;
}

// The toast the window shows once it says `text`, or what it says instead.
QString importToast(QWidget *shell, const QString &text)
{
    QString shown;
    spinUntil(
        [&] {
            const mobile::PhoneToast *toast = mobile::PhoneToast::current(shell);
            shown = toast ? toast->request().text : QString();
            return shown == text;
        },
        30000);
    return shown;
}

// The toast shown goes at once, so the next one is told apart.
void importToastGone(QWidget *shell)
{
    if (mobile::PhoneToast *toast = mobile::PhoneToast::current(shell)) toast->leave();
}

struct ImportPrefs {
    const bool history = appdata::DevicePrefs::shared().commandHistory;
    ~ImportPrefs() { appdata::DevicePrefs::shared().commandHistory = history; }
};

} // namespace

TEST(PhoneHistoryImport, TheMoreMenuImportsTheServersShellHistoryThroughTheCore)
{
    ImportPrefs prefs;
    appdata::DevicePrefs::shared().commandHistory = true;
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    const QString history = QString::fromStdString(sshd.home()) + QStringLiteral("/.bash_history");
    {
        QFile file(history);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ls -la\nmake -j4\nexport API_TOKEN=abcd1234efgh5678\ngit status\n");
    }
    mobile::term::joinPhoneTerminal();
    PanelWorld w;
    // The page's session menu as the app joins it.
    mobile::joinTerminalPieces();
    w.controller->setAsker(std::make_shared<FakeAsker>());
    const auto host = qv::test::addLoopbackHost(w.data, sshd);
    TerminalPage *page = w.openServerPage(host);
    ASSERT_TRUE(page);
    app::CommandHistory &commands = app::commandHistoryOf(*w.controller);
    const auto hostCommands = [&] {
        QStringList lines;
        for (const auto &entry : commands.entries({}, host->id)) lines << entry.command;
        return lines;
    };

    // The more menu of an SSH pane offers it; the sheet asks with the flow's title and text and
    // the one action Import.
    page->openMenu();
    QAbstractButton *more = importInOverlay(w.shell.get(), QStringLiteral("menu-more"));
    ASSERT_TRUE(more);
    QTest::mouseClick(more, Qt::LeftButton);
    QAbstractButton *entry = importInOverlay(w.shell.get(), QStringLiteral("menu-import-history"));
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton);
    mobile::ActionSheet *sheet = importSheet(w.shell.get());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows().size(), 1u);
    EXPECT_EQ(sheet->rows().front()->action().key, QStringLiteral("shell-import-go"));
    EXPECT_EQ(sheet->rows().front()->action().label, QStringLiteral("Import"));
    panelSettle();
    EXPECT_EQ(sheet->rows().front()->visibleRegion().boundingRect(), sheet->rows().front()->rect())
        << "the action shows in full below the long message";
    const QStringList header = importHeader(sheet);
    ASSERT_EQ(header.size(), 2);
    EXPECT_EQ(header[0], QStringLiteral("Import shell history"));
    EXPECT_TRUE(header[1].startsWith(QStringLiteral("Quorvane reads the bash, zsh and fish history on this server")))
        << header[1].toStdString();
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        mobile::Ws::setBrightness(w.shell.get(), brightness);
        panelSettle();
        const QString shade = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                  : QStringLiteral("-light.png");
        EXPECT_TRUE(w.shell->grab().save(panelShot(QStringLiteral("page-import-history") + shade)));
    }

    // Cancel imports nothing.
    QTest::mouseClick(sheet->cancelRow(), Qt::LeftButton);
    const auto noSheet = [&] {
        return spinUntil([&] {
            const auto sheets = w.shell->findChildren<mobile::ActionSheet *>();
            return std::none_of(sheets.begin(), sheets.end(), [](QWidget *open) { return open->isVisible(); });
        });
    };
    ASSERT_TRUE(noSheet());
    EXPECT_TRUE(hostCommands().isEmpty());

    // Import: three commands come in under the host, the token line stays on the server.
    const auto importNow = [&](bool answer) {
        mobile::term::runSessionEntry(*page, mobile::term::SessionCommand::importHistory);
        if (!answer) return;
        QAbstractButton *go = importInOverlay(w.shell.get(), QStringLiteral("shell-import-go"));
        ASSERT_TRUE(go);
        QTest::mouseClick(go, Qt::LeftButton);
        ASSERT_TRUE(noSheet());
    };
    importNow(true);
    EXPECT_EQ(importToast(w.shell.get(), QStringLiteral("3 commands imported, 1 left out as private.")),
              QStringLiteral("3 commands imported, 1 left out as private."));
    EXPECT_EQ(hostCommands().size(), 3) << hostCommands().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(hostCommands().contains(QStringLiteral("make -j4")));
    EXPECT_FALSE(hostCommands().join(QLatin1Char('\n')).contains(QStringLiteral("API_TOKEN")));

    // Importing twice adds no duplicates.
    importToastGone(w.shell.get());
    importNow(true);
    EXPECT_EQ(importToast(w.shell.get(), QStringLiteral("0 commands imported, 1 left out as private.")),
              QStringLiteral("0 commands imported, 1 left out as private."));
    EXPECT_EQ(hostCommands().size(), 3);

    // A server without a shell history says so.
    ASSERT_TRUE(QFile::remove(history));
    importToastGone(w.shell.get());
    importNow(true);
    EXPECT_EQ(importToast(w.shell.get(), QStringLiteral("No shell history found on this server.")),
              QStringLiteral("No shell history found on this server."));

    // With the command history off it only says to turn it on, and asks nothing.
    appdata::DevicePrefs::shared().commandHistory = false;
    importToastGone(w.shell.get());
    importNow(false);
    EXPECT_EQ(importToast(w.shell.get(), QStringLiteral("Turn on command history in Settings to import.")),
              QStringLiteral("Turn on command history in Settings to import."));
    EXPECT_TRUE(noSheet()) << "nothing is asked";
    appdata::DevicePrefs::shared().commandHistory = true;

    // On a local pane the flow only says that it needs SSH.
    TerminalPage *local = w.openLocalPage();
    ASSERT_TRUE(local);
    importToastGone(w.shell.get());
    mobile::term::runSessionEntry(*local, mobile::term::SessionCommand::importHistory);
    EXPECT_EQ(
        importToast(w.shell.get(), QStringLiteral("Shell integration is set up over SSH. Connect with SSH to add it.")),
        QStringLiteral("Shell integration is set up over SSH. Connect with SSH to add it."));
    EXPECT_EQ(hostCommands().size(), 3);
}
