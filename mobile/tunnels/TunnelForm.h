#pragma once

// The phone sheet that edits one port rule, or fills in a new one: its name, direction and
// server, where it listens and, unless it is a SOCKS proxy, where it leads. A stored rule saves
// by itself while the device's auto-save is on; a refused save names the first field that is
// wrong in an alert.

#include "data/vault/PortRule.h"
#include "mobile/forms/PagesKit.h"
#include "mobile/kit/FormAutoSaving.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace app {
class OpenVault;
}
namespace tunnels {
class TunnelManager;
}

namespace mobile {
class FittedSheet;
class SheetHold;
} // namespace mobile

namespace mobile::snippets {

// The direction words of the phone ("This device to the server"…).
QString phoneKindName(const QString &language, vault::ForwardKind kind);

// Keys "tunnel-form", "tunnel-name", "tunnel-kind", "tunnel-host", "tunnel-bind",
// "tunnel-bind-port", "tunnel-dest", "tunnel-dest-port", "tunnel-remove", "tunnel-done",
// "tunnel-cancel"; the direction and server pages' rows "tunnel-kind-<kind>", "tunnel-host-<text>".
class TunnelForm final : public forms::SettingsPage, public FormAutoSaving {
    Q_OBJECT

public:
    // A stored rule to edit, or none for a new one.
    TunnelForm(app::OpenVault &vault, ::tunnels::TunnelManager *manager, std::shared_ptr<vault::PortRule> rule,
               QWidget *parent = nullptr);
    ~TunnelForm() override;

    const vault::PortRule &draft() const { return _draft; }
    bool touched() const { return _touched; }
    // One change to the draft: marks it touched and builds the form again.
    void edit(const std::function<void(vault::PortRule &)> &change);
    // Checks the draft and stores it; true when stored. Quiet: a refusal shows nothing.
    bool apply(bool quiet = false);
    void done();
    void cancel();
    QCoro::Task<void> removeRule();
    // The last refusal's title and text, for tests.
    const QString &lastRefusal() const { return _lastRefusal; }

protected:
    std::vector<QWidget *> build() override;
    QWidget *makeBar() override;
    void rebuildForm() override { rebuild(); }
    void showEvent(QShowEvent *event) override;

private:
    void hold();
    void closeSheet();
    void pushDirections();
    void pushServers();
    bool refuse(bool quiet, const QString &title, const QString &text);

    app::OpenVault &_vault;
    QPointer<::tunnels::TunnelManager> _manager;
    std::shared_ptr<vault::PortRule> _rule;
    vault::PortRule _draft;
    bool _touched = false;
    QString _lastRefusal;
    SheetHold *_hold = nullptr;
};

// Opens the form in a sheet over the context; completes when the sheet has closed.
QCoro::Task<void> openTunnelForm(QWidget *context, app::OpenVault &vault, ::tunnels::TunnelManager *manager,
                                 std::shared_ptr<vault::PortRule> rule);

} // namespace mobile::snippets
