// The credential forms of a provider: what is stored in a cloud group's link, and the values the
// account dialog and the AWS and Google clients read back from it.
#include "core_api/modules/Cloud.h"
#include "data/cloud/CloudProvider.h"
#include "data/vault/SecretRefs.h"

namespace cloud {

QString CloudProvider::secretOf(const QMap<QString, QString> &values, const QString &previous) const
{
    if (vault::SecretRefs::isSecretRef(previous)) {
        std::vector<wire::CloudPublicField> list;
        for (const CloudField &f : fields) list.push_back({f.name.toStdString(), values.value(f.name).toStdString()});
        try {
            const std::string stored = core::cloud::cloudCredential(id.toStdString(), list, previous.toStdString());
            if (!stored.empty()) return QString::fromStdString(stored);
        } catch (const std::exception &) {
            // The plain forms below.
        }
    }
    if (onlyToken()) {
        const QString token = values.value(QStringLiteral("token")).trimmed();
        return token.isEmpty() ? previous : token;
    }
    const QMap<QString, QString> before = fieldsOf(previous);
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const CloudField &f : fields) {
        QString value = values.value(f.name).trimmed();
        if (value.isEmpty() && f.secret) value = before.value(f.name);
        if (!value.isEmpty()) object[f.name.toStdString()] = value.toStdString();
    }
    return QString::fromStdString(object.dump());
}

QMap<QString, QString> CloudProvider::fieldsOf(const QString &credential) const
{
    QMap<QString, QString> out;
    if (vault::SecretRefs::isSecretRef(credential)) return out;
    if (onlyToken()) {
        if (!credential.isEmpty()) out.insert(QStringLiteral("token"), credential);
        return out;
    }
    const CloudJson json = CloudJson::parse(credential.toStdString(), nullptr, false);
    if (!json.is_object()) return out;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.value().is_string())
            out.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    return out;
}

QMap<QString, QString> CloudProvider::publicFieldsOf(const QString &credential) const
{
    QMap<QString, QString> out;
    if (vault::SecretRefs::isSecretRef(credential)) {
        try {
            for (const auto &f : core::cloud::cloudPublicFields(id.toStdString(), credential.toStdString()))
                out.insert(QString::fromStdString(f.name), QString::fromStdString(f.value));
        } catch (const std::exception &) {
            out.clear();
        }
        return out;
    }
    const QMap<QString, QString> all = fieldsOf(credential);
    for (const CloudField &f : fields) {
        const QString value = all.value(f.name).trimmed();
        if (!f.secret && !value.isEmpty()) out.insert(f.name, value);
    }
    const QMap<QString, QString> extra = publicFrom(all);
    for (auto it = extra.begin(); it != extra.end(); ++it) out.insert(it.key(), it.value());
    return out;
}

bool CloudProvider::complete(const QMap<QString, QString> &values) const
{
    for (const CloudField &f : fields)
        if (!f.optional && values.value(f.name).trimmed().isEmpty()) return false;
    return true;
}

} // namespace cloud
