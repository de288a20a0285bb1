#pragma once

// The rows of the phone Connections tab: an open terminal tab with its live state, another open
// thing (a file browser, a tunnel), an AI agent, a recent connection with its connect button, and
// the small pill and round controls; and how a history entry becomes a host and opens again.

#include "app/kit/AnyIcon.h"
#include "data/connections/ConnectionHistory.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace agents {
struct AgentEntry;
class AgentsHub;
} // namespace agents
namespace app {
class TerminalTab;
}
namespace vault {
class Host;
}

namespace mobile::conntab {

using appdata::ConnectionEntry;
using appdata::ConnectionKind;
// The open vault's services the tab, its rows and the detail page work with.
using TabServices = hosts::ServersHooks::Services;

// The local time the tab reads; tests set their own.
struct ConnectionsClock {
    static std::function<QDateTime()> &now();
};

QString kindLabel(ConnectionKind kind, const QString &language);
// The saved host of an entry that is not quick, or none.
std::shared_ptr<vault::Host> savedHostOf(app::OpenVault &vault, const ConnectionEntry &entry);
bool canConnect(app::OpenVault &vault, const ConnectionEntry &entry);
kit::AnyIcon::Source entryGlyph(const ConnectionEntry &entry);
// The entry's picture: the saved host's environment square with the entry glyph, or the glyph in
// a slate square.
QWidget *entryPicture(app::OpenVault &vault, const ConnectionEntry &entry, double size);
// How the entry ended, for the detail page.
QString resultText(const QString &language, const ConnectionEntry &entry);

// The host an entry opens: the saved one (none once deleted or serial), or for a quick entry a
// new unsaved host of its address and port whose login (the user name) is held beside the vault's
// data in memory, never added to the vault.
std::shared_ptr<vault::Host> connectionHost(app::OpenVault &vault, const ConnectionEntry &entry);
// Opens the entry again: its files, the tunnels page, or its terminal (the server form while its
// address is empty).
void reconnect(QWidget *context, TabServices services, const ConnectionEntry &entry);
// Opens the terminal page of an open tab.
void openTerminal(QWidget *context, TabServices services, app::TerminalTab *tab);

// An open terminal tab: key "session-" and the tab's name.
QWidget *sessionRow(TabServices services, app::TerminalTab &tab, const QString &kind,
                    const std::optional<QString> &detail, bool split);

struct ActiveRowParts {
    kit::AnyIcon::Source glyph;
    RoleColor colour;
    QString title;
    QString kind;
    QString subtitle;
    std::function<void()> onTap;
    std::function<void()> onClose;
    bool mono = false;
    bool busy = false;
    QString key;
};
QWidget *activeRow(ActiveRowParts parts, const QString &language);

// One agent: key "connections-agent-" and its session's id.
QWidget *agentRow(TabServices services, ::agents::AgentsHub &hub, const ::agents::AgentEntry &entry);

// A recent connection: key "recent-" and the entry's id.
QWidget *recentRow(TabServices services, const ConnectionEntry &entry);

class PillButton final : public PhonePress {
    Q_OBJECT

public:
    PillButton(const QString &label, std::function<void()> onPressed, const QString &key, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    QString _label;
};

// A 36 circle in the fill colour with an icon of 20 on it.
class RoundButton final : public PhonePress {
    Q_OBJECT

public:
    RoundButton(kit::AnyIcon::Source icon, const QString &label, std::function<void()> onPressed, const QString &key,
                QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintContent(QPainter &painter) override;

private:
    kit::AnyIcon::Source _icon;
};

} // namespace mobile::conntab
