#pragma once

// A pane's completion model over a fake session core, on a clock the test steps: the session is
// connected at a "$ " prompt, the typed line is the fake core's, the history the test's list.

#include "terminal/TerminalRenderer.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ViewClock.h"
#include "tests/support/AwaitTask.h"
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace completion_test {

using namespace terminal;
using namespace terminal::completion;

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
        testing_support::spinUntil([&] { return session.state() == SessionState::connected; });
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

// Lists `count` candidates "file00" … under the prompt, five a row, as a shell does for a Tab,
// and runs the completion until it has read them.
inline CompleteOutcome listChoices(Pane &pane, int count)
{
    pane.typed("cat fi");
    QCoro::Task<CompleteOutcome> done = pane.model.complete();
    for (int from = 0; from < count; from += 5) {
        QString row;
        for (int i = from; i < std::min(from + 5, count); ++i)
            row += QStringLiteral("file%1  ").arg(i, 2, 10, QChar('0'));
        pane.core->stream.push(
            session_frames::frameEvent({.text = row, .row = uint16_t(1 + from / 5), .cursorRow = 0, .cursorCol = 8}));
    }
    testing_support::spinUntil([&] { return pane.session.renderer().rowText(1).contains("file00"); });
    pane.run(CompletionModel::settleMaxMs + 20);
    return testing_support::awaitTask(std::move(done), 100);
}

} // namespace completion_test
