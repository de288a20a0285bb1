// The phone terminal page's selection toolbar over a real selection in the core, its claim on
// files dropped onto the app (against a stand-in of the host's drops channel) with an upload into
// a throw-away sshd, and the keep-session card as the session alerts tell it.
#include "mobile/terminal/PageSelection.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/sessions/service/SessionAlerts.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/files/sheets/PhoneDrops.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/terminal/PageBars.h"
#include "mobile/terminal/PageOverview.h"
#include "terminal/view/TerminalView.h"
#include "tests/mobile/terminal/MovesWorld.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using mobile::files::PhoneDrops;
using mobile::term::TerminalPage;
using movesworld::movesSettle;
using movesworld::MovesWorld;
using movesworld::screenText;
using testing_support::spinUntil;

namespace {

QStringList toolbarKeys(const TerminalPage &page)
{
    QStringList keys;
    if (auto *bar = page.selectionToolbar())
        for (auto *button : bar->findChildren<QAbstractButton *>()) keys << button->objectName();
    return keys;
}

void press(const TerminalPage &page, const QString &key)
{
    auto *bar = page.selectionToolbar();
    ASSERT_TRUE(bar) << key.toStdString();
    auto *button = bar->findChild<QAbstractButton *>(key);
    ASSERT_TRUE(button) << key.toStdString();
    button->click();
    movesSettle();
}

std::string selected(app::TerminalPane &pane)
{
    return pane.session().core().selectionText(pane.session().id()).value_or(std::string());
}

// The host's end of the drops channel: records "accept" calls, reports drops.
struct DropsHost {
    channels::BinaryMessenger host, app;
    QStringList calls;
    DropsHost()
    {
        channels::BinaryMessenger::pair(host, app);
        channels::MethodChannel(&host, QString::fromLatin1(PhoneDrops::kChannel))
            .setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
                if (call.method == QLatin1String("accept"))
                    calls << (call.arguments.toBool() ? QStringLiteral("accept:true") : QStringLiteral("accept:false"));
                result.success(call.method == QLatin1String("takeIncoming") ? QVariant(QStringList()) : QVariant());
            });
    }
    void drop(const QStringList &paths)
    {
        testing_support::awaitTask(channels::MethodChannel(&host, QString::fromLatin1(PhoneDrops::kChannel))
                                       .invokeMethod(QStringLiteral("dropped"), QVariantMap{{"paths", paths}}));
    }
};

} // namespace

TEST(PhoneTerminalSelection, ToolbarActsOnTheCoreSelectionAndClosesOnATap)
{
    MovesWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page && page->view());
    app::TerminalPane &pane = tab->pane();
    pane.session().write(QByteArrayLiteral("echo selection-line-ready\r"));
    ASSERT_TRUE(spinUntil([&] { return screenText(pane.session()).contains("selection-line-ready"); }));

    // The view reports the end of a selection gesture: with nothing selected, three actions.
    const QPoint at = page->view()->mapToGlobal(QPoint(60, 300));
    page->view()->callbacks().onSelectionEnd(at);
    movesSettle();
    ASSERT_TRUE(page->selectionAt());
    EXPECT_EQ(toolbarKeys(*page),
              (QStringList{QStringLiteral("term-paste"), QStringLiteral("term-select-line"),
                           QStringLiteral("term-select-all")}));
    const QRect bar = page->selectionToolbar()->geometry();
    EXPECT_EQ(bar.bottom() + 1, page->mapFromGlobal(at).y() - 24) << "24 above the point";
    w.shootBoth(QStringLiteral("page-selection-empty"), [&] { page->view()->callbacks().onSelectionEnd(at); });

    // A rebuild keeps the terminal's size at once: a bar made anew counts before its first show,
    // so the shell is not resized (which would drop the selection).
    const QSize settled = page->view()->size();
    page->refresh();
    EXPECT_EQ(page->view()->size(), settled);

    // "Select all" keeps the toolbar, now with Copy and Hide this value; Copy takes the buffer.
    press(*page, QStringLiteral("term-select-all"));
    ASSERT_TRUE(page->selectionAt());
    EXPECT_EQ(toolbarKeys(*page).mid(0, 2),
              (QStringList{QStringLiteral("term-copy"), QStringLiteral("term-hide-value")}));
    EXPECT_NE(selected(pane).find("selection-line-ready"), std::string::npos);
    w.shootBoth(QStringLiteral("page-selection"), [&] {
        pane.session().core().selectAll(pane.session().id());
        page->view()->callbacks().onSelectionEnd(at);
    });
    press(*page, QStringLiteral("term-copy"));
    EXPECT_FALSE(page->selectionAt());
    EXPECT_FALSE(page->selectionToolbar());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("selection-line-ready")));
    EXPECT_TRUE(selected(pane).empty()) << "closing the toolbar clears the selection";

    // Near the top there is no room above: the toolbar goes 24 below the point.
    const QPoint top = page->view()->mapToGlobal(QPoint(60, 10));
    page->view()->callbacks().onSelectionEnd(top);
    movesSettle();
    EXPECT_EQ(page->selectionToolbar()->y(), page->mapFromGlobal(top).y() + 24);

    // A tap on the cover closes it; nothing under it reacts, and the selection is cleared.
    pane.session().core().selectAll(pane.session().id());
    auto *cover = page->findChild<mobile::term::SelectionCover *>();
    ASSERT_TRUE(cover && cover->isVisible());
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(200, 600));
    movesSettle();
    EXPECT_FALSE(page->selectionAt());
    EXPECT_TRUE(selected(pane).empty());

    // A tap or a double tap with the toolbar open only closes it; opening the overview does too.
    for (const auto &close :
         std::vector<std::function<bool()>>{[&] { return page->onTerminalTap(); }, [&] { return page->onDoubleTap(); },
                                            [&] {
                                                mobile::term::PageOverview::of(*page).openAt(0, false);
                                                return true;
                                            }}) {
        page->view()->callbacks().onSelectionEnd(at);
        movesSettle();
        ASSERT_TRUE(page->selectionAt());
        EXPECT_TRUE(close());
        movesSettle();
        EXPECT_FALSE(page->selectionAt());
    }
}

TEST(PhoneTerminalKeepNotice, CardFollowsTheSessionAlertsAndActsOnItsPane)
{
    MovesWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    terminal::TerminalSession &session = tab->pane().session();
    app::SessionAlerts &alerts = w.controller->alerts();
    EXPECT_FALSE(page->noticeCard()) << "nothing to tell";

    struct Case {
        const char *name;
        std::function<void()> raise;
        const char *key, *title, *close;
        QStringList buttons;
    };
    const Case cases[] = {
        {"keep failed",
         [&] { alerts.keepFailed(session); },
         "keep-failed",
         "Couldn't keep this session. It stays as it is.",
         "keep-failed-close",
         {QStringLiteral("keep-failed-close"), QStringLiteral("keep-failed-retry")}},
        {"kept beside",
         [&] { alerts.keptBeside(session); },
         "kept-beside",
         "What was running stays in the tab beside.",
         "kept-beside-close",
         {QStringLiteral("kept-beside-close")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.raise();
        movesSettle();
        ASSERT_TRUE(page->noticeCard());
        auto *card = qobject_cast<mobile::term::NoticeCard *>(page->noticeCard()->child());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->notice().key, QString::fromLatin1(c.key));
        EXPECT_EQ(card->notice().title, QString::fromUtf8(c.title));
        QStringList buttons;
        for (const auto &action : card->notice().actions) buttons << action.key;
        EXPECT_EQ(buttons, c.buttons);
        // The card's height is measured and the terminal keeps room for it.
        ASSERT_TRUE(spinUntil([&] { return page->noticeHeight() == page->noticeCard()->height(); }));
        EXPECT_EQ(page->view()->insets().bottom, page->bottomChrome() + page->noticeHeight() + 16 + 4);
        EXPECT_EQ(page->noticeCard()->geometry().bottom() + 1, page->view()->height() - int(page->bottomChrome()) - 8);
        if (QString::fromLatin1(c.key) == QLatin1String("keep-failed")) w.shootBoth(QStringLiteral("page-keep-notice"));
        // A new theme makes a new card.
        ASSERT_TRUE(page->noticeCard());
        card = qobject_cast<mobile::term::NoticeCard *>(page->noticeCard()->child());
        ASSERT_TRUE(card);
        // Its close button clears the alert, and the card goes.
        auto *close = card->findChild<QWidget *>(QString::fromLatin1(c.close));
        ASSERT_TRUE(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        movesSettle();
        EXPECT_FALSE(page->noticeCard());
    }

    // The overview open, or the session closed: no card whatever the alerts hold.
    alerts.keptBeside(session);
    movesSettle();
    EXPECT_TRUE(page->noticeCard());
    mobile::term::PageOverview::of(*page).openAt(0, false);
    movesSettle();
    EXPECT_FALSE(page->noticeCard());
    mobile::term::PageOverview::of(*page).close(false);
    movesSettle();
    EXPECT_TRUE(page->noticeCard());
    session.write(QByteArrayLiteral("exit\r"));
    ASSERT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::closed; }));
    movesSettle();
    EXPECT_FALSE(page->noticeCard());
}

TEST(PhoneTerminalDrops, OnlyTheFrontSshPageClaimsAndADropIsUploaded)
{
    DropsHost channel;
    PhoneDrops &drops = PhoneDrops::instance();
    if (!drops.startedOnce()) drops.start(&channel.app);
    MovesWorld w;
    movesworld::useAsker(w);
    qv::test::TestSshd sshd;
    sshd.start();
    app::TerminalTab *local = w.openLocal();
    w.routes->openTerminal(local);
    w.endSlides();
    movesSettle();
    EXPECT_FALSE(w.shown()->claimsDrops()) << "a local shell never wants drops";
    EXPECT_EQ(drops.target(), nullptr);

    w.controller->connect(movesworld::sshdHost(w, sshd));
    app::TerminalTab *ssh = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return ssh->pane().session().state() == terminal::SessionState::connected; }, 20000));
    ASSERT_TRUE(shellprompt::waitForPrompt(ssh->pane().session())) << "the dropped name is typed at the prompt";
    w.routes->switchTerminal(ssh);
    w.endSlides();
    movesSettle();
    TerminalPage *page = w.shown();
    ASSERT_EQ(&page->tab(), ssh);
    EXPECT_TRUE(page->claimsDrops());
    ASSERT_TRUE(spinUntil([&] { return drops.target() == page; }));
    EXPECT_TRUE(spinUntil([&] { return channel.calls.contains(QStringLiteral("accept:true")); }));

    // A route over the page releases the claim; gone again, the page claims once more.
    auto *cover = new QWidget;
    w.routes->navigator().push(cover);
    w.endSlides();
    EXPECT_TRUE(spinUntil([&] { return drops.target() == nullptr; }));
    EXPECT_FALSE(page->claimsDrops());
    EXPECT_TRUE(spinUntil([&] { return channel.calls.endsWith(QStringLiteral("accept:false")); }));
    // Releasing by a page that is not the target does nothing.
    drops.release(page);
    w.routes->navigator().pop();
    w.endSlides();
    ASSERT_TRUE(spinUntil([&] { return drops.target() == page; }));

    // A dropped file is uploaded into the session's server under a shell-safe name typed at the prompt;
    // the received copy is deleted after.
    QTemporaryDir inbox;
    const QString path = inbox.filePath(QStringLiteral("dropped-note.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("dropped on the phone\n");
    }
    PhoneDrops::temporaryFolder() = [&] { return inbox.path(); };
    channel.drop({path});
    EXPECT_TRUE(
        spinUntil([&] { return screenText(ssh->pane().session()).contains(QStringLiteral("/dropped-note-")); }, 20000))
        << screenText(ssh->pane().session()).toStdString();
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(path); }));
    PhoneDrops::temporaryFolder() = {};
}
