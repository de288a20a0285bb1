#pragma once

#include <QColor>

#include <functional>
#include <vector>

class QWidget;

namespace app {
class OpenVault;
}
namespace terminal {
class TerminalSession;
}

namespace mobile::sharing {

// How the phone terminal page and the connections tab reach sharing; the sharing area's join
// sets them. Unset, those entries say the part is not available yet.
struct PhoneShareHooks {
    // "Share session" of a terminal: shares it, or opens the sheet of its live share.
    std::function<void(QWidget *page, app::OpenVault &vault, terminal::TerminalSession &session, bool hasHost)> share;
    // The strip above a terminal; it hides itself while the session is not shared.
    std::function<QWidget *(terminal::TerminalSession &session, QColor text, QColor accent, QWidget *parent)> bar;
    // The share mark beside a session row's title: shows while one of the sessions is shared.
    std::function<QWidget *(std::function<std::vector<terminal::TerminalSession *>()> sessions, QWidget *parent)> mark;
    // "Join a shared session".
    std::function<void(QWidget *context, app::OpenVault &vault)> join;
};

inline PhoneShareHooks &phoneShareHooks()
{
    static PhoneShareHooks hooks;
    return hooks;
}

} // namespace mobile::sharing
