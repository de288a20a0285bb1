#include "app/containers/model/ContainerShell.h"

#include "app/containers/model/ContainersModel.h"
#include "app/containers/view/ContainersTexts.h"
#include "app/sessions/Openers.h"
#include "core_api/ShownText.h"
#include "data/containers/DockerCli.h"
#include "data/vault/Host.h"

namespace containers {

bool canOpenShell(const ContainersModel &model, const DockerContainer &container)
{
    return !model.readOnly() && container.running && !container.paused;
}

app::TerminalTab *openContainerShell(app::Openers &openers, const std::shared_ptr<vault::Host> &host,
                                     const ContainersModel &model, const DockerContainer &container,
                                     const QString &language)
{
    if (!host || !canOpenShell(model, container) || !isContainerId(container.id)) return nullptr;
    const QString title = Ct(language).t(QStringLiteral("shellTitle"),
                                         {{QStringLiteral("name"), core::shownFromServer(container.name)},
                                          {QStringLiteral("host"), host->title(language)}});
    return openers.connectCommand(host, model.shellCommand(container), title);
}

} // namespace containers
