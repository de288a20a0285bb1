#pragma once

class QWidget;
namespace app {
class AppController;
}
namespace channels {
class BinaryMessenger;
}

namespace connections {

// Puts the connect curtain with the connect screen over every desktop pane and the server's
// message bar above it (the tab view's hooks).
void joinConnectScreens();

// The controller's questions (the Telnet warning, the key-use question and notice, host keys and
// prompts) in the window in front, else `mainWindow`; with `phone`, in the phone's forms where it
// has its own.
void joinConnectPrompts(app::AppController &controller, QWidget *mainWindow, bool phone = false);

// ssh:// and quorvane://connect links that the host hands over on "quorvane/links" ("link") are
// opened with the link dialog in the window in front; other links are left to their handlers.
void listenForSshLinks(channels::BinaryMessenger *messenger, app::AppController &controller, QWidget *mainWindow);

} // namespace connections
