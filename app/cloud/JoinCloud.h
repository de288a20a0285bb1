#pragma once

namespace cloud {

// Gives the hosts page (add menu, group menu, the refresh when it opens) and the phone servers
// page their cloud accounts.
void joinCloud();

} // namespace cloud
