#pragma once

#include "app/sessions/Uses.h"
#include "data/keys/KeychainView.h"
#include "data/vault/VaultTransfer.h"
#include "mobile/hosts/PageRebuilds.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace mobile::hosts {
class CardSections;
}

namespace app {
class LockState;
class OpenVault;
class ToolConnections;
} // namespace app

namespace mobile {
class LargePage;
class PhoneNavigator;
} // namespace mobile

namespace mobile::keys {

// What the phone's keys pages work with: the vault, the app lock (revealing private keys) and
// the side connections ("Add to a server"). The controller passes as is.
using PhoneKeysServices = app::Uses<app::OpenVault, app::LockState, app::ToolConnections>;

// The page the phone vaults tab pushes for the keychain: the keys and saved logins of the vault
// scope, searched, sorted and grouped as the list choice says, in tiles or rows, with their hold
// menus and swipe actions, the new-item menu, and the key and login pages. The entry the vaults
// tab calls is keysPage().
QWidget *keysPage(PhoneKeysServices services);

// The keys page of one open vault, for pages that hold the vault alone (the account's "Secure my
// account" opens it): a part of the vault (app::vaultPart), made over the services the page reads.
class VaultKeysPage final : public QObject {
    Q_OBJECT
public:
    explicit VaultKeysPage(PhoneKeysServices services) : _services(services) { }
    QWidget *page() const { return keysPage(_services); }

private:
    PhoneKeysServices _services;
};

// The phone keys page. Keys: "keys-page", "keys-add", "keys-search", "list-options-keys",
// "keys-empty-generate", "keys-no-match", "keyrow-" / "loginrow-" and the label, the sections
// "keys-section-" and their id, the swipe actions "key-swipe-edit-" / "login-swipe-edit-" and the
// label, the menu entries of the hold menus and of the new menu.
class KeysPage final : public QWidget {
    Q_OBJECT

public:
    explicit KeysPage(PhoneKeysServices services, QWidget *parent = nullptr);
    ~KeysPage() override;

    const QString &query() const { return _query; }
    QLineEdit *searchField() const { return _search; }
    // Follows the vault now instead of at the next turn of the event loop.
    void rebuildNow();

    QCoro::Task<void> add();
    QCoro::Task<void> keyMenu(std::shared_ptr<vault::SshKey> key);
    QCoro::Task<void> loginMenu(std::shared_ptr<vault::Identity> login);
    void openKey(std::shared_ptr<vault::SshKey> key);
    void openLogin(std::shared_ptr<vault::Identity> login);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a card shows.
    struct Card;
    // What the page shows besides the cards.
    enum class State { none, empty, noMatch, cards };

    void dataChanged();
    void scheduleRebuild();
    // Brings the cards to the vault, the search and the list choice: only the cards that differ change.
    void refresh();
    void showState(State state);
    Card card(const ::keys::KeychainItem &item, bool compact) const;
    QWidget *keyCard(const Card &card);
    QWidget *loginCard(const Card &card);
    QCoro::Task<void> listOptions();
    QCoro::Task<void> removeKey(std::shared_ptr<vault::SshKey> key);
    QCoro::Task<void> removeLogin(std::shared_ptr<vault::Identity> login);
    void copyPublic(const vault::SshKey &key);
    void transfer(vault::TransferSelection selection, std::optional<QString> source);

    PhoneKeysServices _services;
    app::OpenVault &_vault;
    std::shared_ptr<::keys::KeychainView> _view;
    QString _query;
    LargePage *_page = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_searchRow = nullptr;
    QVBoxLayout *_body = nullptr;
    hosts::CardSections *_cards = nullptr;
    QWidget *_stateView = nullptr;
    State _state = State::none;
    hosts::PageRebuilds _rebuilds;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::keys
