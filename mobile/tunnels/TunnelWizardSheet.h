#pragma once

// The phone sheet that makes one port rule in three steps (what it does, through which server,
// which ports) from a worked example of each kind, in the device's own words; nothing is stored
// before Create, which opens the tunnel at once when asked. "Skip, fill in the form" hands over
// to the rule form.

#include "app/tunnels/service/TunnelRules.h"
#include "mobile/kit/TextBlock.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

namespace app {
class OpenVault;
}
namespace tunnels {
class TunnelManager;
}

namespace mobile::snippets {

// The desktop wizard's texts speak of "this computer"; on a phone they say "this phone", on a
// screen whose shortest side is 600 or more "this tablet", in each of the app's languages.
QString deviceWording(const QString &text, const QString &language, bool tablet);

// Keys "tunnel-wizard-sheet", "wiz-cancel", "wiz-next", "wiz-kind-<kind>", "wiz-skip",
// "wiz-host-<id>", "wiz-name", "wiz-bind-port", "wiz-dest", "wiz-dest-port", "wiz-start",
// "wiz-route".
class TunnelWizardSheet final : public QWidget {
    Q_OBJECT

public:
    TunnelWizardSheet(app::OpenVault &vault, ::tunnels::TunnelManager *manager, std::function<void()> skip,
                      std::function<void()> close, QWidget *parent = nullptr);

    const ::tunnels::TunnelWizardState &state() const { return _state; }
    bool tablet() const;
    QString phone(const QString &text) const;
    void chooseKind(vault::ForwardKind kind);
    void chooseHost(const QString &hostId);
    void setStartNow(bool on);
    // The trailing button: the next step, or Create on the last.
    void next();
    // The leading button: a step back, or Cancel on the first.
    void back();

private:
    void rebuild();
    void refreshBar();
    // The ports step's edits: the bar's Create and the route sentence follow them in place, so
    // the field being typed in keeps the focus.
    void portsEdited();
    QWidget *stepBar() const;
    std::vector<QWidget *> kindStep();
    std::vector<QWidget *> serverStep();
    std::vector<QWidget *> portsStep();

    app::OpenVault &_vault;
    QPointer<::tunnels::TunnelManager> _manager;
    std::function<void()> _skip;
    std::function<void()> _close;
    ::tunnels::TunnelWizardState _state;
    QVBoxLayout *_column = nullptr;
    QWidget *_bar = nullptr;
    QWidget *_body = nullptr;
    QPointer<TextBlock> _route;
};

// Opens the sheet over the context; its skip closes it and opens the empty rule form. Completes
// when the sheet (and a form after skip) has closed.
QCoro::Task<void> openTunnelWizard(QWidget *context, app::OpenVault &vault, ::tunnels::TunnelManager *manager);

} // namespace mobile::snippets
