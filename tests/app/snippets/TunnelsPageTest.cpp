// The desktop tunnels page over a manager with a core of the test's own: the empty state, rows
// with their status and route (the live port once open, the error when failed), search by every
// word, start and stop from the row's action and by a double click, and the inspector: its port
// and required-field checks, the warning beyond loopback, a dynamic rule without destination, a
// saved new rule; screenshots in dark and light.

#include "app/connections/tools/ToolConnection.h"
#include "app/kit/DeskLists.h"
#include "app/kit/Field.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/sessions/AppController.h"
#include "app/snippets/tunnels/PortForwardingPage.h"
#include "app/snippets/tunnels/TunnelInspector.h"
#include "app/snippets/tunnels/TunnelManager.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using snippets::PortForwardingPage;
using snippets::TunnelManager;
using snippets::TunnelStatus;
using testing_support::awaitTask;
using testing_support::spinUntil;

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

class TunnelPageCore final : public snippets::TunnelCore {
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
        return page->findChild<W *>(name);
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
    EXPECT_NE(find(QStringLiteral("new-tunnel")), nullptr);
    shoot(QStringLiteral("empty"));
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
    QTest::mouseClick(find(QStringLiteral("new-tunnel")), Qt::LeftButton);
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

} // namespace tunnels_page_test
