// Typing to several sessions from the phone terminal page's overview: chosen tabs type together
// with the composer at the bottom, whose line reaches every hearing shell; production panes
// need consent first, and a declined question types nothing; over a real controller, local
// shells and a production server on a throw-away sshd, through the real core.
#include "app/snippets/service/SendToAll.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/snippets/BroadcastComposer.h"
#include "mobile/snippets/BroadcastSheet.h"
#include "mobile/terminal/OverviewBar.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/SessionMenus.h"
#include "mobile/terminal/SessionOverview.h"
#include "mobile/terminal/SeveralTyping.h"
#include "terminal/view/TerminalView.h"
#include "tests/mobile/terminal/MovesWorld.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using mobile::snippets::BroadcastComposer;
using mobile::term::PageOverview;
using movesworld::movesSettle;
using movesworld::MovesWorld;
using movesworld::screenText;
using testing_support::spinUntil;

namespace {

int count(const terminal::TerminalSession &session, const QString &text) { return screenText(session).count(text); }

} // namespace

TEST(PhoneTerminalComposer, TypesToTheHearingShellsAndAsksBeforeProduction)
{
    MovesWorld w;
    auto asker = movesworld::useAsker(w);
    qv::test::TestSshd sshd;
    sshd.start();
    app::TerminalTab *a = w.openLocal();
    app::TerminalTab *b = w.openLocal();
    w.controller->connect(movesworld::sshdHost(w, sshd, QStringLiteral("production")));
    app::TerminalTab *prod = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return prod->pane().session().state() == terminal::SessionState::connected; }, 20000));
    ASSERT_TRUE(w.controller->isProductionPane(prod->pane()));
    w.routes->openTerminal(a);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    PageOverview &overview = PageOverview::of(*page);
    overview.openAt(0, false);
    mobile::SeveralTyping &several = overview.several();
    QStringList asked;
    bool consent = false;
    several.setAsk([&](QWidget *, QString title, QString input, QStringList, QString) -> QCoro::Task<bool> {
        asked << title + u'|' + input;
        co_return consent;
    });

    // Choosing both shells and the production server: the question names it; declined, nothing
    // types together and no composer comes.
    several.startChoosing();
    for (app::TerminalTab *tab : {a, b, prod}) several.toggleChosen(tab);
    testing_support::awaitTask(several.typeToChosen());
    movesSettle();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Type on production too?|") + prod->pane().session().name());
    EXPECT_FALSE(several.writing());
    EXPECT_FALSE(w.controller->togetherScope().on);
    EXPECT_FALSE(overview.composer());
    a->pane().session().write(QByteArrayLiteral("echo typed-alone\r"));
    ASSERT_TRUE(spinUntil([&] { return count(a->pane().session(), QStringLiteral("typed-alone")) == 2; }));
    movesSettle();
    EXPECT_EQ(count(b->pane().session(), QStringLiteral("typed-alone")), 0) << "nothing reached the other shell";
    EXPECT_EQ(count(prod->pane().session(), QStringLiteral("typed-alone")), 0);

    // The two shells alone: no question; the composer takes the bottom with the keyboard's focus.
    several.leaveChoosing();
    several.startChoosing();
    several.toggleChosen(a);
    several.toggleChosen(b);
    testing_support::awaitTask(several.typeToChosen());
    movesSettle();
    EXPECT_EQ(asked.size(), 1);
    ASSERT_TRUE(several.writing());
    BroadcastComposer *composer = overview.composer();
    ASSERT_TRUE(composer && composer->isVisible());
    EXPECT_TRUE(composer->field()->hasFocus());
    EXPECT_EQ(composer->geometry().bottom() + 1, page->height());
    EXPECT_EQ(overview.overview()->geometry().bottom() + 1, composer->y()) << "the overview ends above the composer";
    EXPECT_FALSE(page->dock()->isVisible());
    EXPECT_FALSE(page->keyBarShown());
    EXPECT_EQ(composer->findChild<QLabel *>(QStringLiteral("overview-writing-title"))->text(),
              QStringLiteral("Typing to 2 sessions"));
    auto *send = composer->findChild<QAbstractButton *>(QStringLiteral("broadcast-send-all"));
    ASSERT_TRUE(send);
    QTest::keyClicks(composer->field(), QStringLiteral("   "));
    EXPECT_FALSE(send->isEnabled()) << "a line of spaces";
    composer->field()->clear();
    w.shootBoth(QStringLiteral("page-composer"), [&] {
        // The composer of the new palette.
        overview.close(false);
        overview.openAt(0, false);
        composer = overview.composer();
        composer->field()->setText(QStringLiteral("echo to-both "));
    });
    composer = overview.composer();
    ASSERT_TRUE(composer);
    composer->field()->clear();
    QTest::keyClicks(composer->field(), QStringLiteral("echo composer-both "));
    EXPECT_TRUE(send = composer->findChild<QAbstractButton *>(QStringLiteral("broadcast-send-all")));
    EXPECT_TRUE(send->isEnabled());
    QTest::keyClick(composer->field(), Qt::Key_Return);
    for (app::TerminalTab *tab : {a, b})
        EXPECT_TRUE(spinUntil([&] { return count(tab->pane().session(), QStringLiteral("composer-both")) == 2; }))
            << screenText(tab->pane().session()).toStdString();
    EXPECT_TRUE(spinUntil([&] { return composer->field()->text().isEmpty(); }));
    EXPECT_EQ(count(prod->pane().session(), QStringLiteral("composer-both")), 0);

    // Bringing the production server in asks again for it alone; then a flagged command asks
    // before it goes, and refused, nothing is typed anywhere and the line stays.
    consent = true;
    testing_support::awaitTask(several.toggleWriting(prod));
    movesSettle();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QStringLiteral("Type on production too?|") + prod->pane().session().name());
    composer = overview.composer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->hearing().size(), 3u);
    const QString flagged = QStringLiteral("rm -rf /tmp/qv-composer-nothing");
    ASSERT_FALSE(snippets::commandWarningLine(flagged).isEmpty());
    asker->answer = false;
    composer->field()->setText(flagged);
    const int before = asker->inputQuestions;
    testing_support::awaitTask(composer->send());
    EXPECT_EQ(asker->inputQuestions, before + 1);
    EXPECT_EQ(composer->field()->text(), flagged) << "the refused line stays";
    movesSettle();
    for (app::TerminalTab *tab : {a, b, prod})
        EXPECT_EQ(count(tab->pane().session(), QStringLiteral("qv-composer-nothing")), 0);

    // Done ends typing together and closes the overview on the page's own session.
    auto *done = composer->findChild<QAbstractButton *>(QStringLiteral("overview-writing-done"));
    ASSERT_TRUE(done);
    done->click();
    movesSettle();
    EXPECT_FALSE(w.controller->togetherScope().on);
    EXPECT_FALSE(overview.open());
    EXPECT_FALSE(overview.composer());
    EXPECT_TRUE(page->dock()->isVisible());
}

TEST(PhoneTerminalComposer, SendToSeveralSessionsSheetSendsOneLineToTheChosenPanes)
{
    MovesWorld w;
    app::TerminalTab *a = w.openLocal();
    app::TerminalTab *b = w.openLocal();
    app::TerminalTab *c = w.openLocal();
    w.routes->openTerminal(a);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);

    // The more menu's "Send to several sessions" opens the sheet with this page's pane ticked.
    mobile::term::runSessionEntry(*page, mobile::term::SessionCommand::broadcast);
    mobile::snippets::BroadcastSheet *sheet = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (sheet = w.shell->findChild<mobile::snippets::BroadcastSheet *>()) != nullptr; }));
    movesSettle();
    ASSERT_EQ(sheet->chosen().size(), 1u);
    EXPECT_EQ(sheet->chosen().front().get(), &a->pane());
    const auto row = [&](app::TerminalTab *tab) {
        return sheet->findChild<mobile::ValueRow *>(QStringLiteral("broadcast-pane-") +
                                                    QString::number(tab->pane().session().id()));
    };
    ASSERT_TRUE(row(b) && row(c));
    auto *review = sheet->findChild<QAbstractButton *>(QStringLiteral("broadcast-review"));
    ASSERT_TRUE(review);
    EXPECT_FALSE(review->isEnabled()) << "no command yet";
    auto *command = sheet->findChild<QPlainTextEdit *>(QStringLiteral("broadcast-command"));
    ASSERT_TRUE(command);
    QTest::keyClicks(command, QStringLiteral("echo sheet-sent-$((6*7))"));
    EXPECT_EQ(sheet->command(), QStringLiteral("echo sheet-sent-$((6*7))"));
    EXPECT_TRUE(review->isEnabled());
    row(b)->tile()->click();
    movesSettle();
    row(c)->tile()->click();
    movesSettle();
    ASSERT_EQ(sheet->chosen().size(), 3u);

    // A chosen tab that closes leaves the choice at the next redraw.
    w.controller->closeTab(c);
    movesSettle();
    ASSERT_EQ(sheet->chosen().size(), 2u);
    w.shootBoth(QStringLiteral("broadcast-sheet"), [&] { sheet->review(false); });
    review = sheet->findChild<QAbstractButton *>(QStringLiteral("broadcast-review"));
    ASSERT_TRUE(review && review->isEnabled());
    review->click();
    ASSERT_TRUE(spinUntil([&] { return sheet->reviewing(); }));
    movesSettle();
    auto *send = sheet->findChild<QAbstractButton *>(QStringLiteral("broadcast-send"));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->text(), QStringLiteral("Send to 2 sessions"));
    QPointer<mobile::snippets::BroadcastSheet> open(sheet);
    send->click();
    for (app::TerminalTab *tab : {a, b})
        EXPECT_TRUE(spinUntil([&] {
            return screenText(tab->pane().session()).contains(QStringLiteral("sheet-sent-42"));
        })) << screenText(tab->pane().session()).toStdString();
    EXPECT_TRUE(spinUntil([&] { return !open || !open->isVisible(); })) << "sending closes the sheet";
}
