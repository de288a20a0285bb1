#include "zelvik/transport/tmux/ControlProtocol.h"

#include <charconv>

namespace zelvik::tmux {

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// tmux's layout checksum: rotate right by one, then add the byte, in 16 bits.
uint16_t layoutChecksum(std::string_view text)
{
    uint16_t sum = 0;
    for (unsigned char c : text) {
        sum = static_cast<uint16_t>((sum >> 1) + ((sum & 1) << 15));
        sum = static_cast<uint16_t>(sum + c);
    }
    return sum;
}

class LayoutParser final {
public:
    explicit LayoutParser(std::string_view text) : _text(text) { }

    std::optional<wire::TmuxCell> parse()
    {
        wire::TmuxCell cell;
        if (!parseCell(cell, 0) || _pos != _text.size()) return std::nullopt;
        return cell;
    }

private:
    static constexpr int maxDepth = 64;
    static constexpr size_t maxCells = 4096;

    template<class T> bool number(T &value)
    {
        const char *begin = _text.data() + _pos;
        const char *end = _text.data() + _text.size();
        auto [next, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || next == begin) return false;
        _pos += static_cast<size_t>(next - begin);
        return true;
    }
    bool expect(char c)
    {
        if (_pos >= _text.size() || _text[_pos] != c) return false;
        ++_pos;
        return true;
    }

    bool parseCell(wire::TmuxCell &cell, int depth)
    {
        if (depth > maxDepth || ++_cells > maxCells) return false;
        uint32_t x = 0;
        uint32_t y = 0;
        if (!number(cell.cols) || !expect('x') || !number(cell.rows) || !expect(',') || !number(x) || !expect(',') ||
            !number(y))
            return false;
        if (_pos >= _text.size()) return false;
        const char c = _text[_pos];
        if (c == ',' && _pos + 1 < _text.size() && _text[_pos + 1] >= '0' && _text[_pos + 1] <= '9') {
            ++_pos;
            uint32_t pane = 0;
            if (!number(pane)) return false;
            cell.pane = pane;
            return true;
        }
        if (c != '{' && c != '[') return false;
        const char close = c == '{' ? '}' : ']';
        cell.vertical = c == '[';
        ++_pos;
        while (true) {
            wire::TmuxCell child;
            if (!parseCell(child, depth + 1)) return false;
            cell.children.push_back(std::move(child));
            if (expect(',')) continue;
            if (expect(close)) break;
            return false;
        }
        return cell.children.size() >= 2;
    }

    std::string_view _text;
    size_t _pos = 0;
    size_t _cells = 0;
};

void collectPanes(const wire::TmuxCell &cell, std::vector<uint32_t> &out)
{
    if (cell.pane) out.push_back(*cell.pane);
    for (const auto &child : cell.children) collectPanes(child, out);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "%begin TIME NUMBER FLAGS": the flags' bit 1 marks a command of this client.
bool blockFromClient(std::string_view args)
{
    const size_t last = args.rfind(' ');
    if (last == std::string_view::npos) return false;
    unsigned flags = 0;
    const std::string_view text = args.substr(last + 1);
    auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), flags);
    return error == std::errc() && (flags & 1u) != 0;
}

} // namespace

std::string decodeOctal(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\\' && i + 3 < data.size() && isOctal(data[i + 1]) && isOctal(data[i + 2]) &&
            isOctal(data[i + 3])) {
            const int value = (data[i + 1] - '0') * 64 + (data[i + 2] - '0') * 8 + (data[i + 3] - '0');
            if (value <= 0xff) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(data[i]);
    }
    return out;
}

std::optional<wire::TmuxCell> parseLayout(std::string_view layout)
{
    const size_t comma = layout.find(',');
    if (comma != 4) return std::nullopt;
    uint16_t sum = 0;
    auto [next, error] = std::from_chars(layout.data(), layout.data() + 4, sum, 16);
    if (error != std::errc() || next != layout.data() + 4) return std::nullopt;
    const std::string_view body = layout.substr(5);
    if (layoutChecksum(body) != sum) return std::nullopt;
    return LayoutParser(body).parse();
}

std::vector<uint32_t> layoutPanes(const wire::TmuxCell &cell)
{
    std::vector<uint32_t> out;
    collectPanes(cell, out);
    return out;
}

std::vector<ControlMessage> ControlReader::feed(std::string_view bytes)
{
    std::vector<ControlMessage> out;
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            if (!_skipping) {
                _partial.append(bytes);
                if (_partial.size() > maxLine) {
                    _partial.clear();
                    _skipping = true;
                }
            }
            break;
        }
        if (_skipping) {
            _skipping = false;
        } else if (_partial.empty()) {
            std::string_view line = bytes.substr(0, newline);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.size() <= maxLine) takeLine(line, out);
        } else {
            _partial.append(bytes.substr(0, newline));
            std::string_view line = _partial;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.size() <= maxLine) takeLine(line, out);
            _partial.clear();
        }
        bytes.remove_prefix(newline + 1);
    }
    return out;
}

void ControlReader::takeLine(std::string_view line, std::vector<ControlMessage> &out)
{
    if (_inBlock) {
        // Inside a block only its end is special: command output may hold any text, even lines
        // that begin with '%'. tmux ends a block with the same time, number and flags it began
        // with, and never puts notifications inside one.
        const bool end = startsWith(line, "%end ") || line == "%end";
        const bool error = startsWith(line, "%error ") || line == "%error";
        if (end || error) {
            ControlMessage m;
            m.kind = ControlMessage::Kind::Reply;
            m.ok = end;
            m.fromClient = _blockFromClient;
            m.data = std::move(_block);
            out.push_back(std::move(m));
            _block.clear();
            _inBlock = false;
            _blockLines = 0;
            return;
        }
        if (_block.size() + line.size() + 1 <= maxReply) {
            if (_blockLines++ > 0) _block.push_back('\n');
            _block.append(line);
        }
        return;
    }
    // The DCS that "tmux -CC" puts before its first line.
    if (startsWith(line, "\x1bP1000p")) line.remove_prefix(7);
    if (line.empty() || line.front() != '%') {
        ControlMessage m;
        m.kind = ControlMessage::Kind::Line;
        m.data = std::string(line);
        out.push_back(std::move(m));
        return;
    }
    const size_t space = line.find(' ');
    const std::string_view name = line.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1);
    const std::string_view args = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (name == "begin") {
        _inBlock = true;
        _blockFromClient = blockFromClient(args);
        _block.clear();
        _blockLines = 0;
        return;
    }
    if (name == "output") {
        // "%output %PANE DATA"
        if (args.size() < 2 || args[0] != '%') return;
        const size_t gap = args.find(' ');
        uint32_t pane = 0;
        const std::string_view number = args.substr(1,
                                                    gap == std::string_view::npos ? std::string_view::npos : gap - 1);
        auto [next, error] = std::from_chars(number.data(), number.data() + number.size(), pane);
        if (error != std::errc() || next != number.data() + number.size()) return;
        ControlMessage m;
        m.kind = ControlMessage::Kind::Output;
        m.pane = pane;
        if (gap != std::string_view::npos) m.data = decodeOctal(args.substr(gap + 1));
        out.push_back(std::move(m));
        return;
    }
    ControlMessage m;
    m.kind = ControlMessage::Kind::Notification;
    m.name = std::string(name);
    m.args = std::string(args);
    out.push_back(std::move(m));
}

std::string cleanName(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            cp = c & 0x07;
        } else {
            ++i;
            continue;
        }
        if (i + length > text.size()) break;
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xc0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3f);
        }
        const bool overlong = (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) ||
            (length == 4 && cp < 0x10000);
        if (!valid || overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            ++i;
            continue;
        }
        const bool control = cp >= 0x80 && cp < 0xa0;
        const bool bidi = cp == 0x061c || cp == 0x200e || cp == 0x200f || (cp >= 0x202a && cp <= 0x202e) ||
            (cp >= 0x2066 && cp <= 0x2069);
        if (!control && !bidi) out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace zelvik::tmux
