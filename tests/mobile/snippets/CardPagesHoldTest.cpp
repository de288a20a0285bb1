// The phone's card lists (servers, keys, commands, tunnels, workgroups) under a finger: a card
// swiped open or held pressed keeps its widget and its place while the vault changes other cards
// (one added above it, one changed beside it), the changed card follows at once, and the list
// follows the vault once the card is let go.

#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/teams/service/WorkgroupService.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/PortRule.h"
#include "data/vault/Snippet.h"
#include "data/vault/Workgroup.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/keys/KeysPage.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/snippets/CommandsPage.h"
#include "mobile/teams/WorkgroupsPhonePage.h"
#include "mobile/tunnels/TunnelsPage.h"
#include "tests/mobile/forms/PagesHarness.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using mobile::SwipeRow;
using mobile::hosts::VaultCard;

namespace card_pages_hold_test {

// One kind of card page: how it opens, how an item of it is added and changed through the
// vault's own operations, and the keys of an item's card and swipe row.
struct Kind {
    const char *name;
    std::function<QWidget *(app::AppController &)> open;
    std::function<QString(vault::AppData &, const QString &label)> add; // the item's id
    std::function<void(vault::AppData &, const QString &id)> change;    // changes what the card shows
    QString card;
    QString swipe;
    // Whether the keys end in the item's id rather than its label.
    bool byId = false;
    // What the changed card's subtitle then holds.
    QString changed = QStringLiteral("deploy");
};

std::vector<Kind> kinds()
{
    return {
        {"servers", [](app::AppController &c) { return new mobile::hosts::ServersPage(c); },
         [](vault::AppData &data, const QString &label) {
             auto host = std::make_shared<vault::Host>();
             host->label = label;
             host->address = label + QStringLiteral(".example");
             data.add(host);
             return host->id;
         },
         [](vault::AppData &data, const QString &id) {
             data.host(id)->address = QStringLiteral("deploy.example");
             data.changed(id);
         },
         QStringLiteral("host-"), QStringLiteral("swipe-"), true},
        {"keys", [](app::AppController &c) { return mobile::keys::keysPage(c); },
         [](vault::AppData &data, const QString &label) {
             auto login = std::make_shared<vault::Identity>();
             login->label = label;
             login->username = QStringLiteral("root");
             login->isVisible = true;
             data.add(login);
             return login->id;
         },
         [](vault::AppData &data, const QString &id) {
             data.identity(id)->username = QStringLiteral("deploy");
             data.changed(id);
         },
         QStringLiteral("loginrow-"), QStringLiteral("login-swipe-")},
        {"commands", [](app::AppController &c) { return new mobile::snippets::CommandsPage(c); },
         [](vault::AppData &data, const QString &label) {
             auto snippet = std::make_shared<vault::Snippet>();
             snippet->label = label;
             snippet->script = QStringLiteral("uptime");
             data.add(snippet);
             return snippet->id;
         },
         [](vault::AppData &data, const QString &id) {
             data.snippet(id)->script = QStringLiteral("deploy");
             data.changed(id);
         },
         QStringLiteral("command-"), QStringLiteral("command-swipe-")},
        {"tunnels", [](app::AppController &c) { return new mobile::snippets::TunnelsPage(c, nullptr); },
         [](vault::AppData &data, const QString &label) {
             auto rule = std::make_shared<vault::PortRule>();
             rule->label = label;
             rule->kind = vault::ForwardKind::local;
             rule->bindPort = 8080;
             rule->destAddress = QStringLiteral("localhost");
             rule->destPort = 80;
             data.add(rule);
             return rule->id;
         },
         [](vault::AppData &data, const QString &id) {
             for (const auto &rule : data.portRules)
                 if (rule->id == id) rule->destAddress = QStringLiteral("deploy");
             data.changed(id);
         },
         QStringLiteral("tunnel-"), QStringLiteral("tunnel-swipe-")},
        {"workgroups",
         [](app::AppController &c) -> QWidget * {
             auto *service = new teams::WorkgroupService(c);
             auto *page = new mobile::teams::WorkgroupsPhonePage(c, *service);
             service->setParent(page);
             return page;
         },
         [](vault::AppData &data, const QString &label) {
             auto workgroup = std::make_shared<vault::Workgroup>();
             workgroup->label = label;
             workgroup->windows.push_back(vault::SavedWindow{{vault::SavedTab{}}, std::nullopt});
             data.add(workgroup);
             return workgroup->id;
         },
         [](vault::AppData &data, const QString &id) {
             for (const auto &workgroup : data.workgroups)
                 if (workgroup->id == id) workgroup->windows.front().tabs.push_back(vault::SavedTab{});
             data.changed(id);
         },
         QStringLiteral("workgroup-open-"), QStringLiteral("workgroup-swipe-"), false, QStringLiteral("2 tabs")},
    };
}

// How a finger holds a card.
struct Hold {
    const char *name;
    std::function<void(SwipeRow *swipe, VaultCard *card)> hold;
    std::function<bool(SwipeRow *swipe, VaultCard *card)> holding;
    std::function<void(SwipeRow *swipe, VaultCard *card)> letGo;
};

std::vector<Hold> holds()
{
    return {
        {"swiped open",
         [](SwipeRow *swipe, VaultCard *) {
             swipe->dragStart();
             swipe->dragUpdate(-200);
             swipe->dragEnd(0);
         },
         [](SwipeRow *swipe, VaultCard *) { return swipe->value() == 1.0; },
         [](SwipeRow *swipe, VaultCard *) { swipe->close(); }},
        {"pressed", [](SwipeRow *, VaultCard *card) { QTest::mousePress(card, Qt::LeftButton); },
         [](SwipeRow *, VaultCard *card) { return card->isDown(); },
         [](SwipeRow *, VaultCard *card) {
             // Moved off before it lifts, so the release neither taps nor opens the hold menu.
             QTest::mouseMove(card, QPoint(card->width() / 2, card->height() + 40));
             QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() + 40));
         }},
    };
}

class CardPagesHold : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        for (const vault::ListKind &kind :
             {vault::ListKind::servers(), vault::ListKind::keys(), vault::ListKind::commands(),
              vault::ListKind::tunnels(), vault::ListKind::workgroups()})
            vault::ListChoices::set(kind, vault::ItemView::list, vault::ItemSort::nameAsc, vault::ItemGroupBy::none);
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = false; });
        harness.openWindow();
    }
    void TearDown() override
    {
        harness.closeWindow();
        for (const vault::ListKind &kind :
             {vault::ListKind::servers(), vault::ListKind::keys(), vault::ListKind::commands(),
              vault::ListKind::tunnels(), vault::ListKind::workgroups()})
            vault::ListChoices::set(kind, vault::ItemView::tiles, vault::ItemSort::nameAsc, vault::ItemGroupBy::none);
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.autoSave = true; });
        kit::Motion::setReduced(false);
    }
    QPoint placeOf(QWidget *w) const { return w->mapTo(&harness.window, QPoint(0, 0)); }

    pages_test::Harness harness;
};

TEST_F(CardPagesHold, AHeldCardStaysWhileOthersChange)
{
    for (const Kind &kind : kinds())
        for (const Hold &hold : holds()) {
            const std::string name = std::string(kind.name) + ", " + hold.name;
            vault::AppData data;
            app::AppController controller(data);
            QHash<QString, QString> ids;
            const auto add = [&](const QString &label) { ids.insert(label, kind.add(data, label)); };
            add(QStringLiteral("bravo"));
            add(QStringLiteral("charlie"));
            QWidget *page = kind.open(controller);
            harness.push(page);
            const auto keyOf = [&](const QString &prefix, const QString &label) {
                return prefix + (kind.byId ? ids.value(label) : label);
            };
            const auto swipeOf = [&](const QString &label) { return harness.find<SwipeRow>(keyOf(kind.swipe, label)); };
            const auto cardOf = [&](const QString &label) { return harness.find<VaultCard>(keyOf(kind.card, label)); };
            QPointer<SwipeRow> swipe = swipeOf(QStringLiteral("bravo"));
            QPointer<VaultCard> card = cardOf(QStringLiteral("bravo"));
            ASSERT_TRUE(swipe && card) << name;
            hold.hold(swipe, card);
            ASSERT_TRUE(hold.holding(swipe, card)) << name;
            const QPoint place = placeOf(card);

            // Live changes of other cards: one comes above the held one, one beside it changes.
            {
                vault::AppData::Batch batch(data);
                add(QStringLiteral("alpha"));
                kind.change(data, ids.value(QStringLiteral("charlie")));
            }
            harness.settle();
            ASSERT_TRUE(swipe && card) << name << ": the held card was taken from under the finger";
            EXPECT_EQ(swipeOf(QStringLiteral("bravo")), swipe.data()) << name;
            EXPECT_TRUE(hold.holding(swipe, card)) << name << ": the hold was lost";
            EXPECT_EQ(placeOf(card), place) << name << ": the held card moved";
            EXPECT_FALSE(cardOf(QStringLiteral("alpha"))) << name << ": a card came above the held one";
            ASSERT_TRUE(cardOf(QStringLiteral("charlie"))) << name;
            EXPECT_TRUE(cardOf(QStringLiteral("charlie"))->parts().subtitle.contains(kind.changed))
                << name << ": the card beside it follows the vault at once";

            hold.letGo(swipe, card);
            harness.settle();
            const QStringList shown{keyOf(kind.card, QStringLiteral("alpha")),
                                    keyOf(kind.card, QStringLiteral("bravo")),
                                    keyOf(kind.card, QStringLiteral("charlie"))};
            QStringList titles = harness.titles(kind.card);
            titles.removeIf([&](const QString &key) { return !shown.contains(key); });
            EXPECT_EQ(titles, shown) << name << ": the list follows the vault once let go";
            EXPECT_EQ(cardOf(QStringLiteral("bravo")), card.data()) << name << ": the card let go kept its widget";
            harness.navigator->pop();
            harness.settle();
        }
}

} // namespace card_pages_hold_test
