// The completion model over a fake session and a clock the test moves: the published order of
// path, spec and history entries, the selection and dismissing.
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ViewClock.h"
#include "terminal/TerminalRenderer.h"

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
                          {}, &clock};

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
    pane.model.listFolder = [](QString) -> QCoro::Task<Listing> { co_return Listing{{true, "Docs"}, {true, "Downloads"}}; };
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
