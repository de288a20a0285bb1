#pragma once

#include "mobile/kit/FormAutoSaving.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QVBoxLayout;

namespace app {
class OpenVault;
}
namespace vault {
class Identity;
}

namespace mobile::keys {

// The phone page of one saved login: name, user, password (held on another device shows so),
// the device-only choice and the key, chosen among the keys of the login's own vault; "Remove
// login". Edits go through the auto-saver while auto-save is on, else straight to the login. A
// login left blank is dropped on close. Keys: "login-page", "login-name", "login-user",
// "login-password", "device-only-switch", "login-key", "login-key-choice-" and the key id (or
// "none") on the key page, "login-remove".
class LoginDetailPage final : public QWidget, public FormAutoSaving {
    Q_OBJECT

public:
    LoginDetailPage(app::OpenVault &vault, std::shared_ptr<vault::Identity> login, QWidget *parent = nullptr);
    ~LoginDetailPage() override;

    vault::Identity &working() const { return *_working; }
    // What the key row reads: "None", "Unnamed key" or the key's label.
    QString keyText() const;
    void chooseKey();
    QCoro::Task<void> remove();

protected:
    void rebuildForm() override;

private:
    void build();
    void changed(bool rebuild = false);

    app::OpenVault &_vault;
    std::shared_ptr<vault::Identity> _stored;
    std::shared_ptr<vault::Identity> _working;
    QVBoxLayout *_outer = nullptr;
    QWidget *_page = nullptr;
    QString _shownPrint;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::keys
