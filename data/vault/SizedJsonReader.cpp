#include "data/vault/SizedJsonReader.h"

#include <cstdint>

namespace vault {

namespace {

// Deeper texts are left to the stock parser, which keeps its own stack instead of recursing.
constexpr std::size_t kDirectDepth = 64;
// Whole numbers of up to this many digits fit a signed 64-bit number, negated or not.
constexpr std::size_t kDirectDigits = 18;

void skipBlanks(const char *&at, const char *end)
{
    while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
}

// The length of the well-formed UTF-8 sequence that starts at `at` with a byte of 0x80 or more,
// or 0: the byte ranges of RFC 3629, section 4, which the stock parser holds texts to.
std::size_t utf8Length(const char *at, const char *end)
{
    const auto byte = [&](std::size_t i) { return at + i < end ? static_cast<unsigned char>(at[i]) : 0u; };
    const auto in = [&](std::size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
    const unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (lead == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (lead == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The four hex digits at `at`, either case.
bool hexPoint(const char *at, const char *end, char32_t &point)
{
    if (end - at < 4) return false;
    point = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = at[i];
        char32_t digit = 0;
        if (c >= '0' && c <= '9') digit = char32_t(c - '0');
        else if (c >= 'a' && c <= 'f') digit = char32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = char32_t(c - 'A' + 10);
        else return false;
        point = point * 16 + digit;
    }
    return true;
}

void appendUtf8(std::string &out, char32_t point)
{
    if (point < 0x80) {
        out.push_back(char(point));
    } else if (point < 0x800) {
        out.push_back(char(0xC0 | (point >> 6)));
        out.push_back(char(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(char(0xE0 | (point >> 12)));
        out.push_back(char(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(char(0x80 | (point & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (point >> 18)));
        out.push_back(char(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(char(0x80 | (point & 0x3F)));
    }
}

} // namespace

Json SizedJsonReader::read(std::string_view text)
{
    // A load reads tens of thousands of entities; the stock parser's lexer, which takes every
    // character through its input adapter into a token buffer and then copies each token into a
    // value, was about a sixth of a load's processor time.
    Json direct;
    if (readDirect(text, direct)) return direct;
    clearLevels();
    _depth = 0;
    _root = Json();
    // Strict, without comments: as Json::parse(text, nullptr, false).
    const bool parsed = Json::sax_parse(text, this, nlohmann::detail::input_format_t::json, true, false);
    // A failed text may leave levels open; their contents go now rather than with the next text.
    clearLevels();
    _depth = 0;
    if (!parsed) return Json(Json::value_t::discarded);
    return std::move(_root);
}

void SizedJsonReader::clearLevels()
{
    for (Level &level : _levels) {
        level.members.clear();
        level.elements.clear();
    }
}

bool SizedJsonReader::readDirect(std::string_view text, Json &out)
{
    // Every level a direct reading may open, made at once: a deeper level's growth would move
    // the vectors the open levels are filling.
    if (_levels.size() < kDirectDepth) _levels.resize(kDirectDepth);
    const char *at = text.data();
    const char *end = at + text.size();
    skipBlanks(at, end);
    if (!directValue(at, end, 0, out)) return false;
    skipBlanks(at, end);
    return at == end;
}

bool SizedJsonReader::directString(const char *&at, const char *end, std::string &out)
{
    // `at` is past the opening quote. Most texts have no escape and are copied in one piece.
    const char *start = at;
    while (at != end && *at != '"' && *at != '\\') {
        const auto c = static_cast<unsigned char>(*at);
        if (c < 0x20) return false; // a control character must be escaped
        if (c < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8Length(at, end);
        if (length == 0) return false;
        at += length;
    }
    if (at == end) return false;
    out.assign(start, at);
    while (at != end) {
        const auto c = static_cast<unsigned char>(*at);
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\') {
            if (++at == end) return false;
            switch (*at) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                // A code point of four hex digits, a pair of them for one beyond the basic plane
                // (RFC 8259, section 7); a surrogate half alone is no text.
                char32_t point = 0;
                if (!hexPoint(at + 1, end, point)) return false;
                at += 4;
                if (point >= 0xD800 && point <= 0xDBFF) {
                    char32_t low = 0;
                    if (end - at < 7 || at[1] != '\\' || at[2] != 'u' || !hexPoint(at + 3, end, low) || low < 0xDC00 ||
                        low > 0xDFFF)
                        return false;
                    point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                    at += 6;
                } else if (point >= 0xDC00 && point <= 0xDFFF) {
                    return false;
                }
                appendUtf8(out, point);
                break;
            }
            default:
                return false;
            }
            ++at;
            continue;
        }
        if (c < 0x20) return false;
        if (c < 0x80) {
            out.push_back(char(c));
            ++at;
            continue;
        }
        const std::size_t length = utf8Length(at, end);
        if (length == 0) return false;
        out.append(at, length);
        at += length;
    }
    return false;
}

bool SizedJsonReader::directValue(const char *&at, const char *end, std::size_t depth, Json &out)
{
    if (at == end) return false;
    const auto literal = [&](std::string_view word) {
        if (std::size_t(end - at) < word.size() || std::string_view(at, word.size()) != word) return false;
        at += word.size();
        return true;
    };
    switch (*at) {
    case '{': {
        if (depth >= kDirectDepth) return false;
        ++at;
        skipBlanks(at, end);
        std::vector<std::pair<std::string, Json>> &members = _levels[depth].members;
        if (at != end && *at == '}') {
            ++at;
            out = Json(Json::value_t::object);
            return true;
        }
        for (;;) {
            if (at == end || *at != '"') return false;
            ++at;
            std::string name;
            if (!directString(at, end, name)) return false;
            skipBlanks(at, end);
            if (at == end || *at != ':') return false;
            ++at;
            skipBlanks(at, end);
            members.emplace_back(std::move(name), Json());
            if (!directValue(at, end, depth + 1, members.back().second)) return false;
            skipBlanks(at, end);
            if (at == end) return false;
            if (*at == '}') break;
            if (*at != ',') return false;
            ++at;
            skipBlanks(at, end);
        }
        ++at;
        Json object(Json::value_t::object);
        auto &map = object.get_ref<Json::object_t &>();
        map.reserve(members.size());
        // A key given twice keeps its first place and takes the last value, as the stock parser.
        // Keys are looked for among the earlier ones only where one of them has the same length
        // and last character: comparing every pair was about an eighth of reading an entity.
        uint64_t seen = 0;
        for (auto &[name, member] : members) {
            const unsigned last = name.empty() ? 0u : static_cast<unsigned char>(name.back());
            const uint64_t mark = uint64_t(1) << ((name.size() * 7 + last) % 64);
            auto same = map.end();
            if (seen & mark) {
                same = map.begin();
                while (same != map.end() && same->first != name) ++same;
            }
            seen |= mark;
            if (same != map.end()) same->second = std::move(member);
            else map.emplace_back(std::move(name), std::move(member));
        }
        members.clear();
        out = std::move(object);
        return true;
    }
    case '[': {
        if (depth >= kDirectDepth) return false;
        ++at;
        skipBlanks(at, end);
        std::vector<Json> &elements = _levels[depth].elements;
        if (at != end && *at == ']') {
            ++at;
            out = Json(Json::value_t::array);
            return true;
        }
        for (;;) {
            elements.emplace_back();
            if (!directValue(at, end, depth + 1, elements.back())) return false;
            skipBlanks(at, end);
            if (at == end) return false;
            if (*at == ']') break;
            if (*at != ',') return false;
            ++at;
            skipBlanks(at, end);
        }
        ++at;
        Json array(Json::value_t::array);
        auto &list = array.get_ref<Json::array_t &>();
        list.reserve(elements.size());
        for (Json &element : elements) list.push_back(std::move(element));
        elements.clear();
        out = std::move(array);
        return true;
    }
    case '"': {
        ++at;
        std::string text;
        if (!directString(at, end, text)) return false;
        out = Json(std::move(text));
        return true;
    }
    case 't':
        if (!literal("true")) return false;
        out = Json(true);
        return true;
    case 'f':
        if (!literal("false")) return false;
        out = Json(false);
        return true;
    case 'n':
        if (!literal("null")) return false;
        out = Json(nullptr);
        return true;
    default:
        break;
    }
    // A whole number, read as the stock parser types it: unsigned unless negative. Fractions,
    // exponents and long numbers (which may overflow into a floating one) are the stock parser's.
    const bool negative = *at == '-';
    if (negative) ++at;
    if (at == end || !isDigit(*at)) return false;
    const char *digits = at;
    if (*at == '0') ++at;
    else
        while (at != end && isDigit(*at)) ++at;
    if (at != end && (*at == '.' || *at == 'e' || *at == 'E')) return false;
    if (std::size_t(at - digits) > kDirectDigits) return false;
    uint64_t value = 0;
    for (const char *d = digits; d != at; ++d) value = value * 10 + uint64_t(*d - '0');
    if (negative) out = Json(Json::number_integer_t(-int64_t(value)));
    else out = Json(Json::number_unsigned_t(value));
    return true;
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
