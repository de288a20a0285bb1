#pragma once

#include "mobile/files/browse/BrowseSession.h"

#include <functional>
#include <memory>

class QString;

namespace vault {
class Host;
}

namespace mobile::containers {

class ContainersPhonePage;

// The phone containers page of a host over its own model: "Shell" opens a terminal tab on the
// phone's terminal page (after `beforeShell`, which lets a sheet showing the page get out of the
// way), "Open compose file" the host's files at the file's folder. With `showHost` the summary
// line names the server.
ContainersPhonePage *containersPhonePage(files::BrowseServices services, std::shared_ptr<vault::Host> host,
                                         const QString &backTitle, bool showHost,
                                         std::function<void()> beforeShell = {});

// The servers page's "Containers" on the phone.
void joinContainersPhone();

} // namespace mobile::containers
