#pragma once

// The texts of the containers screens in the app's four languages, by key, with "{name}"
// placeholders; the labels and confirmations of the container and Compose actions.

#include "data/containers/DockerCli.h"
#include "data/containers/DockerContainer.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace containers {

class Ct final {
public:
    explicit Ct(const QString &language);
    const QString &language() const { return _language; }
    QString t(const QString &key, std::initializer_list<std::pair<QString, QString>> params = {}) const;

private:
    QString _language;
};

struct Confirmation {
    QString title, message, confirm;
};

// What a container's menu offers, in order: stop or start, restart, resume or pause, delete.
std::vector<ContainerVerb> containerMenuActions(const DockerContainer &container);
// Start when one of the project's containers is stopped, stop and restart when one runs, update.
std::vector<ComposeVerb> composeMenuActions(const ComposeProject &project);
QString verbName(ContainerVerb verb);
QString verbName(ComposeVerb verb);
QString containerActionLabel(const Ct &texts, ContainerVerb verb);
QString composeActionLabel(const Ct &texts, ComposeVerb verb);
std::optional<Confirmation> containerConfirmation(const Ct &texts, ContainerVerb verb, const QString &name);
std::optional<Confirmation> composeConfirmation(const Ct &texts, ComposeVerb verb, const QString &name);
QString containerStateLabel(const Ct &texts, ContainerState state);

// Every key, for the test that checks each language has each one.
std::vector<QString> ctKeys();
bool ctHas(const QString &language, const QString &key);

} // namespace containers
