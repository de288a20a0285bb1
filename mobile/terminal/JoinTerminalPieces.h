#pragma once

#include "app/workspace/ClosedBannerState.h"

namespace app {
class AppController;
}

namespace mobile {

// What the phone's closed banner reaches of the controller: as on the desktop, but Edit server
// opens the phone server form on the saved host.
workspace::ClosedBannerLink phoneBannerLink(app::AppController &controller);

} // namespace mobile
