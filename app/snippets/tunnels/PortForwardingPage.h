#pragma once

// The desktop page of the vault's tunnels: the port rules of the current vault scope as rows with
// their live status from the tunnel manager, searched by every word of the query; a row starts or
// stops its tunnel (its action, a double click, Return), and its menu edits, duplicates or
// deletes the rule. New tunnel and the pencil open the rule in the inspector beside the list
// (TunnelInspector). It reads the manager and the vault data and rebuilds when either tells.

#include "app/sessions/Uses.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace app {
class OpenVault;
class ToolConnections;
} // namespace app
namespace kit {
class DeskEditShortcut;
class DeskSearchField;
class WithInspector;
} // namespace kit
namespace vault {
class PortRule;
}

namespace snippets {

class TunnelManager;
class TunnelInspector;

class PortForwardingPage final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::ToolConnections>;
    PortForwardingPage(Services services, TunnelManager *manager, QWidget *parent = nullptr);
    ~PortForwardingPage() override;

    // The route as the rows show it, with the live port when the tunnel reported one.
    QString routeOf(const vault::PortRule &rule) const;
    // Starts or stops the rule's tunnel (selecting it); neither is waited for.
    void toggle(const std::shared_ptr<vault::PortRule> &rule);
    // Opens the rule in the inspector (a new one when null).
    void edit(std::shared_ptr<vault::PortRule> rule);
    void duplicate(const std::shared_ptr<vault::PortRule> &rule);
    void remove(const std::shared_ptr<vault::PortRule> &rule);
    TunnelInspector *inspector() const;

private:
    void rebuild();
    QWidget *buildList();
    QWidget *rowOf(const std::shared_ptr<vault::PortRule> &rule);
    void rowMenu(const std::shared_ptr<vault::PortRule> &rule, QPoint global);

    app::OpenVault &_vault;
    app::ToolConnections &_tools;
    QPointer<TunnelManager> _manager;
    kit::WithInspector *_with = nullptr;
    QWidget *_listSide = nullptr;
    QWidget *_listHolder = nullptr;
    kit::DeskSearchField *_search = nullptr;
    QString _query;
    std::optional<QString> _selected;
    QPointer<TunnelInspector> _inspector;
    kit::DeskEditShortcut *_keys = nullptr;
};

} // namespace snippets
