#include "data/vault/Conflicts.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace vault {

namespace {

int rankOf(const QString &name)
{
    static const QStringList first{"label", "address", "username", "port"};
    const qsizetype at = first.indexOf(name);
    return at < 0 ? 10 : int(at);
}

Json objectOf(const QString &text)
{
    if (text.isEmpty()) return Json::object();
    Json value = Json::parse(text.toStdString(), nullptr, false);
    return value.is_object() ? value : Json::object();
}

bool isSecretName(const std::string &name)
{
    static const std::vector<std::string> secrets{"password", "private_key", "passphrase",       "secret",
                                                  "token",    "otp_secret",  "sv_root_password", "sv_cloud"};
    return std::find(secrets.begin(), secrets.end(), name) != secrets.end();
}

// A copy of a value in which every secret, at any depth, reads as "changed" when the other
// version differs there and as a mask otherwise: a proxy's password inside the SSH settings or a
// variable of a host's environment (which may carry a token) never reaches a label.
Json masked(const ConflictText &texts, const Json &value, const Json *other, bool allSecret = false)
{
    const auto hide = [&](const Json &secret, const Json *there) {
        if (secret.is_null() || (secret.is_string() && secret.get<std::string>().empty())) return secret;
        const bool same = there && there->dump() == secret.dump();
        return Json(same ? std::string("\u2022\u2022\u2022\u2022\u2022\u2022") : texts.changed().toStdString());
    };
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto &[key, entry] : value.items()) {
            const Json *there = other && other->is_object() && other->contains(key) ? &(*other)[key] : nullptr;
            if (allSecret || isSecretName(key))
                out[key] = entry.is_structured() ? masked(texts, entry, there, true) : hide(entry, there);
            else if (key == "env") out[key] = masked(texts, entry, there, true);
            else out[key] = masked(texts, entry, there);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (size_t i = 0; i < value.size(); ++i) {
            const Json *there = other && other->is_array() && i < other->size() ? &(*other)[i] : nullptr;
            out.push_back(allSecret && !value[i].is_structured() ? hide(value[i], there)
                                                                 : masked(texts, value[i], there, allSecret));
        }
        return out;
    }
    return allSecret ? hide(value, other) : value;
}

QString shown(const ConflictText &texts, const QString &name, const Json *value, const Json *other)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    if (!value || value->is_null() || (value->is_string() && value->get<std::string>().empty()) ||
        (value->is_array() && value->empty()))
        return texts.empty();
    if (isSecretName(name.toStdString())) return texts.changed();
    if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>());
        return uuid.match(text).hasMatch() ? texts.linked() : text;
    }
    if (value->is_boolean()) return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value->is_number()) return QString::fromStdString(value->dump());
    return QString::fromStdString(masked(texts, *value, other, name == QLatin1String("env")).dump());
}

template<class T> std::shared_ptr<T> byId(const ItemList<T> &live, const ItemList<T> *trashed, const QString &id)
{
    for (const auto &item : live)
        if (item->id == id) return item;
    if (trashed)
        for (const auto &item : *trashed)
            if (item->id == id) return item;
    return nullptr;
}

} // namespace

std::pair<std::vector<FieldDiff>, int> Conflicts::diffFields(const ConflictText &texts, const QString &thisJson,
                                                             const QString &otherJson)
{
    const Json mine = objectOf(thisJson);
    const Json other = objectOf(otherJson);
    QStringList names;
    for (const auto &[key, value] : mine.items()) names << QString::fromStdString(key);
    for (const auto &[key, value] : other.items())
        if (!mine.contains(key)) names << QString::fromStdString(key);
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return rankOf(a) < rankOf(b); });
    std::vector<FieldDiff> diffs;
    int same = 0;
    for (const QString &name : names) {
        const Json *a = JsonFields::find(mine, name.toStdString().c_str());
        const Json *b = JsonFields::find(other, name.toStdString().c_str());
        const std::string left = a ? a->dump() : std::string("null");
        const std::string right = b ? b->dump() : std::string("null");
        if (left != right)
            diffs.push_back(FieldDiff{texts.field(name), shown(texts, name, a, b), shown(texts, name, b, a)});
        else if (a && !a->is_null()) ++same;
    }
    return {diffs, same};
}

QString Conflicts::itemName(const QString &json)
{
    const Json value = Json::parse(json.toStdString(), nullptr, false);
    if (!value.is_object()) return {};
    for (const char *key : {"label", "address", "hostnames", "username"})
        if (const auto text = JsonFields::looseString(value, key); text && !text->isEmpty()) return *text;
    return {};
}

QString Conflicts::copyDate(const QLocale &locale, qint64 millis)
{
    // Medium date without weekday (abbreviated month names of the locale), then 24-hour time.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(millis);
    const bool monthFirst = locale.country() == QLocale::UnitedStates;
    const QString format = monthFirst ? QStringLiteral("MMM d, yyyy HH:mm") : QStringLiteral("d MMM yyyy HH:mm");
    const QString text = locale.toString(time, format);
    return text.isEmpty() ? QLocale(QStringLiteral("en_US")).toString(time, QStringLiteral("MMM d, yyyy HH:mm")) : text;
}

QString Conflicts::sideLine(const ConflictText &texts, const wire::ConflictSide &side, const QLocale &locale)
{
    QString device = texts.anotherDevice();
    if (side.thisDevice) device = texts.thisDevice();
    else if (side.deviceName && !side.deviceName->empty()) device = QString::fromStdString(*side.deviceName);
    if (side.changedAt) device += QStringLiteral(", ") + copyDate(locale, *side.changedAt);
    return device;
}

bool Conflicts::refusedInTrash(const AppData &data, const void *item)
{
    const auto in = [item](const auto &list) {
        return std::any_of(list.begin(), list.end(), [item](const auto &entry) { return entry.get() == item; });
    };
    return in(data.trashedHosts) || in(data.trashedGroups) || in(data.trashedKeys) || in(data.trashedSnippets) ||
        in(data.trashedWorkgroups);
}

Conflicts::Target Conflicts::refusedTarget(const AppData &data, const RefusedItem &refused)
{
    Target target;
    if (!refused.itemId) return target;
    const QString id = *refused.itemId;
    const auto login = byId<Identity>(data.identities, nullptr, id);
    if (login && !login->isVisible) {
        for (const auto *list : {&data.hosts, &data.trashedHosts})
            for (const auto &host : *list)
                if (host->ssh.identityId == id && !target.host) target.host = host;
        if (target.host) return target;
        for (const auto *list : {&data.groups, &data.trashedGroups})
            for (const auto &group : *list)
                if (group->ssh.identityId == id && !target.group) target.group = group;
        return target;
    }
    if ((target.host = byId<Host>(data.hosts, &data.trashedHosts, id))) return target;
    if ((target.group = byId<HostGroup>(data.groups, &data.trashedGroups, id))) return target;
    if (login) {
        target.identity = login;
        return target;
    }
    if ((target.key = byId<SshKey>(data.keys, &data.trashedKeys, id))) return target;
    if ((target.snippet = byId<Snippet>(data.snippets, &data.trashedSnippets, id))) return target;
    if ((target.rule = byId<PortRule>(data.portRules, nullptr, id))) return target;
    if ((target.knownHost = byId<KnownHost>(data.knownHosts, nullptr, id))) return target;
    target.workgroup = byId<Workgroup>(data.workgroups, &data.trashedWorkgroups, id);
    return target;
}

} // namespace vault
