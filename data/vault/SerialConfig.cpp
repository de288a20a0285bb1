#include "data/vault/SerialConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vault {

SerialConfig SerialConfig::copy() const { return fromJson(toJson()); }

QString SerialConfig::summary() const
{
    const char parityLetter = parity == SerialParity::odd ? 'O' : parity == SerialParity::even ? 'E' : 'N';
    return QStringLiteral("%1 %2%3%4").arg(baudRate).arg(dataBits).arg(QLatin1Char(parityLetter)).arg(stopBits);
}

Json SerialConfig::toJson() const
{
    Json json = Json::object();
    json["baud_rate"] = baudRate;
    json["data_bits"] = dataBits;
    json["parity"] = JsonFields::text(enumName(parity));
    json["stop_bits"] = stopBits;
    json["flow_control"] = JsonFields::text(enumName(flowControl));
    json["line_ending"] = JsonFields::text(enumName(lineEnding));
    json["local_echo"] = localEcho;
    return json;
}

SerialConfig SerialConfig::fromJson(const Json &map)
{
    SerialConfig config;
    if (map.is_null()) return config;
    if (!map.is_object()) throw JsonReadError("serial settings are not a map");
    config.baudRate = JsonFields::optInt(map, "baud_rate").value_or(9600);
    config.dataBits = std::clamp(JsonFields::optInt(map, "data_bits").value_or(8), 5, 8);
    const auto name = [&](const char *key) { return JsonFields::looseString(map, key).value_or(QString()); };
    config.parity = enumByName<SerialParity>(name("parity")).value_or(SerialParity::none);
    config.flowControl = enumByName<SerialFlow>(name("flow_control")).value_or(SerialFlow::none);
    config.lineEnding = enumByName<SerialLineEnding>(name("line_ending")).value_or(SerialLineEnding::cr);
    const Json *stop = JsonFields::find(map, "stop_bits");
    config.stopBits = stop && stop->is_number_integer() && stop->get<long long>() == 2 ? 2 : 1;
    config.localEcho = JsonFields::isTrue(map, "local_echo");
    return config;
}

} // namespace vault
