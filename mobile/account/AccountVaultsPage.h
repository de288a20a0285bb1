#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace app {
class OpenVault;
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

    // Rebuilds now instead of at the next turn of the event loop.
    void rebuildNow();

private:
    void rebuildSoon();
    void choose(const QString &id);

    app::OpenVault &_vault;
    QString _language;
    std::function<void(QWidget *)> _teamAction;
    QVBoxLayout *_column = nullptr;
    bool _queued = false;
};

} // namespace mobile::accountpage
