#include "mobile/files/browse/BrowseJoin.h"

#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/browse/FolderPane.h"
#include "mobile/hosts/ServersHooks.h"
#include "tablet/SplitPane.h"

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
