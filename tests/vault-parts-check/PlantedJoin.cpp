// Planted for tools/check-vault-parts.py --expect-faults: each line after a `fault:` comment is a
// second way to reach an open vault's service, and no other line is.
#include "app/sessions/VaultPart.h"

namespace planted {

void join(app::OpenVault &vault, app::SessionTabs &tabs, QObject &owner)
{
    // fault: the controller behind a narrow service
    auto *controller = dynamic_cast<app::AppController *>(&vault);
    // fault: one narrow service cast to another
    auto *look = dynamic_cast<app::TerminalLook *>(&tabs);
    // fault: a child of the vault's lifetime found by hand
    auto *found = vault.lifetime().findChild<QObject *>(QString(), Qt::FindDirectChildrenOnly);
    // fault: the same through a name of the lifetime object
    auto *named = owner.findChild<QObject *>(QStringLiteral("part"));
    // The one way, and text that only names the others: "owner.findChild<" and dynamic_cast<app::OpenVault *>.
    auto *part = app::findVaultPart<QObject>(vault);
    auto *widget = dynamic_cast<QWidget *>(part);
    (void)controller, (void)look, (void)found, (void)named, (void)widget;
}

// fault: a process-wide maker of a vault's service, beside the vault part makers
std::function<std::unique_ptr<QObject>(app::AppController &)> &serviceMaker();
// fault: the same from a narrow service, through an alias
using TunnelsMaker = std::function<std::unique_ptr<QObject>(app::ToolConnections &connections)>;
// Makers of anything else are not a vault part's: of a name, or of one run over the connections.
std::function<std::unique_ptr<QObject>(const QString &name)> &namedMaker();
std::function<std::unique_ptr<QObject>(app::ToolConnections &, QString command)> &runMaker();

} // namespace planted
