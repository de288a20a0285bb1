#include "zelvik/protect/ShellLine.h"

#include <cctype>
#include <utility>

namespace zelvik::protect {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isShellName(std::string_view name)
{
    for (std::string_view shell : {"sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "fish", "busybox"})
        if (name == shell) return true;
    return false;
}

// Reads one line into commands. The text is walked once; quotes, escapes and substitutions
// are consumed whole, so an operator inside them never splits a command.
class Reader final {
public:
    explicit Reader(std::string_view text) : _s(text) { }

    ShellLine run()
    {
        while (_i < _s.size()) step();
        endCommand(";");
        return std::move(_out);
    }

private:
    struct HereDoc {
        std::string delimiter;
        bool stripTabs = false;
        bool toShell = false;
    };

    void step()
    {
        const char c = _s[_i];
        if (isBlank(c)) {
            endWord();
            ++_i;
        } else if (c == '\n') {
            endCommand(";");
            ++_i;
            readHereDocs();
        } else if (c == '#' && !_inWord) {
            while (_i < _s.size() && _s[_i] != '\n') ++_i;
        } else if (c == '\\') {
            if (_i + 1 < _s.size() && _s[_i + 1] == '\n') {
                _i += 2; // line continuation
            } else if (_i + 1 < _s.size()) {
                append(_s[_i + 1]);
                _word.quoted = true;
                _i += 2;
            } else {
                ++_i;
            }
        } else if (c == '\'') {
            readSingle();
        } else if (c == '"') {
            readDouble();
        } else if (c == '`') {
            readBackquote();
        } else if (c == '$') {
            readDollar(false);
        } else if ((c == '<' || c == '>') && peek(1) == '(') {
            readProcessSubstitution();
        } else if (c == '<' || c == '>') {
            readRedirect();
        } else if (c == '&') {
            if (peek(1) == '&') {
                endCommand("&&");
                _i += 2;
            } else if (peek(1) == '>') {
                endWord();
                ++_i;
                readRedirect("&");
            } else {
                endCommand("&");
                ++_i;
            }
        } else if (c == '|') {
            if (peek(1) == '|') {
                endCommand("||");
                _i += 2;
            } else {
                endCommand("|");
                _i += peek(1) == '&' ? 2 : 1;
            }
        } else if (c == ';') {
            endCommand(";");
            ++_i;
            while (_i < _s.size() && (_s[_i] == ';' || _s[_i] == '&')) ++_i; // ";;", ";&" of case
        } else if (c == '(' || c == ')') {
            endCommand(kGroup);
            ++_i;
        } else {
            append(c);
            ++_i;
        }
    }

    char peek(size_t ahead) const { return _i + ahead < _s.size() ? _s[_i + ahead] : '\0'; }

    void append(char c)
    {
        _word.text.push_back(c);
        _inWord = true;
    }
    void append(std::string_view text)
    {
        _word.text.append(text);
        _inWord = true;
    }

    void endWord()
    {
        if (!_inWord) return;
        if (!_redirectOp.empty()) {
            ShellRedirect r{std::move(_redirectOp), std::move(_word)};
            if (r.op == "<<") _hereDocs.push_back({r.target.text, _stripTabs, commandFeedsShell()});
            _cmd.redirects.push_back(std::move(r));
            _redirectOp.clear();
        } else {
            _cmd.words.push_back(std::move(_word));
        }
        _word = ShellWord{};
        _inWord = false;
    }

    // A here-document given to a shell is a script; given to anything else it is data.
    bool commandFeedsShell() const
    {
        for (const ShellWord &w : _cmd.words)
            if (isShellName(commandName(w.text))) return true;
        return false;
    }

    void endCommand(std::string_view join)
    {
        endWord();
        _redirectOp.clear();
        if (_cmd.words.empty() && _cmd.redirects.empty()) {
            // "a | (b)": the pipe still joins b; a bracket alone changes nothing.
            if (join != kGroup) _join = join;
            return;
        }
        _cmd.joinedBy = _join;
        _out.commands.push_back(std::move(_cmd));
        _cmd = ShellCommand{};
        _join = join == kGroup ? ";" : std::string(join);
    }

    void readSingle()
    {
        const size_t close = _s.find('\'', _i + 1);
        _word.quoted = true;
        _inWord = true;
        if (close == std::string_view::npos) {
            append(_s.substr(_i + 1));
            _out.complete = false;
            _i = _s.size();
            return;
        }
        append(_s.substr(_i + 1, close - _i - 1));
        _i = close + 1;
    }

    void readDouble()
    {
        _word.quoted = true;
        _inWord = true;
        ++_i;
        while (_i < _s.size()) {
            const char c = _s[_i];
            if (c == '"') {
                ++_i;
                return;
            }
            if (c == '\\' && _i + 1 < _s.size()) {
                const char next = _s[_i + 1];
                if (next == '\n') {
                } else if (next == '"' || next == '\\' || next == '$' || next == '`') {
                    append(next);
                } else {
                    append(c);
                    append(next);
                }
                _i += 2;
            } else if (c == '$') {
                readDollar(true);
            } else if (c == '`') {
                readBackquote();
            } else {
                append(c);
                ++_i;
            }
        }
        _out.complete = false;
    }

    void readBackquote()
    {
        std::string inner;
        size_t i = _i + 1;
        for (; i < _s.size() && _s[i] != '`'; ++i) {
            if (_s[i] == '\\' && i + 1 < _s.size() && (_s[i + 1] == '`' || _s[i + 1] == '\\' || _s[i + 1] == '$')) ++i;
            inner.push_back(_s[i]);
        }
        if (i >= _s.size()) _out.complete = false;
        append("`" + inner + "`");
        _word.expands = true;
        _out.substitutions.push_back(std::move(inner));
        _i = i < _s.size() ? i + 1 : i;
    }

    // Index of the ")" that closes the "(" at `open`, skipping quoted text; npos when open.
    size_t closingParen(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < _s.size(); ++i) {
            const char c = _s[i];
            if (c == '\\') {
                ++i;
            } else if (c == '\'') {
                i = _s.find('\'', i + 1);
                if (i == std::string_view::npos) return i;
            } else if (c == '"') {
                for (++i; i < _s.size() && _s[i] != '"'; ++i)
                    if (_s[i] == '\\') ++i;
                if (i >= _s.size()) return std::string_view::npos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return i;
            }
        }
        return std::string_view::npos;
    }

    // "$(…)" and "<(…)": the inner text is a command line of its own.
    void readSubstitution(size_t open, std::string_view lead)
    {
        const size_t close = closingParen(open);
        const size_t end = close == std::string_view::npos ? _s.size() : close;
        if (close == std::string_view::npos) _out.complete = false;
        std::string inner(_s.substr(open + 1, end - open - 1));
        append(std::string(lead) + "(" + inner + ")");
        _word.expands = true;
        _out.substitutions.push_back(std::move(inner));
        _i = close == std::string_view::npos ? _s.size() : close + 1;
    }

    void readProcessSubstitution()
    {
        const char lead[2] = {_s[_i], '\0'};
        readSubstitution(_i + 1, lead);
    }

    void readDollar(bool inDouble)
    {
        const char next = peek(1);
        if (next == '(' && peek(2) == '(') {
            const size_t close = _s.find("))", _i + 3);
            const size_t end = close == std::string_view::npos ? _s.size() : close + 2;
            append(_s.substr(_i, end - _i));
            _word.expands = true;
            _i = end;
        } else if (next == '(') {
            readSubstitution(_i + 1, "$");
        } else if (next == '{') {
            size_t close = _s.find('}', _i + 2);
            const size_t end = close == std::string_view::npos ? _s.size() : close + 1;
            append(_s.substr(_i, end - _i));
            _word.expands = true;
            _i = end;
        } else if (next == '\'' && !inDouble) {
            readAnsiC();
        } else if (isNameChar(next) || next == '?' || next == '$' || next == '!' || next == '#' || next == '@' ||
                   next == '*' || next == '-') {
            size_t end = _i + 2;
            if (isNameChar(next) && !std::isdigit(static_cast<unsigned char>(next)))
                while (end < _s.size() && isNameChar(_s[end])) ++end;
            append(_s.substr(_i, end - _i));
            _word.expands = true;
            _i = end;
        } else {
            append('$');
            ++_i;
        }
    }

    // $'…' of bash and zsh: backslash escapes decoded, so "\x72\x6d" reads as "rm".
    void readAnsiC()
    {
        _word.quoted = true;
        _inWord = true;
        size_t i = _i + 2;
        auto hexValue = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
        };
        while (i < _s.size() && _s[i] != '\'') {
            if (_s[i] != '\\' || i + 1 >= _s.size()) {
                append(_s[i++]);
                continue;
            }
            const char e = _s[i + 1];
            i += 2;
            switch (e) {
            case 'n':
                append('\n');
                break;
            case 't':
                append('\t');
                break;
            case 'r':
                append('\r');
                break;
            case 'e':
            case 'E':
                append('\x1b');
                break;
            case 'a':
                append('\a');
                break;
            case 'x': {
                int value = 0;
                int digits = 0;
                while (digits < 2 && i < _s.size() && hexValue(_s[i]) >= 0)
                    value = value * 16 + hexValue(_s[i++]), ++digits;
                append(static_cast<char>(value));
                break;
            }
            case '0':
            case '1':
            case '2':
            case '3': {
                int value = e - '0';
                int digits = 1;
                while (digits < 3 && i < _s.size() && _s[i] >= '0' && _s[i] <= '7')
                    value = value * 8 + (_s[i++] - '0'), ++digits;
                append(static_cast<char>(value));
                break;
            }
            default:
                append(e);
                break;
            }
        }
        if (i >= _s.size()) _out.complete = false;
        _i = i < _s.size() ? i + 1 : i;
    }

    // At "<" or ">" (after "&" for "&>"): the operator; its target is the next word.
    void readRedirect(std::string_view lead = {})
    {
        // A word of digits right before the operator is its file descriptor ("2>").
        if (_inWord && lead.empty()) {
            bool digits = !_word.text.empty() && !_word.quoted;
            for (char d : _word.text) digits = digits && std::isdigit(static_cast<unsigned char>(d));
            if (digits) {
                _word = ShellWord{};
                _inWord = false;
            } else {
                endWord();
            }
        }
        endWord();
        std::string op(lead);
        const char c = _s[_i];
        op.push_back(c);
        ++_i;
        _stripTabs = false;
        if (c == '>') {
            if (peek(0) == '>' || peek(0) == '|' || peek(0) == '&') op.push_back(_s[_i++]);
        } else if (peek(0) == '<') {
            op.push_back(_s[_i++]);
            if (peek(0) == '<') op.push_back(_s[_i++]);
            else if (peek(0) == '-') {
                ++_i;
                _stripTabs = true;
            }
        } else if (peek(0) == '>' || peek(0) == '&') {
            op.push_back(_s[_i++]);
        }
        if (op == ">|") op = ">";
        _redirectOp = op;
    }

    // Here-document bodies follow the line that asked for them (XCU 2.7.4); a body read by a
    // shell is kept as a script, any other is skipped as data.
    void readHereDocs()
    {
        for (const HereDoc &doc : _hereDocs) {
            std::string body;
            while (_i < _s.size()) {
                size_t end = _s.find('\n', _i);
                if (end == std::string_view::npos) end = _s.size();
                std::string_view line = _s.substr(_i, end - _i);
                _i = end < _s.size() ? end + 1 : end;
                if (doc.stripTabs)
                    while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                if (line == doc.delimiter) break;
                body.append(line).push_back('\n');
            }
            if (doc.toShell) _out.substitutions.push_back(std::move(body));
        }
        _hereDocs.clear();
    }

    static constexpr std::string_view kGroup = "(";

    std::string_view _s;
    size_t _i = 0;
    ShellLine _out;
    ShellCommand _cmd;
    ShellWord _word;
    bool _inWord = false;
    std::string _join;
    std::string _redirectOp;
    bool _stripTabs = false;
    std::vector<HereDoc> _hereDocs;
};

} // namespace

ShellLine ShellLine::parse(std::string_view text) { return Reader(text).run(); }

std::string_view commandName(std::string_view word)
{
    const size_t slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

} // namespace zelvik::protect
