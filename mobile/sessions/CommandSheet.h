#pragma once

#include "app/sessions/service/PromptMarkTexts.h"
#include "mobile/kit/ActionSheet.h"

#include <qcoro/qcorotask.h>

namespace terminal {
class TerminalSession;
}

namespace mobile {

// The phone action sheet of a prompt mark: its title (the command, or that none ran), its message
// (how it ended, and that it left no output) and the actions the mark allows.
struct CommandSheetContent {
    QString title;
    QString message;
    std::vector<SheetAction> actions;
};
CommandSheetContent commandSheetContent(const QString &language, const std::optional<wire::ShellCommand> &command,
                                        const std::optional<QString> &output);

// Opens the sheet and runs the chosen action through `actions`; completes when it closes.
QCoro::Task<void> chooseCommandAction(QWidget *context, const QString &language,
                                      std::optional<wire::ShellCommand> command, std::optional<QString> output,
                                      app::PromptMarkActions actions);

// The sheet for the mark on a screen row of the session: copying gives the success haptic and the
// toast "Copied"; pasting and selecting leave keyboard focus where it is.
QCoro::Task<void> showCommandSheet(QWidget *context, std::shared_ptr<terminal::TerminalSession> session, int row,
                                   const QString &language);

} // namespace mobile
