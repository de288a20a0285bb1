#include "app/containers/JoinContainers.h"

#include "app/containers/ContainersPanel.h"
#include "app/containers/model/ContainerShell.h"
#include "app/containers/model/ContainersModel.h"
#include "app/hosts/HostsPageHooks.h"
#include "app/kit/Dialogs.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/workspace/TerminalSidePanel.h"
#include "data/containers/DockerCli.h"
#include "data/vault/Host.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace containers {

namespace {

// The dialog's card: rounded, on the raised colour, with a thin border.
class ContainersCard final : public QWidget {
public:
    explicit ContainersCard(QWidget *content)
    {
        setObjectName(QStringLiteral("containers-dialog-card"));
        setFixedSize(560, 600);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                             kit::Surface::plain(14, kit::T::line(), 1, kit::T::raised()));
    }
};

// The panel's "Shell": a new terminal tab through the open vault's openers.
ContainersPanel::ShellOpener shellOpener(app::Openers &openers, std::shared_ptr<vault::Host> host,
                                         ContainersPanel &panel, QString language)
{
    return [&openers, host = std::move(host), &panel, language = std::move(language)](const DockerContainer &c) {
        return openContainerShell(openers, host, panel.model(), c, language) != nullptr;
    };
}

// "Open compose file": the file browser of the host at the file's folder, which then opens the
// file in the editor.
ContainersPanel::FileOpener fileOpener(app::Openers &openers, std::shared_ptr<vault::Host> host)
{
    return [&openers, host = std::move(host)](const QString &path) {
        openers.pendingEditPath = path;
        openers.showFilesAt(host, folderOf(path));
    };
}

// The side panel's containers of the focused pane's host.
class SideContainers final : public workspace::SidePanelPage {
public:
    QWidget *make(workspace::SidePanelServices services, app::TerminalTab &, app::TerminalPane &pane) override
    {
        if (!pane.host()) return nullptr;
        auto &connections = services.get<app::ToolConnections>();
        auto *panel = new ContainersPanel(ContainersModel::of(connections, pane.host()), connections.language(), false);
        panel->setHostTitle(pane.host()->title(connections.language()));
        panel->setShellOpener(shellOpener(services.get<app::Openers>(), pane.host(), *panel, connections.language()));
        panel->setComposeFileOpener(fileOpener(services.get<app::Openers>(), pane.host()));
        return panel;
    }
};

// The hosts page's "Containers" of a host: the panel in a dialog of its own.
class HostContainers final : public hosts::ContainersOfHost {
public:
    QCoro::Task<void> show(QWidget *context, hosts::PageServices services, std::shared_ptr<vault::Host> host) override
    {
        // The open vault's controller serves the page and runs commands on its hosts too.
        auto *connections = dynamic_cast<app::ToolConnections *>(&services.get<app::OpenVault>());
        if (!connections || !host) co_return;
        QPointer<QWidget> card;
        auto *panel = new ContainersPanel(ContainersModel::of(*connections, host), connections->language(), true,
                                          [&card] {
                                              if (card) kit::closeDialogWith(card, QVariant());
                                          });
        panel->setHostTitle(host->title(connections->language()));
        panel->setShellOpener(shellOpener(services.get<app::Openers>(), host, *panel, connections->language()));
        panel->setComposeFileOpener(fileOpener(services.get<app::Openers>(), host));
        card = new ContainersCard(panel);
        const kit::ModalOptions options;
        co_await kit::openDialog(context, card, options);
    }
};

} // namespace

void joinContainers()
{
    workspace::containersSidePage().provide<SideContainers>();
    hosts::containersOfHost().provide<HostContainers>();
}

} // namespace containers
