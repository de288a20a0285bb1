#pragma once

// The editor of one port rule beside the desktop tunnels page: name, direction, server, where it
// listens and, unless it is a SOCKS proxy, its destination; a working copy that Save checks and
// copies onto the stored rule (adding a new one), Cancel drops. Port fields keep their text as
// typed; only a valid port reaches the copy. A bind address beyond loopback shows a warning.

#include "app/kit/EntryEditing.h"
#include "data/vault/Draft.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace app {
class OpenVault;
}
namespace kit {
class Inspector;
} // namespace kit
namespace vault {
class AppData;
class PortRule;
} // namespace vault

namespace tunnels {

// The open editor of one port rule: its working copy and the two port fields' texts as typed (a
// port text that is not a valid port never reaches the copy). Its save writes the copy into the
// vault model and tells the model, for Save and the auto-saver alike.
class TunnelEdit final : public kit::EntryEditBase {
public:
    TunnelEdit(vault::AppData &data, std::unique_ptr<vault::EntryEdit<vault::PortRule>> edit);
    const std::shared_ptr<vault::PortRule> &working() const { return _edit->working(); }
    const std::shared_ptr<vault::PortRule> &original() const { return _edit->original(); }
    // What the inspector counts as changed: the copy can be saved (it differs, or the rule is
    // new), or a port text differs from the stored port.
    bool canSave() const { return _edit->canSave() || portTextsDiffer(); }
    bool portTextsDiffer() const;

    bool changed() const override { return _edit->dirty() || portTextsDiffer(); }
    bool isNew() const override { return _edit->isNew(); }
    const void *stored() const override { return _edit->original().get(); }
    void save() override;
    std::any copyValue() const override { return _edit->copyValue(); }
    QString printValue() const override { return _edit->printValue(); }
    void putBack(const std::any &value) override;

    QString bindPortText;
    QString destPortText;

private:
    vault::AppData &_data;
    std::unique_ptr<vault::EntryEdit<vault::PortRule>> _edit;
};

// Whether the rule may be saved on the desktop (an existing host, a blank or 1-65535 bind port,
// unless a SOCKS proxy a destination address and a 1-65535 destination port); when it may, the
// copy is normalised: trimmed addresses, "127.0.0.1" for a blank bind address, the ports from
// their texts.
bool tunnelEntryValid(const vault::AppData &data, TunnelEdit &edit);
// "From 1 to 65535" unless the bind port text is blank or a port.
QString tunnelBindError(const TunnelEdit &edit, const QString &language);
// The destination port's error: none for a SOCKS proxy; the range, or "Required" for a blank
// text when a missing value is reported.
QString tunnelDestError(const TunnelEdit &edit, bool reportMissing, const QString &language);

// The editor of one port rule beside the desktop tunnels page: name, direction, server, where it
// listens and, unless it is a SOCKS proxy, its destination. Save, Cancel, Close, the unsaved-
// changes question and auto-save are the page's EntryEditing. A bind address beyond loopback
// shows a warning.
class TunnelInspector final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(std::shared_ptr<vault::PortRule>)> duplicate; // a saved rule
        std::function<void(std::shared_ptr<vault::PortRule>)> remove;    // asks first
        std::function<QString(const vault::PortRule &)> route;           // the stored rule's live route
    };

    TunnelInspector(app::OpenVault &vault, std::shared_ptr<TunnelEdit> edit, kit::EntryEditing *editing,
                    Actions actions, QWidget *parent = nullptr);

    const std::shared_ptr<TunnelEdit> &edit() const { return _edit; }
    const std::shared_ptr<vault::PortRule> &stored() const { return _edit->original(); }
    const vault::PortRule &draft() const { return *_edit->working(); }
    bool isNew() const { return _edit->isNew(); }
    // The page's save: false (and the errors shown) when refused.
    bool save();
    // After the page laid out again: the errors, the marks and the live route follow the editor.
    void sync();
    kit::Inspector *frame() const { return _frame; }

private:
    void build();
    void changedValues();
    std::vector<QWidget *> sections();

    app::OpenVault &_vault;
    std::shared_ptr<TunnelEdit> _edit;
    kit::EntryEditing *_editing;
    bool _builtWithErrors = false;
    QString _builtPrint;
    Actions _actions;
    kit::Inspector *_frame = nullptr;
};

} // namespace tunnels
