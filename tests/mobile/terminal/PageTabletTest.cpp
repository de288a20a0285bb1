// The phone terminal page's pieces in the tablet's split layout, as the app joins them: the swipe's
// preview of the session beside, the selection toolbar, the keep-session card, the composer that
// types to several sessions and the session menu of a shared session each stay inside the
// terminal half; over a real controller, local shells and a throw-away sshd on the real core,
// with screenshots in the build tree.
#include "app/connections/views/ConnectCurtain.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sharing/JoinSharing.h"
#include "app/sharing/ShareViews.h"
#include "core_api/EventStream.h"
#include "data/sharing/ShareHost.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/snippets/BroadcastComposer.h"
#include "mobile/terminal/PageBars.h"
#include "mobile/terminal/PageKeepNotice.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/PageSelection.h"
#include "mobile/terminal/SeveralTyping.h"
#include "tablet/SplitPane.h"
#include "terminal/view/TerminalView.h"
#include "tests/mobile/terminal/MovesWorld.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using mobile::term::TerminalPage;
using movesworld::movesSettle;
using movesworld::MovesWorld;
using testing_support::spinUntil;

namespace {

const QSize tabletSize{1180, 820};

QPointingDevice *tabletTouch()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

// The terminal half of the split layout.
TerminalPage *splitPage(const MovesWorld &w)
{
    if (!w.shell->splitPane().on()) return nullptr;
    return w.shell->detail()->findChild<TerminalPage *>();
}

TerminalPage *openSplit(MovesWorld &w, app::TerminalTab *tab)
{
    w.routes->openTerminal(tab);
    w.endSlides();
    EXPECT_TRUE(spinUntil([&] {
        TerminalPage *page = splitPage(w);
        return page && page->tabAlive() && &page->tab() == tab && page->isVisible();
    }));
    return splitPage(w);
}

// A piece lies wholly inside the page and clear of its dock.
void expectInside(const TerminalPage &page, const QWidget *piece, const char *what)
{
    ASSERT_TRUE(piece) << what;
    const QRect area(piece->mapTo(&page, QPoint(0, 0)), piece->size());
    EXPECT_TRUE(page.rect().contains(area)) << what << ": " << area.x() << "," << area.y() << " " << area.width() << "x"
                                            << area.height() << " in " << page.width() << "x" << page.height();
    EXPECT_GT(area.width(), 0) << what;
    EXPECT_GT(area.height(), 0) << what;
}

QStringList tabletSheetKeys(const MovesWorld &w)
{
    QStringList keys;
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (overlay->isVisible())
            for (auto *button : overlay->findChildren<QAbstractButton *>())
                if (!button->objectName().isEmpty()) keys << button->objectName();
    return keys;
}

} // namespace

TEST(PhoneTerminalTablet, TheSwipeTheSelectionTheKeepCardAndTheComposerStayInTheTerminalHalf)
{
    MovesWorld w(tabletSize);
    app::TerminalTab *first = w.openLocal();
    app::TerminalTab *second = w.openLocal();
    app::TerminalTab *third = w.openLocal();
    third->pane().session().write(QByteArrayLiteral("echo beside-ready\r"));
    second->pane().session().write(QByteArrayLiteral("echo this-session-ready\r"));
    ASSERT_TRUE(spinUntil([&] { return movesworld::screenText(third->pane().session()).contains("beside-ready"); }));
    ASSERT_TRUE(
        spinUntil([&] { return movesworld::screenText(second->pane().session()).contains("this-session-ready"); }));
    TerminalPage *page = openSplit(w, second);
    ASSERT_TRUE(page && page->view() && page->embedded());
    EXPECT_LT(page->width(), w.shell->width()) << "beside the tab column";

    // The swipe: the preview of the session beside follows one page width to the right.
    const QPoint a(150, 300), b(230, 300);
    QTest::touchEvent(page->view(), tabletTouch()).press(0, a).press(1, b);
    for (int i = 1; i <= 6; ++i)
        QTest::touchEvent(page->view(), tabletTouch()).move(0, a - QPoint(25 * i, 0)).move(1, b - QPoint(25 * i, 0));
    movesSettle();
    ASSERT_TRUE(page->panning());
    ASSERT_TRUE(page->slidePreview() && page->slidePreview()->isVisible());
    EXPECT_EQ(page->slidePreview()->x(), page->view()->x() + page->width());
    EXPECT_EQ(page->slidePreview()->height(), page->view()->height());
    w.shootBoth(QStringLiteral("tablet-page-swipe"));
    QTest::touchEvent(page->view(), tabletTouch()).release(0, a - QPoint(150, 0)).release(1, b - QPoint(150, 0));
    w.endSlides();
    page = splitPage(w);
    ASSERT_TRUE(page && page->view());
    EXPECT_NEAR(page->slide(), 0, 0.5);

    // The selection toolbar at a point near the right edge of the half stays inside it.
    app::TerminalTab *shown = &page->tab();
    shown->pane().session().write(QByteArrayLiteral("echo selection-line-ready\r"));
    ASSERT_TRUE(
        spinUntil([&] { return movesworld::screenText(shown->pane().session()).contains("selection-line-ready"); }));
    const QPoint at = page->view()->mapToGlobal(QPoint(page->view()->width() - 20, 300));
    const auto select = [&] {
        shown->pane().session().core().selectAll(shown->pane().session().id());
        page->view()->callbacks().onSelectionEnd(at);
        movesSettle();
    };
    select();
    expectInside(*page, page->selectionToolbar(), "selection toolbar");
    w.shootBoth(QStringLiteral("tablet-page-selection"), select);
    expectInside(*page, page->selectionToolbar(), "selection toolbar, after the palettes");
    page->dismissSelection();
    movesSettle();

    // The keep-session card: across the half above the dock.
    w.controller->alerts().keepFailed(shown->pane().session());
    movesSettle();
    ASSERT_TRUE(page->noticeCard());
    ASSERT_TRUE(spinUntil([&] { return page->noticeHeight() == page->noticeCard()->height(); }));
    expectInside(*page, page->noticeCard(), "keep card");
    EXPECT_EQ(page->noticeCard()->width(), page->width() - 24) << "12 from each side";
    w.shootBoth(QStringLiteral("tablet-page-keep-notice"));
    expectInside(*page, page->noticeCard(), "keep card, after the palettes");
    auto *card = qobject_cast<mobile::term::NoticeCard *>(page->noticeCard()->child());
    ASSERT_TRUE(card);
    auto *close = card->findChild<QWidget *>(QStringLiteral("keep-failed-close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    movesSettle();
    EXPECT_FALSE(page->noticeCard());

    // The composer typing to two sessions: across the half at its bottom.
    mobile::term::PageOverview &overview = mobile::term::PageOverview::of(*page);
    overview.openAt(0, false);
    mobile::SeveralTyping &several = overview.several();
    several.startChoosing();
    several.toggleChosen(first);
    several.toggleChosen(shown);
    testing_support::awaitTask(several.typeToChosen());
    movesSettle();
    ASSERT_TRUE(several.writing());
    mobile::snippets::BroadcastComposer *composer = overview.composer();
    ASSERT_TRUE(composer && composer->isVisible());
    expectInside(*page, composer, "composer");
    EXPECT_EQ(composer->width(), page->width());
    EXPECT_EQ(composer->geometry().bottom() + 1, page->height());
    w.shootBoth(QStringLiteral("tablet-page-composer"), [&] {
        overview.close(false);
        overview.openAt(0, false);
        if ((composer = overview.composer())) composer->field()->setText(QStringLiteral("echo to-both "));
    });
    ASSERT_TRUE(composer);
    expectInside(*page, composer, "composer, after the palettes");
    several.endWriting();
    overview.close(false);
    movesSettle();
}

TEST(PhoneTerminalTablet, TheSharedSessionsMenuStaysInTheTerminalHalf)
{
    sharing::joinSharing();
    MovesWorld w(tabletSize);
    movesworld::useAsker(w);
    qv::test::TestSshd sshd;
    sshd.start();
    w.controller->connect(movesworld::sshdHost(w, sshd));
    app::TerminalTab *tab = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 20000));
    TerminalPage *page = openSplit(w, tab);
    ASSERT_TRUE(page);
    // The split layout showed the page while it connected: its curtain plays out first.
    ASSERT_TRUE(spinUntil([&] {
        w.endSlides();
        return !page->curtain() || !page->curtain()->isVisible();
    }));

    core::EventStream<wire::ShareHostEvent> stream;
    sharing::ShareHost::setStartStream([&stream](const sharing::ShareHost &) { return stream; });
    stream.push(wire::ShareHostEventStarted{"quorvane://join#v1.k", "K7QM4XZP", 4, 600});
    auto host = testing_support::awaitTask(
        sharing::ShareHost::start(&tab->pane().session(), QStringLiteral("ana"), false), 5000);
    sharing::ShareHost::setStartStream({});
    ASSERT_TRUE(host && host->live());
    wire::ShareGuest guest;
    guest.id = "g1";
    guest.name = "Bo";
    guest.online = true;
    guest.admitted = true;
    stream.push(wire::ShareHostEventGuests{{guest}});
    ASSERT_TRUE(spinUntil([&] { return sharing::guestsInsideCount(*host) == 1; }));
    sharing::ShareChanges::instance().bump();
    movesSettle();
    page->openMenu();
    ASSERT_TRUE(spinUntil([&] { return tabletSheetKeys(w).contains(QStringLiteral("menu-share-stop")); }));
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>()) {
        if (!overlay->isVisible()) continue;
        const QRect area(overlay->mapTo(w.shell.get(), QPoint(0, 0)), overlay->size());
        EXPECT_TRUE(w.shell->rect().contains(area)) << "the sheet stays on the screen";
        for (auto *button : overlay->findChildren<QAbstractButton *>())
            if (button->isVisible()) {
                const QRect at(button->mapTo(w.shell.get(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(w.shell->rect().contains(at)) << button->objectName().toStdString();
            }
    }
    w.shootBoth(QStringLiteral("tablet-page-share-menu"));
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (auto *stop = overlay->findChild<QAbstractButton *>(QStringLiteral("menu-share-stop"));
            stop && overlay->isVisible())
            stop->click();
    EXPECT_TRUE(spinUntil([&] { return !host->live(); }, 5000));
}
