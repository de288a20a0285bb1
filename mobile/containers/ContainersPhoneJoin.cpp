#include "mobile/containers/ContainersPhoneJoin.h"

#include "app/containers/model/ContainerShell.h"
#include "app/containers/model/ContainersModel.h"
#include "app/sessions/Openers.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "data/vault/Host.h"
#include "mobile/containers/ContainersPhonePages.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhoneNavigator.h"

namespace mobile::containers {

ContainersPhonePage *containersPhonePage(files::BrowseServices services, std::shared_ptr<vault::Host> host,
                                         const QString &backTitle, bool showHost, std::function<void()> beforeShell)
{
    auto &connections = services.get<app::ToolConnections>();
    auto *model = ContainersModel::of(connections, host);
    const QString language = connections.language();
    // A shell in a container: a new terminal tab on the host, shown on the phone's terminal page.
    PhoneShellOpener shell = [services, host, model, language,
                              beforeShell = std::move(beforeShell)](QWidget *from, const DockerContainer &c) {
        app::TerminalTab *tab = ::containers::openContainerShell(services.get<app::Openers>(), host, *model, c,
                                                                 language);
        if (!tab) return;
        if (beforeShell) beforeShell();
        if (auto *terminal = hosts::terminalOpening().get())
            terminal->open(from, services.get<app::SessionTabs>(), tab);
    };
    auto *page = new ContainersPhonePage(model, language, host->title(), backTitle, showHost, std::move(shell));
    // "Open compose file": the host's files at the file's folder, the file in the editor.
    page->setFileOpener([services, host, language](QWidget *from, const QString &path) {
        files::BrowseOptions options;
        options.edit = path;
        options.folder = ::containers::folderOf(path);
        const ::containers::Ct texts(language);
        files::openHostFiles(from, services, host, texts.t(QStringLiteral("title")), options);
    });
    return page;
}

namespace {

// The containers of a host on a page of the context's navigator.
class PhoneContainers final : public hosts::ContainersOfServer {
public:
    void open(QWidget *context, hosts::ServersServices services, hosts::HostPtr host, QString back) override
    {
        auto *navigator = PhoneNavigator::of(context);
        if (!navigator || !host) return;
        navigator->push(containersPhonePage(services, std::move(host), back, true));
    }
};

} // namespace

void joinContainersPhone() { hosts::containersOfServer().provide<PhoneContainers>(); }

} // namespace mobile::containers
