// The guest's side of a join without the relay: stages, control notices, commands waiting for the
// host, the end reason kept once, and the share-entry and refusal helpers.
#include "data/sharing/GuestShare.h"

#include "terminal/session/TerminalSession.h"

#include "FakeSessionCore.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

using sharing::GuestShare;
using sharing::GuestStage;

namespace {

wire::ShareGuestState guestState(bool control, bool asked = false)
{
    wire::ShareGuestState s;
    s.youControl = control;
    s.asked = asked;
    s.hostName = "ana";
    s.myId = "me";
    s.typingId = control ? "me" : "";
    return s;
}

struct GuestJoined {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    terminal::TerminalSession *session = new terminal::TerminalSession(QStringLiteral("Shared session"), {},
                                                                       terminal::TerminalTheme::defaultTheme(), core);
    GuestShare share{QStringLiteral("abcd efgh"), QStringLiteral("bo"), session, QStringLiteral("http://127.0.0.1:1")};
    std::vector<std::pair<QString, QString>> notices;
    GuestJoined()
    {
        share.onNotice = [this](const QString &kind, const QString &name) { notices.emplace_back(kind, name); };
    }
};

} // namespace

TEST(GuestShare, StagesAndNoticesFollowTheEvents)
{
    GuestJoined j;
    EXPECT_TRUE(j.share.byCode());
    j.share.handle(wire::ShareGuestEventWaiting{"ana"});
    j.share.handle(wire::ShareGuestEventCode{"K7Q2"});
    EXPECT_EQ(j.share.stage(), GuestStage::waiting);
    EXPECT_EQ(j.share.hostName(), QStringLiteral("ana"));
    j.share.handle(wire::ShareGuestEventAdmitted{});
    EXPECT_EQ(j.share.stage(), GuestStage::inside);

    j.share.handle(wire::ShareGuestEventState{guestState(true)});
    EXPECT_TRUE(j.notices.empty()) << "a first state tells nothing, even with control";
    EXPECT_FALSE(j.session->settings().inputBlocked);
    j.share.handle(wire::ShareGuestEventState{guestState(false)});
    j.share.handle(wire::ShareGuestEventState{guestState(false, true)});
    j.share.handle(wire::ShareGuestEventState{guestState(false, false)});
    j.share.handle(wire::ShareGuestEventState{guestState(true)});
    EXPECT_ANY_THROW(j.share.releaseControl()) << "the core is not loaded here";
    j.share.handle(wire::ShareGuestEventState{guestState(false)});
    using N = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(j.notices, (N{{"taken", "ana"}, {"declined", "ana"}, {"granted", ""}}))
        << "giving control back oneself is no notice";
    EXPECT_TRUE(j.session->settings().inputBlocked);

    j.share.handle(wire::ShareGuestEventPending{"ls"});
    j.share.handle(wire::ShareGuestEventRejected{"ls"});
    EXPECT_FALSE(j.share.pending());
    EXPECT_EQ(j.share.rejected(), QStringLiteral("ls"));
    j.share.handle(wire::ShareGuestEventPending{"pwd"});
    EXPECT_FALSE(j.share.rejected());

    j.share.handle(wire::ShareGuestEventEnded{"removed"});
    j.share.handle(wire::ShareGuestEventRefused{});
    EXPECT_EQ(j.share.stage(), GuestStage::ended);
    EXPECT_EQ(j.share.endReason(), QStringLiteral("removed"));
    EXPECT_TRUE(j.session->settings().inputBlocked);
}

TEST(GuestShare, AFailedJoinEndsWithItsRefusalAndLeavingDisposesAnyway)
{
    GuestJoined j;
    // The real core is not loaded in this test: the join fails at once.
    j.share.join();
    EXPECT_EQ(j.share.stage(), GuestStage::ended);
    EXPECT_EQ(j.share.endReason(), QStringLiteral("error"));
    ASSERT_TRUE(j.share.error());
    QPointer<terminal::TerminalSession> session = j.session;
    auto task = j.share.leaveAndDispose();
    EXPECT_TRUE(j.share.disposed());
    EXPECT_TRUE(!session || session->disposed());
}

TEST(GuestShare, EntriesAndRefusals)
{
    struct Entry {
        const char *text;
        bool share;
    };
    const Entry entries[] = {
        {"abcd efgh", true},
        {"ABCD-EFGH", true},
        {"abcd efg1", false},
        {"ABCDEFGHJ", false},
        {"  quorvane://join?x  ", true},
        {"https://quorvane.example/join/#v1.abc", true},
        {"ABCD EFGI", false},
    };
    for (const Entry &e : entries)
        EXPECT_EQ(sharing::looksLikeShareEntry(QString::fromUtf8(e.text)), e.share) << e.text;

    EXPECT_EQ(sharing::shareErrorCode(testing_support::replyFailure("0|guest_limit|full")),
              QStringLiteral("guest_limit"));
    EXPECT_EQ(sharing::shareErrorCode(testing_support::replyFailure("a|b")), QString());
    const std::pair<const char *, const char *> refusals[] = {
        {"invite_gone", "invite_gone"},
        {"share_gone", "invite_gone"},
        {"code_gone", "code_gone"},
        {"invalid_link", "invalid_link"},
        {"guest_limit", "full"},
        {"rate_limited", "slow_down"},
        {"too_many_requests", "slow_down"},
        {"other", "error"},
        {"", "error"},
    };
    for (const auto &[code, reason] : refusals)
        EXPECT_EQ(sharing::joinRefusal(QString::fromUtf8(code)), QString::fromUtf8(reason)) << code;
}
