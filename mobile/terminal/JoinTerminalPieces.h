#pragma once

#include "app/workspace/views/ClosedBannerState.h"
#include "mobile/terminal/TerminalPage.h"

namespace mobile {

// What the phone's closed banner reaches of the open vault: as on the desktop, but Edit server
// opens the phone server form on the saved host.
workspace::ClosedBannerLink phoneBannerLink(term::PageServices services);

// Fills the terminal page's points: the session dock, the pane strip, the closed banner, the
// session menu and the uploads of files dropped on the page.
void joinTerminalPieces();

} // namespace mobile
