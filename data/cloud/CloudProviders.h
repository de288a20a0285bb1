#pragma once

// The eight providers of the registry. Each lists every machine of the account or fails with
// CloudError; none returns part of a listing.

#include "data/cloud/CloudProvider.h"

#include <QXmlStreamReader>

namespace cloud {

struct CloudPage {
    std::vector<CloudMachine> machines;
    std::optional<QString> next;    // a next address, cursor or token
    std::optional<long long> count; // a page number, a page count or a total, by provider
    std::optional<long long> pages;
};

class DigitalOcean final : public CloudProvider {
public:
    DigitalOcean();
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    static CloudPage parsePage(const QString &body);
    static std::optional<CloudMachine> droplet(const CloudJson &item);
    static std::optional<vault::ServerOs> systemOf(const QString &distribution, const QString &image);
    static QString api();
};

class Hetzner final : public CloudProvider {
public:
    Hetzner();
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    static CloudPage parsePage(const QString &body);
    static std::optional<CloudMachine> server(const CloudJson &item);
};

class Linode final : public CloudProvider {
public:
    Linode();
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    static CloudPage parsePage(const QString &body);
    static std::optional<CloudMachine> linode(const CloudJson &item);
    static bool isPrivate(const QString &address);
};

class Scaleway final : public CloudProvider {
public:
    Scaleway();
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    static CloudPage parsePage(const QString &body);
    static std::optional<CloudMachine> server(const CloudJson &item);
    static const QStringList &zones();
};

class Vultr final : public CloudProvider {
public:
    Vultr();
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    static CloudPage parsePage(const QString &body);
    static std::optional<CloudMachine> instance(const CloudJson &item);
};

// EC2 query API, answered in XML.
class Aws final : public CloudProvider {
public:
    Aws();
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    QStringList regionsOf(const QString &credential) const;
    static QString host(const QString &region);
    struct Instances {
        std::vector<CloudMachine> machines;
        std::vector<std::pair<QString, QString>> images; // instance id to image id
        std::optional<QString> next;
    };
    static QStringList parseRegions(const QString &body);
    static Instances parseInstances(const QString &body);
    static QMap<QString, QString> parseImages(const QString &body);
    static CloudError errorOf(const CloudResponse &response);
};

class Azure final : public CloudProvider {
public:
    Azure();
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    struct Page {
        std::vector<CloudJson> items;
        std::optional<QString> next;
    };
    static Page parseList(const QString &body);
    static std::vector<CloudMachine> join(const std::vector<CloudJson> &machines,
                                          const std::vector<CloudJson> &interfaces,
                                          const std::vector<CloudJson> &addresses);
};

class GoogleCloud final : public CloudProvider {
public:
    GoogleCloud();
    QMap<QString, QString> publicFrom(const QMap<QString, QString> &values) const override;
    QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const override;
    static bool isProjectId(const QString &text);
    static CloudPage parsePage(const QString &body);
    static std::optional<CloudMachine> instance(const CloudJson &item);
};

} // namespace cloud
