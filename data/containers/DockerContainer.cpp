#include "data/containers/DockerContainer.h"

#include "data/containers/DockerCli.h"

#include <QRegularExpression>

namespace containers {

namespace {

std::optional<QString> label(const DockerContainer &c, const char *key)
{
    const auto it = c.labels.find(QString::fromLatin1(key));
    if (it == c.labels.end()) return std::nullopt;
    const QString value = it->second.trimmed();
    if (value.isEmpty()) return std::nullopt;
    return value;
}

// The runtime's default public registry, which image names may spell out.
const QString kDefaultRegistry = QStringLiteral("docker.io");

} // namespace

ContainerState DockerContainer::state() const
{
    if (restarting) return ContainerState::restarting;
    if (paused) return ContainerState::paused;
    if (running) return health == ContainerHealth::unhealthy ? ContainerState::unhealthy : ContainerState::running;
    return ContainerState::stopped;
}

std::optional<QString> DockerContainer::service() const { return label(*this, "com.docker.compose.service"); }

std::optional<QString> DockerContainer::composeDir() const
{
    return label(*this, "com.docker.compose.project.working_dir");
}

std::optional<QString> DockerContainer::project() const { return label(*this, "com.docker.compose.project"); }

QStringList DockerContainer::composeFiles() const
{
    QStringList files;
    const auto it = labels.find(QStringLiteral("com.docker.compose.project.config_files"));
    if (it == labels.end()) return files;
    for (const QString &part : it->second.split(QLatin1Char(','))) {
        const QString file = part.trimmed();
        if (!file.isEmpty()) files << file;
    }
    return files;
}

QString DockerContainer::shortStatus() const
{
    static const QRegularExpression notes(QStringLiteral("\\s*\\((healthy|unhealthy|health: starting|Paused)\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = status;
    out.remove(notes);
    return out.trimmed();
}

QString DockerContainer::shortImage() const { return shortImageName(image); }

QString shortImageName(const QString &image)
{
    QString rest = image;
    const qsizetype digest = rest.indexOf(QLatin1String("@sha256:"));
    if (digest > 0) rest.truncate(digest);
    if (rest.startsWith(QLatin1String("sha256:"))) return rest.mid(7, 12);
    for (const QString &prefix : {kDefaultRegistry + QStringLiteral("/library/"), kDefaultRegistry + QLatin1Char('/'),
                                  QStringLiteral("library/")})
        if (rest.startsWith(prefix)) rest = rest.mid(prefix.size());
    return rest;
}

std::optional<QString> ComposeProject::file() const
{
    for (const QString &f : files)
        if (isSafePath(f)) return f;
    return std::nullopt;
}

} // namespace containers
