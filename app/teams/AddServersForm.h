#pragma once

// "Add servers to the Team vault" on the desktop: the personal vault's top-level groups and
// ungrouped servers with a tick box each; Next hands what was ticked to the move-or-copy form.

#include "data/vault/VaultTransfer.h"

#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace app {
class OpenVault;
}
namespace kit {
class ButtonFrame;
}

namespace teams {

class AddServersForm final : public QWidget {
    Q_OBJECT

public:
    AddServersForm(app::OpenVault &vault, QWidget *parent = nullptr);
    void tick(const QString &key, bool on);
    bool nextable() const { return !_hosts.isEmpty() || !_groups.isEmpty(); }
    vault::TransferSelection selection() const;
    std::vector<QWidget *> actions() const;
    void setOnNext(std::function<void(vault::TransferSelection)> onNext) { _onNext = std::move(onNext); }

private:
    void refresh();

    app::OpenVault &_vault;
    QSet<QString> _hosts;
    QSet<QString> _groups;
    kit::ButtonFrame *_cancel = nullptr;
    kit::ButtonFrame *_next = nullptr;
    std::function<void(vault::TransferSelection)> _onNext;
};

// Opens the chooser; after Next it closes and `next` gets the selection and the opener's context.
QCoro::Task<void> showAddServersDialog(QWidget *context, app::OpenVault &vault,
                                       std::function<void(QWidget *context, vault::TransferSelection)> next);

} // namespace teams
