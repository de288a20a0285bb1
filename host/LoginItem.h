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
    // What the entry starts for the running program: an installed program (libexec/quorvane) is
    // started through its launcher (bin/quorvane), which sets the heap's tunables as glibc reads
    // them only at a process's start; any other program is started as it is.
    static QString programToStart(const QString &applicationFile);
};

} // namespace host
