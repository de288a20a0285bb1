#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QMainWindow;

namespace channels {
class BinaryMessenger;
}

namespace app {

// What the host hands the app library when it runs the app's entry point.
struct HostContext {
    QMainWindow *window = nullptr;
    channels::BinaryMessenger *messenger = nullptr;
    // Told as the shell of an open vault is made (the host's heap policy follows it).
    void (*vaultOpened)() = nullptr;
};

// The app library's entry point: runs the start-up (the core library is initialised before
// anything else touches it) and puts the app's root into the window. Throws what start-up
// cannot recover from; the host then ends the process with the message. `seen` hears each
// start-up step's name as it starts (the start-up benchmark times the steps with it).
QCoro::Task<void> appMain(HostContext host, std::function<void(const QString &)> seen = {});

// After the event loop: waits a moment for the core library's answers on their way (a closed
// session's end, a history write) and ends the calls still unanswered, so that the coroutines
// awaiting them finish.
void appEnd();

} // namespace app
