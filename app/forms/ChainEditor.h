#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace app {
class OpenVault;
}
namespace kit {
class ButtonFrame;
}
namespace vault {
class Host;
}

namespace forms {

// The jump servers of an SSH host or a group: the hops in order with buttons to move and remove
// them, a menu to add a saved host, and the choice between following the group's chain and
// connecting directly. The editor keeps no state: every change is reported and the form
// rebuilds it with the new chain. Hops are reached at their own address with their own login
// only; a host that would bring the chain back to the edited host or pass a server twice is not
// offered, and a stored chain that does is named in a warning.
class ChainEditor final : public QWidget {
    Q_OBJECT

public:
    using Changed = std::function<void(std::optional<QStringList>)>;

    // `self` is the working copy of the host being edited, null in the group form.
    ChainEditor(const QString &language, app::OpenVault &controller, std::optional<QStringList> chain,
                std::optional<QStringList> inherited, Changed onChanged, const vault::Host *self,
                std::optional<QString> vaultId, QWidget *parent = nullptr);

    // The ids the add menu offers, in order.
    const QStringList &choices() const { return _choices; }
    // Opens the add menu; null when there is nothing to add.
    QMenu *openAddMenu();

private:
    QString _language;
    app::OpenVault &_controller;
    std::optional<QStringList> _chain;
    Changed _onChanged;
    QStringList _choices;
    kit::ButtonFrame *_add = nullptr;
};

} // namespace forms
