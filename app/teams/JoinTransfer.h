#pragma once

namespace teams {

// Moving or copying items between vaults joins the item menus: the hosts page and the desktop
// forms, the desktop snippets, and the phone servers page and group form.
void joinTransfer();

} // namespace teams
