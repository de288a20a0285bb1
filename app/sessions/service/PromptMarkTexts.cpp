#include "app/sessions/service/PromptMarkTexts.h"

#include "app/sessions/service/ShellSetup.h"
#include "data/ServerText.h"

namespace app {

PromptMarkTexts promptMarkTexts(const QString &language, const std::optional<wire::ShellCommand> &command)
{
    PromptMarkTexts out;
    if (command && command->command) {
        out.raw = QString::fromStdString(*command->command);
        const QString shown = appdata::shownFromServer(out.raw).trimmed();
        if (!shown.isEmpty()) out.shown = shown;
    }
    out.summary = command ? commandSummary(language, *command) : shellText(language, QStringLiteral("noCommand"));
    out.failed = command && command->exitCode && *command->exitCode != 0;
    return out;
}

std::optional<int> lastPromptRow(const std::vector<terminal::PromptMark> &marks)
{
    if (marks.empty()) return std::nullopt;
    return marks.size() == 1 ? marks.front().row : marks[marks.size() - 2].row;
}

} // namespace app
