#include "data/vault/Host.h"

#include "data/vault/OsChoice.h"
#include "l10n/gen/Texts.h"

#include <nlohmann/json.hpp>

namespace vault {

QString Host::title(const QString &language) const
{
    if (!label.isEmpty()) return label;
    if (!address.isEmpty()) return address;
    const l10n::AppLocalizations texts(language);
    return protocol == HostProtocol::serial ? texts.serialConsole() : texts.newServer();
}

QString Host::titleIn(const QString &language) const
{
    if (label.isEmpty() && address.isEmpty()) return l10n::AppLocalizations(language).newServer();
    return title(language);
}

Json Host::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonFields::text(id);
    json["address"] = JsonFields::text(address);
    json["label"] = JsonFields::text(label);
    json["groupId"] = JsonFields::optText(groupId);
    json["tags"] = JsonFields::textList(tags);
    json["backspaceCtrlH"] = backspaceCtrlH;
    json["ssh"] = ssh.toJson();
    json["lastConnected"] = lastConnected ? JsonFields::text(JsonFields::timeAsHeld(*lastConnected)) : Json(nullptr);
    json["protocol"] = JsonFields::text(enumName(protocol));
    json["telnetPort"] = telnetPort ? Json(*telnetPort) : Json(nullptr);
    json["serial"] = serial.toJson();
    if (osChoice) json["osChoice"] = JsonFields::text(*osChoice);
    if (createdAt) json["createdAt"] = JsonFields::timeUtcText(*createdAt);
    return json;
}

Host Host::fromJson(const Json &map)
{
    if (!map.is_object()) throw JsonReadError("a host is not a map");
    Host host;
    if (const auto id = JsonFields::optString(map, "id")) host.id = *id;
    host.address = JsonFields::string(map, "address");
    host.label = JsonFields::string(map, "label");
    host.groupId = JsonFields::optString(map, "groupId");
    host.tags = JsonFields::optStringList(map, "tags").value_or(QStringList());
    host.backspaceCtrlH = JsonFields::optBool(map, "backspaceCtrlH").value_or(false);
    if (const Json *ssh = JsonFields::find(map, "ssh")) host.ssh = SshSettings::fromJson(*ssh);
    if (const auto last = JsonFields::optString(map, "lastConnected"))
        host.lastConnected = JsonFields::parseTime(*last);
    const auto protocol = JsonFields::looseString(map, "protocol");
    host.protocol = protocol ? enumByName<HostProtocol>(*protocol).value_or(HostProtocol::ssh) : HostProtocol::ssh;
    host.telnetPort = JsonFields::optInt(map, "telnetPort");
    if (const Json *serial = JsonFields::find(map, "serial")) host.serial = SerialConfig::fromJson(*serial);
    if (const auto choice = OsChoice::byId(JsonFields::looseString(map, "osChoice"))) host.osChoice = choice->id;
    if (const auto created = JsonFields::looseString(map, "createdAt"))
        host.createdAt = JsonFields::parseTime(*created);
    return host;
}

} // namespace vault
