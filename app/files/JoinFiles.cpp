#include "app/files/JoinFiles.h"

#include "app/channels/MethodChannel.h"
#include "app/files/actions/FileListHooks.h"
#include "app/files/page/FilesChannel.h"
#include "app/files/page/SftpPage.h"
#include "app/files/panel/TerminalFilesPanel.h"
#include "app/files/panel/TerminalUpload.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "app/shell/AppShell.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/workspace/TerminalSidePanel.h"

#include <QApplication>
#include <QMainWindow>

namespace files {

namespace {

// The desktop's trash, through the host's files channel.
class HostTrash final : public LocalTrash {
public:
    explicit HostTrash(channels::BinaryMessenger *messenger) : _messenger(messenger) { }
    QCoro::Task<void> moveToTrash(const QString &path) override
    {
        const channels::MethodChannel channel(_messenger, QStringLiteral("quorvane/files"));
        const QString method = QStringLiteral("trash");
        const QVariant argument = path;
        auto calling = channel.invokeMethod(method, argument);
        co_await std::move(calling);
    }

private:
    channels::BinaryMessenger *_messenger;
};

// An upload's notice at the foot of the front window, else of the main one.
class FrontWindowNotice final : public UploadNotice {
public:
    explicit FrontWindowNotice(QWidget *window) : _window(window) { }
    void show(const QString &text) override
    {
        kit::showToast(QApplication::activeWindow() ? QApplication::activeWindow() : _window.data(), text);
    }

private:
    QPointer<QWidget> _window;
};

// The side panel's files of the focused pane's server.
class SideFiles final : public workspace::SidePanelPage {
public:
    QWidget *make(workspace::SidePanelServices services, app::TerminalTab &tab, app::TerminalPane &pane) override
    {
        return new TerminalFilesPanel(services, tab, pane);
    }
};

// "Files of this server": the tab's side panel, open on its files page.
class SidePanelFiles final : public shell::FilesBesideTab {
public:
    void open(app::TerminalTab *tab) override
    {
        if (!tab) return;
        tab->sidePanel = true;
        tab->sideMounted = true;
        tab->sidePage = workspace::filesPage;
    }
};

} // namespace

void joinFiles(app::HostContext host)
{
    shell::filesPage().provide(shell::deckPage([](shell::ShellServices services) -> QWidget * {
        auto *page = new SftpPage(services);
        if (FilesChannel *channel = FilesChannel::of(services.get<app::ToolConnections>())) channel->setPage(page);
        return page;
    }));
    // The files channel is served from the start (drops onto terminals); the files page it hands
    // drags over the page to is built when first shown. Both end with the shell.
    shell::addDesktopShellPart([](app::HostContext host, app::AppController &controller) -> QObject * {
        return new FilesChannel(controller, host.messenger);
    });
    localTrash().provide<HostTrash>(host.messenger);
    workspace::filesSidePage().provide<SideFiles>();
    shell::filesBesideTab().provide<SidePanelFiles>();
    installTerminalUploads();
    TerminalUpload::setMessenger(host.messenger);
    uploadNotice().provide<FrontWindowNotice>(host.window);
}

} // namespace files
