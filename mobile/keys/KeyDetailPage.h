#pragma once

#include "mobile/keys/KeysPage.h"
#include "mobile/kit/FormAutoSaving.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace vault {
class SshKey;
}

namespace mobile {
class Section;
class TextAreaRow;
class TextBlock;
} // namespace mobile

namespace mobile::keys {

// The phone page of one key: its name and passphrase, the device-only choice, the public key
// with "Copy public key" and "Add to a server", the private key (hidden once stored until the
// app lock's check lets it show) with "Load from file" and the core's check of it, the
// certificate and "Remove key". With auto-save on, edits go to a copy that the auto-saver writes
// back (with undo); otherwise straight to the stored key. A key left blank is dropped on close.
// Keys: "key-page", "key-name", "key-passphrase", "device-only-switch", "key-public",
// "key-public-fixed", "key-copy-public", "key-export", "key-load-file", "key-private",
// "key-reveal", "key-private-note", "key-certificate", "key-remove".
class KeyDetailPage final : public QWidget, public FormAutoSaving {
    Q_OBJECT

public:
    KeyDetailPage(PhoneKeysServices services, std::shared_ptr<vault::SshKey> key, QWidget *parent = nullptr);
    ~KeyDetailPage() override;

    vault::SshKey &working() const { return *_working; }
    bool revealed() const { return _revealed; }
    bool exporting() const { return _exporting; }
    // The line under the private key: the core's check of it, or "Required".
    QString privateNote() const;

    QCoro::Task<void> loadFile();
    QCoro::Task<void> exportKey();
    QCoro::Task<void> reveal();
    QCoro::Task<void> remove();

protected:
    void rebuildForm() override;

private:
    void build();
    void changed();
    void refreshDynamic();
    void rebuildActions();
    void inspect();
    QWidget *publicActions();
    QWidget *privateSection();

    PhoneKeysServices _services;
    app::OpenVault &_vault;
    std::shared_ptr<vault::SshKey> _stored;
    std::shared_ptr<vault::SshKey> _working;
    bool _revealed = false;
    bool _fieldOpen = false; // the private key field shows: empty at opening, or revealed
    bool _exporting = false;
    QString _title;
    QVBoxLayout *_column = nullptr;
    QVBoxLayout *_outer = nullptr;
    QWidget *_page = nullptr;
    QWidget *_actions = nullptr;
    QWidget *_private = nullptr;
    QPointer<TextAreaRow> _publicField;
    QPointer<TextBlock> _privateNote;
    bool _hadPublic = false;
    bool _hadPrivate = false;
    QString _shownPrint; // the working copy as the widgets show it; another one after an undo
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::keys
