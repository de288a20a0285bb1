// The completion model over a fake session and a clock the test moves: the published order of
// path, spec and history entries, the selection, dismissing, the shell choices' chips, and the
// bell around quick successive Tab completions.
#include "terminal/completion/CompletionModel.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ViewClock.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"
#include "tests/terminal/completion/FakePane.h"

#include <gtest/gtest.h>

#include <map>

using namespace terminal;
using namespace terminal::completion;
using completion_test::Pane;
using testing_support::spinUntil;

namespace {

QStringList labels(const Suggestions &list)
{
    QStringList out;
    for (const auto &s : list) out.push_back(s->label);
    return out;
}

} // namespace

TEST(CompletionModel, PathsThenOptionsThenHistoryAndTheSelection)
{
    Pane pane;
    pane.history = {"ls -la /tmp", "ls Docs/"};
    pane.model.reportedFolder = [] { return std::optional<QString>(QStringLiteral("/home/u")); };
    pane.model.listFolder = [](QString) -> QCoro::Task<Listing> {
        co_return Listing{{true, "Docs"}, {true, "Downloads"}};
    };
    pane.model.specSuggest = [](const QString &line) {
        return line == QLatin1String("ls D") ? Suggestions{makeSuggestion("--Dx", "x", false, QStringLiteral("option"))}
                                             : Suggestions{};
    };
    pane.typed("ls D");
    EXPECT_TRUE(pane.model.shown().size() <= 2u) << "no listing yet";
    pane.clock.advance(CompletionModel::pathPauseMs);
    ASSERT_TRUE(spinUntil([&] { return pane.model.shown().size() >= 3; }));
    // The history line that types what a path entry types gives way to it.
    EXPECT_EQ(labels(pane.model.shown()), QStringList({"Docs/", "Downloads/", "--Dx"}));
    EXPECT_TRUE(pane.model.move(-1));
    EXPECT_EQ(pane.model.selected(), 2) << "up from the first wraps to the last";
    EXPECT_TRUE(pane.model.move(1));
    EXPECT_EQ(pane.model.selected(), 0);
    pane.model.dismiss();
    EXPECT_FALSE(pane.model.visible());
    EXPECT_FALSE(pane.model.move(1)) << "nothing moves while dismissed";
    pane.typed("ls Do");
    EXPECT_TRUE(pane.model.visible()) << "a changed line shows again";

    // A secret asked empties the list.
    pane.core->secretAsked = true;
    pane.typed("ls Doc");
    EXPECT_FALSE(pane.model.visible());
}

TEST(CompletionModel, TheBellComesBackAfterQuickSuccessiveCompletions)
{
    Pane pane;
    pane.session.settings().bellSound = true;
    pane.typed("cat uniq");
    QCoro::Task<CompleteOutcome> first = pane.model.complete();
    EXPECT_FALSE(pane.session.settings().bellSound) << "muted while the shell answers";
    EXPECT_EQ(testing_support::awaitTask(pane.model.complete(), 10), CompleteOutcome::refused)
        << "one completion at a time";
    pane.run(2 * CompletionModel::settleMaxMs + 20);
    EXPECT_EQ(testing_support::awaitTask(std::move(first), 100), CompleteOutcome::nothing);
    EXPECT_FALSE(pane.model.completing());
    pane.run(100);
    // The second begins within 400 ms of the first's end, while the bell is still muted.
    QCoro::Task<CompleteOutcome> second = pane.model.complete();
    pane.run(2 * CompletionModel::settleMaxMs + 20);
    EXPECT_EQ(testing_support::awaitTask(std::move(second), 100), CompleteOutcome::nothing);
    EXPECT_FALSE(pane.session.settings().bellSound);
    pane.run(CompletionModel::bellRestoreMs);
    EXPECT_TRUE(pane.session.settings().bellSound) << "the value from before the first";
    EXPECT_EQ(pane.core->written(), QByteArray("\t\t\t\t"));
}

TEST(CompletionModel, ShellChoicesAsChips)
{
    struct Case {
        int count;
        int chips;
        int more;
    };
    for (const Case c : {Case{13, 13, 0}, Case{14, 12, 2}, Case{20, 12, 8}}) {
        SCOPED_TRACE(c.count);
        Pane pane;
        ASSERT_EQ(completion_test::listChoices(pane, c.count), CompleteOutcome::choices);
        EXPECT_EQ(int(pane.model.chipChoices().size()), c.chips);
        EXPECT_EQ(pane.model.moreChoices(), c.more);
        pane.model.showMore();
        EXPECT_EQ(int(pane.model.chipChoices().size()), c.count);
        pane.core->clear();
        EXPECT_TRUE(pane.model.accept(pane.model.shellChoices().back()));
        EXPECT_EQ(pane.core->written(),
                  QStringLiteral("%1").arg(c.count - 1, 2, 10, QChar('0')).mid(0).prepend("le").toUtf8());
    }
}

TEST(CompletionModel, GuessedPathsAndPathsOnRequest)
{
    Pane pane;
    pane.model.reportedFolder = [] { return std::optional<QString>(QStringLiteral("/srv")); };
    QStringList listed;
    pane.model.listFolder = [&listed](QString folder) -> QCoro::Task<Listing> {
        listed.push_back(folder);
        if (folder == QLatin1String("/srv/")) co_return Listing{{true, "app"}, {false, "hello.txt"}};
        co_return Listing{{false, "main.c"}, {true, "lib"}};
    };
    // After a command that takes no paths, a word with "/" is a path once its first folder exists.
    pane.typed("echo app/m");
    pane.run(2 * CompletionModel::pathPauseMs + 40);
    ASSERT_TRUE(spinUntil([&] { return labels(pane.model.shown()).contains("main.c"); }))
        << labels(pane.model.shown()).join(',').toStdString();
    EXPECT_EQ(listed, QStringList({"/srv/", "/srv/app/"}));
    pane.typed("echo nope/m");
    pane.run(2 * CompletionModel::pathPauseMs + 40);
    EXPECT_TRUE(pane.model.shown().empty()) << "no such folder here";

    // A plain word: paths only when asked.
    pane.typed("echo hel");
    pane.run(CompletionModel::pathPauseMs + 20);
    EXPECT_TRUE(pane.model.shown().empty());
    ASSERT_TRUE(pane.model.canOfferPaths());
    QCoro::Task<void> asked = pane.model.askPaths();
    pane.run(20);
    testing_support::awaitTask(std::move(asked), 100);
    EXPECT_FALSE(pane.model.askingPaths());
    EXPECT_EQ(labels(pane.model.shown()), QStringList({"hello.txt"}));
}

TEST(CompletionModel, SuggestionsOffForOneSession)
{
    Pane pane;
    pane.history = {"echo one"};
    pane.typed("echo");
    ASSERT_TRUE(pane.model.visible());
    pane.model.setSessionOn(true);
    EXPECT_EQ(pane.model.sessionOn(), std::nullopt) << "on like the device: follows the device";
    pane.model.setSessionOn(false);
    EXPECT_EQ(pane.model.sessionOn(), false);
    EXPECT_FALSE(pane.model.visible());
    EXPECT_TRUE(pane.model.shown().empty());
    pane.typed("echo o");
    EXPECT_TRUE(pane.model.shown().empty()) << "nothing is computed while off";
    pane.model.setSessionOn(true);
    EXPECT_TRUE(pane.model.visible());
}

TEST(CompletionModel, AnEchoAfterAReportOfNoLineIsStillFollowed)
{
    // Keys are sent, the session reports a change before their echo (no typed line yet), and the
    // echo's report comes after: the typed line is offered its history all the same.
    Pane pane;
    pane.history = {"echo one"};
    int reports = 0;
    QObject::connect(&pane.session, &TerminalSession::changed, [&reports] { ++reports; });
    pane.session.writeText(QStringLiteral("echo"));
    pane.core->stream.push(session_frames::frameEvent({.text = QStringLiteral("$ "), .cursorCol = 2}));
    ASSERT_TRUE(spinUntil([&] { return reports >= 1; }));
    EXPECT_TRUE(pane.model.shown().empty());
    pane.core->typed = "echo";
    pane.core->stream.push(session_frames::frameEvent({.text = QStringLiteral("$ echo"), .cursorCol = 6}));
    ASSERT_TRUE(spinUntil([&] { return reports >= 2; }));
    EXPECT_EQ(pane.model.shownLine(), QStringLiteral("echo"));
    EXPECT_EQ(labels(pane.model.shown()), QStringList({"echo one"}));
}
