#pragma once

// The desktop page of the vault's known hosts ("Fingerprints"): the trusted host keys of the
// vault scope as tiles or rows, searched by every word of the query and arranged by the device's
// list choices; one of them in the inspector beside the list, copied, removed after a question,
// and the user's ~/.ssh/known_hosts imported through the core and merged by applyKnownHosts. The
// list follows the vault data and the device settings item by item.

#include "app/sessions/Uses.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {
class OpenVault;
class ToolConnections;
} // namespace app
namespace kit {
class DeskEditShortcut;
class DeskSections;
class DeskSearchField;
class WithInspector;
} // namespace kit
namespace vault {
class KnownHost;
}

namespace knownhosts {

class KnownHostsPage final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::ToolConnections>;
    explicit KnownHostsPage(Services services, QWidget *parent = nullptr);
    ~KnownHostsPage() override;

    // Reads the user's known_hosts through the core; tests give a file of their own.
    using Reader = std::function<QCoro::Task<wire::KnownHostsResult>()>;
    static Reader &reader();

    void select(std::shared_ptr<vault::KnownHost> known);
    void open(std::shared_ptr<vault::KnownHost> known);
    QCoro::Task<void> remove(std::shared_ptr<vault::KnownHost> known);
    QCoro::Task<void> importKnownHosts();
    const std::shared_ptr<vault::KnownHost> &opened() const { return _open; }
    const std::shared_ptr<vault::KnownHost> &selected() const { return _selected; }
    // The text of the last toast, for tests.
    const QString &lastMessage() const { return _lastMessage; }

private:
    void rebuild();
    void rebuildBar(bool anyShown);
    // The list of the shown known hosts that match the search, or the empty state without any.
    void showList(const std::vector<std::shared_ptr<vault::KnownHost>> &shown);
    QWidget *tileOf(const std::shared_ptr<vault::KnownHost> &known);
    QWidget *rowOf(const std::shared_ptr<vault::KnownHost> &known);
    QWidget *details(const std::shared_ptr<vault::KnownHost> &known);
    void itemMenu(const std::shared_ptr<vault::KnownHost> &known, QPoint global);
    void copy(const QString &text);
    void toast(const QString &text);

    app::OpenVault &_vault;
    app::ToolConnections &_tools;
    kit::WithInspector *_with = nullptr;
    QWidget *_listSide = nullptr;
    QWidget *_bar = nullptr;
    QWidget *_listHolder = nullptr;
    kit::DeskSearchField *_search = nullptr;
    kit::DeskEditShortcut *_keys = nullptr;
    kit::DeskSections *_list = nullptr;
    QString _query;
    std::shared_ptr<vault::KnownHost> _open;
    std::shared_ptr<vault::KnownHost> _selected;
    QString _inspectorFor;
    std::optional<bool> _barFor; // the bar's shape: whether it had rules and an inspector
    bool _barInspector = false;
    QString _lastMessage;
};

} // namespace knownhosts
