#include "mobile/files/browse/BrowseJoin.h"

#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/BrowseTexts.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/browse/FolderPane.h"
#include "mobile/hosts/ServersHooks.h"
#include "tablet/SplitPane.h"

#include <QPointer>

namespace mobile::files {

namespace {

// The files of a host, from the servers page and the connections tab.
class PhoneHostFiles final : public hosts::HostFiles {
public:
    void open(QWidget *context, BrowseServices services, hosts::HostPtr host, QString back) override
    {
        openHostFiles(context, services, std::move(host), back);
    }
};

} // namespace

void joinBrowseScreens() { hosts::hostFiles().provide<PhoneHostFiles>(); }

void openFileLinksOver(QWidget *phoneShell, BrowseServices services)
{
    app::Openers &openers = services.get<app::Openers>();
    const QPointer<QWidget> shell(phoneShell);
    openers.filesOpener = [shell, services](std::shared_ptr<vault::Host> host, QString folder,
                                            std::optional<QString> edit) {
        if (!shell) return;
        BrowseOptions options;
        options.folder = std::move(folder);
        options.edit = std::move(edit);
        options.fromTerminal = true;
        const QString back = BrowseTexts(services.get<app::SessionTabs>().language()).t("terminal");
        openHostFiles(shell, services, std::move(host), back, options);
    };
    // The desktop's files page again once the phone shell is gone.
    QObject::connect(phoneShell, &QObject::destroyed, &openers.lifetime(),
                     [&openers] { openers.filesOpener = nullptr; });
}

QWidget *shellFolder(BrowseServices services, QObject *handle, const QString &title)
{
    const std::shared_ptr<BrowseSession> session = sessionOf(handle);
    if (!session) return nullptr;
    tablet::SplitPane *split = tablet::SplitPane::current();
    if (split && split->session() == handle) return new FolderPane(services, session, title);
    // Moved out of the pane: its root page left the connection open and noted its folder.
    session->moved = false;
    return folderRoute(services, session, std::exchange(session->resumePath, std::nullopt), title);
}

} // namespace mobile::files
