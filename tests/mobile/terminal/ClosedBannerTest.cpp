// The closed banner on the desktop and on a phone: what it says and offers by how the session
// ended (a table over sessions closed through the session core's events), then a real session to
// a throw-away sshd dropped on the server's side: the lost banner with its countdown on the test
// clock, Stop, Try now and Reconnect, on the desktop pane (the banner the app's join sets) and on
// the phone card, with screenshots dark and light.
#include "app/workspace/ClosedBanner.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/workspace/JoinWorkspace.h"
#include "app/workspace/TabView.h"
#include "app/workspace/views/ClosedBannerState.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/terminal/JoinTerminalPieces.h"
#include "mobile/terminal/PhoneClosedBanner.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;
using testing_support::spinUntil;

namespace {

QString bannerOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void bannerSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

QStringList bannerButtonKeys(const workspace::ClosedBannerState &state)
{
    QStringList keys;
    for (const auto &b : state.buttons) keys << b.key + (b.primary ? QStringLiteral("*") : QString());
    return keys;
}

std::shared_ptr<vault::Host> bannerHost(vault::AppData &data, const QString &address, uint16_t port)
{
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QStringLiteral("ops");
    data.identities.push_back(identity);
    auto h = std::make_shared<vault::Host>();
    h->label = QStringLiteral("loopback");
    h->address = address;
    h->ssh.port = port;
    h->ssh.identityId = identity->id;
    data.hosts.push_back(h);
    return h;
}

// A touch press and release at the middle of a widget, as a finger taps it.
void bannerTap(QWidget *widget)
{
    static QPointingDevice *device = QTest::createTouchDevice();
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    QTest::touchEvent(widget->window(), device).press(0, at);
    QTest::touchEvent(widget->window(), device).release(0, at);
    bannerSettle();
}

} // namespace

TEST(ClosedBannerStates, TitleLinesAndButtonsFollowHowTheSessionEnded)
{
    appdata::DevicePrefs::shared().autoReconnect = false;
    vault::AppData data;
    AppController c(data);
    auto fake = std::make_shared<FakeCore>();
    c.setSessionCore(fake);
    c.setControllerCore(std::make_shared<FakeControllerCore>());
    c.setAsker(std::make_shared<FakeAsker>());
    using R = std::optional<ReconnectStop>;
    struct Case {
        const char *what;
        bool host, saved, tmux;
        std::optional<std::string> error;
        bool reconnection, gaveUp;
        R stop;
        const char *title, *desktopTitle;
        const char *buttons;
        bool phoneStatus, phoneError;
    } cases[] = {
        {"a clean close never offers Edit server",
         true,
         true,
         false,
         std::nullopt,
         false,
         false,
         {},
         "Connection closed",
         "Connection closed",
         "banner-close,banner-reconnect*",
         false,
         false},
        {"lost with reconnection running: countdown, Stop and Try now",
         true,
         true,
         false,
         std::string("the connection was lost"),
         true,
         false,
         {},
         "Connection lost",
         "Connection lost",
         "banner-retry-stop,banner-retry-now*",
         true,
         false},
        {"lost after Stop: Close, Edit server, Reconnect", true, true, false, std::string("the connection was lost"),
         true, false, R(ReconnectStop::login), "Connection lost", "Connection lost",
         "banner-close,banner-edit,banner-reconnect*", true, false},
        {"a kept tmux pane lost",
         true,
         true,
         true,
         std::string("the connection was lost"),
         false,
         false,
         {},
         "Connection lost. The session keeps running on the server.",
         "Connection lost. The session keeps running on the server.",
         "banner-close,banner-edit,banner-reconnect*",
         false,
         false},
        {"the kept session gone on the server", true, true, true, std::string("the connection was lost"), true, false,
         R(ReconnectStop::sessionGone), "Connection lost", "Connection lost", "banner-close,banner-new-session*", true,
         false},
        {"gave up after the last attempt",
         true,
         true,
         false,
         std::string("the connection was lost"),
         true,
         true,
         {},
         "Connection lost",
         "Connection lost",
         "banner-close,banner-edit,banner-reconnect*",
         true,
         false},
        {"failed with a reconnection: the phone shows its status, not the error",
         true,
         true,
         false,
         std::string("Permission denied"),
         true,
         true,
         {},
         "Connection failed",
         "Connection failed: Permission denied",
         "banner-close,banner-edit,banner-reconnect*",
         true,
         false},
        {"a host deleted since offers no Edit server",
         true,
         false,
         false,
         std::string("the connection was lost"),
         true,
         true,
         {},
         "Connection lost",
         "Connection lost",
         "banner-close,banner-reconnect*",
         true,
         false},
        {"a local terminal never offers Edit server",
         false,
         false,
         false,
         std::string("the connection was lost"),
         false,
         false,
         {},
         "Connection lost",
         "Connection lost",
         "banner-close,banner-reconnect*",
         false,
         false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.host) {
            auto host = bannerHost(data, QStringLiteral("10.0.0.9"), 22);
            c.connect(host);
            if (!k.saved) data.hosts.clear();
        } else {
            c.openLocal();
        }
        TerminalTab *tab = c.tabs().back().get();
        TerminalPane &pane = tab->pane();
        const uint64_t id = pane.session().id();
        ASSERT_TRUE(spinUntil([&] { return fake->streams.count(id) > 0; }));
        fake->connect(id);
        fake->closeWith(id, k.error);
        ASSERT_TRUE(spinUntil([&] { return pane.session().state() == terminal::SessionState::closed; }));
        pane.hasTmuxLink = k.tmux;
        if (k.reconnection) {
            pane.reconnection = std::make_unique<Reconnection>();
            pane.reconnection->gaveUp = k.gaveUp;
            pane.reconnection->stop = k.stop;
        }
        const bool saved = pane.host() && data.host(pane.host()->id);
        EXPECT_TRUE(workspace::closedBannerShown(pane));
        const auto phone = workspace::closedBannerState(pane, saved, workspace::BannerForm::phone, "en");
        const auto desk = workspace::closedBannerState(pane, saved, workspace::BannerForm::desktop, "en");
        EXPECT_EQ(phone.title, QString::fromUtf8(k.title));
        EXPECT_EQ(desk.title, QString::fromUtf8(k.desktopTitle));
        EXPECT_EQ(bannerButtonKeys(phone).join(','), QString::fromUtf8(k.buttons));
        EXPECT_EQ(bannerButtonKeys(desk), bannerButtonKeys(phone)) << "both forms decide alike";
        EXPECT_EQ(phone.statusLine, k.phoneStatus);
        EXPECT_EQ(!phone.errorLine.isEmpty(), k.phoneError);
        EXPECT_EQ(desk.statusLine, k.reconnection && k.error == std::string("the connection was lost"));
        c.closeTab(tab);
        data.hosts.clear();
    }

    // A failure that is not a lost connection, with no reconnection, is the curtain's: no banner.
    c.openLocal();
    TerminalPane &failed = c.tabs().back()->pane();
    ASSERT_TRUE(spinUntil([&] { return fake->streams.count(failed.session().id()) > 0; }));
    fake->closeWith(failed.session().id(), std::string("The session failed: no such key\x1b[31m"));
    ASSERT_TRUE(spinUntil([&] { return failed.session().state() == terminal::SessionState::closed; }));
    EXPECT_FALSE(workspace::closedBannerShown(failed));
    const auto phone = workspace::closedBannerState(failed, false, workspace::BannerForm::phone, "en");
    EXPECT_EQ(phone.errorLine, QStringLiteral("The session failed: no such key")) << "cleaned of escapes";
    EXPECT_EQ(workspace::closedBannerState(failed, false, workspace::BannerForm::phone, "fr").title,
              QStringLiteral("Échec de la connexion"));
    c.closeTab(c.tabs().back().get());
    appdata::DevicePrefs::shared().autoReconnect = true;
}

namespace {

void bannerInitCore()
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
}

// A controller over the real core with a clock moved by hand and dialogs that say yes, signed in
// to the sshd with its user key.
struct BannerWorld {
    vault::AppData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};

    BannerWorld()
    {
        bannerInitCore();
        c.setClock(clock);
        c.setAsker(asker);
        appdata::DevicePrefs::shared().autoReconnect = true;
    }
    ~BannerWorld()
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    std::shared_ptr<vault::Host> host(const qv::test::TestSshd &sshd)
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(sshd.userName());
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("test key");
        key->privateKey = QString::fromStdString(sshd.userPrivateKey());
        data.keys.push_back(key);
        identity->keyId = key->id;
        data.identities.push_back(identity);
        auto h = bannerHost(data, QString::fromStdString(sshd.address()), sshd.port());
        h->ssh.identityId = identity->id;
        return h;
    }
    bool connected(const TerminalTab &tab) const
    {
        return tab.pane().session().state() == terminal::SessionState::connected;
    }
};

QString bannerLabel(QWidget *banner, const char *name)
{
    auto *label = banner->findChild<QLabel *>(QLatin1String(name));
    return label && label->isVisible() ? label->text() : QString();
}

QStringList bannerVisibleButtons(QWidget *banner)
{
    QList<QAbstractButton *> buttons = banner->findChildren<QAbstractButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton *a, QAbstractButton *b) { return a->geometry().left() < b->geometry().left(); });
    QStringList out;
    for (QAbstractButton *b : buttons)
        if (b->isVisible() && !b->objectName().isEmpty()) out << b->objectName();
    return out;
}

} // namespace

TEST(ClosedBannerLive, ADroppedSessionCountsDownAndReconnectsOnDesktopAndPhone)
{
    qv::test::TestSshd sshd;
    sshd.start();
    BannerWorld w;
    workspace::joinWorkspace();
    ASSERT_TRUE(workspace::tabPanels().filled()) << "the app sets the desktop banner";
    w.c.connect(w.host(sshd));
    TerminalTab *tab = w.c.tabs().front().get();
    ASSERT_TRUE(spinUntil([&] { return w.connected(*tab); }, 20000))
        << tab->pane().session().error().value_or(QString()).toStdString();

    workspace::TerminalTabView view(w.c, *tab);
    view.resize(900, 520);
    view.show();
    bannerSettle();

    // Dropped on the server's side: lost, and the countdown of the delay table's first wait.
    sshd.killSessions();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().reconnection != nullptr; }, 20000));
    bannerSettle();
    workspace::PaneView *pane = view.paneViewOf(&tab->pane());
    ASSERT_TRUE(pane);
    auto *banner = pane->findChild<workspace::ClosedBanner *>(QStringLiteral("closed-banner"));
    ASSERT_TRUE(banner && banner->isVisible());
    EXPECT_LE(banner->width(), workspace::ClosedBanner::kMaxWidth);
    EXPECT_EQ(banner->geometry().center().x(), pane->rect().center().x()) << "centred in the pane";
    EXPECT_EQ(bannerLabel(banner, "closed-title"), QStringLiteral("Connection lost"));
    EXPECT_EQ(bannerLabel(banner, "reconnect-status"),
              QStringLiteral("Trying again in 1 s. Nothing you type is sent."));
    EXPECT_EQ(bannerVisibleButtons(banner).join(','), QStringLiteral("banner-retry-stop,banner-retry-now"));
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        bannerSettle();
        const QString file = bannerOutputPath(QStringLiteral("closed-banner-desktop-") +
                                              (brightness == kit::Brightness::dark ? "dark.png" : "light.png"));
        EXPECT_TRUE(view.grab().save(file)) << file.toStdString();
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();

    // Stop: the countdown ends; the saved host can be edited, or the pane reconnected.
    QTest::mouseClick(banner->findChild<QAbstractButton *>(QStringLiteral("banner-retry-stop")), Qt::LeftButton);
    bannerSettle();
    EXPECT_FALSE(w.clock->nextIn()) << "no further try is planned";
    EXPECT_EQ(bannerVisibleButtons(banner).join(','), QStringLiteral("banner-close,banner-edit,banner-reconnect"));

    // Reconnect puts a new session in the pane's place.
    TerminalPane *old = &tab->pane();
    QTest::mouseClick(banner->findChild<QAbstractButton *>(QStringLiteral("banner-reconnect")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return &tab->pane() != old && w.connected(*tab); }, 20000));
    bannerSettle();

    // The phone card over the next drop: the countdown moves with the test clock, Try now
    // reconnects at once.
    sshd.killSessions();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().reconnection != nullptr; }, 20000));
    TerminalPane *lost = &tab->pane();
    int closes = 0;
    QWidget frame;
    frame.resize(390, 844);
    auto *phone = new mobile::PhoneClosedBanner(
        w.c, *tab, *lost, mobile::DockColors::of(QColor(0x14, 0x16, 0x1a), true), [&closes] { ++closes; },
        mobile::phoneBannerLink(w.c), &frame);
    phone->setGeometry(12, 844 - 12 - phone->heightForWidth(366), 366, phone->heightForWidth(366));
    frame.show();
    bannerSettle();
    EXPECT_EQ(bannerLabel(phone, "closed-title"), QStringLiteral("Connection lost"));
    EXPECT_EQ(bannerLabel(phone, "reconnect-status"), QStringLiteral("Trying again in 1 s. Nothing you type is sent."));
    EXPECT_EQ(bannerVisibleButtons(phone).join(','), QStringLiteral("banner-retry-stop,banner-retry-now"));
    for (QAbstractButton *b : phone->findChildren<QAbstractButton *>()) {
        EXPECT_GE(b->width(), 44);
        EXPECT_GE(b->height(), 44);
    }
    for (const bool dark : {true, false}) {
        phone->setColors(mobile::DockColors::of(dark ? QColor(0x14, 0x16, 0x1a) : QColor(0xfa, 0xfa, 0xf7), dark));
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x14, 0x16, 0x1a) : QColor(0xfa, 0xfa, 0xf7));
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        bannerSettle();
        const QString file = bannerOutputPath(QStringLiteral("closed-banner-phone-") +
                                              (dark ? "dark.png" : "light.png"));
        EXPECT_TRUE(frame.grab().save(file)) << file.toStdString();
    }
    bannerTap(phone->findChild<QAbstractButton *>(QStringLiteral("banner-retry-now")));
    ASSERT_TRUE(spinUntil([&] { return &tab->pane() != lost && w.connected(*tab); }, 20000))
        << "Try now reconnected without waiting for the clock";
    EXPECT_EQ(closes, 0);
}
