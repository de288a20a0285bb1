// The phone connect view: what it shows while connecting and after a failure, the Telnet wait,
// the missing Edit button for a server not in the vault, the copy with its haptic and toast, and
// its colours on both palettes; screenshots in the build tree.
#include "tests/app/sessions/SessionFakes.h"

#include "app/connections/views/ConnectCurtain.h"
#include "app/sessions/AppController.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "mobile/connections/connect/PhoneConnectView.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneToast.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using mobile::connections::PhoneConnectView;
using testing_support::spinUntil;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

bool shown(QWidget *root, const QString &key)
{
    QWidget *w = root->findChild<QWidget *>(key);
    return w && w->isVisibleTo(root);
}

struct World {
    vault::AppData data;
    std::shared_ptr<FakeCore> fake = std::make_shared<FakeCore>();
    app::AppController c{data};
    World()
    {
        c.setSessionCore(fake);
        c.setControllerCore(std::make_shared<FakeControllerCore>());
    }
    ~World()
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        settle();
        testing_support::awaitTask(c.connectionHistory().flushed(), 30000);
    }
    std::shared_ptr<vault::Host> host(const QString &address, int port, bool save)
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QStringLiteral("root");
        data.identities.push_back(identity);
        auto h = std::make_shared<vault::Host>();
        h->label = QStringLiteral("Build box");
        h->address = address;
        h->ssh.port = port;
        h->ssh.identityId = identity->id;
        if (save) data.hosts.push_back(h);
        return h;
    }
};

} // namespace

TEST(PhoneConnectView, ConnectingThenFailedWithItsButtonsOnBothPalettes)
{
    World w;
    auto host = w.host(QStringLiteral("build.example"), 2222, true);
    w.c.connect(host);
    app::TerminalTab *tab = w.c.tabs().back().get();
    const uint64_t id = tab->pane().session().id();
    int closed = 0, edited = 0;
    for (const kit::Palette *palette : {&kit::Palette::dark(), &kit::Palette::light()}) {
        const bool dark = palette->brightness == kit::Brightness::dark;
        PhoneConnectView view(
            w.c, *tab, tab->pane(), *palette, QColor::fromRgba(palette->paper), [&] { ++closed; }, [&] { ++edited; });
        view.resize(390, 780);
        view.show();
        settle();
        if (dark) {
            EXPECT_EQ(view.objectName(), QStringLiteral("connect-screen"));
            EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("connect-address"))->text(),
                      QStringLiteral("root@build.example:2222"));
            EXPECT_TRUE(shown(&view, "connect-cancel"));
            EXPECT_TRUE(shown(&view, "connect-steps"));
            EXPECT_FALSE(shown(&view, "banner-reconnect"));
            EXPECT_TRUE(view.grab().save(outputPath(QStringLiteral("phone-connecting-dark.png"))));
            view.findChild<QAbstractButton *>(QStringLiteral("connect-cancel"))->click();
            EXPECT_EQ(closed, 1);
            w.fake->streams.at(id).push(wire::TerminalEventStage{"Connecting to build.example:2222"});
            w.fake->closeWith(id, std::string("Connection refused"));
            ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::closed; }));
            settle();
        }
        EXPECT_EQ(view.objectName(), QStringLiteral("connect-failed"));
        EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("connect-error-title"))->text(),
                  QStringLiteral("The server refused the connection on port 2222"));
        EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("connect-error-place"))->text(),
                  QStringLiteral("Build box  root@build.example:2222"));
        EXPECT_FALSE(shown(&view, "connect-cancel"));
        EXPECT_TRUE(shown(&view, "banner-reconnect") && shown(&view, "banner-close") && shown(&view, "banner-edit"));
        EXPECT_TRUE(view.steps()->markKeys().contains(QStringLiteral("connect-step-failed-connect")));
        EXPECT_TRUE(view.helpAddress().endsWith(QStringLiteral("/docs/troubleshooting/connection-refused/")));
        EXPECT_NEAR(PhoneConnectView::tintOf(*palette).alphaF(), dark ? 0.16 : 0.09, 0.01);
        EXPECT_TRUE(
            view.grab().save(outputPath(QStringLiteral("phone-connect-failed-%1.png").arg(dark ? "dark" : "light"))));
        view.findChild<QAbstractButton *>(QStringLiteral("banner-edit"))->click();
    }
    EXPECT_EQ(edited, 2);
}

// A server with a long name, user and address: the failed view stays within a phone's width and
// shows its reason; the name and the place are cut with an ellipsis.
TEST(PhoneConnectView, ALongNamedServersFailureFitsThePhoneAndSaysWhy)
{
    World w;
    auto host = w.host(
        QStringLiteral("very-long-hostname-of-a-build-box.internal.example-datacenter-eu-west.localdomain"), 2222,
        true);
    host->label = QStringLiteral("Production database primary replica in the Frankfurt datacenter rack 42");
    w.data.identity(host->ssh.identityId)->username = QStringLiteral("administrator-with-long-name");
    w.c.connect(host);
    app::TerminalTab *tab = w.c.tabs().back().get();
    const uint64_t id = tab->pane().session().id();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new PhoneConnectView(
        w.c, *tab, tab->pane(), kit::Palette::dark(), QColor::fromRgba(kit::Palette::dark().paper), [] {}, [] {});
    column->addWidget(view);
    window.resize(430, 932);
    window.show();
    settle();
    w.fake->closeWith(id, std::string("Connection refused"));
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::closed; }));
    settle();
    EXPECT_LE(window.minimumSizeHint().width(), 430) << "the page asks for more than the phone's width";
    EXPECT_EQ(window.width(), 430);
    auto *title = view->findChild<QLabel *>(QStringLiteral("connect-error-title"));
    ASSERT_TRUE(title && title->isVisibleTo(&window));
    EXPECT_FALSE(title->text().isEmpty());
    const QRect titleRect(title->mapTo(&window, QPoint(0, 0)), title->size());
    EXPECT_TRUE(window.rect().contains(titleRect)) << "the reason lies off the screen";
    for (const char *key : {"connect-name", "connect-error-place"}) {
        auto *label = view->findChild<QLabel *>(QString::fromLatin1(key));
        ASSERT_TRUE(label) << key;
        EXPECT_LE(label->mapTo(&window, QPoint(label->width(), 0)).x(), 430) << key;
    }
    EXPECT_TRUE(window.grab().save(outputPath(QStringLiteral("phone-connect-failed-long-name.png"))));
}

TEST(PhoneConnectView, TelnetWaitKeepsTheLogButtonAndUnsavedServersCannotBeEdited)
{
    World w;
    auto host = w.host(QStringLiteral("router"), 23, false);
    host->protocol = vault::HostProtocol::telnet;
    w.c.connect(host);
    app::TerminalTab *tab = w.c.tabs().back().get();
    terminal::TerminalSession &session = tab->pane().session();
    PhoneConnectView view(
        w.c, *tab, tab->pane(), kit::Palette::dark(), Qt::black, [] {}, nullptr);
    view.resize(390, 780);
    view.show();
    settle();
    // Without an asker the warning is refused at once: the failure shows.
    ASSERT_EQ(session.state(), terminal::SessionState::closed);
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("connect-error-title"))->text(),
              QStringLiteral("Could not connect to router"));
    EXPECT_FALSE(shown(&view, "connect-steps")) << "Telnet shows no steps";
    EXPECT_FALSE(shown(&view, "banner-edit")) << "not in the vault";

    std::vector<mobile::HapticKind> played;
    mobile::Haptic::setPlayer([&](mobile::HapticKind kind) { played.push_back(kind); });
    view.findChild<QAbstractButton *>(QStringLiteral("connect-details"))->click();
    settle();
    ASSERT_TRUE(shown(&view, "connect-log"));
    view.findChild<QAbstractButton *>(QStringLiteral("connect-log-copy"))->click();
    settle();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Not connected: Telnet was not confirmed.")));
    EXPECT_EQ(played, std::vector<mobile::HapticKind>{mobile::HapticKind::success});
    ASSERT_TRUE(mobile::PhoneToast::current(&view));
    mobile::Haptic::setPlayer(nullptr);

    // While waiting for the user's word: no Cancel, the log button stays.
    auto second = w.host(QStringLiteral("router2"), 22, true);
    w.c.connect(second);
    app::TerminalTab *waiting = w.c.tabs().back().get();
    waiting->pane().session().setAwaitingConfirmation(true);
    PhoneConnectView waitView(
        w.c, *waiting, waiting->pane(), kit::Palette::light(), Qt::white, [] {}, [] {});
    waitView.resize(390, 780);
    waitView.show();
    settle();
    EXPECT_FALSE(shown(&waitView, "connect-cancel"));
    EXPECT_TRUE(shown(&waitView, "connect-log-toggle"));
    waiting->pane().session().setAwaitingConfirmation(false);
    settle();
    EXPECT_TRUE(shown(&waitView, "connect-cancel"));
}

TEST(PhoneConnectView, TheCurtainBuildsTheViewWhenItCovers)
{
    World w;
    auto host = w.host(QStringLiteral("build.example"), 22, true);
    w.c.connect(host);
    app::TerminalTab *tab = w.c.tabs().back().get();
    QWidget page;
    page.resize(390, 780);
    auto *curtain = mobile::connections::phoneConnectCurtain(
        w.c, *tab, tab->pane(), kit::Palette::light(), Qt::white, [] {}, nullptr);
    curtain->setParent(&page);
    curtain->setGeometry(page.rect());
    page.show();
    EXPECT_FALSE(curtain->view()) << "nothing is built before the curtain covers";
    curtain->follow(true);
    settle();
    ASSERT_TRUE(curtain->view());
    EXPECT_TRUE(qobject_cast<PhoneConnectView *>(curtain->view()));
    EXPECT_TRUE(curtain->isVisible());
}
