#pragma once

#include <QString>

namespace host {

// The SSH agent's login item: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/quorvane.desktop
// (~/.config when unset), that starts the program in the background at log-in.
class LoginItem final {
public:
    static QString path();
    // "enabled" when our entry is there and not hidden, else "notRegistered".
    static QString status();
    // Writes (atomically, owner-only) or removes the entry; false with a message on failure.
    static bool set(bool on, const QString &program, QString *error);
};

} // namespace host
