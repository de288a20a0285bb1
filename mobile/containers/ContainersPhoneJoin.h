#pragma once

namespace mobile::containers {

// The servers page's "Containers" on the phone.
void joinContainersPhone();

} // namespace mobile::containers
