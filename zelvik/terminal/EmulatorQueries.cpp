// What the session asks about the screen: text, links, selection, search and the commands
// that shell integration marked.
#include "zelvik/terminal/Emulator.h"

#include "zelvik/terminal/Utf8.h"

#include <algorithm>
#include <cctype>

namespace zelvik::term {

namespace {

constexpr std::string_view kSchemes[] = {"https://", "http://", "ftp://", "file://", "sftp://", "ssh://", "mailto:"};

bool startsWithNoCase(std::string_view s, size_t at, std::string_view prefix)
{
    if (s.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
    return true;
}

bool isUrlStop(char c)
{
    return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' ||
        c == '{' || c == '}' || c == '|' || c == '\\' || c == '^';
}

} // namespace

bool Emulator::lineOfViewRow(int row, size_t &index) const
{
    if (row < 0 || row >= active().rows()) return false;
    index = viewTopIndex() + row;
    return true;
}

Cell Emulator::cellAt(int col, int row) const
{
    size_t index = 0;
    if (!lineOfViewRow(row, index) || col < 0 || col >= cols()) return Cell{};
    const Grid &g = active().grid();
    return col < g.lineInfo(index).used ? g.line(index)[col] : Cell{};
}

std::string Emulator::cellText(int col, int row) const
{
    size_t index = 0;
    std::string out;
    if (!lineOfViewRow(row, index) || col < 0 || col >= cols()) return out;
    const Grid &g = active().grid();
    const Cell c = cellAt(col, row);
    if (c.isSpacer() || c.codepoint() == 0) return out;
    if (_cover) {
        const auto cover = coverOf(index);
        if (!cover.empty() && cover[col]) return std::string(Grid::kCoveredText);
    }
    if (c.hasCluster()) out.assign(g.cluster(index, col));
    if (out.empty()) utf8::append(out, c.codepoint());
    return out;
}

std::string Emulator::lineText(size_t index) const
{
    std::string out;
    const auto cover = _cover ? coverOf(index) : std::vector<uint8_t>();
    active().grid().appendText(out, index, 0, cols(), true, nullptr, cover.empty() ? nullptr : cover.data());
    return out;
}

std::string Emulator::rowText(int row) const
{
    size_t index = 0;
    return lineOfViewRow(row, index) ? lineText(index) : std::string();
}

std::optional<std::string> Emulator::reportedFolder() const
{
    if (!_folderSet) return std::nullopt;
    return _folder;
}

std::optional<std::string> Emulator::linkAt(int col, int row) const
{
    size_t index = 0;
    if (!lineOfViewRow(row, index) || col < 0 || col >= cols()) return std::nullopt;
    const Grid &g = active().grid();
    Cell cell = cellAt(col, row);
    if (cell.isSpacer() && col > 0) cell = cellAt(col - 1, row);
    if (cell.ext) {
        const auto link = _extras.link(_extras.entry(cell.ext).linkId);
        if (!link.empty()) return std::string(link);
    }
    // A plain address in the text: look at the whole soft-wrapped line around the cell.
    size_t first = index;
    while (first > 0 && (g.lineInfo(first - 1).flags & RowInfo::kWrapped)) --first;
    size_t last = index;
    while (last + 1 < g.lineCount() && (g.lineInfo(last).flags & RowInfo::kWrapped)) ++last;
    std::string text;
    std::vector<uint16_t> columns;
    std::vector<size_t> lineOfByte;
    for (size_t i = first; i <= last; ++i) {
        const size_t before = text.size();
        g.appendText(text, i, 0, g.cols(), false, &columns);
        lineOfByte.insert(lineOfByte.end(), text.size() - before, i);
    }
    size_t at = SIZE_MAX;
    for (size_t b = 0; b < text.size(); ++b) {
        if (lineOfByte[b] == index && columns[b] == col) {
            at = b;
            break;
        }
    }
    if (at == SIZE_MAX || isUrlStop(text[at])) return std::nullopt;
    size_t begin = at;
    while (begin > 0 && !isUrlStop(text[begin - 1])) --begin;
    size_t end = at;
    while (end < text.size() && !isUrlStop(text[end])) ++end;
    size_t scheme = SIZE_MAX;
    for (size_t p = begin; p <= at; ++p)
        for (auto s : kSchemes)
            if (startsWithNoCase(text, p, s)) scheme = p;
    if (scheme == SIZE_MAX) return std::nullopt;
    std::string url = text.substr(scheme, end - scheme);
    // Punctuation that ends a sentence, and a closing bracket without its opening one, are
    // not part of the address.
    for (;;) {
        if (url.empty()) break;
        const char back = url.back();
        if (back == '.' || back == ',' || back == ';' || back == ':' || back == '!' || back == '?') {
            url.pop_back();
            continue;
        }
        if (back == ')' || back == ']') {
            const char open = back == ')' ? '(' : '[';
            if (std::count(url.begin(), url.end(), open) < std::count(url.begin(), url.end(), back)) {
                url.pop_back();
                continue;
            }
        }
        break;
    }
    for (auto s : kSchemes)
        if (url.size() <= s.size() && startsWithNoCase(url, 0, s)) return std::nullopt;
    if (at >= scheme + url.size()) return std::nullopt;
    return url;
}

// --- selection -----------------------------------------------------------------------------

void Emulator::invalidateSelection() { _allRowsDirty = true; }

void Emulator::selectStart(int col, int row, bool rightHalf, Selection::Mode mode)
{
    size_t index = 0;
    if (!lineOfViewRow(row, index)) return;
    const Grid &g = active().grid();
    _selection.start(g, g.absoluteOf(index), std::clamp(col, 0, cols() - 1), rightHalf, mode);
    _selectionFromSearch = false;
    invalidateSelection();
}

void Emulator::selectUpdate(int col, int row, bool rightHalf)
{
    if (!_selection.active()) return;
    const Grid &g = active().grid();
    row = std::clamp(row, 0, rows() - 1);
    _selection.update(g, g.absoluteOf(viewTopIndex() + row), std::clamp(col, 0, cols() - 1), rightHalf);
    invalidateSelection();
}

void Emulator::selectAll()
{
    _selection.selectAll(active().grid());
    _selectionFromSearch = false;
    invalidateSelection();
}

void Emulator::selectClear()
{
    if (!_selection.active()) return;
    _selection.clear();
    _selectionFromSearch = false;
    invalidateSelection();
}

std::optional<std::string> Emulator::selectionText() const
{
    if (_selection.empty()) return std::nullopt;
    return rangeText(_selection);
}

std::string Emulator::rangeText(const Selection &range) const
{
    const Grid &g = active().grid();
    if (!_cover) return range.text(g);
    size_t first = g.indexOf(range.firstLine());
    size_t last = g.indexOf(range.lastLine());
    if (first == SIZE_MAX) first = 0;
    if (last == SIZE_MAX) last = g.lineCount() - 1;
    std::vector<std::vector<uint8_t>> covers;
    coverLines(first, last + 1, covers);
    return range.text(g, [&](size_t index) -> const uint8_t * {
        if (index < first || index > last || covers[index - first].empty()) return nullptr;
        return covers[index - first].data();
    });
}

std::string Emulator::textOfRange(int startCol, int startRow, int endCol, int endRow) const
{
    Selection range;
    const Grid &g = active().grid();
    startRow = std::clamp(startRow, 0, rows() - 1);
    endRow = std::clamp(endRow, 0, rows() - 1);
    range.setRange(g.absoluteOf(viewTopIndex() + startRow), std::clamp(startCol, 0, cols()),
                   g.absoluteOf(viewTopIndex() + endRow), std::clamp(endCol, 0, cols()));
    return rangeText(range);
}

// --- search ----------------------------------------------------------------------------------

void Emulator::showLine(size_t index)
{
    if (_alt) return;
    const Grid &g = _main.grid();
    const size_t top = viewTopIndex();
    const size_t rowCount = static_cast<size_t>(rows());
    if (index >= top && index < top + rowCount) return;
    size_t newTop = index > rowCount / 2 ? index - rowCount / 2 : 0;
    newTop = std::min(newTop, g.screenTopIndex());
    _viewOffset = static_cast<uint32_t>(g.screenTopIndex() - newTop);
}

bool Emulator::search(std::string_view query, bool forward)
{
    if (query.empty()) return false;
    const Grid &g = active().grid();
    const bool foldCase = std::none_of(query.begin(), query.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    auto fold = [&](std::string &s) {
        if (foldCase)
            for (char &c : s)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    };
    const size_t total = g.lineCount();
    size_t line;
    int col;
    if (_selectionFromSearch && _selection.active() && g.indexOf(_searchLine) != SIZE_MAX) {
        line = g.indexOf(_searchLine);
        col = _searchCol;
    } else if (forward) {
        line = viewTopIndex();
        col = -1;
    } else {
        line = total - 1;
        col = g.cols() + 1;
    }
    std::string text;
    std::vector<uint16_t> columns;
    for (size_t step = 0; step <= total; ++step) {
        const size_t index = forward ? (line + step) % total : (line + total - step % total) % total;
        text.clear();
        columns.clear();
        // Covered values are not found: the search reads what the screen shows.
        const auto cover = _cover ? coverOf(index) : std::vector<uint8_t>();
        g.appendText(text, index, 0, g.cols(), false, &columns, cover.empty() ? nullptr : cover.data());
        fold(text);
        size_t found = std::string::npos;
        if (forward) {
            for (size_t p = text.find(query); p != std::string::npos; p = text.find(query, p + 1)) {
                if (step > 0 || static_cast<int>(columns[p]) > col) {
                    found = p;
                    break;
                }
            }
        } else {
            for (size_t p = text.find(query); p != std::string::npos; p = text.find(query, p + 1))
                if (step > 0 || static_cast<int>(columns[p]) < col) found = p;
        }
        if (found == std::string::npos) continue;
        const int startCol = columns[found];
        const int lastCol = columns[found + query.size() - 1];
        const Cell last = lastCol < g.lineInfo(index).used ? g.line(index)[lastCol] : Cell{};
        const int endCol = lastCol + (last.isWide() ? 2 : 1);
        const uint64_t abs = g.absoluteOf(index);
        _selection.setRange(abs, startCol, abs, endCol);
        _selectionFromSearch = true;
        _searchLine = abs;
        _searchCol = startCol;
        showLine(index);
        invalidateSelection();
        return true;
    }
    return false;
}

void Emulator::clearSearch()
{
    if (_selectionFromSearch) selectClear();
    _selectionFromSearch = false;
}

// --- scrolling the view ----------------------------------------------------------------------

bool Emulator::scrollView(int32_t delta)
{
    if (_alt) return false;
    const int64_t wanted = std::clamp<int64_t>(static_cast<int64_t>(_viewOffset) + delta, 0,
                                               static_cast<int64_t>(_main.grid().scrollbackCount()));
    if (wanted == _viewOffset) return false;
    _viewOffset = static_cast<uint32_t>(wanted);
    return true;
}

// --- shell integration -----------------------------------------------------------------------

bool Emulator::jumpToPrompt(bool forward)
{
    if (_alt) return false;
    const Grid &g = _main.grid();
    const size_t top = viewTopIndex();
    size_t target = SIZE_MAX;
    if (forward) {
        for (size_t i = top + 1; i < g.lineCount(); ++i)
            if (g.lineInfo(i).promptId) {
                target = i;
                break;
            }
    } else {
        for (size_t i = top; i-- > 0;)
            if (g.lineInfo(i).promptId) {
                target = i;
                break;
            }
    }
    if (target == SIZE_MAX) return false;
    return scrollView(
        static_cast<int32_t>(static_cast<int64_t>(top) - static_cast<int64_t>(std::min(target, g.screenTopIndex()))));
}

std::optional<ShellCommandInfo> Emulator::commandAt(int row) const
{
    size_t index = 0;
    if (_alt || !lineOfViewRow(row, index)) return std::nullopt;
    const auto *cmd = _shell.find(_main.grid().lineInfo(index).promptId);
    if (!cmd) return std::nullopt;
    return _shell.infoOf(*cmd);
}

std::optional<ShellCommandInfo> Emulator::lastCommand() const
{
    const auto *cmd = _shell.lastRun();
    if (!cmd) return std::nullopt;
    return _shell.infoOf(*cmd);
}

std::optional<std::string> Emulator::typedCommand() const
{
    if (_alt || !_shell.typing()) return std::nullopt;
    const auto *cmd = _shell.current();
    const Grid &g = _main.grid();
    const size_t first = g.indexOf(cmd->inputLine);
    size_t last = g.screenTopIndex() + _main.cursor().row;
    if (first == SIZE_MAX || first > last) return std::nullopt;
    while (last + 1 < g.lineCount() && (g.lineInfo(last).flags & RowInfo::kWrapped)) ++last;
    std::string text;
    for (size_t i = first; i <= last; ++i) {
        const bool wrapped = g.lineInfo(i).flags & RowInfo::kWrapped;
        g.appendText(text, i, i == first ? cmd->inputCol : 0, g.cols(), !wrapped);
        if (i != last && !wrapped) text.push_back('\n');
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    // Spaces typed before the cursor belong to the line ("git checkout " asks for a branch, "ls "
    // for a file); cells the cursor only passed over (a tab, an erase) do not.
    const size_t cursorLine = g.screenTopIndex() + _main.cursor().row;
    if (!text.empty() && cursorLine == last) {
        const Cell *cells = g.line(last);
        const int from = last == first ? cmd->inputCol : 0;
        const int end = std::min<int>(_main.cursor().col, g.lineInfo(last).used);
        int c = end;
        while (c > from && cells[c - 1].codepoint() == ' ') --c;
        if (c < end) {
            // Only when nothing but blanks follows: the line read up to those spaces is the line.
            std::string upTo;
            for (size_t i = first; i <= last; ++i) {
                const bool wrapped = g.lineInfo(i).flags & RowInfo::kWrapped;
                g.appendText(upTo, i, i == first ? cmd->inputCol : 0, i == last ? c : g.cols(), !wrapped);
                if (i != last && !wrapped) upTo.push_back('\n');
            }
            if (upTo == text) text.append(size_t(end - c), ' ');
        }
    }
    if (text.empty()) return std::nullopt;
    return text;
}

void Emulator::noteTyped(std::string_view bytes)
{
    if (_alt || _shell.seen()) {
        _typedStart.reset();
        _typedSent.reset();
        return;
    }
    const Grid &g = _main.grid();
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\r' || byte == '\n') {
            _typedSent.reset();
            // What is typed at a password prompt is no command.
            if (_typedStart && !asksSecret()) {
                _typedSent = std::move(_typedStart);
                _typedSent->waiting = !_typedSent->anchored || typedText(*_typedSent).empty();
            }
            _typedStart.reset();
        } else if (byte == 0x03 || byte == 0x04 || byte == 0x0c) {
            // Ctrl-C, Ctrl-D and Ctrl-L drop the line or move it.
            _typedStart.reset();
            _typedSent.reset();
        } else {
            if (!_typedStart) {
                // A new line: the one sent before is no longer waited for.
                _typedSent.reset();
                _typedStart = TypedAt{g.absoluteOf(g.screenTopIndex() + size_t(_main.cursor().row)),
                                      _main.cursor().col};
            }
            if (byte < 0x20 || byte == 0x7f) _typedStart->plain = false;
            else if (_typedStart->plain) _typedStart->keys.push_back(ch);
        }
    }
}

// The text from where a typed line began, over the rows it wrapped onto, up to the cursor; for a
// line whose start is unknown, the whole line of the cursor.
std::string Emulator::typedText(const TypedAt &at) const
{
    const Grid &g = _main.grid();
    const size_t cursor = g.screenTopIndex() + size_t(_main.cursor().row);
    size_t first = cursor;
    int col = 0;
    if (at.anchored) {
        first = g.indexOf(at.line);
        col = at.col;
        if (first == SIZE_MAX || first > cursor) return {};
    } else {
        while (first > 0 && (g.lineInfo(first - 1).flags & RowInfo::kWrapped)) --first;
    }
    std::string text;
    for (size_t i = first; i <= cursor; ++i) {
        const bool wrapped = g.lineInfo(i).flags & RowInfo::kWrapped;
        g.appendText(text, i, i == first ? col : 0, g.cols(), !wrapped);
        if (!wrapped) break;
    }
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    text.erase(0, begin);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

void Emulator::tellTypedLine()
{
    TypedAt at = *_typedSent;
    _typedSent.reset();
    if (_alt || _shell.seen() || !_listener) return;
    const std::string text = typedText(at);
    if (at.plain) {
        std::string keys = at.keys;
        const size_t begin = keys.find_first_not_of(" \t");
        keys.erase(0, begin == std::string::npos ? keys.size() : begin);
        while (!keys.empty() && (keys.back() == ' ' || keys.back() == '\t')) keys.pop_back();
        // The echo ends with the keys; what stands before them on the line (a prompt the shell
        // printed after the first key) is not part of the command.
        if (!keys.empty() && text.size() >= keys.size() && text.ends_with(keys)) {
            _listener->commandStarted(keys);
            return;
        }
        if (at.waiting) {
            // Not the echo yet (a greeting before the prompt): look at the lines that follow.
            constexpr int kLinesToWait = 64;
            if (!keys.empty() && ++at.linesWaited < kLinesToWait) {
                at.anchored = false;
                _typedSent = std::move(at);
            }
            return;
        }
    }
    if (!at.anchored || text.empty()) return;
    _listener->commandStarted(text);
}

std::optional<Emulator::InputLine> Emulator::inputLine() const
{
    if (_alt) return std::nullopt;
    if (_shell.typing()) return InputLine{typedCommand().value_or(std::string()), true};
    const Grid &g = _main.grid();
    const size_t cursor = g.screenTopIndex() + _main.cursor().row;
    size_t first = cursor;
    while (first > 0 && (g.lineInfo(first - 1).flags & RowInfo::kWrapped)) --first;
    size_t last = cursor;
    while (last + 1 < g.lineCount() && (g.lineInfo(last).flags & RowInfo::kWrapped)) ++last;
    std::string text;
    for (size_t i = first; i <= last; ++i) g.appendText(text, i, 0, g.cols(), i == last);
    return InputLine{std::move(text), false};
}

std::optional<std::string> Emulator::textBeforeCursor() const
{
    if (_alt) return std::nullopt;
    const Grid &g = _main.grid();
    const size_t cursor = g.screenTopIndex() + _main.cursor().row;
    size_t first = cursor;
    while (first > 0 && (g.lineInfo(first - 1).flags & RowInfo::kWrapped)) --first;
    std::string text;
    for (size_t i = first; i < cursor; ++i) g.appendText(text, i, 0, g.cols(), false);
    g.appendText(text, cursor, 0, _main.cursor().col, false);
    return text;
}

namespace {

// Lines [first, end) that hold the output of the command whose prompt is on `promptIndex`.
bool outputRange(const Grid &g, size_t promptIndex, size_t cursorIndex, size_t &first, size_t &end)
{
    const uint32_t id = g.lineInfo(promptIndex).promptId;
    if (!id) return false;
    first = SIZE_MAX;
    for (size_t i = promptIndex; i < g.lineCount(); ++i) {
        const RowInfo &ri = g.lineInfo(i);
        if (i > promptIndex && ri.promptId && ri.promptId != id) break;
        if (ri.outputId == id) {
            first = i;
            break;
        }
    }
    if (first == SIZE_MAX) return false;
    end = first;
    while (end < g.lineCount() && !(end > first && g.lineInfo(end).promptId)) {
        if (end > cursorIndex) break;
        ++end;
    }
    // Blank lines at the end are not output.
    while (end > first && g.lineInfo(end - 1).used == 0) --end;
    return end > first;
}

} // namespace

std::optional<std::string> Emulator::commandOutputAt(int row) const
{
    size_t index = 0;
    if (_alt || !lineOfViewRow(row, index)) return std::nullopt;
    const Grid &g = _main.grid();
    size_t first = 0;
    size_t end = 0;
    if (!outputRange(g, index, g.screenTopIndex() + _main.cursor().row, first, end)) return std::nullopt;
    std::string text;
    std::vector<std::vector<uint8_t>> covers;
    coverLines(first, end, covers);
    for (size_t i = first; i < end; ++i) {
        const bool wrapped = g.lineInfo(i).flags & RowInfo::kWrapped;
        const auto &cover = covers[i - first];
        g.appendText(text, i, 0, g.cols(), !wrapped, nullptr, cover.empty() ? nullptr : cover.data());
        if (i + 1 < end && !wrapped) text.push_back('\n');
    }
    if (text.empty()) return std::nullopt;
    return text;
}

bool Emulator::selectCommandOutput(int row)
{
    size_t index = 0;
    if (_alt || !lineOfViewRow(row, index)) return false;
    const Grid &g = _main.grid();
    size_t first = 0;
    size_t end = 0;
    if (!outputRange(g, index, g.screenTopIndex() + _main.cursor().row, first, end)) return false;
    _selection.setRange(g.absoluteOf(first), 0, g.absoluteOf(end - 1), g.cols());
    _selectionFromSearch = false;
    invalidateSelection();
    return true;
}

bool Emulator::asksSecret() const
{
    if (_alt) return false;
    const auto &c = _main.cursor();
    std::string text;
    _main.grid().appendText(text, _main.grid().screenTopIndex() + c.row, 0, c.col, true);
    for (char &ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (text.empty() || text.back() != ':') return false;
    for (std::string_view word : {"password", "passphrase", "passcode", "pin", "verification code", "one-time code"}) {
        const size_t at = text.rfind(word);
        if (at == std::string::npos) continue;
        const bool startsWord = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
        const size_t after = at + word.size();
        const bool endsWord = after >= text.size() || !std::isalpha(static_cast<unsigned char>(text[after]));
        if (startsWord && endsWord) return true;
    }
    return false;
}

size_t Emulator::memoryBytes() const
{
    size_t bytes = sizeof(*this) + _main.grid().memoryBytes() + _extras.memoryBytes() + _parser.bufferedBytes();
    if (_altScreen) bytes += _altScreen->grid().memoryBytes();
    return bytes;
}

} // namespace zelvik::term
