#pragma once

#include <functional>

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
    // "Join a shared session".
    std::function<void(QWidget *context, app::OpenVault &vault)> join;
};

inline PhoneShareHooks &phoneShareHooks()
{
    static PhoneShareHooks hooks;
    return hooks;
}

} // namespace mobile::sharing
