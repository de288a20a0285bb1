#pragma once

#include "data/vault/AppData.h"
#include "data/vault/ListChoices.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;

namespace app {
class OpenVault;
}

namespace kit {
class RowsModel;
}

namespace mobile {
class ModelSections;
class TextBlock;
} // namespace mobile

namespace mobile::hosts {

// The saved servers a picker offers, arranged by the servers list's choice.
struct PickableServers {
    vault::ItemList<vault::Host> recent;
    struct Section {
        std::optional<QString> key;
        vault::ItemList<vault::Host> hosts;
    };
    std::vector<Section> sections;
};

class ServerPicker final {
public:
    ServerPicker() = delete;
    // Hosts with an address that are not Telnet hosts; a host matches when every word of the
    // query is in its title, address, login user or tags. Recent: for an empty query only, the
    // matching hosts connected before, newest first, at most five.
    static PickableServers arrangePickable(const vault::AppData &data, const QString &query,
                                           const vault::ListChoice &choice);
    // The tag a query matched when it is not in the title or address.
    static std::optional<QString> tagHit(const vault::Host &host, const QString &query);
    static QString sectionTitle(const vault::AppData &data, vault::ItemGroupBy groupBy,
                                const std::optional<QString> &key, const QString &language);
    // group, none, environment; and tag when some host has one.
    static std::vector<vault::ItemGroupBy> groupBys(const vault::AppData &data);
};

// The phone sheet that lets another screen choose one saved server: the search field, the
// recent servers and all pickable servers by section, with the sort-and-group button. Closes
// with the chosen host id through `onPick`, or nothing when cancelled.
class ServerPickerSheet final : public QWidget {
    Q_OBJECT

public:
    ServerPickerSheet(app::OpenVault &controller, std::optional<QString> currentId, std::optional<QString> emptyText,
                      std::function<void(const QString &)> onPick, std::function<void()> onCancel,
                      QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    void rebuildNow() { rebuild(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *tile(const kit::RowsModel &rows, int at);
    void pick(const std::shared_ptr<vault::Host> &host);
    QCoro::Task<void> options();

    app::OpenVault &_c;
    std::optional<QString> _currentId;
    std::optional<QString> _emptyText;
    std::function<void(const QString &)> _onPick;
    QString _query;
    QString _language;
    QLineEdit *_search = nullptr;
    TextBlock *_empty = nullptr;
    ModelSections *_sections = nullptr;
    vault::ItemList<vault::Host> _order;
    bool _scheduled = false;
};

// Opens the picker over the context for the phone files browser; the chosen host, or none.
QCoro::Task<std::shared_ptr<vault::Host>> pickServerForFiles(QWidget *context, app::OpenVault &controller,
                                                             std::optional<QString> currentId,
                                                             std::optional<QString> emptyText = std::nullopt);

} // namespace mobile::hosts
