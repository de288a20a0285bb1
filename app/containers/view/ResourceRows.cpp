#include "app/containers/view/ResourceRows.h"

#include "app/containers/model/DockerResources.h"
#include "core_api/ShownText.h"
#include "l10n/Plural.h"

namespace containers {

namespace {

QString rowShown(const QString &text) { return core::shownFromServer(text); }

void useMark(const Ct &texts, ResourceRow &row, bool used)
{
    row.mark = texts.t(used ? QStringLiteral("inUse") : QStringLiteral("unused"));
    row.tone = used ? MarkTone::success : MarkTone::tertiary;
}

} // namespace

QString dockerKindName(DockerKind kind)
{
    switch (kind) {
    case DockerKind::images:
        return QStringLiteral("images");
    case DockerKind::volumes:
        return QStringLiteral("volumes");
    case DockerKind::networks:
        return QStringLiteral("networks");
    }
    return QStringLiteral("images");
}

QString dockerKindLabel(const Ct &texts, DockerKind kind) { return texts.t(dockerKindName(kind)); }

std::vector<ResourceRow> resourceRows(const Ct &texts, const DockerResources &r)
{
    std::vector<ResourceRow> rows;
    const bool mayDelete = !r.readOnly();
    for (const DockerImage &image : r.images()) {
        ResourceRow row;
        row.key = dockerImageKey(r.images(), image);
        row.title = image.tagged() ? rowShown(image.ref()) : texts.t(QStringLiteral("untagged"));
        QStringList facts;
        if (image.size) facts << formatSize(*image.size);
        if (!image.createdSince.isEmpty()) facts << rowShown(image.createdSince);
        row.subtitle = facts.join(QStringLiteral("   "));
        const auto update = r.updates().find(image.tagged() ? image.ref() : QString());
        if (update == r.updates().end()) {
            useMark(texts, row, image.used);
        } else {
            switch (update->second) {
            case ImageUpdate::available:
                row.mark = texts.t(QStringLiteral("updateAvailable"));
                row.tone = MarkTone::accent;
                row.markKey = QStringLiteral("docker-update-") + image.shortId();
                break;
            case ImageUpdate::upToDate:
                row.mark = texts.t(QStringLiteral("upToDate"));
                row.tone = MarkTone::success;
                break;
            case ImageUpdate::builtHere:
                row.mark = texts.t(QStringLiteral("builtHere"));
                break;
            case ImageUpdate::unknown:
                row.mark = texts.t(QStringLiteral("cantCheck"));
                break;
            }
        }
        if (mayDelete && !image.used) row.removeBy = image.id;
        row.removeName = image.tagged() ? rowShown(image.ref()) : image.shortId();
        row.busy = r.removing().count(image.id) != 0;
        rows.push_back(std::move(row));
    }
    for (const DockerVolume &volume : r.volumes()) {
        ResourceRow row;
        row.key = QStringLiteral("docker-volume-") + volume.name;
        row.title = rowShown(volume.anonymous() ? volume.name.left(12) : volume.name);
        QStringList facts{rowShown(volume.driver)};
        if (volume.size) facts << formatSize(*volume.size);
        row.subtitle = facts.join(QStringLiteral("   "));
        useMark(texts, row, volume.used);
        if (mayDelete && !volume.used) row.removeBy = volume.name;
        row.removeName = rowShown(volume.name);
        row.busy = r.removing().count(volume.name) != 0;
        rows.push_back(std::move(row));
    }
    for (const DockerNetwork &network : r.networks()) {
        ResourceRow row;
        row.key = QStringLiteral("docker-network-") + network.name;
        row.title = rowShown(network.name);
        row.subtitle = rowShown(network.driver);
        if (network.builtIn()) {
            row.mark = texts.t(QStringLiteral("builtIn"));
            row.tone = MarkTone::tertiary;
        } else {
            useMark(texts, row, network.used);
        }
        if (mayDelete && !network.used && !network.builtIn()) row.removeBy = network.name;
        row.removeName = rowShown(network.name);
        row.busy = r.removing().count(network.name) != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString updateHint(const Ct &texts, int available)
{
    return texts.t(available >= 1 ? QStringLiteral("updateHintFound") : QStringLiteral("updateHint"));
}

QString updateCount(const Ct &texts, int available)
{
    if (available == 0) return texts.t(QStringLiteral("updatesNone"));
    const bool one = l10n::pluralCategory(texts.language(), available) == l10n::PluralCategory::One;
    return texts.t(one ? QStringLiteral("updates.one") : QStringLiteral("updates"),
                   {{QStringLiteral("n"), QString::number(available)}});
}

RemoveQuestion removeQuestion(const Ct &texts, DockerKind kind, const QString &name)
{
    const QString message = kind == DockerKind::images ? texts.t(QStringLiteral("removeImageText"))
        : kind == DockerKind::volumes                  ? texts.t(QStringLiteral("removeVolumeText"))
                                                       : texts.t(QStringLiteral("removeNetworkText"));
    return {texts.t(QStringLiteral("removeTitle"), {{QStringLiteral("name"), name}}), message,
            texts.t(QStringLiteral("remove"))};
}

} // namespace containers
