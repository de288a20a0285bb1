#pragma once

#include "data/vault/SshSettings.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/FormAutoSaving.h"
#include "mobile/kit/FormParts.h"

#include <memory>
#include <optional>

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TerminalLook;
} // namespace app
namespace vault {
class Host;
class HostGroup;
class Identity;
class Snippet;
} // namespace vault

namespace mobile {
class FittedSheet;
class SheetHold;
} // namespace mobile

namespace mobile::forms {

// The phone group form: a sheet in which a group is created or edited. It keeps its own copies of
// every value and writes them into the vault in one step (apply); a stored group saves by itself
// while the device's auto-save is on, a new one when Done is tapped.
class GroupForm final : public SettingsPage, public FormAutoSaving {
    Q_OBJECT

public:
    using GroupPtr = std::shared_ptr<vault::HostGroup>;
    // What the form is given by the servers page and hands on to the hooks.
    using Services = hosts::ServersHooks::Services;

    GroupForm(Services services, GroupPtr group, std::optional<QString> vaultId, QWidget *parent = nullptr);
    ~GroupForm() override;

    // Opens the form in a phone sheet over the context's window.
    static FittedSheet *show(QWidget *context, Services services, GroupPtr group, std::optional<QString> vaultId);

    // Writes the form into the vault; false when nothing was written. Unless quiet, a refused port
    // or name is told in an alert.
    bool apply(bool quiet = false);
    // Done: flushes the auto-saver (or applies), then closes the sheet on success.
    void done();
    // Cancel: asks before dropping edits, then closes without writing.
    void cancel();
    // Asks, then moves the stored group to the trash (its servers stay) and closes the sheet.
    void deleteGroup();
    // Saves, closes the sheet and opens a tab for every server directly in the group.
    void connectAll();
    // Saves, then moves the group into a shared vault, or opens the team page to set one up.
    void share();
    bool edited() const { return _edited; }
    const QString &vaultIdText() const;
    std::optional<QString> vaultId() const;
    // The servers directly in the group that can connect.
    std::vector<std::shared_ptr<vault::Host>> hosts() const;
    // Runs one change as the form's edit: marks it edited and builds it again.
    void edit(const std::function<void()> &change);

    // The values being edited.
    const QString &label() const { return _label; }
    const vault::SshSettings &ssh() const { return _ssh; }
    vault::SshSettings &ssh() { return _ssh; }

protected:
    std::vector<QWidget *> build() override;
    QWidget *makeBar() override;
    QWidget *makeFooter() override;
    void rebuildForm() override { rebuild(); }
    void showEvent(QShowEvent *event) override;

private:
    struct Values;
    Values capture() const;
    void restore(const Values &values);
    QString print() const;
    void touched();
    void closeSheet();
    FittedSheet *sheet() const;
    std::vector<std::shared_ptr<vault::HostGroup>> parentChoices() const;
    std::vector<QWidget *> moreSections();
    // Saves (auto-saver flush, else apply); false when the form refused.
    bool saveFirst();
    std::shared_ptr<vault::Identity> inheritedLogin() const;
    QStringList hiddenChanges() const;

    // What the form hands to its pages and to the hooks; its own code reads the aspects below.
    const Services _services;
    app::OpenVault &_vault;
    app::TerminalLook &_look;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    GroupPtr _group;
    std::optional<QString> _screenVaultId;
    PagesTexts _t;
    SheetHold *_hold = nullptr;

    QString _label;
    std::optional<QString> _environment;
    std::optional<QString> _parentId;
    vault::SshSettings _ssh;
    std::optional<QString> _loginId;
    QString _user;
    QString _password;
    std::optional<QString> _keyId;
    bool _edited = false;
    bool _focused = false;
};

} // namespace mobile::forms
