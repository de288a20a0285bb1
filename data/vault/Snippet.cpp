#include "data/vault/Snippet.h"

#include <nlohmann/json.hpp>

namespace vault {

Json Snippet::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonFields::text(id);
    json["label"] = JsonFields::text(label);
    json["script"] = JsonFields::text(script);
    json["package"] = JsonFields::optText(package);
    if (targetIds && !targetIds->isEmpty()) json["targetIds"] = JsonFields::textList(*targetIds);
    return json;
}

} // namespace vault
