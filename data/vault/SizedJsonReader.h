#pragma once

#include "data/vault/JsonFields.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vault {

// Parses JSON texts into the same values as `Json::parse(text, nullptr, false)` (a text that is
// no JSON gives a discarded value; a key given twice keeps its first place and its last value),
// with every object and array made at its final size. The stock parser adds each key to an
// object's vector as it reads it, and ordered_json's keys are const, so each growth of that
// vector deep-copies every member already in it, nested objects and all; a load parses tens of
// thousands of entities. Members are gathered in scratch vectors kept between texts, so one
// reader that parses many texts on one thread allocates little besides the values themselves.
// Texts of the common forms (objects, arrays, texts, whole numbers, literals) are read straight
// from their characters; any other text, or one that is no JSON, goes through
// the stock parser's SAX interface, so every text reads exactly as the stock parser reads it.
// Not for use by two threads at once.
class SizedJsonReader final {
public:
    Json read(std::string_view text);

    // nlohmann's SAX interface.
    bool null() { return value(Json(nullptr)); }
    bool boolean(bool flag) { return value(Json(flag)); }
    bool number_integer(Json::number_integer_t number) { return value(Json(number)); }
    bool number_unsigned(Json::number_unsigned_t number) { return value(Json(number)); }
    bool number_float(Json::number_float_t number, const std::string &) { return value(Json(number)); }
    bool string(std::string &text) { return value(Json(text)); }
    bool binary(Json::binary_t &bytes) { return value(Json(Json::binary_t(std::move(bytes)))); }
    bool start_object(std::size_t);
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();
    bool key(std::string &name);
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    // An object or array being read. Its vectors keep their capacity for the next text.
    struct Level {
        bool isObject = false;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<Json> elements;
    };
    bool value(Json v);
    // The direct reading: false where the text needs the stock parser, with `out` then undefined
    // and the levels' scratch left for read() to clear.
    bool readDirect(std::string_view text, Json &out);
    bool directValue(const char *&at, const char *end, std::size_t depth, Json &out);
    static bool directString(const char *&at, const char *end, std::string &out);
    void clearLevels();

    std::vector<Level> _levels; // reused: the first `_depth` are open
    std::size_t _depth = 0;
    Json _root;
};

} // namespace vault
