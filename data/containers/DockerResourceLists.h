#pragma once

// A server's images, volumes and networks as the listing scripts print them (sections split by
// "QV-USED" and "QV-SIZES"), and the small readers they share with the other runtime answers:
// JSON objects in a text, a section between markers, sizes as the runtimes write them. Pure
// functions that never throw: a malformed line is skipped.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace containers {

enum class DockerKind { images, volumes, networks };

struct DockerImage {
    QString id;
    QString repository;
    QString tag;
    std::optional<double> size;
    QString createdSince;
    bool used = false;

    bool tagged() const;
    QString shortId() const;
    QString ref() const;
};

struct DockerVolume {
    QString name;
    QString driver = QStringLiteral("local");
    std::optional<double> size;
    bool used = false;

    bool anonymous() const;
};

struct DockerNetwork {
    QString name;
    QString driver;
    bool used = false;

    bool builtIn() const;
};

std::vector<nlohmann::json> jsonObjects(const QString &text);
QString between(const QString &text, const std::optional<QString> &from, const std::optional<QString> &to);
std::optional<double> parseSize(const nlohmann::json &value);
// Steps of 1000: "0 B", "1.5 kB", "123 MB".
QString formatSize(double bytes);

std::vector<DockerImage> parseImages(const QString &text);
std::vector<DockerVolume> parseVolumes(const QString &text);
std::vector<DockerNetwork> parseNetworks(const QString &text);
// The row key of an image in a shown list, unique also for an id listed under two tags.
QString dockerImageKey(const std::vector<DockerImage> &images, const DockerImage &image);

} // namespace containers
