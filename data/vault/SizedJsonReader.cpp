#include "data/vault/SizedJsonReader.h"

namespace vault {

Json SizedJsonReader::read(std::string_view text)
{
    _depth = 0;
    _root = Json();
    // Strict, without comments: as Json::parse(text, nullptr, false).
    const bool parsed = Json::sax_parse(text, this, nlohmann::detail::input_format_t::json, true, false);
    // A failed text may leave levels open; their contents go now rather than with the next text.
    for (std::size_t i = 0; i < _depth; ++i) {
        _levels[i].members.clear();
        _levels[i].elements.clear();
    }
    _depth = 0;
    if (!parsed) return Json(Json::value_t::discarded);
    return std::move(_root);
}

bool SizedJsonReader::value(Json v)
{
    if (_depth == 0) {
        _root = std::move(v);
        return true;
    }
    Level &level = _levels[_depth - 1];
    if (level.isObject) level.members.back().second = std::move(v);
    else level.elements.push_back(std::move(v));
    return true;
}

bool SizedJsonReader::start_object(std::size_t)
{
    if (_levels.size() == _depth) _levels.emplace_back();
    _levels[_depth].isObject = true;
    ++_depth;
    return true;
}

bool SizedJsonReader::start_array(std::size_t)
{
    if (_levels.size() == _depth) _levels.emplace_back();
    _levels[_depth].isObject = false;
    ++_depth;
    return true;
}

bool SizedJsonReader::key(std::string &name)
{
    _levels[_depth - 1].members.emplace_back(name, Json());
    return true;
}

bool SizedJsonReader::end_object()
{
    std::vector<std::pair<std::string, Json>> &members = _levels[_depth - 1].members;
    Json object(Json::value_t::object);
    auto &map = object.get_ref<Json::object_t &>();
    map.reserve(members.size());
    for (auto &[name, member] : members) {
        // A key given twice keeps its first place and takes the last value, as the stock parser.
        auto same = map.begin();
        while (same != map.end() && same->first != name) ++same;
        if (same != map.end()) same->second = std::move(member);
        else map.emplace_back(std::move(name), std::move(member));
    }
    members.clear();
    --_depth;
    return value(std::move(object));
}

bool SizedJsonReader::end_array()
{
    std::vector<Json> &elements = _levels[_depth - 1].elements;
    Json array(Json::value_t::array);
    auto &list = array.get_ref<Json::array_t &>();
    list.reserve(elements.size());
    for (Json &element : elements) list.push_back(std::move(element));
    elements.clear();
    --_depth;
    return value(std::move(array));
}

} // namespace vault
