#pragma once

#include "app/hosts/HostsPageHooks.h"
#include "app/kit/ExtensionPoint.h"
#include "app/kit/ThemeFollow.h"
#include "data/vault/AutoSaver.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kit {
class Inspector;
class Field;
} // namespace kit
namespace vault {
class AutoSaver;
class SshSettings;
} // namespace vault

namespace forms {

class FooterButton;
class ServerEdit;

// The password generator of the forms' password fields (the app lock area's): answers the chosen
// password later, none when dismissed. Unfilled, the fields' generate button does nothing.
class PasswordGenerator {
public:
    virtual ~PasswordGenerator() = default;
    virtual void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) = 0;
};
kit::ExtensionPoint<PasswordGenerator> &passwordGenerator();

// One footer button: run through whenSaved, enabled while the edit is valid and `enabled` holds.
struct FooterSpec {
    QString label;
    char32_t icon;
    QString key;
    std::function<void()> action;
    std::function<bool()> enabled;
    kit::ColourRole color;
    bool secondary = false;
    std::function<bool()> shown; // always when unset
};

struct InspectorSetup {
    QString note;
    std::vector<QWidget *> sections;
    std::vector<FooterSpec> footer;
    kit::ColourRole accent;
    char32_t icon = 0xe875;
    bool monoSubtitle = false;
};

// What the host and group forms share: the edit and the page's actions, the inspector they fill,
// the auto-saver's wiring, the save steps and the footer. A change of a text field refreshes the
// marks, errors and footer in place (the field keeps the focus); any other change rebuilds the
// inspector's cards. The form lives inside its inspector (the hosts page shows the inspector);
// when it goes, it writes what the auto-saver holds, so nothing typed is lost.
class DeskForm : public QObject {
    Q_OBJECT

public:
    ~DeskForm() override;

    ServerEdit &edit() const { return _edit; }
    kit::Inspector *inspector() const { return _inspector; }
    vault::AutoSaver *saver();
    bool disposed() const { return _disposed; }
    // Rebuilds the inspector from the edit.
    void rebuild();
    // After a text field's change: marks, errors, footer and the auto-saver's check.
    void fieldsChanged();
    // After any other change: a rebuild once no text field has the focus.
    void changed();

    // Writes the edit; false, with its errors shown, when it is not valid.
    bool save();
    // Writes what is pending (auto-saver or unsaved edit), then runs `then`.
    void whenSaved(const std::function<void()> &then);
    // Close and Escape.
    virtual void close();
    // Writes what is pending and ends the auto-saver.
    void dispose();

protected:
    DeskForm(hosts::PageServices services, ServerEdit &edit, hosts::FormActions actions);
    // The widget dialogs open over.
    QWidget *context() const;
    virtual void build() = 0;
    // The fields a light refresh updates (errors, hints).
    virtual void refreshFields() { }
    virtual QString title() const = 0;
    virtual QString subtitle() const = 0;
    // Ran after a good save.
    virtual void saved() { }
    // Gives the field the focus once its inspector is shown.
    static void focusSoon(kit::Field *field);
    // Share with team: the transfer of these items when a shared vault is open, else the place
    // where a team is made.
    void shareItems(QStringList hostIds, QStringList groupIds, std::optional<QString> vaultId);
    // Builds the inspector anew from the setup.
    void show(InspectorSetup setup);
    void refreshFooter();
    QString language() const;
    kit::Field *textField(const QString &key, const QString &label, const QString &hint, const QString &value,
                          std::function<void(const QString &)> onChange, bool monospace = false, bool secret = false,
                          QWidget *prefix = nullptr, QWidget *suffix = nullptr);

    hosts::PageServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    app::ServerWatch &_servers;
    app::TerminalLook &_look;
    ServerEdit &_edit;
    hosts::FormActions _actions;
    kit::Inspector *_inspector = nullptr;
    std::vector<std::pair<QPointer<FooterButton>, FooterSpec>> _footer;
    QPointer<vault::AutoSaver> _ownSaver;
    bool _disposed = false;
    bool _rebuildQueued = false;
    int _savesSeen = 0;
};

} // namespace forms
