#pragma once

// What the app knows about the connection behind a terminal pane: the server, the negotiated key
// exchange and whether it is post-quantum, the server's software and the terminal type it was
// told. Read once when the view opens.

#include "core_api/wire/records/TerminalRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace app {
class OpenVault;
class TerminalPane;
} // namespace app

namespace connhistory {

struct DetailLine {
    QString label;
    QString value;
    bool code = false; // set in the monospace face
};

// The core's record of a live session; by default terminal.connectionDetails.
std::function<std::optional<wire::ConnectionDetails>(uint64_t sessionId)> &connectionDetailsSeam();

std::vector<DetailLine> connectionDetailLines(app::OpenVault &controller, const app::TerminalPane &pane);
// The desktop dialog; completes when it closes.
QCoro::Task<void> showConnectionDetails(QWidget *context, app::OpenVault &controller, const app::TerminalPane &pane);
// The phone's alert: a paragraph a line and "Done"; a tap beside it closes it too.
QCoro::Task<void> showPhoneConnectionDetails(QWidget *context, app::OpenVault &controller,
                                             const app::TerminalPane &pane);

} // namespace connhistory
