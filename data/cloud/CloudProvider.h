#pragma once

// The common ground of the cloud providers whose machines become hosts: the provider interface
// and its registry, the machine record every provider returns, the one request operation (the
// core's cloud.cloudGet, which adds the credential), the error model and the shared readers of
// answers. The app never talks to a provider itself: it builds URLs, follows paging and parses.

#include "data/vault/ServerOs.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

namespace cloud {

using CloudJson = nlohmann::ordered_json;

enum class CloudErrorKind { badToken, noPermission, rateLimited, network, server };

// The failure of a provider operation.
class CloudError final : public std::exception {
public:
    CloudError(CloudErrorKind kind, std::optional<int> status = std::nullopt);
    CloudErrorKind kind;
    std::optional<int> status;
    // "CloudError(badToken, 401)", "CloudError(server)".
    QString text() const;
    const char *what() const noexcept override { return _what.c_str(); }
    static QString kindName(CloudErrorKind kind);

private:
    std::string _what;
};

struct CloudField {
    QString name;
    bool secret = false;
    bool extra = false;
    bool optional = false;
};

struct CloudMachine {
    QString id;
    QString name;
    QString publicIp;
    QString privateIp;
    QString ipv6;
    std::optional<vault::ServerOs> os;
    QStringList tags;
    QString address(bool usePrivate) const;
};

struct CloudResponse {
    int status = 0;
    QString body;
};

// The credential form's texts and the import choices of an account.
struct CloudChoices {
    QMap<QString, QString> values;
    bool usePrivate = false;
    QString user = QStringLiteral("root");
    QString tag;
};

class CloudProvider {
public:
    virtual ~CloudProvider() = default;
    QString id;
    QString name;
    QString tokenPage;
    std::vector<CloudField> fields{{QStringLiteral("token"), true, false, false}};
    virtual QMap<QString, QString> publicFrom(const QMap<QString, QString> &values) const;
    virtual QCoro::Task<std::vector<CloudMachine>> machines(QString credential) const = 0;
    QCoro::Task<CloudResponse> get(QString credential, QString url) const;

    // The credential forms (a secret reference, a bare token, the JSON of the fields).
    QString secretOf(const QMap<QString, QString> &values, const QString &previous = {}) const;
    QMap<QString, QString> publicFieldsOf(const QString &credential) const;
    QMap<QString, QString> fieldsOf(const QString &credential) const;
    bool complete(const QMap<QString, QString> &values) const;
    bool onlyToken() const { return fields.size() == 1 && fields[0].name == QLatin1String("token"); }
};

// The providers in registry order, and one by id (none when not listed).
const std::vector<const CloudProvider *> &cloudProviders();
const CloudProvider *cloudProvider(const QString &id);

// The core's cloud.cloudGet; fails with CloudError when the core names a failure.
QCoro::Task<CloudResponse> cloudGet(QString provider, QString credential, QString url);
CloudError cloudErrorFor(int status);
// Decoded JSON; malformed text fails with CloudError(server).
CloudJson cloudJson(const QString &text);
// A value's text: strings without control characters, trimmed; numbers in decimal; else "".
QString cloudText(const CloudJson &value);
// A string's text only (numbers give "").
QString cloudString(const CloudJson &value);
// https, the Azure resource-manager host, port 443 or none, no user information.
bool cloudSameHost(const QString &url);
std::optional<vault::ServerOs> cloudSystemOf(const QString &text);
vault::ServerOs windowsSystem();

// The API host of a provider id (a setting, see docs/architecture.md); for "aws" a pattern
// holding "{region}".
QString cloudApiHost(const QString &provider);

} // namespace cloud
