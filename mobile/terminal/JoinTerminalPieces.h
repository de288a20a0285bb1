#pragma once

#include "app/workspace/views/ClosedBannerState.h"
#include "mobile/terminal/TerminalPage.h"

namespace mobile {

// What the phone's closed banner reaches of the open vault: as on the desktop, but Edit server
// opens the phone server form on the saved host.
workspace::ClosedBannerLink phoneBannerLink(term::PageServices services);

// Sets the terminal page's slots: the session dock, the pane strip, the closed banner and the
// session menu.
void joinTerminalPieces();

} // namespace mobile
