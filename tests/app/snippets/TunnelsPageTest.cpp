// The desktop tunnels page over a manager with a core of the test's own: the empty state beside
// an open inspector, rows and tiles with their status and route (the live port once open, the
// error when failed), search by every word, sorting and grouping, start and stop from the action,
// the inspector (its port and required-field checks, the warning beyond loopback, a dynamic rule
// without destination, a saved new rule, duplicate and delete), and the wizard through its dialog;
// screenshots in dark and light.

#include "app/connections/tools/ToolConnection.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Field.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/sessions/AppController.h"
#include "app/tunnels/PortForwardingPage.h"
#include "app/tunnels/TunnelInspector.h"
#include "app/tunnels/TunnelWizard.h"
#include "app/tunnels/service/TunnelManager.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/ListChoices.h"
#include "data/vault/PortRule.h"
#include "l10n/gen/Texts.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;
using tunnels::PortForwardingPage;
using tunnels::TunnelManager;
using tunnels::TunnelStatus;

namespace tunnels_page_test {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

// Types over what a field holds, as a user does.
void retype(QLineEdit *editor, const QString &text)
{
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(editor, text);
}

class TunnelPageCore final : public tunnels::TunnelCore {
public:
    std::vector<core::EventStream<wire::TunnelEvent>> streams;
    QCoro::Task<std::shared_ptr<app::ToolConnection>> open(app::ToolConnections &,
                                                           std::shared_ptr<vault::Host> host) override
    {
        co_return std::make_shared<app::ToolConnection>(++_id, host, std::nullopt);
    }
    uint64_t newToolId() override { return ++_id; }
    core::EventStream<wire::TunnelEvent> start(uint64_t, uint64_t, uint8_t, const QString &, uint16_t, const QString &,
                                               uint16_t) override
    {
        streams.emplace_back();
        return streams.back();
    }
    QCoro::Task<void> stop(uint64_t) override { co_return; }
    QCoro::Task<void> close(std::shared_ptr<app::ToolConnection>) override { co_return; }

private:
    uint64_t _id = 0;
};

class TunnelsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        // Rows unless a test asks for tiles.
        vault::ListChoices::set(vault::ListKind::tunnels(), vault::ItemView::list, vault::ItemSort::nameAsc,
                                vault::ItemGroupBy::none);
        host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("db box");
        host->address = QStringLiteral("10.0.0.5");
        data.hosts.push_back(host);
    }
    std::shared_ptr<vault::PortRule> addRule(const QString &label, vault::ForwardKind kind, int bindPort, int destPort)
    {
        auto r = std::make_shared<vault::PortRule>();
        r->label = label;
        r->kind = kind;
        r->hostId = host->id;
        r->bindPort = bindPort;
        if (kind != vault::ForwardKind::dynamic) {
            r->destAddress = QStringLiteral("localhost");
            r->destPort = destPort;
        }
        data.portRules.push_back(r);
        return r;
    }
    PortForwardingPage *makePage()
    {
        page = std::make_unique<PortForwardingPage>(PortForwardingPage::Services(controller), &manager);
        page->resize(1100, 560);
        page->show();
        QCoreApplication::processEvents();
        return page.get();
    }
    template<class W = QWidget> W *find(const QString &name)
    {
        QCoreApplication::processEvents();
        // Views made anew leave the old ones to deleteLater, which no loop of the test runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (W *w : page->window()->findChildren<W *>(name))
            if (w->isVisible()) return w;
        return page->window()->findChild<W *>(name);
    }
    void click(const QString &name)
    {
        QWidget *w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
        settle();
    }
    void settle()
    {
        spinUntil([] { return false; }, 30);
    }
    void shoot(const QString &name)
    {
        for (kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(b);
            settle();
            const QString file = outputDir() + QStringLiteral("/tunnels-") + name +
                (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(page->grab().save(file)) << file.toStdString();
        }
    }

    vault::AppData data;
    app::AppController controller{data};
    std::shared_ptr<TunnelPageCore> core = std::make_shared<TunnelPageCore>();
    TunnelManager manager{controller, core};
    std::shared_ptr<vault::Host> host;
    std::unique_ptr<PortForwardingPage> page;
};

TEST_F(TunnelsPage, WithoutRulesShowsTheEmptyStateAndNoSearch)
{
    makePage();
    EXPECT_NE(find(QStringLiteral("tunnels-empty")), nullptr);
    EXPECT_FALSE(find(QStringLiteral("tunnels-search"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("tunnels-options"))->isVisible());
    EXPECT_NE(find(QStringLiteral("new-tunnel")), nullptr);
    shoot(QStringLiteral("empty"));

    // With the inspector open the empty state stays whole beside it.
    page->edit(nullptr);
    settle();
    QWidget *empty = find(QStringLiteral("tunnels-empty"));
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(page->inspector(), nullptr);
    const QRect emptyBox(empty->mapTo(page.get(), QPoint(0, 0)), empty->size());
    const int inspectorLeft = page->inspector()->mapTo(page.get(), QPoint(0, 0)).x();
    EXPECT_LE(emptyBox.right(), inspectorLeft) << "the empty state runs under the inspector";
    for (auto *label : empty->findChildren<QLabel *>()) {
        if (!label->wordWrap()) continue;
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
    }
    shoot(QStringLiteral("empty-inspector"));
}

TEST_F(TunnelsPage, RowsShowStatusRouteAndErrorAndToggleTheirTunnel)
{
    auto db = addRule(QStringLiteral("DB"), vault::ForwardKind::local, 5432, 5432);
    auto socks = addRule(QString(), vault::ForwardKind::dynamic, 0, 0);
    auto web = addRule(QStringLiteral("Web"), vault::ForwardKind::remote, 8080, 3000);
    makePage();
    auto *route = find<kit::ElidedText>(QStringLiteral("tunnel-route-") + db->id);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->text(), QStringLiteral("127.0.0.1:5432 to localhost:5432 through db box"));
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-route-") + socks->id)->text(),
              QStringLiteral("SOCKS on 127.0.0.1:0 through db box"));
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-route-") + web->id)->text(),
              QStringLiteral("db box port 8080 to localhost:3000"));
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-status-") + db->id)->text(), QStringLiteral("Closed"));

    // Start from the row's action: opening, then open on the port the core bound.
    QTest::mouseClick(find(QStringLiteral("tunnel-toggle-") + socks->id), Qt::LeftButton);
    settle();
    EXPECT_EQ(manager.statusOf(socks->id), TunnelStatus::opening);
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-status-") + socks->id)->text(), QStringLiteral("Opening"));
    ASSERT_EQ(core->streams.size(), 1u);
    core->streams[0].push(wire::TunnelEventActive{41080});
    settle();
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-status-") + socks->id)->text(), QStringLiteral("Open"));
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-route-") + socks->id)->text(),
              QStringLiteral("SOCKS on 127.0.0.1:41080 through db box"));

    // A failure shows its error in place of the route.
    QTest::mouseClick(find(QStringLiteral("tunnel-toggle-") + web->id), Qt::LeftButton);
    settle();
    ASSERT_EQ(core->streams.size(), 2u);
    core->streams[1].push(wire::TunnelEventFailed{"The server refused to listen on 127.0.0.1 port 8080"});
    settle();
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-status-") + web->id)->text(), QStringLiteral("Failed"));
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("tunnel-route-") + web->id)->text(),
              QStringLiteral("The server refused to listen on 127.0.0.1 port 8080"));
    shoot(QStringLiteral("rows"));

    // Stop from the action.
    QTest::mouseClick(find(QStringLiteral("tunnel-toggle-") + socks->id), Qt::LeftButton);
    settle();
    EXPECT_EQ(manager.statusOf(socks->id), TunnelStatus::closed);

    // Every word of the query must occur.
    auto *search = find<kit::DeskSearchField>(QStringLiteral("tunnels-search"));
    retype(search->field()->editor(), QStringLiteral("5432 db"));
    settle();
    EXPECT_NE(find(QStringLiteral("tunnel-") + db->id), nullptr);
    EXPECT_EQ(find(QStringLiteral("tunnel-") + web->id), nullptr);
    retype(search->field()->editor(), QStringLiteral("socks"));
    settle();
    EXPECT_NE(find(QStringLiteral("tunnel-") + socks->id), nullptr);
    EXPECT_EQ(find(QStringLiteral("tunnel-") + db->id), nullptr);
}

TEST_F(TunnelsPage, TheInspectorChecksPortsAndSavesANewRule)
{
    makePage();
    page->edit(nullptr);
    settle();
    auto *inspector = page->inspector();
    ASSERT_NE(inspector, nullptr);
    // Nothing chosen yet: refused, with the required marks.
    EXPECT_FALSE(inspector->save());
    settle();
    EXPECT_NE(find(QStringLiteral("tunnel-server-required")), nullptr);
    EXPECT_EQ(find<kit::Field>(QStringLiteral("tunnel-dest-port"))->error(), QStringLiteral("Required"));
    EXPECT_TRUE(data.portRules.empty());

    auto type = [this](const QString &name, const QString &text) {
        auto *field = find<kit::Field>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        retype(field->editor(), text);
    };
    type(QStringLiteral("tunnel-bind-port"), QStringLiteral("0"));
    EXPECT_EQ(find<kit::Field>(QStringLiteral("tunnel-bind-port"))->error(), QStringLiteral("From 1 to 65535"));
    type(QStringLiteral("tunnel-bind-port"), QString());
    EXPECT_EQ(find<kit::Field>(QStringLiteral("tunnel-bind-port"))->error(), QString());
    type(QStringLiteral("tunnel-bind"), QStringLiteral(" 0.0.0.0 "));
    EXPECT_TRUE(find(QStringLiteral("tunnel-open-warning"))->isVisible());
    type(QStringLiteral("tunnel-bind"), QString());
    EXPECT_EQ(inspector->draft().bindAddress, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(find(QStringLiteral("tunnel-open-warning"))->isVisible());
    shoot(QStringLiteral("inspector"));

    type(QStringLiteral("tunnel-name"), QStringLiteral("Postgres"));
    type(QStringLiteral("tunnel-dest"), QStringLiteral("  db.internal "));
    type(QStringLiteral("tunnel-dest-port"), QStringLiteral("5432"));
    // The server is picked through its choice; the draft takes the host's id.
    const_cast<vault::PortRule &>(inspector->draft()).hostId = host->id;
    ASSERT_TRUE(inspector->save());
    ASSERT_EQ(data.portRules.size(), 1u);
    const auto &saved = *data.portRules[0];
    EXPECT_EQ(saved.label, QStringLiteral("Postgres"));
    EXPECT_EQ(saved.destAddress, QStringLiteral("db.internal"));
    EXPECT_EQ(saved.destPort, 5432);
    EXPECT_EQ(saved.bindPort, 0);
    EXPECT_EQ(saved.bindAddress, QStringLiteral("127.0.0.1"));
}

TEST_F(TunnelsPage, ADynamicRuleNeedsNoDestination)
{
    auto socks = addRule(QStringLiteral("Proxy"), vault::ForwardKind::dynamic, 1080, 0);
    makePage();
    page->edit(socks);
    settle();
    EXPECT_EQ(find(QStringLiteral("tunnel-dest")), nullptr);
    EXPECT_NE(find(QStringLiteral("tunnel-remove")), nullptr) << "a saved rule has the Advanced section";
    ASSERT_TRUE(page->inspector()->save());
}

TEST_F(TunnelsPage, TilesShowTheShortRouteAndGroupBySortAndServer)
{
    auto other = std::make_shared<vault::Host>();
    other->label = QStringLiteral("web box");
    other->address = QStringLiteral("10.0.0.6");
    data.hosts.push_back(other);
    auto db = addRule(QStringLiteral("DB"), vault::ForwardKind::local, 5432, 5432);
    auto socks = addRule(QStringLiteral("Proxy"), vault::ForwardKind::dynamic, 0, 0);
    auto web = addRule(QStringLiteral("Web"), vault::ForwardKind::remote, 8080, 3000);
    web->hostId = other->id;
    auto loose = addRule(QString(), vault::ForwardKind::local, 6000, 22);
    loose->hostId.reset();
    vault::ListChoices::set(vault::ListKind::tunnels(), vault::ItemView::tiles, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::none);
    makePage();
    auto *tile = find<kit::DeskTile>(QStringLiteral("tunnel-") + db->id);
    ASSERT_NE(tile, nullptr) << "tiles are the default view";
    EXPECT_EQ(tile->options().title, QStringLiteral("DB"));
    EXPECT_EQ(tile->options().subtitle, QStringLiteral("L 5432 \u2192 localhost:5432"));
    EXPECT_EQ(find<kit::DeskTile>(QStringLiteral("tunnel-") + web->id)->options().subtitle,
              QStringLiteral("R 8080 \u2192 localhost:3000"));
    EXPECT_EQ(find<kit::DeskTile>(QStringLiteral("tunnel-") + loose->id)->options().title,
              QStringLiteral("New tunnel"));

    // A start from the tile's footer; the bound port replaces port 0 once open.
    click(QStringLiteral("tunnel-toggle-") + socks->id);
    ASSERT_EQ(core->streams.size(), 1u);
    core->streams[0].push(wire::TunnelEventActive{41080});
    settle();
    EXPECT_EQ(find<kit::DeskTile>(QStringLiteral("tunnel-") + socks->id)->options().subtitle,
              QStringLiteral("D 41080"));
    shoot(QStringLiteral("tiles"));

    // The section headers: the list's texts outside its tiles, less the counts.
    auto sectionTitles = [this] {
        QStringList titles;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *list = find(QStringLiteral("tunnels-list"));
        if (!list) return titles;
        for (auto *text : list->findChildren<kit::ElidedText *>()) {
            bool inTile = false;
            for (QWidget *up = text->parentWidget(); up && up != list; up = up->parentWidget())
                inTile = inTile || qobject_cast<kit::DeskTile *>(up);
            bool number = false;
            text->text().toInt(&number);
            if (!inTile && !number) titles << text->text();
        }
        return titles;
    };
    auto order = [this] {
        QStringList names;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto tiles = page->findChildren<kit::DeskTile *>();
        std::sort(tiles.begin(), tiles.end(), [this](QWidget *a, QWidget *b) {
            const QPoint pa = a->mapTo(page.get(), QPoint()), pb = b->mapTo(page.get(), QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        for (auto *t : tiles) names << t->options().title;
        return names;
    };
    struct Case {
        vault::ItemSort sort;
        vault::ItemGroupBy groupBy;
        QStringList titles;
        QStringList order;
    };
    const Case cases[] = {
        {vault::ItemSort::nameAsc, vault::ItemGroupBy::none, {}, {"DB", "New tunnel", "Proxy", "Web"}},
        {vault::ItemSort::nameDesc, vault::ItemGroupBy::none, {}, {"Web", "Proxy", "New tunnel", "DB"}},
        {vault::ItemSort::type, vault::ItemGroupBy::none, {}, {"Proxy", "DB", "New tunnel", "Web"}},
        {vault::ItemSort::nameAsc,
         vault::ItemGroupBy::type,
         {"DYNAMIC", "LOCAL", "REMOTE"},
         {"Proxy", "DB", "New tunnel", "Web"}},
        {vault::ItemSort::nameAsc,
         vault::ItemGroupBy::server,
         {"DB BOX", "WEB BOX", "NO SERVER"},
         {"DB", "Proxy", "Web", "New tunnel"}},
    };
    for (const Case &c : cases) {
        vault::ListChoices::set(vault::ListKind::tunnels(), vault::ItemView::tiles, c.sort, c.groupBy);
        settle();
        QStringList titles = sectionTitles();
        for (QString &title : titles) title = title.toUpper();
        if (!c.titles.isEmpty()) {
            EXPECT_EQ(titles, c.titles) << vault::ListChoices::nameOf(c.groupBy).toStdString();
        }
        EXPECT_EQ(order(), c.order) << vault::ListChoices::nameOf(c.sort).toStdString() << " "
                                    << vault::ListChoices::nameOf(c.groupBy).toStdString();
    }
    shoot(QStringLiteral("tiles-by-server"));
}

TEST_F(TunnelsPage, TheInspectorDuplicatesAndItsDeletedRuleCloses)
{
    auto web = addRule(QStringLiteral("Web"), vault::ForwardKind::local, 8000, 80);
    auto blank = addRule(QString(), vault::ForwardKind::local, 9000, 90);
    makePage();
    page->select(web);
    settle();
    page->duplicate(web);
    settle();
    ASSERT_EQ(data.portRules.size(), 3u);
    const auto copy = data.portRules.back();
    EXPECT_EQ(copy->label, QStringLiteral("Web copy"));
    EXPECT_EQ(copy->bindPort, 8000);
    ASSERT_NE(page->inspector(), nullptr);
    EXPECT_EQ(page->inspector()->stored(), copy) << "the copy opens as a saved rule";
    EXPECT_FALSE(page->inspector()->isNew());
    EXPECT_EQ(page->selected(), web->id) << "the selection stays";
    EXPECT_NE(find(QStringLiteral("tunnel-duplicate")), nullptr);

    // An unnamed rule's copy stays unnamed.
    page->duplicate(blank);
    settle();
    EXPECT_EQ(data.portRules.back()->label, QString());

    // The rule in the inspector deleted elsewhere: the inspector closes at the next build.
    const auto shown = page->inspector()->stored();
    std::erase(data.portRules, shown);
    data.changed(shown->id);
    settle();
    EXPECT_EQ(page->inspector(), nullptr);

    // An edit counts as a change; a save through the page's editing writes it.
    page->edit(web);
    settle();
    auto *name = find<kit::Field>(QStringLiteral("tunnel-name"));
    ASSERT_NE(name, nullptr);
    retype(name->editor(), QStringLiteral("Web 2"));
    EXPECT_TRUE(page->editing().entryEdit()->changed());
    auto *port = find<kit::Field>(QStringLiteral("tunnel-bind-port"));
    retype(port->editor(), QStringLiteral("80x"));
    EXPECT_EQ(port->error(), QStringLiteral("From 1 to 65535"));
    EXPECT_FALSE(page->inspector()->save()) << "a port text that is not a port is refused";
    EXPECT_EQ(web->label, QStringLiteral("Web"));
    retype(find<kit::Field>(QStringLiteral("tunnel-bind-port"))->editor(), QStringLiteral("8081"));
    ASSERT_TRUE(page->inspector()->save());
    EXPECT_EQ(web->label, QStringLiteral("Web 2"));
    EXPECT_EQ(web->bindPort, 8081);
    EXPECT_FALSE(page->editing().entryEdit()->changed());
}

TEST_F(TunnelsPage, TheWizardMakesAndStartsARule)
{
    makePage();
    click(QStringLiteral("new-tunnel"));
    ASSERT_NE(find(QStringLiteral("tunnel-wizard")), nullptr);
    shoot(QStringLiteral("wizard-kind"));
    click(QStringLiteral("wiz-kind-dynamic"));
    click(QStringLiteral("wiz-next"));
    auto *next = find<kit::ButtonFrame>(QStringLiteral("wiz-next"));
    EXPECT_FALSE(next->isEnabled()) << "no server chosen yet";
    click(QStringLiteral("wiz-host-") + host->id);
    EXPECT_TRUE(find<kit::ButtonFrame>(QStringLiteral("wiz-next"))->isEnabled());
    shoot(QStringLiteral("wizard-server"));
    click(QStringLiteral("wiz-next"));
    EXPECT_EQ(find(QStringLiteral("wiz-dest")), nullptr) << "a SOCKS proxy has no destination";
    auto *bind = find<kit::Field>(QStringLiteral("wiz-bind-port"));
    ASSERT_NE(bind, nullptr);
    retype(bind->editor(), QStringLiteral("abc"));
    EXPECT_FALSE(find<kit::ButtonFrame>(QStringLiteral("wiz-next"))->isEnabled()) << "letters count as 0";
    retype(bind->editor(), QStringLiteral("1081"));
    EXPECT_TRUE(find<kit::ButtonFrame>(QStringLiteral("wiz-next"))->isEnabled());
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("wiz-route-text"))->text(),
              QStringLiteral("SOCKS on 127.0.0.1:1081 through db box"));
    shoot(QStringLiteral("wizard-ports"));
    EXPECT_TRUE(data.portRules.empty()) << "nothing is stored before the last step";
    click(QStringLiteral("wiz-next"));
    ASSERT_EQ(data.portRules.size(), 1u);
    EXPECT_EQ(data.portRules[0]->label, QStringLiteral("Dynamic (SOCKS) 1081"));
    EXPECT_EQ(data.portRules[0]->kind, vault::ForwardKind::dynamic);
    EXPECT_EQ(data.portRules[0]->hostId, host->id);
    EXPECT_EQ(core->streams.size(), 1u) << "Open it now starts the tunnel";
    EXPECT_EQ(manager.statusOf(data.portRules[0]->id), TunnelStatus::opening);
    EXPECT_EQ(find(QStringLiteral("tunnel-wizard")), nullptr);
}

TEST_F(TunnelsPage, TheWizardSkippedOrDismissedStoresNothing)
{
    makePage();
    // Skip at the second step: an empty new rule in the inspector, not the wizard's.
    click(QStringLiteral("new-tunnel"));
    click(QStringLiteral("wiz-next"));
    click(QStringLiteral("wiz-host-") + host->id);
    click(QStringLiteral("wiz-skip"));
    EXPECT_EQ(find(QStringLiteral("tunnel-wizard")), nullptr);
    EXPECT_TRUE(data.portRules.empty());
    ASSERT_NE(page->inspector(), nullptr);
    EXPECT_TRUE(page->inspector()->isNew());
    EXPECT_EQ(page->inspector()->draft().hostId, std::nullopt);
    EXPECT_EQ(page->inspector()->draft().bindPort, 0);
    page->editing().cancelEntry();
    settle();

    // Cancel on the first step, Back on the later ones, and unticked Open it now.
    click(QStringLiteral("new-tunnel"));
    click(QStringLiteral("wiz-back"));
    EXPECT_EQ(find(QStringLiteral("tunnel-wizard")), nullptr);
    EXPECT_EQ(page->inspector(), nullptr);
    click(QStringLiteral("new-tunnel"));
    click(QStringLiteral("wiz-next"));
    click(QStringLiteral("wiz-back"));
    EXPECT_NE(find(QStringLiteral("wiz-kind-local")), nullptr) << "Back returns to the first step";
    click(QStringLiteral("wiz-next"));
    click(QStringLiteral("wiz-host-") + host->id);
    click(QStringLiteral("wiz-next"));
    find<QCheckBox>(QStringLiteral("wiz-start"))->setChecked(false);
    click(QStringLiteral("wiz-next"));
    ASSERT_EQ(data.portRules.size(), 1u);
    EXPECT_EQ(data.portRules[0]->label, QStringLiteral("Local 5432"));
    EXPECT_TRUE(core->streams.empty()) << "not opened";
}

} // namespace tunnels_page_test
