#pragma once

namespace teams {

// Moving or copying items between vaults joins the item menus: the hosts page and the desktop
// forms, the desktop keychain and snippets, and the phone servers page, group form, keychain and
// commands.
void joinTransfer();

} // namespace teams
