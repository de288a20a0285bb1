// The host's side of a share without the relay: the guest list and the input hold, knocks told
// once, and the gate for guest keystrokes over a session whose core records what is written.
#include "data/sharing/ShareHost.h"

#include "terminal/session/TerminalSession.h"

#include "FakeSessionCore.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using sharing::GuestCommand;
using sharing::ShareHost;
using testing_support::spinUntil;

namespace {

wire::ShareGuest hostGuest(std::string id, bool admitted, bool typing, std::optional<std::string> code = std::nullopt)
{
    wire::ShareGuest g;
    g.id = id;
    g.name = "name-" + id;
    g.online = true;
    g.admitted = admitted;
    g.typing = typing;
    g.knockCode = std::move(code);
    return g;
}

wire::ShareHostEvent hostGuests(std::vector<wire::ShareGuest> list)
{
    return wire::ShareHostEventGuests{std::move(list)};
}

wire::ShareHostEvent hostInput(std::string from, const QByteArray &bytes)
{
    return wire::ShareHostEventInput{std::move(from), std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

struct HostShared {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    terminal::TerminalSession session{QStringLiteral("host"), {}, terminal::TerminalTheme::defaultTheme(), core};
    ShareHost host{&session, QStringLiteral("me"), false};
    std::vector<GuestCommand> asked;
    bool answer = true;

    HostShared()
    {
        session.openLocal();
        core->clear();
        host.handle(hostGuests({hostGuest("g1", true, true), hostGuest("g2", true, false)}));
    }
    void confirmWith(bool yes)
    {
        answer = yes;
        host.setConfirmCommands(true);
        host.onCommand = [this](GuestCommand command) -> QCoro::Task<bool> {
            asked.push_back(command);
            co_return answer;
        };
    }
    void typeAt(const std::string &prompt, bool exact = true) { core->line = wire::InputLine{prompt, exact}; }
};

} // namespace

TEST(ShareHost, ControlSetsTheHoldAndKnocksAreToldOnce)
{
    HostShared s;
    EXPECT_TRUE(s.session.settings().inputBlocked) << "a guest holds control";
    std::vector<std::pair<std::string, bool>> told;
    s.host.onGuest = [&](const wire::ShareGuest &g, bool knocking) { told.emplace_back(g.id, knocking); };
    const auto knock = hostGuest("k", false, false, "ABCD");
    s.host.handle(hostGuests({hostGuest("g1", true, false), knock}));
    s.host.handle(hostGuests({hostGuest("g1", true, false), knock}));
    s.host.handle(wire::ShareHostEventControlRequested{"g1", "name-g1"});
    EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"k", true}, {"g1", false}}));
    EXPECT_FALSE(s.session.settings().inputBlocked) << "nobody holds control";
    EXPECT_EQ(s.host.knocking().size(), 1u);
    EXPECT_EQ(s.host.inside().size(), 1u);

    s.host.handle(hostGuests({hostGuest("g1", true, true)}));
    s.host.handle(wire::ShareHostEventEnded{"time_limit"});
    EXPECT_FALSE(s.host.live());
    EXPECT_EQ(s.host.stopReason(), QStringLiteral("time_limit"));
    EXPECT_FALSE(s.session.settings().inputBlocked) << "the host types again once the share ended";
}

TEST(ShareHost, OnlyTheGuestWithControlTypesAndWithoutConfirmationAllPasses)
{
    HostShared s;
    s.host.handle(hostInput("g2", "rm -rf /\r"));
    s.host.handle(hostInput("g1", "ls\r"));
    EXPECT_TRUE(spinUntil([&] { return s.core->written() == "ls\r"; })) << s.core->written().toStdString();
    EXPECT_EQ(s.session.inputs(), 1) << "a guest's write counts as input";
}

TEST(ShareHost, ConfirmationAsksForTheSettledLine)
{
    struct Case {
        const char *name;
        bool yes;
        QByteArray typed;
        QByteArray written;
    };
    const Case cases[] = {
        {"yes runs it", true, "ls\r", "ls\r"},
        {"no erases to the end and the start", false, "ls\r", QByteArray("ls\x05\x15", 4)},
        {"an arrow key passes", true, "ls\x1b[D\r", "ls\x1b[D\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostShared s;
        s.confirmWith(c.yes);
        s.typeAt("ls");
        s.host.handle(hostInput("g1", c.typed));
        ASSERT_TRUE(spinUntil([&] { return s.asked.size() == 1; }));
        EXPECT_EQ(s.asked[0].line, QStringLiteral("ls"));
        EXPECT_EQ(s.asked[0].name, QStringLiteral("name-g1"));
        EXPECT_TRUE(spinUntil([&] { return s.core->written() == c.written; })) << s.core->written().toStdString();
    }
}

TEST(ShareHost, ARefusedLineThatStaysTakesControlBackAndLaterInputOfThatGuestIsDropped)
{
    HostShared s;
    s.confirmWith(false);
    s.typeAt("ls");
    s.host.handle(hostInput("g1", "ls\r"));
    s.host.handle(hostInput("g1", "more"));
    // The fake core's line never empties: the erase did not take.
    ASSERT_TRUE(spinUntil([&] { return s.host.lineKeptBy().has_value(); }));
    EXPECT_EQ(*s.host.lineKeptBy(), QStringLiteral("name-g1"));
    EXPECT_EQ(s.core->written(), QByteArray("ls\x05\x15", 4)) << "the queued bytes of the refused guest are dropped";
}

TEST(ShareHost, LinesAreRefusedWithoutAScreenToAskAndEscapeIsDroppedAtAPrompt)
{
    HostShared s;
    s.host.setConfirmCommands(true);
    s.typeAt("ls");
    s.host.handle(hostInput("g1", "ls\x1bx"));
    s.host.handle(hostInput("g1", "\r"));
    EXPECT_TRUE(spinUntil([&] { return s.core->written() == QByteArray("lsx\x05\x15", 5); }))
        << s.core->written().toStdString();
}

TEST(ShareHost, AnEmptyLineAndAProductionRiskDecide)
{
    HostShared s;
    s.confirmWith(true);
    s.typeAt("");
    s.host.handle(hostInput("g1", "\r"));
    EXPECT_TRUE(spinUntil([&] { return s.core->written() == "\r"; })) << "an empty line runs nothing";
    EXPECT_TRUE(s.asked.empty());

    HostShared prod;
    ShareHost production(&prod.session, QStringLiteral("me"), true);
    production.handle(hostGuests({hostGuest("g1", true, true)}));
    production.setConfirmCommands(false);
    std::vector<GuestCommand> asked;
    production.onCommand = [&](GuestCommand command) -> QCoro::Task<bool> {
        asked.push_back(command);
        co_return true;
    };
    prod.typeAt("rm -rf /");
    prod.core->commandWarning = wire::Warning{};
    prod.core->commandWarning->title = "Deletes everything";
    production.handle(hostInput("g1", "\r"));
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0].risk, QStringLiteral("Deletes everything"));
}
