// The host's desktop screens over a share fed by the test: the share dialog, the knock with its
// check code shown at once, the strip over the terminal, the tab mark and the notice, with
// screenshots dark and light; and the question for a guest's command that both shells ask.
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sharing/ShareDialogs.h"
#include "app/sharing/ShareViews.h"
#include "app/sharing/service/ShareState.h"
#include "app/sharing/service/ShareText.h"
#include "app/sharing/views/ShareQuestions.h"
#include "data/sharing/ShareHost.h"
#include "terminal/session/TerminalSession.h"

#include "FakeSessionCore.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using sharing::ShareHost;
using testing_support::spinUntil;

namespace {

QString hostShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void hostSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

wire::ShareGuest hostScreenGuest(std::string id, std::string name, bool admitted, bool typing, bool online = true,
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

struct HostScreens {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    terminal::TerminalSession session{QStringLiteral("web-1"), {}, terminal::TerminalTheme::defaultTheme(), core};
    std::shared_ptr<ShareHost> host = std::make_shared<ShareHost>(&session, QStringLiteral("ana"), false);
    std::unique_ptr<QWidget> window;

    HostScreens()
    {
        kit::buildTheme();
        kit::Motion::setReduced(true);
        session.openLocal();
        host->handle(wire::ShareHostEventStarted{"https://quorvane.example/join/#v1.k3y", "K7QM4XZP", 4, 600});
    }
    ~HostScreens()
    {
        window.reset();
        kit::T::usePalette(kit::Brightness::dark);
        kit::Motion::setReduced(false);
    }
    QWidget *context()
    {
        if (!window) {
            window = std::make_unique<QWidget>();
            window->resize(900, 900);
            new QVBoxLayout(window.get());
            window->show();
        }
        return window.get();
    }
    template<class W = QWidget> W *find(const QString &key) const
    {
        for (W *w : window->findChildren<W *>(key))
            if (w->isVisibleTo(window.get())) return w;
        return nullptr;
    }
    void shots(const QString &name)
    {
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            kit::buildTheme();
            window->update();
            for (QWidget *w : window->findChildren<QWidget *>()) w->update();
            hostSettle();
            EXPECT_TRUE(window->grab().save(hostShot(
                name +
                (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
        }
    }
};

} // namespace

TEST(ShareScreens, TheDialogListsGuestsWithTheirButtonsAndTurnsToTheEnd)
{
    HostScreens s;
    s.host->handle(wire::ShareHostEventGuests{{hostScreenGuest("k1", "Bo", false, false, true, "7Q2M"),
                                               hostScreenGuest("g1", "Cy", true, true),
                                               hostScreenGuest("g2", "Di", true, false, false)}});
    sharing::showShareDialog(s.context(), s.host);
    ASSERT_TRUE(spinUntil([&] { return s.find(QStringLiteral("share-manager")) != nullptr; }, 3000));
    auto *code = s.find<QLabel>(QStringLiteral("share-code-value"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(), QStringLiteral("K7QM4XZP"));
    EXPECT_TRUE(s.find(QStringLiteral("share-guest-Bo")));
    EXPECT_TRUE(s.find(QStringLiteral("share-row-let-in")));
    EXPECT_TRUE(s.find(QStringLiteral("share-take-back"))) << "a guest types: the host row offers to take back";
    auto *offline = s.find(QStringLiteral("share-guest-Di"));
    ASSERT_TRUE(offline);
    auto *grant = offline->findChild<QAbstractButton *>(QStringLiteral("share-row-grant"));
    ASSERT_TRUE(grant);
    EXPECT_FALSE(grant->isEnabled()) << "an offline guest cannot be given control";
    s.shots(QStringLiteral("share-dialog"));

    auto *stop = s.find<QAbstractButton>(QStringLiteral("share-stop"));
    ASSERT_TRUE(stop);
    QTest::mouseClick(stop, Qt::LeftButton);
    hostSettle();
    EXPECT_FALSE(s.host->live());
    auto *ended = s.find<QLabel>(QStringLiteral("share-ended"));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->text(), QStringLiteral("The session has ended."));
    EXPECT_FALSE(s.find(QStringLiteral("share-stop")));
    EXPECT_TRUE(s.find(QStringLiteral("share-done")));
}

// Each case changes the guests beside Bo, who knocks, while Bo's Let in has keyboard focus: Bo's
// row and the focus stay, and every guest has a row.
TEST(ShareScreens, AChangeToAnotherGuestKeepsARow)
{
    const auto bo = hostScreenGuest("k1", "Bo", false, false, true, "7Q2M");
    const auto cy = hostScreenGuest("g1", "Cy", true, false);
    const struct {
        const char *name;
        std::vector<wire::ShareGuest> next;
    } cases[] = {
        {"another guest knocks", {bo, cy, hostScreenGuest("k2", "Di", false, false, true, "9XW3")}},
        {"another guest asks for control",
         {bo,
          [&] {
              auto asking = cy;
              asking.asks = true;
              return asking;
          }()}},
        {"another guest types", {bo, hostScreenGuest("g1", "Cy", true, true)}},
        {"another guest leaves", {bo}},
    };
    for (const auto &c : cases) {
        HostScreens s;
        s.host->handle(wire::ShareHostEventGuests{{bo, cy}});
        sharing::showShareDialog(s.context(), s.host);
        ASSERT_TRUE(spinUntil([&] { return s.find(QStringLiteral("share-guest-Bo")) != nullptr; }, 3000)) << c.name;
        hostSettle();
        QApplication::setActiveWindow(s.window.get());
        const QPointer<QWidget> row = s.find(QStringLiteral("share-guest-Bo"));
        const QPointer<QWidget> letIn = row->findChild<QWidget *>(QStringLiteral("share-row-let-in"));
        ASSERT_TRUE(letIn) << c.name;
        letIn->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), letIn.data()) << c.name;

        s.host->handle(wire::ShareHostEventGuests{c.next});
        hostSettle();
        EXPECT_EQ(s.find(QStringLiteral("share-guest-Bo")), row.data()) << c.name << ": the row was made again";
        EXPECT_EQ(QApplication::focusWidget(), letIn.data()) << c.name;
        for (const auto &g : c.next)
            EXPECT_TRUE(s.find(QStringLiteral("share-guest-") + QString::fromStdString(g.name))) << c.name;
    }
}

TEST(ShareScreens, AKnockShowsTheCheckCodeAtOnceAndClosesWhenItsGuestIsLetIn)
{
    HostScreens s;
    const auto bo = hostScreenGuest("k1", "Bo", false, false, true, "7Q2M");
    const auto cy = hostScreenGuest("k2", "Cy", false, false, true, "9XW3");
    s.host->handle(wire::ShareHostEventGuests{{bo, cy}});
    sharing::showKnock(s.context(), s.host, QStringLiteral("k1"));
    sharing::showKnock(s.context(), s.host, QStringLiteral("k2"));
    ASSERT_TRUE(
        spinUntil([&] { return s.window->findChildren<QWidget *>(QStringLiteral("share-knock")).size() == 2; }, 3000));
    auto *code = s.find<QLabel>(QStringLiteral("share-code"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->text().contains(QStringLiteral("7Q2M")) || code->text().contains(QStringLiteral("9XW3")))
        << code->text().toStdString();
    EXPECT_TRUE(s.find(QStringLiteral("share-compare-code")));
    EXPECT_FALSE(s.find(QStringLiteral("share-knock-details"))) << "no Details link to hide the code behind";
    s.shots(QStringLiteral("share-knock"));
    // Bo was let in elsewhere: only Cy's question stays.
    auto in = bo;
    in.admitted = true;
    in.knockCode.reset();
    s.host->handle(wire::ShareHostEventGuests{{in, cy}});
    EXPECT_TRUE(spinUntil(
        [&] {
            int shown = 0;
            for (QWidget *w : s.window->findChildren<QWidget *>(QStringLiteral("share-knock")))
                if (w->isVisibleTo(s.window.get())) ++shown;
            return shown == 1;
        },
        3000));
}

TEST(ShareScreens, TheBarAndTheTabMarkFollowTheShare)
{
    HostScreens s;
    core::EventStream<wire::ShareHostEvent> stream;
    ShareHost::setStartStream([&stream](const ShareHost &) { return stream; });
    auto *bar = new sharing::ShareBar(&s.session, QStringLiteral("en"), {});
    std::vector<terminal::TerminalSession *> sessions{&s.session};
    auto *mark = new sharing::ShareTabMark([&sessions] { return sessions; }, QStringLiteral("en"));
    s.context()->layout()->addWidget(bar);
    s.context()->layout()->addWidget(mark);
    static_cast<QVBoxLayout *>(s.context()->layout())->addStretch(1);
    EXPECT_FALSE(bar->isVisibleTo(s.window.get())) << "not shared yet";
    stream.push(wire::ShareHostEventStarted{"quorvane://join#v1.k", "K7QM4XZP", 4, 600});
    auto host = testing_support::awaitTask(ShareHost::start(&s.session, QStringLiteral("ana"), false), 5000);
    ShareHost::setStartStream({});
    ASSERT_TRUE(host && host->live());
    sharing::ShareChanges::instance().bump();
    std::vector<wire::ShareGuest> four;
    for (int i = 0; i < 4; ++i)
        four.push_back(hostScreenGuest("g" + std::to_string(i), std::string(1, char('A' + i)) + "na", true, false));
    four.push_back(hostScreenGuest("k", "Kit", false, false, true, "7Q2M"));
    four[0].asks = true;
    stream.push(wire::ShareHostEventGuests{four});
    hostSettle();
    EXPECT_TRUE(bar->isVisibleTo(s.window.get()));
    EXPECT_EQ(mark->guestIds().size(), 3u);
    EXPECT_EQ(mark->more(), 1);
    EXPECT_EQ(mark->toolTip(), QStringLiteral("Shared, 4 guests"));
    EXPECT_EQ(bar->typingLine(), QStringLiteral("You are typing   Watching: Ana, Bna, Cna, Dna   Ana asks to type"));
    EXPECT_TRUE(s.find(QStringLiteral("share-bar-grant")));
    EXPECT_TRUE(s.find(QStringLiteral("share-manage"))) << "wide";
    s.shots(QStringLiteral("share-bar"));

    s.window->resize(600, 700);
    hostSettle();
    EXPECT_FALSE(s.find(QStringLiteral("share-manage"))) << "narrow";
    auto *last = s.find<QAbstractButton>(QStringLiteral("share-bar-stop"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(), QStringLiteral("Manage"));

    // Closing asks while guests watch; the question is answered no by dismissing it.
    auto asking = sharing::mayCloseShared(s.context(), sessions);
    hostSettle();
    EXPECT_TRUE(spinUntil(
        [&] {
            for (QLabel *l : s.window->findChildren<QLabel *>())
                if (l->isVisibleTo(s.window.get()) &&
                    l->text() == QStringLiteral("4 people are watching this session. Close it?"))
                    return true;
            return false;
        },
        3000));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : s.window.get(), Qt::Key_Escape);
    EXPECT_FALSE(testing_support::awaitTask(std::move(asking), 3000));

    stream.push(wire::ShareHostEventEnded{"time_limit"});
    hostSettle();
    EXPECT_FALSE(bar->isVisibleTo(s.window.get()));
    EXPECT_FALSE(mark->isVisibleTo(s.window.get()));
    EXPECT_TRUE(testing_support::awaitTask(sharing::mayCloseShared(s.context(), sessions), 3000));
}

// The host's question for a guest's command, as both shells ask it: the guest's name in the title,
// the line itself, the server's warning or the plain note, and the note of an unknown prompt. No
// front widget is a no without a question.
TEST(ShareScreens, AGuestsCommandAsksOneQuestionWhicheverShellAsks)
{
    HostScreens s;
    const sharing::ShareText t(sharing::shareLanguage());
    struct Case {
        const char *what;
        sharing::GuestCommand command;
        QStringList warnings;
        bool answer;
    };
    const QString plain = t.t(QStringLiteral("guestCommandDetail"));
    const QString unknown = t.t(QStringLiteral("guestRowDetail"));
    const Case cases[] = {
        {"plain", {"Ana", "ls -la", std::nullopt, false}, {plain}, true},
        {"risky",
         {"Bo", "rm -rf /srv", QStringLiteral("Deletes files"), false},
         {QStringLiteral("Deletes files")},
         false},
        {"unknown prompt", {"Cy", "$ make", std::nullopt, true}, {plain, unknown}, true},
    };
    for (const Case &c : cases) {
        QStringList asked;
        auto ask = [&](QWidget *context, const QString &title, const QString &input, const QStringList &warnings,
                       const QString &confirm) -> QCoro::Task<bool> {
            EXPECT_EQ(context, s.context()) << c.what;
            asked << title << input << warnings << confirm;
            co_return c.answer;
        };
        auto hook = sharing::guestCommandQuestion([&] { return s.context(); }, ask);
        EXPECT_EQ(testing_support::awaitTask(hook(c.command), 3000), c.answer) << c.what;
        EXPECT_EQ(asked,
                  QStringList{t.guestWantsToRun(c.command.name)} << c.command.line << c.warnings
                                                                 << t.t(QStringLiteral("runIt")))
            << c.what;
    }
    bool asked = false;
    auto nowhere = sharing::guestCommandQuestion(
        []() -> QWidget * { return nullptr; },
        [&](QWidget *, const QString &, const QString &, const QStringList &, const QString &) -> QCoro::Task<bool> {
            asked = true;
            co_return true;
        });
    EXPECT_FALSE(testing_support::awaitTask(nowhere(sharing::GuestCommand{"Ana", "ls"}), 3000));
    EXPECT_FALSE(asked);
}
