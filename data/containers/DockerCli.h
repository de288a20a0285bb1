#pragma once

// Every command line the containers feature sends to a server, for one runtime ("docker" or
// "podman") and one way of access: word commands, scripts in `sh -c` whose body calls the runtime
// through the shell function `d`, and the probe. The only outside values are container ids,
// image ids and references, volume, network and Compose project names and Compose paths; each is
// checked (or left out) before it enters a line, and a value that fails its check builds nothing
// and throws DockerArgumentError.
//
// With a typed sudo password the whole script runs under one `sudo -S -p '' sh -c '…'`, the
// password on standard input: sudo without a terminal does not reuse a credential cached by an
// earlier `sudo -v` for calls inside `$(…)` or a pipeline, which the scripts make.

#include "data/containers/DockerContainer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace containers {

enum class DockerAccess { direct, sudo, sudoPassword };

enum class ContainerVerb { start, stop, restart, pause, unpause, remove };
enum class ComposeVerb { start, stop, restart, update };
enum class PruneKind { containers, networks, images, volumes, buildCache };

// A Compose project as the containers' labels name it.
struct ComposeProject {
    QString name;
    QStringList files; // Compose files, in their order
    std::optional<QString> workingDir;
    std::vector<DockerContainer> containers;

    // The first Compose file with a safe path, which the pages open.
    std::optional<QString> file() const;
};

// A value that failed its check: `name` is the argument ("id", "name", "ref").
class DockerArgumentError final : public std::invalid_argument {
public:
    DockerArgumentError(QString argument, const QString &message)
        : std::invalid_argument(message.toStdString()), name(std::move(argument))
    { }
    QString name;
};

class DockerCli final {
public:
    DockerCli(QString runtime, DockerAccess access) : _runtime(std::move(runtime)), _access(access) { }

    const QString &runtime() const { return _runtime; }
    DockerAccess access() const { return _access; }

    // Word commands.
    QString list() const;
    QString action(ContainerVerb verb, const QString &id) const;
    QString logs(const QString &id) const;
    QString removeNetwork(const QString &name) const;
    QString removeVolume(const QString &name) const;
    QString removeImage(const QString &id) const;
    // For an interactive terminal, where sudo asks for its password itself.
    QString shell(const QString &id) const;

    // Scripts.
    QString listLoop(int seconds) const;
    QString detail(const QString &id, bool follow) const;
    QString composeAction(const ComposeProject &project, ComposeVerb verb) const;
    QString composeLogs(const ComposeProject &project) const;
    QString images() const;
    QString volumes() const;
    QString networks() const;
    QString checkUpdates(const QStringList &refs) const;
    QString cleanupInfo() const;
    QString prune(const std::set<PruneKind> &kinds) const;

    // The command line that runs `body` after the functions x (the access) and d (the runtime).
    QString script(const QString &body) const;

private:
    QString line(const QStringList &words) const;
    QString compose(const ComposeProject &project, const QString &text) const;

    QString _runtime;
    DockerAccess _access;
};

QString dockerProbeScript();
QString dockerProbeCommand();

bool isContainerId(const QString &text);
bool isProjectName(const QString &text);
bool isResourceName(const QString &text);
bool isImageRef(const QString &text);
bool isSafePath(const QString &text);
// The folder that holds a safe path's file ("/" for a top-level file).
QString folderOf(const QString &path);

// The POSIX single-quoted form of a text: ' written as '\''.
QString singleQuoted(const QString &text);

} // namespace containers
