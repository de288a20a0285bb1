// Sharing on the phone terminal page: the session menu of a shared session leads with who is in
// and offers stopping, the link and the manage sheet instead of "Share session", the tile menu no
// longer offers sharing, and the guests' pointers lie over the terminal; over a real controller and
// an SSH session to a throw-away sshd, the share's events from a stand-in of the core's stream.
#include "app/sharing/JoinSharing.h"
#include "app/sharing/service/ShareState.h"
#include "core_api/EventStream.h"
#include "data/sharing/ShareHost.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/terminal/PageOverview.h"
#include "tests/mobile/terminal/MovesWorld.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

using mobile::term::TerminalPage;
using movesworld::movesSettle;
using movesworld::MovesWorld;
using sharing::ShareHost;
using testing_support::spinUntil;

namespace {

wire::ShareGuest shareGuest(std::string id, std::string name)
{
    wire::ShareGuest g;
    g.id = std::move(id);
    g.name = std::move(name);
    g.online = true;
    g.admitted = true;
    return g;
}

// The entries of the open action sheets by key, and the texts shown in them.
QStringList sheetKeys(const MovesWorld &w)
{
    QStringList keys;
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (overlay->isVisible())
            for (auto *button : overlay->findChildren<QAbstractButton *>())
                if (!button->objectName().isEmpty()) keys << button->objectName();
    return keys;
}

bool sheetShows(const MovesWorld &w, const QString &text)
{
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (overlay->isVisible())
            for (auto *block : overlay->findChildren<mobile::TextBlock *>())
                if (block->text() == text) return true;
    return false;
}

void closeSheets(const MovesWorld &w)
{
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (overlay->isVisible())
            if (auto *cancel = overlay->findChild<QAbstractButton *>(QStringLiteral("sheet-cancel"))) cancel->click();
    spinUntil([&] { return sheetKeys(w).isEmpty(); });
    movesSettle();
}

} // namespace

TEST(PhoneTerminalShare, MenusFollowTheLiveShareOfTheSession)
{
    // The sharing area joined as the app joins it.
    sharing::joinSharing();
    MovesWorld w;
    movesworld::useAsker(w);
    qv::test::TestSshd sshd;
    sshd.start();
    w.controller->connect(movesworld::sshdHost(w, sshd));
    app::TerminalTab *tab = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 20000));
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("share-host-pointers")))
        << "the guests' pointers lie over the terminal";

    // Not shared: "Share session" closes the menu's last group.
    page->openMenu();
    ASSERT_TRUE(spinUntil([&] { return sheetKeys(w).contains(QStringLiteral("menu-more")); }));
    EXPECT_TRUE(sheetKeys(w).contains(QStringLiteral("menu-share")));
    EXPECT_FALSE(sheetKeys(w).contains(QStringLiteral("menu-share-stop")));
    closeSheets(w);

    // Shared with three people in: who is in heads the menu, with stop, copy and manage.
    core::EventStream<wire::ShareHostEvent> stream;
    ShareHost::setStartStream([&stream](const ShareHost &) { return stream; });
    stream.push(wire::ShareHostEventStarted{"quorvane://join#v1.k", "K7QM4XZP", 4, 600});
    auto host = testing_support::awaitTask(ShareHost::start(&tab->pane().session(), QStringLiteral("ana"), false),
                                           5000);
    ShareHost::setStartStream({});
    ASSERT_TRUE(host && host->live());
    stream.push(wire::ShareHostEventGuests{{shareGuest("g1", "Bo"), shareGuest("g2", "Cy"), shareGuest("g3", "Di")}});
    ASSERT_TRUE(spinUntil([&] { return sharing::guestsInsideCount(*host) == 3; }));
    sharing::ShareChanges::instance().bump();
    movesSettle();
    page->openMenu();
    ASSERT_TRUE(spinUntil([&] { return sheetKeys(w).contains(QStringLiteral("menu-share-stop")); }));
    const QStringList keys = sheetKeys(w);
    EXPECT_TRUE(keys.contains(QStringLiteral("menu-share-copy")));
    EXPECT_EQ(keys.count(QStringLiteral("menu-share")), 1) << "Manage, and no Share session";
    EXPECT_LT(keys.indexOf(QStringLiteral("menu-share-stop")), keys.indexOf(QStringLiteral("menu-reconnect")));
    EXPECT_TRUE(sheetShows(w, QStringLiteral("Shared with 3 people")));
    w.shootBoth(QStringLiteral("page-share-menu"));
    closeSheets(w);

    // The tile menu of a shared session has no "Share session".
    mobile::term::PageOverview &overview = mobile::term::PageOverview::of(*page);
    overview.openAt(0, false);
    overview.tileMenu(tab);
    ASSERT_TRUE(spinUntil([&] { return sheetKeys(w).contains(QStringLiteral("tile-menu-reconnect")); }));
    EXPECT_TRUE(sheetKeys(w).contains(QStringLiteral("tile-menu-duplicate")));
    EXPECT_FALSE(sheetKeys(w).contains(QStringLiteral("tile-menu-share")));
    closeSheets(w);
    overview.close(false);
    movesSettle();

    // "Stop sharing" ends the share.
    page->openMenu();
    ASSERT_TRUE(spinUntil([&] { return sheetKeys(w).contains(QStringLiteral("menu-share-stop")); }));
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (auto *stop = overlay->findChild<QAbstractButton *>(QStringLiteral("menu-share-stop"))) stop->click();
    EXPECT_TRUE(spinUntil([&] { return !host->live(); }, 5000));
}
