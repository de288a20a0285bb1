#pragma once

// The shell's prompt at the cursor: what a test waits for before it types. A line typed before
// the shell has set up its terminal may be echoed twice or lost (a shell that flushes pending
// input as it starts), which failed tests on a loaded machine.

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QString>

namespace shellprompt {

// The text left of the cursor ends in a prompt's mark ($ # % >) and nothing stands right of it.
inline bool promptShown(const terminal::TerminalSession &session)
{
    const terminal::TerminalRenderer &screen = session.renderer();
    const int row = screen.cursorRow(), col = screen.cursorCol();
    const QString left = screen.rowText(row, 0, col).trimmed();
    if (left.isEmpty() || !QStringLiteral("$#%>").contains(left.back())) return false;
    return col >= screen.cols() || screen.rowText(row, col).trimmed().isEmpty();
}

inline bool waitForPrompt(const terminal::TerminalSession &session, int timeoutMs = 20000)
{
    return testing_support::spinUntil([&] { return promptShown(session); }, timeoutMs);
}

} // namespace shellprompt
