#include "zelvik/protect/PasteInspector.h"

#include <cstdint>
#include <utility>

namespace zelvik::protect {

namespace {

enum class Kind { Plain, LineBreak, Control, Escape, Invisible, Space, Bidi, Invalid };

constexpr uint32_t kInvalid = 0xFFFFFFFF;

// One code point of UTF-8 at `at`; kInvalid with length 1 for a byte that does not start a
// well-formed sequence (overlong forms and surrogates included).
uint32_t decode(std::string_view s, size_t at, size_t &length)
{
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = b(at);
    length = 1;
    if (lead < 0x80) return lead;
    size_t need = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((lead & 0xE0) == 0xC0) need = 1, cp = lead & 0x1F, min = 0x80;
    else if ((lead & 0xF0) == 0xE0) need = 2, cp = lead & 0x0F, min = 0x800;
    else if ((lead & 0xF8) == 0xF0) need = 3, cp = lead & 0x07, min = 0x10000;
    else return kInvalid;
    if (at + need >= s.size()) return kInvalid;
    for (size_t k = 1; k <= need; ++k) {
        if ((b(at + k) & 0xC0) != 0x80) return kInvalid;
        cp = (cp << 6) | (b(at + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
    length = need + 1;
    return cp;
}

bool isEmoji(uint32_t cp) { return cp >= 0x1F000 || (cp >= 0x2600 && cp <= 0x27BF) || cp == 0xFE0F; }

Kind kindOf(uint32_t cp)
{
    if (cp == kInvalid) return Kind::Invalid;
    if (cp == '\n' || cp == '\r') return Kind::LineBreak;
    if (cp == '\t') return Kind::Plain;
    if (cp == 0x1B || cp == 0x9B) return Kind::Escape;
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return Kind::Control;
    if (cp < 0xA0) return Kind::Plain;
    if (cp == 0x200E || cp == 0x200F || cp == 0x061C || (cp >= 0x202A && cp <= 0x202E) ||
        (cp >= 0x2066 && cp <= 0x2069))
        return Kind::Bidi;
    if (cp == 0x00A0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000)
        return Kind::Space;
    if (cp == 0x00AD || cp == 0x034F || cp == 0x115F || cp == 0x1160 || cp == 0x17B4 || cp == 0x17B5 || cp == 0x180E ||
        (cp >= 0x200B && cp <= 0x200D) || (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x206A && cp <= 0x206F) ||
        cp == 0x3164 || cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
        (cp >= 0x1D173 && cp <= 0x1D17A) || (cp >= 0xE0000 && cp <= 0xE007F))
        return Kind::Invisible;
    return Kind::Plain;
}

// Where the escape sequence that starts at `at` ends (ECMA-48 5.4 control sequences, 8.3.89
// OSC strings ended by ST or BEL; other escapes take one further character).
size_t escapeEnd(std::string_view s, size_t at, size_t length)
{
    size_t i = at + length;
    const bool csi = length == 2 && static_cast<uint8_t>(s[at]) == 0xC2; // U+009B
    if (!csi) {
        if (i >= s.size()) return i;
        const char kind = s[i];
        if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
            for (++i; i < s.size(); ++i) {
                if (s[i] == '\a') return i + 1;
                if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
                if (s[i] == '\n' || s[i] == '\r') return i; // an unended string stops at the line
            }
            return i;
        }
        if (kind != '[') return static_cast<uint8_t>(kind) < 0x80 && kind != '\n' && kind != '\r' ? i + 1 : i;
        ++i;
    }
    while (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x20 && static_cast<uint8_t>(s[i]) <= 0x3F) ++i;
    if (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x40 && static_cast<uint8_t>(s[i]) <= 0x7E) ++i;
    return i;
}

bool isPasteEnd(std::string_view s, size_t at, size_t length)
{
    const std::string_view rest = s.substr(at + length);
    return length == 1 ? rest.rfind("[201~", 0) == 0 : rest.rfind("201~", 0) == 0;
}

struct Counts {
    uint32_t lines = 0;
    bool endsWithBreak = false;
    uint32_t controls = 0;
    uint32_t escapes = 0;
    uint32_t pasteEnds = 0;
    uint32_t invisible = 0;
    uint32_t bidi = 0;
    uint32_t codePoints = 0;
};

Counts count(std::string_view s)
{
    Counts c;
    bool lineOpen = false;
    uint32_t previous = 0;
    for (size_t i = 0; i < s.size();) {
        size_t length = 1;
        const uint32_t cp = decode(s, i, length);
        ++c.codePoints;
        switch (kindOf(cp)) {
        case Kind::LineBreak:
            if (!(cp == '\n' && previous == '\r')) ++c.lines;
            lineOpen = false;
            break;
        case Kind::Control:
        case Kind::Invalid:
            ++c.controls;
            break;
        case Kind::Escape:
            if (isPasteEnd(s, i, length)) ++c.pasteEnds;
            else ++c.escapes;
            break;
        case Kind::Invisible: {
            size_t nextLength = 0;
            const uint32_t next = i + length < s.size() ? decode(s, i + length, nextLength) : 0;
            // A joiner inside an emoji sequence is part of the picture.
            if (!(cp == 0x200D && isEmoji(previous) && isEmoji(next))) ++c.invisible;
            break;
        }
        case Kind::Space:
            ++c.invisible;
            break;
        case Kind::Bidi:
            ++c.bidi;
            break;
        case Kind::Plain:
            break;
        }
        if (kindOf(cp) != Kind::LineBreak) lineOpen = true;
        previous = cp;
        i += length;
    }
    c.endsWithBreak = !s.empty() && !lineOpen && c.lines > 0;
    if (lineOpen) ++c.lines;
    return c;
}

// The English title of each paste finding; {n} is its count.
constexpr std::pair<std::string_view, std::string_view> kPasteTitles[] = {
    {"paste.multiple-lines", "{n} lines. Each line break acts like pressing Enter."},
    {"paste.runs-immediately", "Ends with a line break, so the last command runs as soon as it is pasted."},
    {"paste.control-characters", "{n} control characters that do not print."},
    {"paste.escape-sequences", "{n} terminal escape sequences, which can hide or rewrite what you see."},
    {"paste.bracketed-paste-end",
     "{n} bracketed paste end sequences, which make the text after them run as typed input."},
    {"paste.invisible-characters", "{n} invisible or unusual space characters."},
    {"paste.bidi-controls", "{n} bidirectional controls, which can show text in a different order from what runs."},
    {"paste.not-fully-checked", "Over 64 KiB: command rules did not read this text."},
};

// A paste finding with its English title, the count put in for {n}.
wire::Warning pasteWarning(std::string_view code, uint32_t n)
{
    wire::Warning w{std::string(code), n, {}, {}, false};
    for (const auto &[key, title] : kPasteTitles) {
        if (key != code) continue;
        w.title = std::string(title);
        if (const size_t at = w.title.find("{n}"); at != std::string::npos) w.title.replace(at, 3, std::to_string(n));
    }
    return w;
}

} // namespace

std::vector<std::string_view> PasteInspector::codes()
{
    std::vector<std::string_view> out;
    for (const auto &[code, title] : kPasteTitles) out.push_back(code);
    return out;
}

std::string PasteInspector::withoutHidden(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    uint32_t previous = 0;
    for (size_t i = 0; i < s.size();) {
        size_t length = 1;
        const uint32_t cp = decode(s, i, length);
        switch (kindOf(cp)) {
        case Kind::Plain:
        case Kind::LineBreak:
            out.append(s.substr(i, length));
            break;
        case Kind::Space:
            out.push_back(' ');
            break;
        case Kind::Escape:
            previous = cp;
            i = escapeEnd(s, i, length);
            continue;
        case Kind::Invisible: {
            size_t nextLength = 0;
            const uint32_t next = i + length < s.size() ? decode(s, i + length, nextLength) : 0;
            if (cp == 0x200D && isEmoji(previous) && isEmoji(next)) out.append(s.substr(i, length));
            break;
        }
        case Kind::Control:
        case Kind::Invalid:
        case Kind::Bidi:
            break;
        }
        previous = cp;
        i += length;
    }
    return out;
}

wire::PasteCheck PasteInspector::check(std::string_view text, const PasteTarget &target)
{
    const Counts c = count(text);
    wire::PasteCheck out;
    out.count = c.codePoints;
    out.hidden = c.controls || c.escapes || c.pasteEnds || c.invisible || c.bidi;
    auto add = [&out](std::string_view code, uint32_t n) { out.warnings.push_back(pasteWarning(code, n)); };
    if (c.pasteEnds) add("paste.bracketed-paste-end", c.pasteEnds);
    if (c.escapes) add("paste.escape-sequences", c.escapes);
    if (c.controls) add("paste.control-characters", c.controls);
    if (c.bidi) add("paste.bidi-controls", c.bidi);
    if (c.invisible) add("paste.invisible-characters", c.invisible);
    if (c.lines > 1) add("paste.multiple-lines", c.lines);
    // Without bracketed paste (or past a bracketed paste end inside the text) a final line
    // break is an Enter.
    const bool typedAsIs = !target.bracketedPaste || c.pasteEnds;
    if (c.endsWithBreak && typedAsIs) add("paste.runs-immediately", 1);
    const bool tooLong = text.size() > CommandGuard::kMaxChecked;
    if (tooLong) add("paste.not-fully-checked", 0);
    out.confirm = out.hidden || c.lines > 1 || (c.endsWithBreak && typedAsIs) || tooLong;
    if (!tooLong) {
        const std::string clean = out.hidden ? withoutHidden(text) : std::string(text);
        for (wire::Warning &w : CommandGuard::checkAll(clean, target.guard)) out.warnings.push_back(std::move(w));
    }
    return out;
}

} // namespace zelvik::protect
