#pragma once

// The one routine that types a command line into several terminal panes: the tile view's write
// panel, the broadcast dialog and the phone's composer all send through it.

#include "app/sessions/Uses.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

class QObject;

namespace app {
class SessionTabs;
class TabLayouts;
class TerminalPane;
} // namespace app

namespace snippets {

using SendServices = app::Uses<app::SessionTabs, app::TabLayouts>;

struct SendOptions {
    // The user has already seen where the line goes (the broadcast dialog's review step): no
    // production question.
    bool reviewed = false;
    // The line bypasses each session's handling of typed lines (its Return hook, typed-line
    // tracking, input listeners); off, each pane's own handling of a typed command applies.
    bool silent = true;
};

// Types `text` unchanged and a carriage return into each given pane that is connected and not at a
// password or host-key prompt, where the line would be taken as the secret. Unless reviewed, a
// command the command check flags asks once before it goes to a production pane. False when the
// text is blank, no pane can take it, the question was refused, or `caller` went away meanwhile;
// the caller keeps its text then.
QCoro::Task<bool> sendCommandToAll(QPointer<QObject> caller, SendServices services,
                                   std::vector<app::TerminalPane *> panes, QString text, SendOptions options = {});

// The pane's name as the lists show it: its session's title, the default local one translated.
QString paneName(const app::TerminalPane &pane, const QString &language);

// The warning line of the command check for a command, or empty.
QString commandWarningLine(const QString &command);

} // namespace snippets
