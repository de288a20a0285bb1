#pragma once

#include "app/keys/KeychainEdit.h"
#include "app/keys/service/KeyChecks.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace app {
class AppLock;
}
namespace vault {
class Identity;
class SshKey;
} // namespace vault
namespace kit {
class EntryEditing;
}

namespace keys {

using KeyEdit = KeychainEdit<vault::SshKey>;
using LoginEdit = KeychainEdit<vault::Identity>;

// What the key and login forms work with: the page's model, editing and revealed keys.
struct FormContext {
    vault::AppData *data = nullptr;
    QString language;
    const app::AppLock *lock = nullptr;
    kit::EntryEditing *editing = nullptr;
    QSet<QString> *revealed = nullptr;
    bool readOnly = false;
    // The page lays itself and the form out again.
    std::function<void()> redraw;
    // Adds the stored key to a server (none: no such button).
    std::function<void(std::shared_ptr<vault::SshKey>)> exportKey;
    // Picks a key file: its path, or empty when cancelled.
    std::function<QString(QWidget *context)> pickFile;
};

// Asks to move the stored key to the trash (saying that a device key held here is deleted from
// this device); on yes a device key is forgotten by its device first, an editor open on the key
// closes and the key goes to the trash. Answers whether it was removed.
QCoro::Task<bool> removeKey(QWidget *context, vault::AppData *data, kit::EntryEditing *editing,
                            std::shared_ptr<vault::SshKey> stored, QString language);
// Asks to remove the stored login; on yes an editor open on it closes and it is deleted (logins
// have no trash).
QCoro::Task<bool> removeLogin(QWidget *context, vault::AppData *data, kit::EntryEditing *editing,
                              std::shared_ptr<vault::Identity> stored, QString language);

// The inspector of a key: its name, the private key (hidden once stored until the user asks, the
// app lock's check first), passphrase, public key and fingerprint, loading from a file, removal.
QWidget *keyForm(const FormContext &context, std::shared_ptr<KeyEdit> edit);
// The inspector of a login: name, user name, password and key.
QWidget *loginForm(const FormContext &context, std::shared_ptr<LoginEdit> edit);

} // namespace keys
