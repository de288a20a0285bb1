// The app's screen catches up with the core's without further output, through the real core
// library and a local shell: when synchronized output ends (at its end mark or at its cap while
// the program stays quiet) and when the app comes back from being away.
#include "terminal/PromptPaint.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/AppAway.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace terminal;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// The prompt as the typed command that sets it never shows it.
const QString kPrompt = QStringLiteral("qv>");

QString joined(const QStringList &rows) { return rows.join(QLatin1Char('\n')); }

QStringList rowsOf(const TerminalRenderer &r)
{
    QStringList out;
    for (int row = 0; row < r.rows(); ++row) {
        auto it = r.rowRuns().find(row);
        out << (it == r.rowRuns().end() ? QString() : prompt_paint::rowTextOf(it->second, 0, r.cols()));
    }
    return out;
}

// What the app shows: its own renderer, even while away.
QStringList appRows(TerminalSession &session) { return rowsOf(session.renderer()); }

// The core's screen as it stands, read through the core's redraw and not the app's frames.
QStringList coreRows(TerminalSession &session)
{
    auto bytes = session.core().redrawNow(session.id());
    if (!bytes) return {};
    auto frame = TermFrame::decode(QByteArray(reinterpret_cast<const char *>(bytes->data()), qsizetype(bytes->size())));
    if (!frame) return {};
    TerminalRenderer fresh(session.renderer().font(), session.renderer().theme());
    fresh.apply(*frame);
    return rowsOf(fresh);
}

bool hasLine(const QStringList &rows, const QString &line)
{
    for (const QString &row : rows)
        if (row.trimmed() == line) return true;
    return false;
}

// The last non-empty row starts with the prompt: the shell is quiet until typed to.
bool atPrompt(const QStringList &rows)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (!it->trimmed().isEmpty()) return it->startsWith(kPrompt);
    return false;
}

// The core is up before the session is made.
struct CoreUp {
    CoreUp()
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    }
};

class ScreenCatchUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SHELL", "/usr/bin/bash", 1);
        session.openLocal();
        ASSERT_TRUE(spinUntil([&] { return session.state() == SessionState::connected; }, 20000));
        session.resize(80, 12, 8, 16);
        session.writeText(QStringLiteral("PS1='q''v> '; clear\r"));
        ASSERT_TRUE(spinUntil([&] { return atPrompt(appRows(session)); }, 20000)) << screen();
    }
    void TearDown() override
    {
        AppAway::instance().set(false);
        session.dispose();
    }
    std::string screen() { return joined(appRows(session)).toStdString(); }

    CoreUp _core;
    TerminalSession session{QStringLiteral("Local Terminal")};
};

// A program that ends its update and goes quiet; then one that starts an update, draws and goes
// quiet: the cap ends the hold, and the screen shows the drawing while the program still sleeps.
TEST_F(ScreenCatchUp, SynchronizedOutputShowsWhenTheHoldEnds)
{
    struct Case {
        const char *name;
        QString command; // typed; its echo never holds the line it draws
        QString drawn;
    };
    const Case cases[] = {
        {"ended, then quiet",
         QStringLiteral("printf '\\e[?2026hdr''awn-end\\n'; sleep 0.3; printf '\\e[?2026l'; sleep 60\r"),
         QStringLiteral("drawn-end")},
        {"quiet at the cap", QStringLiteral("printf '\\e[?2026h'; echo dr''awn-cap; sleep 60\r"),
         QStringLiteral("drawn-cap")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.writeText(c.command);
        // Far beyond the cap, far short of the sleep: only the end of the hold can show it.
        ASSERT_TRUE(spinUntil([&] { return hasLine(appRows(session), c.drawn); }, 20000)) << screen();
        EXPECT_TRUE(hasLine(coreRows(session), c.drawn));
        EXPECT_EQ(joined(appRows(session)), joined(coreRows(session)));
        session.writeText(QStringLiteral("\x03"));
        ASSERT_TRUE(spinUntil([&] { return atPrompt(appRows(session)); }, 20000)) << screen();
    }
}

// Output while away is dropped by the app; back, the screen equals the core's at once, and
// frames flow again.
TEST_F(ScreenCatchUp, ComingBackBringsTheWholeScreen)
{
    AppAway::instance().set(true);
    session.writeText(QStringLiteral("echo AWAY-$((6*7))\r"));
    ASSERT_TRUE(spinUntil(
        [&] {
            const QStringList rows = coreRows(session);
            return hasLine(rows, QStringLiteral("AWAY-42")) && atPrompt(rows);
        },
        20000));
    EXPECT_FALSE(hasLine(appRows(session), QStringLiteral("AWAY-42")));
    AppAway::instance().set(false);
    EXPECT_TRUE(hasLine(appRows(session), QStringLiteral("AWAY-42"))) << screen();
    EXPECT_EQ(joined(appRows(session)), joined(coreRows(session)));

    session.writeText(QStringLiteral("echo BACK-$((6*8))\r"));
    EXPECT_TRUE(spinUntil([&] { return hasLine(appRows(session), QStringLiteral("BACK-48")); }, 20000)) << screen();
}

} // namespace
