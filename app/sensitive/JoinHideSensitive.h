#pragma once

namespace app {
class AppController;
}

namespace sensitive {

class HideSensitive;

// The open vault's hiding of sensitive data, made with the controller on first use.
HideSensitive &hideFor(app::AppController &controller);
// Arms every session the controller makes and sets the terminal's hooks for covered values and
// "Hide this value".
void joinHideSensitive();

} // namespace sensitive
