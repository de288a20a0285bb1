#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <QColor>

#include <functional>
#include <vector>

class QWidget;

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app
namespace terminal {
class TerminalSession;
}

namespace mobile::sharing {

// How the phone terminal page, its overview and the connections tab reach sharing; the sharing
// area's join fills it, and while none has the entries that share or join are left out.
class PhoneSharing {
public:
    virtual ~PhoneSharing() = default;
    // "Share session" of a terminal: shares it, or opens the sheet of its live share.
    virtual void share(QWidget *page, app::OpenVault &vault, terminal::TerminalSession &session, bool hasHost) = 0;
    // The strip above a terminal; it hides itself while the session is not shared.
    virtual QWidget *bar(terminal::TerminalSession &session, QColor text, QColor accent, QWidget *parent) = 0;
    // The share mark beside a session row's title: shows while one of the sessions is shared.
    virtual QWidget *mark(std::function<std::vector<terminal::TerminalSession *>()> sessions, QWidget *parent) = 0;
    // "Join a shared session", shown in the open vault's terminal look.
    virtual void join(QWidget *context, app::Uses<app::OpenVault, app::TerminalLook> services) = 0;
};
// Declared with the phone terminal page's points (mobile/terminal/TerminalPage.cpp), in the library
// that every phone screen using it links.
kit::ExtensionPoint<PhoneSharing> &phoneSharing();

} // namespace mobile::sharing
