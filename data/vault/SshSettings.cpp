#include "data/vault/SshSettings.h"

#include <nlohmann/json.hpp>

namespace vault {

namespace {

Json optInt(const std::optional<int> &value) { return value ? Json(*value) : Json(nullptr); }
Json optBool(const std::optional<bool> &value) { return value ? Json(*value) : Json(nullptr); }

} // namespace

Json SshSettings::toJson() const
{
    Json json = Json::object();
    json["port"] = optInt(port);
    json["identityId"] = JsonFields::optText(identityId);
    json["agentForwarding"] = optBool(agentForwarding);
    json["agentAllKeys"] = optBool(agentAllKeys);
    json["agentConfirm"] = optBool(agentConfirm);
    json["proxy"] = proxy ? proxy->toJson() : Json(nullptr);
    json["startupSnippetId"] = JsonFields::optText(startupSnippetId);
    json["chainHostIds"] = chainHostIds ? JsonFields::textList(*chainHostIds) : Json(nullptr);
    json["themeName"] = JsonFields::optText(themeName);
    json["charset"] = JsonFields::optText(charset);
    if (env) {
        Json map = Json::object();
        for (const auto &[name, value] : env->entries()) map[name.toStdString()] = value.toStdString();
        json["env"] = map;
    } else {
        json["env"] = nullptr;
    }
    json["keepaliveSecs"] = optInt(keepaliveSecs);
    json["useMosh"] = optBool(useMosh);
    json["moshCommand"] = JsonFields::optText(moshCommand);
    json["moshPredict"] = JsonFields::optText(moshPredict);
    json["termType"] = JsonFields::optText(termType);
    json["kex"] = JsonFields::optText(kex);
    json["codeAgent"] = JsonFields::optText(codeAgent);
    json["codeAgentDir"] = JsonFields::optText(codeAgentDir);
    if (autoCommands) json["autoCommands"] = *autoCommands;
    return json;
}

SshSettings SshSettings::fromJson(const Json &map)
{
    SshSettings ssh;
    if (map.is_null()) return ssh;
    if (!map.is_object()) throw JsonReadError("SSH settings are not a map");
    ssh.port = JsonFields::optInt(map, "port");
    ssh.keepaliveSecs = JsonFields::optInt(map, "keepaliveSecs");
    ssh.agentForwarding = JsonFields::optBool(map, "agentForwarding");
    ssh.agentAllKeys = JsonFields::optBool(map, "agentAllKeys");
    ssh.agentConfirm = JsonFields::optBool(map, "agentConfirm");
    ssh.useMosh = JsonFields::optBool(map, "useMosh");
    ssh.autoCommands = JsonFields::optBool(map, "autoCommands");
    ssh.identityId = JsonFields::optString(map, "identityId");
    ssh.startupSnippetId = JsonFields::optString(map, "startupSnippetId");
    ssh.themeName = JsonFields::optString(map, "themeName");
    ssh.charset = JsonFields::optString(map, "charset");
    ssh.moshCommand = JsonFields::optString(map, "moshCommand");
    ssh.moshPredict = JsonFields::optString(map, "moshPredict");
    ssh.termType = JsonFields::optString(map, "termType");
    ssh.kex = JsonFields::optString(map, "kex");
    ssh.codeAgent = JsonFields::optString(map, "codeAgent");
    ssh.codeAgentDir = JsonFields::optString(map, "codeAgentDir");
    ssh.chainHostIds = JsonFields::optStringList(map, "chainHostIds");
    if (const Json *env = JsonFields::find(map, "env"); env && !env->is_null()) {
        if (!env->is_object()) throw JsonReadError("\"env\" is not a map");
        EnvVars vars;
        for (const auto &[name, value] : env->items()) {
            if (!value.is_string()) throw JsonReadError("\"env\" holds a value that is not a text");
            vars.set(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
        }
        ssh.env = vars;
    }
    if (const Json *proxy = JsonFields::find(map, "proxy")) ssh.proxy = ProxySetting::fromJson(*proxy);
    return ssh;
}

SshSettings SshSettings::copy() const { return fromJson(Json::parse(toJson().dump())); }

} // namespace vault
