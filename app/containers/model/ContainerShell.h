#pragma once

// A shell inside a container, in a new terminal tab on the container's host that runs the
// runtime's exec command there instead of a login shell.

#include "data/containers/DockerContainer.h"

#include <QString>

#include <memory>

namespace app {
class Openers;
class TerminalTab;
} // namespace app
namespace vault {
class Host;
}

namespace containers {

class ContainersModel;

// Whether the model offers a shell on the container: not in a read-only vault, and only into a
// running container that is not paused.
bool canOpenShell(const ContainersModel &model, const DockerContainer &container);

// The opened and shown tab, titled "{name} on {host}" in `language`; none when refused (see
// canOpenShell, or an id the runtime's commands would not take).
app::TerminalTab *openContainerShell(app::Openers &openers, const std::shared_ptr<vault::Host> &host,
                                     const ContainersModel &model, const DockerContainer &container,
                                     const QString &language);

} // namespace containers
