// The phone's sharing screens over shares fed by the test: the sheet with its rows and the ended
// text, the strip over a live share, the knock with the check code at once, the join alert's
// entry check, and the guest page through its stages; screenshots dark and light.
#include "mobile/sharing/PhoneShare.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "data/sharing/GuestShare.h"
#include "data/sharing/ShareHost.h"
#include "mobile/kit/Ws.h"
#include "terminal/session/TerminalSession.h"

#include "FakeSessionCore.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using sharing::ShareHost;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString phoneShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void phoneSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

void phoneShots(QWidget *window, const QString &name)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        mobile::Ws::setBrightness(window, brightness);
        for (QWidget *w : window->findChildren<QWidget *>()) w->update();
        phoneSettle();
        EXPECT_TRUE(window->grab().save(phoneShot(
            name +
            (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
    }
}

wire::ShareGuest phoneGuest(std::string id, std::string name, bool admitted, bool typing, bool online = true,
                            std::optional<std::string> code = std::nullopt)
{
    wire::ShareGuest g;
    g.id = std::move(id);
    g.name = std::move(name);
    g.online = online;
    g.admitted = admitted;
    g.typing = typing;
    g.knockCode = std::move(code);
    return g;
}

template<class W = QWidget> W *shown(QWidget *root, const QString &key)
{
    for (W *w : root->findChildren<W *>(key))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

struct PhoneWorld {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    terminal::TerminalSession session{QStringLiteral("web-1"), {}, terminal::TerminalTheme::defaultTheme(), core};
    core::EventStream<wire::ShareHostEvent> stream;
    std::shared_ptr<ShareHost> host;
    QWidget window;

    PhoneWorld()
    {
        kit::buildTheme();
        kit::Motion::setReduced(true);
        session.openLocal();
        window.resize(390, 760);
        new QVBoxLayout(&window);
        window.show();
        ShareHost::setStartStream([this](const ShareHost &) { return stream; });
        stream.push(wire::ShareHostEventStarted{"https://quorvane.example/join/#v1.k3y", "K7QM4XZP", 4, 600});
        host = awaitTask(ShareHost::start(&session, QStringLiteral("ana"), false), 5000);
        ShareHost::setStartStream({});
        sharing::ShareChanges::instance().bump();
    }
    ~PhoneWorld()
    {
        if (host) awaitTask(host->stop(), 5000);
        kit::T::usePalette(kit::Brightness::dark);
        kit::Motion::setReduced(false);
    }
};

} // namespace

TEST(PhoneShare, TheSheetTheStripAndTheKnock)
{
    PhoneWorld w;
    ASSERT_TRUE(w.host && w.host->live());
    w.stream.push(
        wire::ShareHostEventGuests{{phoneGuest("k1", "Bo", false, false, true, "7Q2M"),
                                    phoneGuest("g1", "Cy", true, false), phoneGuest("g2", "Di", true, false, false)}});
    phoneSettle();
    auto *bar = new mobile::sharing::MobileShareBar(&w.session, kit::T::text(), kit::T::amber(), QStringLiteral("en"));
    bool closed = false;
    auto *sheet = new mobile::sharing::MobileShareManager(w.host, QStringLiteral("en"), [&closed] { closed = true; });
    w.window.layout()->addWidget(bar);
    w.window.layout()->addWidget(sheet);
    phoneSettle();
    EXPECT_TRUE(bar->isVisibleTo(&w.window));
    EXPECT_EQ(bar->line(), QStringLiteral("You are typing  ·  Watching: Cy")) << "an offline guest is not named";
    auto *code = shown<QLabel>(sheet, QStringLiteral("share-code-value"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(), QStringLiteral("K7QM4XZP"));
    EXPECT_TRUE(shown(sheet, QStringLiteral("share-send")));
    EXPECT_TRUE(shown(sheet, QStringLiteral("share-guest-k1")));
    phoneShots(&w.window, QStringLiteral("phone-share-sheet"));

    mobile::sharing::showMobileKnock(&w.window, w.host, QStringLiteral("k1"));
    ASSERT_TRUE(spinUntil([&] { return shown(&w.window, QStringLiteral("share-knock")) != nullptr; }, 3000));
    auto *check = shown<QLabel>(&w.window, QStringLiteral("share-code"));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->text().contains(QStringLiteral("7Q2M"))) << "at once, without Details";
    phoneShots(&w.window, QStringLiteral("phone-share-knock"));
    // Let in from the sheet: the knock closes itself.
    w.stream.push(
        wire::ShareHostEventGuests{{phoneGuest("k1", "Bo", true, false), phoneGuest("g1", "Cy", true, false)}});
    EXPECT_TRUE(spinUntil([&] { return shown(&w.window, QStringLiteral("share-knock")) == nullptr; }, 3000));

    w.stream.push(wire::ShareHostEventEnded{"stopped"});
    phoneSettle();
    EXPECT_FALSE(bar->isVisibleTo(&w.window));
    auto *ended = shown<QLabel>(sheet, QStringLiteral("share-ended"));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->text(), QStringLiteral("The session has ended."));
}

// The guests change beside Bo, who knocks (another knocks, types, leaves): Bo keeps his row
// and its "…" widget, which a finger may be on.
TEST(PhoneShare, AChangeToAnotherGuestKeepsARow)
{
    PhoneWorld w;
    ASSERT_TRUE(w.host && w.host->live());
    const auto bo = phoneGuest("k1", "Bo", false, false, true, "7Q2M");
    w.stream.push(wire::ShareHostEventGuests{{bo, phoneGuest("g1", "Cy", true, false)}});
    phoneSettle();
    auto *sheet = new mobile::sharing::MobileShareManager(w.host, QStringLiteral("en"), [] {});
    w.window.layout()->addWidget(sheet);
    phoneSettle();
    const QPointer<QWidget> row = shown(sheet, QStringLiteral("share-guest-k1"));
    ASSERT_TRUE(row);
    const struct {
        const char *name;
        std::vector<wire::ShareGuest> next;
    } cases[] = {
        {"another guest knocks",
         {bo, phoneGuest("g1", "Cy", true, false), phoneGuest("k2", "Di", false, false, true, "9XW3")}},
        {"another guest types", {bo, phoneGuest("g1", "Cy", true, true), phoneGuest("k2", "Di", false, false)}},
        {"another guest leaves", {bo}},
    };
    for (const auto &c : cases) {
        w.stream.push(wire::ShareHostEventGuests{c.next});
        phoneSettle();
        EXPECT_EQ(shown(sheet, QStringLiteral("share-guest-k1")), row.data()) << c.name << ": the row was made again";
        for (const auto &g : c.next)
            EXPECT_TRUE(shown(sheet, QStringLiteral("share-guest-") + QString::fromStdString(g.id))) << c.name;
    }
    EXPECT_FALSE(shown(sheet, QStringLiteral("share-guest-g1")));
}

TEST(PhoneShare, TheJoinAlertAndTheGuestPage)
{
    kit::buildTheme();
    kit::Motion::setReduced(true);
    QWidget window;
    window.resize(390, 760);
    auto *column = new QVBoxLayout(&window);
    auto *alert = new mobile::sharing::JoinAlertContent(QString(), std::nullopt, QStringLiteral("en"));
    column->addWidget(alert);
    window.show();
    phoneSettle();
    EXPECT_TRUE(alert->nameField());
    alert->setError(QStringLiteral("Type the 8 character code or paste the whole link."));
    phoneShots(&window, QStringLiteral("phone-join-alert"));
    QTest::keyClick(alert->entryField(), Qt::Key_A);
    EXPECT_TRUE(alert->errorText().isEmpty()) << "an edit clears the error";
    delete alert;

    auto core = std::make_shared<FakeSessionCore>();
    auto *session = new terminal::TerminalSession(QStringLiteral("Shared session"), {},
                                                  terminal::TerminalTheme::defaultTheme(), core);
    sharing::GuestShare share(QStringLiteral("https://quorvane.example/join/#v1.k"), QStringLiteral("bo"), session,
                              QStringLiteral("http://127.0.0.1:1"));
    auto *page = new mobile::sharing::MobileShareGuestPage(share, QStringLiteral("en"));
    column->addWidget(page);
    phoneSettle();
    share.handle(wire::ShareGuestEventWaiting{"ana"});
    share.handle(wire::ShareGuestEventCode{"7Q2M"});
    phoneSettle();
    auto *waiting = shown<QLabel>(page, QStringLiteral("share-guest-waiting"));
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->text(), QStringLiteral("Waiting for ana to let you in"));
    ASSERT_TRUE(shown<QLabel>(page, QStringLiteral("share-code")));
    phoneShots(&window, QStringLiteral("phone-guest-waiting"));

    share.handle(wire::ShareGuestEventAdmitted{});
    wire::ShareGuestState state;
    state.hostName = "ana";
    state.myId = "me";
    state.watching = {"bo"};
    state.recorded = true;
    share.handle(wire::ShareGuestEventState{state});
    phoneSettle();
    EXPECT_TRUE(shown(page, QStringLiteral("share-guest-status")));
    EXPECT_TRUE(shown(page, QStringLiteral("share-guest-privacy")));
    auto *ask = shown<QAbstractButton>(page, QStringLiteral("share-ask"));
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->text(), QStringLiteral("Ask for control"));
    phoneShots(&window, QStringLiteral("phone-guest-inside"));

    share.handle(wire::ShareGuestEventEnded{"host_locked"});
    phoneSettle();
    auto *ended = shown<QLabel>(page, QStringLiteral("share-guest-ended"));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->text(), QStringLiteral("The host locked the app. The session has ended."));
    phoneShots(&window, QStringLiteral("phone-guest-ended"));
    delete page;
    share.dispose();
    kit::Motion::setReduced(false);
}
