#include "mobile/terminal/PanelPages.h"

#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/ServerStatsPanel.h"
#include "mobile/containers/ContainersPhoneJoin.h"
#include "mobile/containers/ContainersPhonePages.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/kit/LargePage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

#include <map>

namespace mobile::term {

namespace {

// The browse session of each tab's panel files page; a page that goes takes its entry with it.
std::map<const app::TerminalTab *, std::weak_ptr<files::BrowseSession>> &browsingByTab()
{
    static std::map<const app::TerminalTab *, std::weak_ptr<files::BrowseSession>> map;
    return map;
}

bool tabOpen(app::SessionTabs &tabs, const app::TerminalTab *tab)
{
    for (const auto &open : tabs.tabs())
        if (open.get() == tab) return true;
    return false;
}

// The containers page's head inside the panel: its search field alone, shown while the page
// shows the field.
class SearchStrip final : public QWidget {
public:
    explicit SearchStrip(QWidget *search)
    {
        setObjectName(QStringLiteral("panel-containers-search"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->addWidget(search);
        setVisible(!search->isHidden());
        search->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent) setVisible(true);
        if (event->type() == QEvent::HideToParent) setVisible(false);
        return QWidget::eventFilter(watched, event);
    }
};

} // namespace

std::shared_ptr<files::BrowseSession> panelBrowsing(const app::TerminalTab *tab)
{
    const auto found = browsingByTab().find(tab);
    return found == browsingByTab().end() ? nullptr : found->second.lock();
}

void keepPanelFolder(app::SessionTabs &tabs, app::TerminalTab *tab, const files::BrowseSession *only)
{
    auto &map = browsingByTab();
    const auto found = map.find(tab);
    if (found == map.end()) return;
    const std::shared_ptr<files::BrowseSession> session = found->second.lock();
    if (only && session && session.get() != only) return;
    map.erase(found);
    if (!session || !tabOpen(tabs, tab)) return;
    if (const std::optional<QString> path = session->currentPath()) tab->sideFolder = path;
}

QWidget *panelFilesPage(PanelPageServices services, app::TerminalTab &tab, std::function<void()> closePanel)
{
    auto *page = new files::TerminalFilesPage(services, tab, tab.sideFolder);
    app::SessionTabs &tabs = services;
    app::TerminalTab *t = &tab;
    page->setSessionHooks(
        [t, closePanel = std::move(closePanel)](const std::shared_ptr<files::BrowseSession> &session) {
            session->closePanel = closePanel;
            browsingByTab()[t] = session;
        },
        [&tabs, t](const std::shared_ptr<files::BrowseSession> &session) { keepPanelFolder(tabs, t, session.get()); });
    return page;
}

QWidget *panelContainersPage(PanelPageServices services, std::shared_ptr<vault::Host> host,
                             std::function<void()> closePanel)
{
    auto &connections = services.get<app::ToolConnections>();
    const QString back = ::containers::Ct(connections.language()).t(QStringLiteral("title"));
    auto *frame = new LargePageFrame(
        [](QWidget *, QWidget *search) -> QWidget * { return search ? new SearchStrip(search) : nullptr; });
    frame->setObjectName(QStringLiteral("panel-containers"));
    frame->layout()->addWidget(
        containers::containersPhonePage(services, std::move(host), back, false, std::move(closePanel)));
    return frame;
}

QWidget *panelServerPage(PanelPageServices services, std::shared_ptr<vault::Host> host)
{
    auto &connections = services.get<app::ToolConnections>();
    return new stats::ServerStatsPanel(stats::ServerStatsModel::of(connections, std::move(host)),
                                       connections.language(), true);
}

} // namespace mobile::term
