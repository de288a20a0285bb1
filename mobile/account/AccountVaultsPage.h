#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {
class OpenVault;
}
namespace kit {
class RowsModel;
}

namespace mobile::accountpage {

// The account's "Vaults" page: the vaults of the signed-in account (personal, the team line,
// the shared vaults), the one in scope checked; a tap sets the scope, or for the team line
// without a team vault runs the team action (the team page). It follows the vault model and the
// sync service. Keys: "account-vaults-page", "account-vaults-list", "account-vault-" and the
// choice ("personal", "team", "shared-" and the vault id), "-checked" after a checked row's key
// for its mark.
class AccountVaultsPage final : public QWidget {
    Q_OBJECT

public:
    AccountVaultsPage(app::OpenVault &vault, QString language, std::function<void(QWidget *context)> teamAction,
                      QWidget *parent = nullptr);

    // Brings the rows to the vaults now instead of at the next turn of the event loop.
    void rebuildNow();

private:
    // What a row shows.
    struct VaultLine {
        QString label;
        QString value;
        int kind = 0;
        bool checked = false;
        bool operator==(const VaultLine &) const = default;
    };

    void rebuildSoon();
    QWidget *lineWidget(const kit::RowsModel &rows, int at);
    void choose(const QString &id);

    app::OpenVault &_vault;
    QString _language;
    std::function<void(QWidget *)> _teamAction;
    kit::RowsModel *_rows;
    bool _queued = false;
};

} // namespace mobile::accountpage
