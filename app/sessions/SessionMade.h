#pragma once

#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/Uses.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace terminal {
class TerminalSession;
}
namespace vault {
class Host;
}

namespace app {

// The services of the open vault that hear of its sessions being made.
using SessionMadeIn = Uses<OpenVault, SessionTabs, TabLayouts, ToolConnections>;
// What an area does with every session the open vault's controller makes (the host none for a
// local shell), before it opens. The areas' joins add theirs; the controller runs them all, in
// the order added.
using SessionMade =
    std::function<void(SessionMadeIn, terminal::TerminalSession &, const std::shared_ptr<vault::Host> &)>;
void addSessionMade(SessionMade part);
void sessionMadeRun(SessionMadeIn in, terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host);
std::size_t sessionMadeCount();

// What an area does with a password typed for one connection of a session (the connect screen's
// "another password"), before the session opens: never stored, only kept with the session so that
// it is covered where it shows.
using SessionPassword = std::function<void(SessionMadeIn, terminal::TerminalSession &, const QString &)>;
void addSessionPassword(SessionPassword part);
void sessionPasswordRun(SessionMadeIn in, terminal::TerminalSession &session, const QString &password);

// The parts added while one lives are taken away when it goes (a test's own joins).
class SessionMadeScope {
public:
    SessionMadeScope();
    ~SessionMadeScope();
    SessionMadeScope(const SessionMadeScope &) = delete;
    SessionMadeScope &operator=(const SessionMadeScope &) = delete;

private:
    std::size_t _kept;
    std::size_t _keptPasswords;
};

} // namespace app
