#include "zelvik/vault/SecretSplicer.h"

#include "zelvik/vault/SecretFields.h"
#include "zelvik/vault/SecretReference.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zelvik::vault {

namespace {

// Deeper texts go through the parser; entities nest two or three levels.
constexpr int kSpliceMaxDepth = 64;
// More digits may not fit a 64-bit number, which the parser reads as a float: left to it.
constexpr size_t kSpliceMaxDigits = 18;

// A secret text found: the bytes of its JSON string, quotes included.
struct SecretSpan {
    size_t begin = 0;
    size_t end = 0;
    std::string_view path;
};

// Reads a JSON text as RFC 8259 has it, and as strictly as the stock parser does: whatever this
// accepts, that parser reads to the same values. Forms it leaves to the parser fail here too.
class SecretScan final {
public:
    SecretScan(std::string_view text, std::span<const std::string_view> paths) : _t(text), _paths(paths) { }

    bool run()
    {
        blanks();
        if (!object(0, std::string_view(), true)) return false;
        blanks();
        return _i == _t.size();
    }

    std::vector<SecretSpan> found;

private:
    enum class OnPath { No, Leaf, Step };

    // Whether prefix + "." + key (or key alone at the top) is a secret path, or leads to one.
    OnPath onPath(std::string_view prefix, std::string_view key, std::string_view &leafPath) const
    {
        OnPath best = OnPath::No;
        for (const std::string_view path : _paths) {
            std::string_view rest = path;
            if (!prefix.empty()) {
                if (!rest.starts_with(prefix) || rest.size() <= prefix.size() || rest[prefix.size()] != '.') continue;
                rest.remove_prefix(prefix.size() + 1);
            }
            if (rest == key) {
                leafPath = path;
                return OnPath::Leaf;
            }
            if (rest.starts_with(key) && rest.size() > key.size() && rest[key.size()] == '.') best = OnPath::Step;
        }
        return best;
    }

    bool at(char c) const { return _i < _t.size() && _t[_i] == c; }

    void blanks()
    {
        while (_i < _t.size() && (_t[_i] == ' ' || _t[_i] == '\t' || _t[_i] == '\n' || _t[_i] == '\r')) ++_i;
    }

    // An object; `tracked` when its keys may lead to secrets (prefix: the path to it).
    bool object(int depth, std::string_view prefix, bool tracked)
    {
        if (!at('{') || depth >= kSpliceMaxDepth) return false;
        ++_i;
        blanks();
        if (at('}')) {
            ++_i;
            return true;
        }
        // The path keys met in this object: one given twice is left to the parser.
        std::vector<std::string_view> seen;
        for (;;) {
            const size_t keyBegin = _i;
            bool escaped = false;
            if (!string(escaped)) return false;
            const std::string_view key = _t.substr(keyBegin + 1, _i - keyBegin - 2);
            blanks();
            if (!at(':')) return false;
            ++_i;
            blanks();
            OnPath kind = OnPath::No;
            std::string_view leafPath;
            if (tracked) {
                if (escaped) return false; // an escaped key might spell a secret's name
                kind = onPath(prefix, key, leafPath);
                if (kind != OnPath::No) {
                    for (const std::string_view earlier : seen)
                        if (earlier == key) return false;
                    seen.push_back(key);
                }
            }
            if (kind == OnPath::Leaf && at('"')) {
                const size_t begin = _i;
                bool valueEscaped = false;
                if (!string(valueEscaped)) return false;
                found.push_back({begin, _i, leafPath});
            } else if (kind == OnPath::Step && at('{')) {
                // The nested object's own path: the key's bytes stand right after the prefix's.
                const std::string_view path = prefix.empty() ? key : std::string_view(leafPathOf(prefix, key));
                if (path.empty() || !object(depth + 1, path, true)) return false;
            } else if (!value(depth + 1)) {
                return false;
            }
            blanks();
            if (at(',')) {
                ++_i;
                blanks();
                continue;
            }
            if (!at('}')) return false;
            ++_i;
            return true;
        }
    }

    // prefix + "." + key as it stands in one of the paths (paths outlive the scan); empty if none.
    std::string_view leafPathOf(std::string_view prefix, std::string_view key) const
    {
        for (const std::string_view path : _paths) {
            const size_t size = prefix.size() + 1 + key.size();
            if (path.size() >= size && path.starts_with(prefix) && path[prefix.size()] == '.' &&
                path.substr(prefix.size() + 1, key.size()) == key && (path.size() == size || path[size] == '.'))
                return path.substr(0, size);
        }
        return {};
    }

    bool array(int depth)
    {
        if (depth >= kSpliceMaxDepth) return false;
        ++_i;
        blanks();
        if (at(']')) {
            ++_i;
            return true;
        }
        for (;;) {
            if (!value(depth + 1)) return false;
            blanks();
            if (at(',')) {
                ++_i;
                blanks();
                continue;
            }
            if (!at(']')) return false;
            ++_i;
            return true;
        }
    }

    bool value(int depth)
    {
        if (_i >= _t.size()) return false;
        switch (_t[_i]) {
        case '{':
            return object(depth, std::string_view(), false);
        case '[':
            return array(depth);
        case '"': {
            bool escaped = false;
            return string(escaped);
        }
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    bool word(std::string_view literal)
    {
        if (_t.substr(_i, literal.size()) != literal) return false;
        _i += literal.size();
        return true;
    }

    // A whole number: fractions, exponents and long numbers are left to the parser.
    bool number()
    {
        if (at('-')) ++_i;
        if (_i >= _t.size()) return false;
        size_t digits = 0;
        if (_t[_i] == '0') {
            ++_i;
            digits = 1;
        } else {
            while (_i < _t.size() && _t[_i] >= '0' && _t[_i] <= '9') {
                ++_i;
                ++digits;
            }
        }
        if (digits == 0 || digits > kSpliceMaxDigits) return false;
        return _i >= _t.size() ||
            (_t[_i] != '.' && _t[_i] != 'e' && _t[_i] != 'E' && !(_t[_i] >= '0' && _t[_i] <= '9'));
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A string from its opening quote to past its closing one: no control characters, UTF-8 as
    // RFC 3629 has it, the escapes of RFC 8259 (escaped surrogates are left to the parser).
    bool string(bool &escaped)
    {
        if (!at('"')) return false;
        ++_i;
        while (_i < _t.size()) {
            const auto c = static_cast<uint8_t>(_t[_i]);
            if (c == '"') {
                ++_i;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                escaped = true;
                if (++_i >= _t.size()) return false;
                const char e = _t[_i];
                if (e == 'u') {
                    if (_i + 4 >= _t.size()) return false;
                    unsigned code = 0;
                    for (int k = 1; k <= 4; ++k) {
                        const int d = hexDigit(_t[_i + k]);
                        if (d < 0) return false;
                        code = code * 16 + unsigned(d);
                    }
                    if (code >= 0xD800 && code <= 0xDFFF) return false;
                    _i += 5;
                    continue;
                }
                if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't')
                    return false;
                ++_i;
                continue;
            }
            if (c < 0x80) {
                ++_i;
                continue;
            }
            if (!utf8Sequence()) return false;
        }
        return false;
    }

    // One multi-byte UTF-8 sequence: no overlong forms, no surrogates, nothing past U+10FFFF.
    bool utf8Sequence()
    {
        const auto byte = [&](size_t k) { return _i + k < _t.size() ? static_cast<uint8_t>(_t[_i + k]) : 0; };
        const auto in = [](uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; };
        const uint8_t c = byte(0);
        size_t length = 0;
        uint8_t low = 0x80, high = 0xBF; // the second byte's range
        if (in(c, 0xC2, 0xDF)) length = 2;
        else if (c == 0xE0) length = 3, low = 0xA0;
        else if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF)) length = 3;
        else if (c == 0xED) length = 3, high = 0x9F;
        else if (c == 0xF0) length = 4, low = 0x90;
        else if (in(c, 0xF1, 0xF3)) length = 4;
        else if (c == 0xF4) length = 4, high = 0x8F;
        else return false;
        if (!in(byte(1), low, high)) return false;
        for (size_t k = 2; k < length; ++k)
            if (!in(byte(k), 0x80, 0xBF)) return false;
        _i += length;
        return true;
    }

    std::string_view _t;
    std::span<const std::string_view> _paths;
    size_t _i = 0;
};

// The reference as a JSON string; none when the entity's id would need escapes of its own.
std::optional<std::string> quotedSpliceReference(std::string_view entityId, std::string_view path)
{
    for (const char c : entityId)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return std::nullopt;
    const std::string reference = SecretReference::forField(entityId, path);
    std::string quoted;
    quoted.reserve(reference.size() + 7);
    quoted.push_back('"');
    for (const char c : reference) {
        if (c == '\x01') quoted.append("\\u0001");
        else quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace

std::optional<std::string> SecretSplicer::referTo(std::string_view text, std::string_view entityId,
                                                  std::string_view recordType)
{
    const std::span<const std::string_view> paths = SecretFields::pathsOf(recordType);
    SecretScan scan(text, paths);
    if (!scan.run()) return std::nullopt;
    std::vector<std::pair<const SecretSpan *, std::string>> replaced;
    size_t size = text.size();
    for (const SecretSpan &found : scan.found) {
        const std::string_view quoted = text.substr(found.begin, found.end - found.begin);
        if (quoted.size() == 2) continue; // an empty text holds no secret
        // A reference begins with an escaped control character; so may other texts, rarely.
        if (quoted.starts_with("\"\\u")) return std::nullopt;
        auto reference = quotedSpliceReference(entityId, found.path);
        if (!reference) return std::nullopt;
        size = size - quoted.size() + reference->size();
        replaced.emplace_back(&found, std::move(*reference));
    }
    // Reserved whole, so that no outgrown block is freed with the text's other fields in it.
    std::string out;
    out.reserve(size);
    size_t from = 0;
    for (const auto &[found, reference] : replaced) {
        out.append(text.substr(from, found->begin - from));
        out.append(reference);
        from = found->end;
    }
    out.append(text.substr(from));
    return out;
}

} // namespace zelvik::vault
