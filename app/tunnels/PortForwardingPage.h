#pragma once

// The desktop page of the vault's tunnels: the port rules of the current vault scope as tiles or
// rows with their live status from the tunnel manager, searched by every word of the query,
// sorted and grouped by the device's list choices; a rule starts or stops its tunnel (its action,
// a double click, Return), and its menu edits, duplicates or deletes it. New tunnel opens the
// wizard; the pencil opens the rule in the inspector beside the list (TunnelInspector), driven by
// the page's EntryEditing. It reads the manager, the vault data and the device settings, and its
// list follows them rule by rule.

#include "app/sessions/Uses.h"

#include <qcoro/qcorotask.h>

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
class DeskSections;
class EntryEditing;
class DeskSearchField;
class WithInspector;
} // namespace kit
namespace vault {
class PortRule;
}

namespace tunnels {

class TunnelManager;
class TunnelInspector;
class TunnelEdit;

class PortForwardingPage final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::ToolConnections>;
    PortForwardingPage(Services services, TunnelManager *manager, QWidget *parent = nullptr);
    ~PortForwardingPage() override;

    // The route as the rows show it, with the live port when the tunnel reported one.
    QString routeOf(const vault::PortRule &rule) const;
    // Selects the rule; an inspector open on another saved rule follows it once the unsaved-
    // changes question allows. False when the user stayed.
    QCoro::Task<bool> select(std::shared_ptr<vault::PortRule> rule);
    // Starts or stops the rule's tunnel (selecting it); neither is waited for.
    QCoro::Task<void> toggle(std::shared_ptr<vault::PortRule> rule);
    // Opens the rule in the inspector (a new one in the scope's vault when null).
    QCoro::Task<void> edit(std::shared_ptr<vault::PortRule> rule);
    void duplicate(const std::shared_ptr<vault::PortRule> &rule);
    void remove(const std::shared_ptr<vault::PortRule> &rule);
    // The wizard, then what it gave: the made rule started when asked, or an empty new rule in
    // the inspector.
    QCoro::Task<void> newTunnel();
    TunnelInspector *inspector() const;
    kit::EntryEditing &editing() const { return *_editing; }
    const std::optional<QString> &selected() const { return _selected; }

private:
    void rebuild();
    void rebuildInspector();
    // The list of the shown rules that match the search, or the empty state without any.
    void showList();
    QWidget *rowOf(const std::shared_ptr<vault::PortRule> &rule);
    QWidget *tileOf(const std::shared_ptr<vault::PortRule> &rule);
    void rowMenu(const std::shared_ptr<vault::PortRule> &rule, QPoint global);
    std::shared_ptr<TunnelEdit> editOf(const std::shared_ptr<vault::PortRule> &rule, bool isNew) const;
    QString nameOf(const vault::PortRule &rule) const;
    QString hostTitleOf(const vault::PortRule &rule) const;

    app::OpenVault &_vault;
    app::ToolConnections &_tools;
    QPointer<TunnelManager> _manager;
    kit::WithInspector *_with = nullptr;
    QWidget *_listSide = nullptr;
    QWidget *_listHolder = nullptr;
    kit::DeskSearchField *_search = nullptr;
    QWidget *_options = nullptr;
    std::unique_ptr<kit::EntryEditing> _editing;
    QString _query;
    std::optional<QString> _selected;
    QPointer<TunnelInspector> _inspector;
    kit::DeskEditShortcut *_keys = nullptr;
    kit::DeskSections *_list = nullptr;
};

} // namespace tunnels
