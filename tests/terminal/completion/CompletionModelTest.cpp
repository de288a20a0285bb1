// The completion model over a fake session and a clock the test moves: the published order of
// path, spec and history entries, the selection, dismissing, the shell choices' chips, and the
// bell around quick successive Tab completions.
#include "terminal/completion/CompletionModel.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ViewClock.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include <gtest/gtest.h>

#include <map>

using namespace terminal;
using namespace terminal::completion;
using testing_support::spinUntil;

namespace {

class SteppedClock final : public ViewClock {
public:
    qint64 now() const override { return _now; }
    void advance(qint64 ms)
    {
        const qint64 until = _now + ms;
        for (;;) {
            auto next = std::min_element(_due.begin(), _due.end(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; });
            if (next == _due.end() || next->second > until) break;
            ClockTimer *timer = next->first;
            _now = next->second;
            _due.erase(next);
            timer->fire();
        }
        _now = until;
    }

protected:
    void arm(ClockTimer &timer, int ms) override { _due[&timer] = _now + ms; }
    void disarm(ClockTimer &timer) override { _due.erase(&timer); }

private:
    qint64 _now = 1000;
    std::map<ClockTimer *, qint64> _due;
};

struct Pane {
    SteppedClock clock;
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    TerminalSession session{QStringLiteral("web"), {}, TerminalTheme::defaultTheme(), core};
    QStringList history;
    CompletionModel model{session,
                          [this](const QString &line) {
                              QStringList out;
                              for (const QString &h : history)
                                  if (h.startsWith(line) && h != line) out.push_back(h);
                              return out;
                          },
                          {},
                          &clock};

    Pane()
    {
        session.openLocal();
        core->stream.push(wire::TerminalEventConnected{});
        core->stream.push(session_frames::frameEvent({.text = QStringLiteral("$ "), .cursorCol = 2}));
        spinUntil([&] { return session.state() == SessionState::connected; });
    }
    void typed(const std::string &line)
    {
        core->typed = line;
        model.reload();
    }
    // Moves the clock in small steps and lets the waits that its timers ended go on.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            clock.advance(10);
            QCoreApplication::processEvents();
        }
    }
};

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
        pane.typed("cat fi");
        QCoro::Task<CompleteOutcome> done = pane.model.complete();
        // The shell lists its candidates under the prompt, five a row.
        for (int from = 0; from < c.count; from += 5) {
            QString row;
            for (int i = from; i < std::min(from + 5, c.count); ++i)
                row += QStringLiteral("file%1  ").arg(i, 2, 10, QChar('0'));
            pane.core->stream.push(session_frames::frameEvent(
                {.text = row, .row = uint16_t(1 + from / 5), .cursorRow = 0, .cursorCol = 8}));
        }
        ASSERT_TRUE(spinUntil([&] { return pane.session.renderer().rowText(1).contains("file00"); }));
        pane.run(CompletionModel::settleMaxMs + 20);
        ASSERT_EQ(testing_support::awaitTask(std::move(done), 100), CompleteOutcome::choices);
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
