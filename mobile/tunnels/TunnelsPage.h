#pragma once

// The phone page of the vault scope's port rules: each a card with its direction, route, server
// and live state from the tunnel manager, a switch that starts or stops it, its hold menu and
// swipe actions; searched, sorted and grouped as the list choice says. New tunnels come from the
// wizard sheet, edits and copies go to the rule form. Opened by the phone vaults tab.

#include "app/sessions/Uses.h"
#include "mobile/hosts/PageRebuilds.h"
#include "mobile/kit/GroupHeader.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace app {
class OpenVault;
class ToolConnections;
} // namespace app
namespace vault {
class PortRule;
}
namespace tunnels {
class TunnelManager;
}

namespace mobile {
class LargePage;
}
namespace mobile::hosts {
class CardSections;
}

namespace mobile::snippets {

using TunnelServices = app::Uses<app::OpenVault, app::ToolConnections>;

// Keys "tunnels-page", "tunnels-add", "tunnels-search", "list-options-tunnels",
// "tunnels-empty-add", "tunnels-no-match", "tunnels-footnote", "list-section-tunnels-<key>",
// "list-items-tunnels-<key>", "tunnel-<label>", "tunnel-switch-<label>", "tunnel-busy-<label>",
// "tunnel-error-<label>", the swipe actions "tunnel-swipe-edit-<label>" and the menu rows
// "tunnel-menu-…".
class TunnelsPage final : public QWidget {
    Q_OBJECT

public:
    TunnelsPage(TunnelServices services, ::tunnels::TunnelManager *manager, QWidget *parent = nullptr);
    ~TunnelsPage() override;

    const QString &query() const { return _query; }
    QLineEdit *searchField() const { return _search; }
    // Follows the vault and the tunnels now instead of at the next turn of the event loop.
    void rebuildNow() { refresh(); }
    // The rules listed now, section by section.
    const std::vector<std::shared_ptr<vault::PortRule>> &listed() const { return _listed; }
    const QStringList &sectionTitles() const { return _titles; }

    // The route line: the bound port when given, else the rule's own.
    static QString route(const vault::PortRule &rule, std::optional<int> boundPort);

    void toggle(const std::shared_ptr<vault::PortRule> &rule, bool on);
    QCoro::Task<void> menu(std::shared_ptr<vault::PortRule> rule);
    QCoro::Task<void> edit(std::shared_ptr<vault::PortRule> rule);
    QCoro::Task<void> duplicate(std::shared_ptr<vault::PortRule> rule);
    QCoro::Task<void> remove(std::shared_ptr<vault::PortRule> rule);
    QCoro::Task<void> newTunnel();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a card shows.
    struct Card;

    void scheduleRebuild();
    // Brings the cards to the vault, the tunnels, the search and the list choice: only the cards
    // that differ change.
    void refresh();
    void showState(ListState state);
    Card shown(const std::shared_ptr<vault::PortRule> &rule, bool compact) const;
    QWidget *card(const Card &card);
    QString nameOf(const vault::PortRule &rule) const;
    QString serverOf(const vault::PortRule &rule) const;
    QCoro::Task<void> listOptions();

    TunnelServices _services;
    app::OpenVault &_vault;
    QPointer<::tunnels::TunnelManager> _manager;
    QString _query;
    LargePage *_page = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_searchRow = nullptr;
    QVBoxLayout *_body = nullptr;
    QWidget *_scopeRow = nullptr;
    QWidget *_noteRow = nullptr;
    hosts::CardSections *_cards = nullptr;
    std::optional<ListStates> _states;
    std::vector<std::shared_ptr<vault::PortRule>> _listed;
    QStringList _titles;
    hosts::PageRebuilds _rebuilds;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The page the phone vaults tab shows for its tunnels section, over the vault's tunnel manager.
QWidget *tunnelsPage(TunnelServices services);

} // namespace mobile::snippets
