#pragma once

#include "app/sessions/service/PromptMarkTexts.h"
#include "core_api/wire/records/ShellRecords.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QPoint;
class QWidget;

namespace terminal {
class TerminalSession;
}

namespace app {

// The menu of a prompt mark: the command and how it ended as a heading, then copy and paste the
// command, copy or select its output. The command text comes from the server and is shown cleaned.
QMenu *promptMarkMenu(const QString &language, const std::optional<wire::ShellCommand> &command,
                      const std::optional<QString> &output, PromptMarkActions actions, QWidget *parent = nullptr);

// Opens the menu for the mark on a screen row of the session at a global position; `say` shows a
// short message, `focusPane` gives the pane keyboard focus.
void showPromptMarkMenu(QWidget *context, const std::shared_ptr<terminal::TerminalSession> &session, int row,
                        const QPoint &global, const QString &language, std::function<void(const QString &)> say,
                        std::function<void()> focusPane);

} // namespace app
