#pragma once

namespace containers {

// Gives the terminal side panel its containers page and the hosts page its "Containers" dialog.
void joinContainers();

} // namespace containers
