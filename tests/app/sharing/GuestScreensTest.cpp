// The guest's desktop screens: the join dialog's entry check and name, and the guest window
// while waiting (check code at once, marked for a code join), inside and ended, with screenshots
// dark and light.
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sharing/GuestViews.h"
#include "data/sharing/GuestShare.h"
#include "terminal/session/TerminalSession.h"

#include "FakeSessionCore.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using sharing::GuestShare;
using sharing::ShareGuestPage;
using testing_support::spinUntil;

namespace {

QString guestShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void guestSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

void guestShots(QWidget *window, const QString &name)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        for (QWidget *w : window->findChildren<QWidget *>()) w->update();
        guestSettle();
        EXPECT_TRUE(window->grab().save(guestShot(
            name +
            (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
    }
}

QString guestKind(const QString &text)
{
    return sharing::looksLikeShareEntry(text) ? QStringLiteral("code") : QString();
}

} // namespace

TEST(GuestScreens, TheJoinDialogChecksTheEntryAndNamesTheGuest)
{
    kit::buildTheme();
    QWidget window;
    window.resize(600, 400);
    auto *column = new QVBoxLayout(&window);
    auto *dialog = new sharing::JoinDialog(QString(), std::nullopt, QStringLiteral("en"), &guestKind);
    column->addWidget(dialog);
    window.show();
    guestSettle();
    dialog->entryField()->setText(QStringLiteral("not a code"));
    dialog->join();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Type the 8 character code or paste the whole link."));
    QTest::keyClick(dialog->entryField(), Qt::Key_X);
    EXPECT_TRUE(dialog->errorText().isEmpty()) << "an edit clears the error";
    dialog->entryField()->setText(QStringLiteral("  k7qm-4xzp "));
    guestShots(&window, QStringLiteral("share-join-dialog"));
    dialog->join();
    ASSERT_TRUE(dialog->result());
    EXPECT_EQ(dialog->result()->entry, QStringLiteral("k7qm-4xzp"));
    EXPECT_EQ(dialog->result()->name, QStringLiteral("Guest")) << "an empty name field sends Guest";

    auto *named = new sharing::JoinDialog(QStringLiteral("K7QM4XZP"), QStringLiteral("bo"), QStringLiteral("en"),
                                          &guestKind);
    column->addWidget(named);
    EXPECT_FALSE(named->nameField()) << "an account's name hides the field";
    named->join();
    ASSERT_TRUE(named->result());
    EXPECT_EQ(named->result()->name, QStringLiteral("bo"));
}

TEST(GuestScreens, TheGuestWindowWaitsShowsTheTerminalAndEnds)
{
    kit::buildTheme();
    kit::Motion::setReduced(true);
    auto core = std::make_shared<FakeSessionCore>();
    auto *session = new terminal::TerminalSession(QStringLiteral("Shared session"), {},
                                                  terminal::TerminalTheme::defaultTheme(), core);
    GuestShare share(QStringLiteral("K7QM-4XZP"), QStringLiteral("bo"), session, QStringLiteral("http://127.0.0.1:1"));
    QWidget window;
    window.resize(1000, 640);
    window.show();
    auto *page = new ShareGuestPage(share, QStringLiteral("en"), &window);
    page->show();
    guestSettle();
    const auto label = [&](const QString &key) -> QString {
        for (QLabel *l : page->findChildren<QLabel *>(key))
            if (l->isVisibleTo(page)) return l->text();
        return QString();
    };
    EXPECT_EQ(label(QStringLiteral("share-guest-waiting")), QStringLiteral("Connecting"));
    share.handle(wire::ShareGuestEventWaiting{"ana"});
    share.handle(wire::ShareGuestEventCode{"7Q2M"});
    guestSettle();
    EXPECT_EQ(label(QStringLiteral("share-guest-waiting")), QStringLiteral("Waiting for ana to let you in"));
    EXPECT_EQ(label(QStringLiteral("share-code")), QStringLiteral("Check code 7Q2M. The host sees the same one."))
        << "shown at once, without a Details link";
    EXPECT_FALSE(label(QStringLiteral("share-compare-code")).isEmpty()) << "a code join is told to compare";
    auto *pulse = page->findChild<QWidget *>(QStringLiteral("share-guest-pulse"));
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->size(), QSize(56, 56)) << "the glyph stands on its circle";
    guestShots(&window, QStringLiteral("share-guest-waiting"));

    share.handle(wire::ShareGuestEventAdmitted{});
    share.handle(wire::ShareGuestEventSize{80, 24});
    wire::ShareGuestState state;
    state.hostName = "ana";
    state.myId = "me";
    state.watching = {"bo", "cy"};
    state.hidden = true;
    state.recorded = true;
    share.handle(wire::ShareGuestEventState{state});
    share.handle(wire::ShareGuestEventPending{"ls"});
    guestSettle();
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("share-guest-fit")));
    EXPECT_EQ(label(QStringLiteral("share-guest-typing")), QString()) << "an elided text, not a label";
    auto *ask = page->findChild<QAbstractButton *>(QStringLiteral("share-ask"));
    ASSERT_TRUE(ask);
    EXPECT_TRUE(ask->isEnabled());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("share-guest-no-copy")));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("share-pending")));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("share-guest-recorded-dot"))) << "a red dot says recorded";
    guestShots(&window, QStringLiteral("share-guest-inside"));
    auto *actual = page->findChild<QAbstractButton *>(QStringLiteral("share-mode-actual"));
    ASSERT_TRUE(actual);
    QTest::mouseClick(actual, Qt::LeftButton);
    guestSettle();
    EXPECT_FALSE(page->fit());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("share-guest-actual")));

    share.handle(wire::ShareGuestEventEnded{"removed"});
    guestSettle();
    EXPECT_EQ(label(QStringLiteral("share-guest-ended")), QStringLiteral("The host removed you from the session."));
    guestShots(&window, QStringLiteral("share-guest-ended"));
    bool closed = false;
    QObject::connect(page, &ShareGuestPage::pageClosed, [&] { closed = true; });
    auto *close = page->findChild<QAbstractButton *>(QStringLiteral("share-guest-close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(closed);
    delete page;
    share.dispose();
    kit::Motion::setReduced(false);
}
