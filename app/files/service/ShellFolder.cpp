#include "app/files/service/ShellFolder.h"

#include "app/files/service/FilesService.h"
#include "app/sessions/Tabs.h"
#include "data/files/FolderPaths.h"
#include "terminal/session/TerminalSession.h"

namespace files {

QCoro::Task<std::optional<QString>> shellFolderOf(app::TerminalPane &paneRef)
{
    terminal::TerminalSession &session = paneRef.session();
    if (session.state() != terminal::SessionState::connected) co_return std::nullopt;
    const uint64_t id = session.id();
    std::optional<QString> folder = session.reportedFolder();
    // The shell may report its folder relative to the home folder; anything else but an
    // absolute path is not a folder.
    if (folder && !folder->startsWith(QLatin1Char('/')) && *folder != QStringLiteral("~") &&
        !folder->startsWith(QStringLiteral("~/")))
        folder.reset();
    if (folder && (*folder == QStringLiteral("~") || folder->startsWith(QStringLiteral("~/")))) {
        const QString home = QString::fromStdString(co_await FilesService::home(id));
        folder = *folder == QStringLiteral("~") ? home : joinPath(home, folder->mid(2));
    }
    co_return folder;
}

} // namespace files
