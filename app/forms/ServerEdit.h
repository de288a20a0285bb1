#pragma once

#include "app/forms/EditSnapshot.h"
#include "app/hosts/HostsPageHooks.h"
#include "data/vault/AppData.h"
#include "data/vault/AutoSaver.h"
#include "data/vault/Draft.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vault {
class SshSettings;
} // namespace vault

namespace forms {

// The edit of one host or one group behind the desktop inspector's host and group forms. It holds
// a draft of the item, a working copy of the item's login (user name, password, key), the SSH port
// as typed and the logins it refers to; it tells whether the form has unsaved changes and may be
// saved, checks the name, address and port fields, and writes the item, its login and its port
// into AppData in one step. The forms bind their fields to it and attach the auto-saver; the
// hosts page asks it before the editor is left and parks it while the page is gone.
//
// Two kinds of login meet here. A visible identity is a saved login of the Keys page, which the
// edit only refers to (savedLogin). A hidden identity belongs to this one item: the login fields
// edit a copy of it (identity), written onto the stored record (linkedLogin) at save, and the
// record the item owned when the edit began (ownLogin) is removed from AppData once nothing
// refers to it.
//
// Nothing the edit keeps to tell changes holds a secret as text: printed forms are digests, and
// undo snapshots keep passwords in wiped memory.
class ServerEdit final : public hosts::ServerEditor {
public:
    static std::unique_ptr<ServerEdit> host(vault::AppData &data, std::shared_ptr<vault::Host> host,
                                            bool isNew = false);
    static std::unique_ptr<ServerEdit> group(vault::AppData &data, std::shared_ptr<vault::HostGroup> group,
                                             bool isNew = false);
    // The stored item, as the page knows it.
    using ServerEditor::group;
    using ServerEditor::host;
    ~ServerEdit() override;
    ServerEdit(const ServerEdit &) = delete;
    ServerEdit &operator=(const ServerEdit &) = delete;

    vault::Draft<vault::Host> *hostDraft() const { return _hostDraft.get(); }
    vault::Draft<vault::HostGroup> *groupDraft() const { return _groupDraft.get(); }
    // The working copies the form edits; null for the other kind.
    vault::Host *workingHost() const { return _hostDraft ? _hostDraft->working().get() : nullptr; }
    vault::HostGroup *workingGroup() const { return _groupDraft ? _groupDraft->working().get() : nullptr; }
    // The item's own SSH settings in the working copy.
    vault::SshSettings &ssh() const;
    // The working copy's vault (none: the personal vault).
    std::optional<QString> itemVaultId() const;
    // The stored item (the page's selection compares it).
    hosts::OpenItem original() const;

    // The login draft the login fields edit.
    vault::Identity &identity() const { return *_identity; }
    const std::shared_ptr<vault::Identity> &savedLogin() const { return _savedLogin; }
    const std::shared_ptr<vault::Identity> &linkedLogin() const { return _linkedLogin; }
    const std::shared_ptr<vault::Identity> &ownLogin() const { return _ownLogin; }
    const QString &portText() const { return _portText; }
    bool showErrors() const { return _showErrors; }

    // The title in the unsaved-changes question: the host's title, the group's label as typed,
    // else "New group".
    QString name(const QString &language) const override;
    // Changed since the start or the last save, and not taken care of by a running auto-saver
    // (which cannot save an invalid edit).
    bool dirty() const override;
    bool changed() const;
    bool valid() const;
    bool canSave() const { return dirty() || isNew(); }
    // Writes the item, its login and its port into the model and tells it; false, with the
    // errors shown, when the edit is not valid.
    bool save(vault::AppData &data) override;

    // Takes what changed in the stored item and its login since the edit began or last saved or
    // followed (a password remembered at a connection, a key chosen on the keys page), except
    // the fields changed in the edit; answers whether anything was taken. A save follows first,
    // so it never writes back a field the edit did not change.
    bool follow(vault::AppData &data);
    // Expires with the edit: a form that may outlive it checks this before using it.
    std::weak_ptr<const void> alive() const { return _alive; }

    // The port field's text as typed; a valid one also sets the item's port (none when blank).
    void setPort(const QString &text);
    // Takes a saved login (or none) instead of the item's own: whatever was typed into the login
    // fields is dropped.
    void chooseLogin(std::shared_ptr<vault::Identity> login);
    // Moves a new item into another vault: its group, key, login, jump chain and start-up
    // snippet belonged to the old one and are cleared. False when nothing changed or the item is
    // already stored (stored items move with the vault transfer).
    bool changeVault(const std::optional<QString> &vaultId);

    std::optional<QString> nameError(const QString &language) const;
    std::optional<QString> addressError(const QString &language) const;
    std::optional<QString> portError(const QString &language) const;
    // The item's own jump chain when it leads back to the host or passes a server twice; such an
    // edit is not valid.
    std::optional<QString> chainError(const QString &language) const;

    // The auto-saver's three callbacks: an undo point, a fingerprint (a digest) and putting an
    // undo point back.
    std::shared_ptr<const EditSnapshot> capture() const;
    QString print() const;
    void restore(const EditSnapshot &snapshot);

    // The auto-saver the form runs for this edit, if any.
    vault::AutoSaver *saver() const { return _saver; }
    // Makes, starts and keeps an auto-saver over capture, print and restore; `save` writes the
    // edit (the form's save step). `parent` owns it.
    vault::AutoSaver *attachSaver(std::function<bool()> save, vault::AutoSaver::Focus focus, QObject *parent);
    // Writes a pending change, stops the auto-saver and forgets it.
    void dropSaver();
    void flushAutoSave() override;
    void undo() override;

private:
    ServerEdit(std::shared_ptr<vault::Host> host, bool isNew);
    ServerEdit(std::shared_ptr<vault::HostGroup> group, bool isNew);
    void start(vault::AppData &data);
    std::shared_ptr<vault::Identity> blankLogin() const;
    void replaceIdentity(std::shared_ptr<vault::Identity> identity);
    void takeBases();

    std::unique_ptr<vault::Draft<vault::Host>> _hostDraft;
    std::unique_ptr<vault::Draft<vault::HostGroup>> _groupDraft;
    std::shared_ptr<vault::Identity> _linkedLogin;
    std::shared_ptr<vault::Identity> _identity;
    QString _identityStart;
    QString _portText;
    QString _portStart;
    bool _showErrors = false;
    std::shared_ptr<vault::Identity> _savedLogin;
    std::shared_ptr<vault::Identity> _ownLogin;
    QPointer<vault::AutoSaver> _saver;
    // The stored item and login as last taken (secrets as digests), for follow().
    std::shared_ptr<vault::Host> _hostBase;
    std::shared_ptr<vault::HostGroup> _groupBase;
    std::shared_ptr<vault::Identity> _loginBase;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
    // The model the edit was opened on, for the checks that look at other items; a parked edit
    // may outlive it.
    QPointer<vault::AppData> _data;
};

} // namespace forms
