// AWS EC2 through its query API: every request a GET on the regional endpoint, every answer XML.
#include "data/cloud/CloudProviders.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace cloud {

namespace {

// A small element tree of an answer, read with QXmlStreamReader.
struct XmlNode {
    QString name;
    QString text; // all text inside, joined
    std::vector<std::unique_ptr<XmlNode>> children;
    const XmlNode *child(const char *childName) const
    {
        for (const auto &c : children)
            if (c->name == QLatin1String(childName)) return c.get();
        return nullptr;
    }
    std::vector<const XmlNode *> items() const
    {
        std::vector<const XmlNode *> out;
        for (const auto &c : children)
            if (c->name == QLatin1String("item")) out.push_back(c.get());
        return out;
    }
    const XmlNode *first(const char *wanted) const
    {
        if (name == QLatin1String(wanted)) return this;
        for (const auto &c : children)
            if (const XmlNode *found = c->first(wanted)) return found;
        return nullptr;
    }
};

std::unique_ptr<XmlNode> parseXml(const QString &body)
{
    QXmlStreamReader reader(body);
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode *> open;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            auto node = std::make_unique<XmlNode>();
            node->name = reader.name().toString();
            XmlNode *raw = node.get();
            if (open.empty()) {
                if (root) return nullptr;
                root = std::move(node);
            } else {
                open.back()->children.push_back(std::move(node));
            }
            open.push_back(raw);
        } else if (reader.isEndElement()) {
            if (!open.empty()) open.pop_back();
        } else if (reader.isCharacters()) {
            for (XmlNode *node : open) node->text += reader.text();
        }
    }
    if (reader.hasError() || !root) return nullptr;
    return root;
}

QString textOf(const XmlNode *node) { return node ? cloudText(CloudJson(node->text.toStdString())) : QString(); }
QString childText(const XmlNode *node, const char *name) { return node ? textOf(node->child(name)) : QString(); }
std::vector<const XmlNode *> itemsOf(const XmlNode *node)
{
    return node ? node->items() : std::vector<const XmlNode *>{};
}

const QRegularExpression &regionName()
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2}(-[a-z]+)+-\\d{1,2}\\z"));
    return pattern;
}

} // namespace

Aws::Aws()
{
    id = QStringLiteral("aws");
    name = QStringLiteral("AWS");
    tokenPage = QStringLiteral("https://console.aws.amazon.com/iam/home#/users");
    fields = {{QStringLiteral("accessKeyId"), false, false, false},
              {QStringLiteral("secretAccessKey"), true, false, false},
              {QStringLiteral("regions"), false, true, true}};
}

QString Aws::host(const QString &region)
{
    QString pattern = cloudApiHost(QStringLiteral("aws"));
    return pattern.replace(QStringLiteral("{region}"), region);
}

QStringList Aws::regionsOf(const QString &credential) const
{
    static const QRegularExpression split(QStringLiteral("[\\s,;]+"));
    QStringList regions;
    for (const QString &piece : publicFieldsOf(credential).value(QStringLiteral("regions")).toLower().split(split)) {
        if (piece.isEmpty()) continue;
        if (!regionName().match(piece).hasMatch()) throw CloudError(CloudErrorKind::badToken);
        if (!regions.contains(piece)) regions << piece;
    }
    return regions;
}

QStringList Aws::parseRegions(const QString &body)
{
    const auto root = parseXml(body);
    if (!root || root->name != QLatin1String("DescribeRegionsResponse") || !root->child("regionInfo"))
        throw CloudError(CloudErrorKind::server);
    QStringList regions;
    for (const XmlNode *item : itemsOf(root->child("regionInfo"))) {
        const QString region = childText(item, "regionName");
        if (!regionName().match(region).hasMatch() || childText(item, "optInStatus") == QLatin1String("not-opted-in"))
            continue;
        regions << region;
    }
    return regions;
}

Aws::Instances Aws::parseInstances(const QString &body)
{
    const auto root = parseXml(body);
    if (!root || root->name != QLatin1String("DescribeInstancesResponse")) throw CloudError(CloudErrorKind::server);
    Instances page;
    for (const XmlNode *reservation : itemsOf(root->child("reservationSet")))
        for (const XmlNode *instance : itemsOf(reservation->child("instancesSet"))) {
            const QString instanceId = childText(instance, "instanceId");
            if (instanceId.isEmpty()) continue;
            const QString state = childText(instance->child("instanceState"), "name");
            if (state == QLatin1String("terminated") || state == QLatin1String("shutting-down")) continue;
            CloudMachine m;
            m.id = instanceId;
            QString label;
            for (const XmlNode *tag : itemsOf(instance->child("tagSet"))) {
                const QString key = childText(tag, "key");
                const QString value = childText(tag, "value");
                if (key == QLatin1String("Name")) {
                    label = value;
                    continue;
                }
                if (key.isEmpty() || key.startsWith(QLatin1String("aws:"))) continue;
                m.tags << (value.isEmpty() ? key : key + QLatin1Char(':') + value);
            }
            for (const XmlNode *nic : itemsOf(instance->child("networkInterfaceSet"))) {
                for (const XmlNode *address : itemsOf(nic->child("ipv6AddressesSet"))) {
                    m.ipv6 = childText(address, "ipv6Address");
                    if (!m.ipv6.isEmpty()) break;
                }
                if (!m.ipv6.isEmpty()) break;
            }
            const QString platform =
                (childText(instance, "platform") + QLatin1Char(' ') + childText(instance, "platformDetails")).toLower();
            if (platform.contains(QLatin1String("windows"))) m.os = windowsSystem();
            if (const QString image = childText(instance, "imageId"); !image.isEmpty())
                page.images.emplace_back(instanceId, image);
            m.name = label.isEmpty() ? instanceId : label;
            m.publicIp = childText(instance, "ipAddress");
            m.privateIp = childText(instance, "privateIpAddress");
            page.machines.push_back(std::move(m));
        }
    if (const QString next = childText(root.get(), "nextToken"); !next.isEmpty()) page.next = next;
    return page;
}

QMap<QString, QString> Aws::parseImages(const QString &body)
{
    const auto root = parseXml(body);
    if (!root) throw CloudError(CloudErrorKind::server);
    QMap<QString, QString> images;
    for (const XmlNode *item : itemsOf(root->child("imagesSet")))
        images.insert(childText(item, "imageId"),
                      (childText(item, "name") + QLatin1Char(' ') + childText(item, "description")).trimmed());
    return images;
}

CloudError Aws::errorOf(const CloudResponse &response)
{
    const auto root = parseXml(response.body);
    QString code = root ? textOf(root->first("Code")) : QString();
    if (code.startsWith(QLatin1String("Client."))) code = code.mid(7);
    static const QSet<QString> badToken{QStringLiteral("AuthFailure"),
                                        QStringLiteral("InvalidClientTokenId"),
                                        QStringLiteral("SignatureDoesNotMatch"),
                                        QStringLiteral("IncompleteSignature"),
                                        QStringLiteral("MissingAuthenticationToken"),
                                        QStringLiteral("UnrecognizedClientException"),
                                        QStringLiteral("OptInRequired")};
    static const QSet<QString> noPermission{QStringLiteral("UnauthorizedOperation"), QStringLiteral("AccessDenied"),
                                            QStringLiteral("Blocked")};
    static const QSet<QString> limited{QStringLiteral("RequestLimitExceeded"), QStringLiteral("Throttling")};
    if (badToken.contains(code)) return CloudError(CloudErrorKind::badToken, response.status);
    if (noPermission.contains(code)) return CloudError(CloudErrorKind::noPermission, response.status);
    if (limited.contains(code)) return CloudError(CloudErrorKind::rateLimited, response.status);
    return cloudErrorFor(response.status);
}

namespace {

QString awsUrl(const QString &region, const QList<std::pair<QString, QString>> &parameters)
{
    QString query;
    for (const auto &[name, value] : parameters) {
        if (!query.isEmpty()) query += QLatin1Char('&');
        query += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
            QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    query += QStringLiteral("&Version=2016-11-15");
    return QStringLiteral("https://") + Aws::host(region) + QStringLiteral("/?") + query;
}

} // namespace

QCoro::Task<std::vector<CloudMachine>> Aws::machines(QString credential) const
{
    QStringList regions = regionsOf(credential);
    if (regions.isEmpty()) {
        const QString url = awsUrl(QStringLiteral("us-east-1"),
                                   {{QStringLiteral("Action"), QStringLiteral("DescribeRegions")}});
        const CloudResponse response = co_await get(credential, url);
        if (response.status != 200) throw errorOf(response);
        regions = parseRegions(response.body);
    }
    std::vector<CloudMachine> all;
    for (const QString &region : regions) {
        std::vector<CloudMachine> found;
        std::vector<std::pair<QString, QString>> images;
        std::optional<QString> token;
        for (int pages = 0;; ++pages) {
            if (pages >= 50) throw CloudError(CloudErrorKind::server);
            QList<std::pair<QString, QString>> parameters{
                {QStringLiteral("Action"), QStringLiteral("DescribeInstances")},
                {QStringLiteral("MaxResults"), QStringLiteral("1000")}};
            if (token) parameters.append({QStringLiteral("NextToken"), *token});
            const QString url = awsUrl(region, parameters);
            const CloudResponse response = co_await get(credential, url);
            if (response.status != 200) throw errorOf(response);
            Instances page = parseInstances(response.body);
            for (CloudMachine &m : page.machines) found.push_back(std::move(m));
            images.insert(images.end(), page.images.begin(), page.images.end());
            if (!page.next) break;
            token = page.next;
        }
        QStringList ids;
        QMap<QString, QString> imageOf;
        for (const auto &[instance, image] : images) {
            imageOf.insert(instance, image);
            if (!ids.contains(image)) ids << image;
        }
        if (!ids.isEmpty()) {
            QList<std::pair<QString, QString>> parameters{{QStringLiteral("Action"), QStringLiteral("DescribeImages")}};
            for (int i = 0; i < ids.size() && i < 200; ++i)
                parameters.append({QStringLiteral("ImageId.") + QString::number(i + 1), ids[i]});
            const QString url = awsUrl(region, parameters);
            QMap<QString, QString> texts;
            try {
                const CloudResponse response = co_await get(credential, url);
                if (response.status != 200) throw errorOf(response);
                texts = parseImages(response.body);
            } catch (const CloudError &error) {
                if (error.kind == CloudErrorKind::network) throw;
            }
            for (CloudMachine &m : found) {
                const QString text = texts.value(imageOf.value(m.id));
                if (!m.os && !text.isEmpty()) m.os = cloudSystemOf(text);
            }
        }
        for (CloudMachine &m : found) all.push_back(std::move(m));
    }
    co_return all;
}

} // namespace cloud
