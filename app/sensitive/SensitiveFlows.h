#pragma once

// Teaching rules from a terminal: "Hide this value" on the selection, and the menu of a covered
// value with "Not sensitive". Both ask the core for candidate rules and save the chosen one.

#include <QPoint>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class QWidget;

namespace terminal {
class TerminalSession;
}

namespace sensitive {

class HideSensitive;

QCoro::Task<void> teachSensitiveRule(QWidget *context, HideSensitive &hide, terminal::TerminalSession &session,
                                     bool hiding, std::optional<std::pair<int, int>> cell);
QCoro::Task<void> showCoveredValue(QWidget *context, HideSensitive &hide, terminal::TerminalSession &session,
                                   QPoint global, int column, bool personal, int row);

} // namespace sensitive
