#include "app/teams/JoinWorkgroups.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/sessions/AppController.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/teams/WorkgroupActions.h"
#include "app/teams/WorkgroupsPage.h"
#include "app/teams/service/WorkgroupService.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/PaneDrop.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabMenuHooks.h"
#include "data/teams/WorkgroupTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Workgroup.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/teams/WorkgroupsPhonePage.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "mobile/vaults/VaultsTab.h"

namespace teams {

namespace {

std::shared_ptr<vault::Workgroup> workgroupWithId(const vault::AppData &data, const QString &id)
{
    for (const auto &workgroup : data.workgroups)
        if (workgroup->id == id) return workgroup;
    return nullptr;
}

// The service of the vault whose windows were made last, for the desktop's hooks handed no
// services; none before the shell made them.
WorkgroupService *serviceOfWindows()
{
    shell::WindowManager *windows = shell::WindowManager::current();
    return windows ? WorkgroupService::of(windows->sessionTabs()) : nullptr;
}

QCoro::Task<bool> askAboutWorkgroups(QWidget *context, app::SessionTabs &tabs, std::vector<app::TerminalTab *> closing)
{
    WorkgroupService *service = WorkgroupService::of(tabs);
    if (!service) co_return true;
    const bool goOn = co_await askBeforeClosingWorkgroups(context, *service, std::move(closing));
    co_return goOn;
}

QCoro::Task<bool> askAboutBusyTabs(QWidget *context, app::SessionTabs &tabs, std::vector<app::TerminalTab *> closing)
{
    WorkgroupService *service = WorkgroupService::of(tabs);
    if (!service) co_return true;
    const bool goOn = co_await askBeforeClosingBusyTabs(context, *service, std::move(closing));
    co_return goOn;
}

QCoro::Task<bool> mayQuit(QWidget *, app::SessionTabs &tabs)
{
    WorkgroupService *service = WorkgroupService::of(tabs);
    if (!service || service->takeQuitAgreed()) co_return true;
    QPointer<WorkgroupService> self(service);
    const bool agreed = co_await mayQuitWithWorkgroups(*service);
    if (agreed && self) self->setQuitAgreed();
    co_return agreed;
}

// The phone vaults tab's workgroups section.
class PhoneWorkgroupsSection final : public mobile::vaults::WorkgroupsSection {
public:
    QWidget *page(mobile::vaults::Services services) override
    {
        return mobile::teams::makeWorkgroupsPhonePage(services);
    }
};

// The phone servers page's hosts opened as a workgroup.
class PhoneHostsAsWorkgroup final : public mobile::hosts::HostsAsWorkgroup {
public:
    QCoro::Task<app::TerminalTab *> open(mobile::hosts::ServersServices services,
                                         std::vector<std::shared_ptr<vault::Host>> hosts) override
    {
        WorkgroupService *service = WorkgroupService::of(services.get<app::OpenVault>());
        if (!service) co_return nullptr;
        QPointer<WorkgroupService> self(service);
        const WorkgroupService::Open opened = co_await service->openHosts(std::move(hosts));
        if (!self || !opened) co_return nullptr;
        const auto tabs = opened->liveTabs();
        app::TerminalTab *first = tabs.empty() ? nullptr : tabs.front().get();
        co_return first;
    }
};

// Saving the phone terminal page's tab as a workgroup, offered while the tab's workgroup wants it.
class PhoneWorkgroupSaving final : public mobile::term::WorkgroupSaving {
public:
    bool offered(mobile::term::TerminalPage &page) override
    {
        WorkgroupService *service = WorkgroupService::of(page.services().get<app::SessionTabs>());
        return service && mobile::teams::offersSavingPhone(*service, page.tab());
    }
    void save(mobile::term::TerminalPage &page) override
    {
        if (WorkgroupService *service = WorkgroupService::of(page.services().get<app::SessionTabs>()))
            mobile::teams::saveWorkgroupPhone(&page, *service, &page.tab());
    }
};

// The hosts page's hosts opened together: as a workgroup, or each in a window of its own.
class PageHostsTogether final : public hosts::HostsTogether {
public:
    QCoro::Task<void> asWorkgroup(hosts::PageServices services,
                                  std::vector<std::shared_ptr<vault::Host>> hosts) override
    {
        WorkgroupService *service = WorkgroupService::of(services.get<app::OpenVault>());
        if (service) co_await service->openHosts(std::move(hosts));
    }
    QCoro::Task<void> inWindows(hosts::PageServices services, std::vector<std::shared_ptr<vault::Host>> hosts) override
    {
        WorkgroupService *service = WorkgroupService::of(services.get<app::OpenVault>());
        if (service) co_await service->openHostsInWindows(std::move(hosts));
    }
};

// The frame of a window a tab or pane is dropped into, asked of the host.
class FramesOfDrops final : public workspace::DropFrames {
public:
    QCoro::Task<std::optional<vault::SavedFrame>> frameAt(QWidget *view, QPoint p) override
    {
        return dropFrameAt(view, p);
    }
};

// The palette's opening of a saved workgroup.
class WorkgroupsFromPalette final : public shell::PaletteWorkgroups {
public:
    void open(QWidget *context, std::shared_ptr<vault::Workgroup> workgroup) override
    {
        if (WorkgroupService *service = serviceOfWindows())
            openWorkgroupAsking(context, *service, std::move(workgroup));
    }
};

// The new-tab page's opening of a saved workgroup.
class NewTabOpening final : public workspace::NewTabWorkgroups {
public:
    void open(QWidget *context, workspace::NewTabServices services, const QString &id) override
    {
        WorkgroupService *service = WorkgroupService::of(services.get<app::OpenVault>());
        if (!service) return;
        if (auto workgroup = workgroupWithId(service->data(), id))
            openWorkgroupAsking(context, *service, std::move(workgroup));
    }
};

// A tab's panes in its open workgroup: a changed layout, the headers, closing a pane asking.
class PanesOfWorkgroups final : public workspace::PaneWorkgroups {
public:
    void layoutTouched(app::TerminalTab &tab) override
    {
        if (WorkgroupService *service = serviceOfWindows()) service->layoutTouched(tab);
    }
    bool inWorkgroup(const app::TerminalTab &tab) override { return tab.workgroupScope != nullptr; }
    void closePane(QWidget *context, workspace::PaneServices services, app::TerminalTab &tab,
                   app::TerminalPane &pane) override
    {
        WorkgroupService *service = WorkgroupService::of(services.get<app::SessionTabs>());
        if (service) closePaneAsking(context, *service, &tab, &pane);
        else services.get<app::SessionTabs>().closePane(&tab, &pane);
    }
};

// The tab menu's saving of a workgroup, and its adding of servers and typing to all through the
// tab's workgroup.
class TabMenuOfWorkgroups final : public workspace::TabMenuWorkgroups {
public:
    workspace::DeskEntries workgroupLines(QWidget *context, app::SessionTabs &tabs, app::TerminalTab &tab) override
    {
        WorkgroupService *service = WorkgroupService::of(tabs);
        if (!service) return {};
        const WorkgroupTexts t(service->language());
        QPointer<QWidget> where(context);
        QPointer<WorkgroupService> self(service);
        const WorkgroupService::Open open = service->shared(service->of(tab));
        workspace::DeskEntries entries;
        if (!open) {
            app::TerminalTab *asked = &tab;
            entries.push_back(workspace::DeskMenuItem{t.t("saveAsTitle"),
                                                      [where, self, asked] {
                                                          if (self) saveTabAsWorkgroup(where, *self, asked);
                                                      },
                                                      std::nullopt,
                                                      {},
                                                      false,
                                                      true,
                                                      false,
                                                      QStringLiteral("tab-menu-save-as-workgroup")});
        } else if (open->touched || !open->saved) {
            std::weak_ptr<OpenWorkgroup> weak = open;
            entries.push_back(workspace::DeskMenuItem{t.t("saveWorkgroup"),
                                                      [where, self, weak] {
                                                          if (auto held = weak.lock(); held && self)
                                                              saveWorkgroupAsking(where, *self, held);
                                                      },
                                                      std::nullopt,
                                                      {},
                                                      false,
                                                      true,
                                                      false,
                                                      QStringLiteral("tab-menu-save-workgroup")});
        }
        return entries;
    }
    void addServer(app::SessionTabs &tabs, app::TerminalTab &tab, std::shared_ptr<vault::Host> host) override
    {
        if (WorkgroupService *service = WorkgroupService::of(tabs)) service->addServer(tab, std::move(host));
    }
    void toggleTypingAll(QWidget *context, app::SessionTabs &tabs, app::TerminalTab &tab) override
    {
        if (WorkgroupService *service = WorkgroupService::of(tabs)) toggleLiveBroadcast(context, *service, &tab);
    }
};

} // namespace

void joinWorkgroups()
{
    app::addVaultPartMaker([](app::AppController &controller) { WorkgroupService::madeFor(controller); });
    shell::addSectionPage(app::VaultSection::workgroups, [](shell::ShellServices services) -> QWidget * {
        WorkgroupService *service = WorkgroupService::of(services.get<app::OpenVault>());
        return service ? new WorkgroupsPage(*service) : nullptr;
    });
    shell::paletteWorkgroups().provide<WorkgroupsFromPalette>();
    workspace::newTabWorkgroups().provide<NewTabOpening>();
    hosts::hostsTogether().provide<PageHostsTogether>();
    mobile::hosts::hostsAsWorkgroup().provide<PhoneHostsAsWorkgroup>();
    workspace::paneWorkgroups().provide<PanesOfWorkgroups>();
    static const bool asksAboutWorkgroups = [] {
        workspace::closeQuestions().push_back(&askAboutBusyTabs);
        workspace::closeQuestions().push_back(&askAboutWorkgroups);
        shell::addQuitAsker(shell::QuitQuestion::unsaved, &mayQuit);
        return true;
    }();
    (void)asksAboutWorkgroups;
    mobile::vaults::workgroupsSection().provide<PhoneWorkgroupsSection>();
    offerSavingInTabBar();
    workspace::dropFrames().provide<FramesOfDrops>();
    mobile::term::workgroupSaving().provide<PhoneWorkgroupSaving>();
    workspace::tabMenuWorkgroups().provide<TabMenuOfWorkgroups>();
}

} // namespace teams
