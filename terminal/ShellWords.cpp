#include "terminal/ShellWords.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

#include <utility>

namespace terminal {
namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// "<file name>" in an example command becomes "file_name", so that examples read as commands.
QString withoutPlaceholders(const QString &line)
{
    if (!line.contains(u'<')) return line;
    static const QRegularExpression placeholder(QStringLiteral("<([A-Za-z][A-Za-z0-9_ .:/\\-]{0,40})>"));
    QString out;
    qsizetype done = 0;
    for (auto it = placeholder.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(line).mid(done, m.capturedStart() - done);
        QString inner = m.captured(1);
        for (QChar &c : inner) {
            const char16_t u = c.unicode();
            const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                u == u'_' || u == u'.' || u == u'/' || u == u'-';
            if (!kept) c = u'_';
        }
        out += inner;
        done = m.capturedEnd();
    }
    out += QStringView(line).mid(done);
    return out;
}

// One reading of one line. Follows the POSIX shell's token recognition (XCU 2.3) closely enough
// to find commands and their words, and PowerShell's escape and grouping (about_Quoting_Rules,
// about_Script_Blocks); here-document bodies are not read. Words, operators and targets are views
// of the line; a piece is copied into the reading's own text only when unquoting joins parts of
// the line that are not next to each other.
class Reader {
public:
    Reader(const QString &text, bool powershell)
        : _out(std::make_shared<ShellText>()), _ps(powershell), _escape(powershell ? u'`' : u'\\'),
          _special(powershell ? specials().powershell.data() : specials().posix.data())
    {
        _out->line = text;
        _t = _out->line.constData();
        _n = _out->line.size();
    }

    ShellLine read()
    {
        while (_pos < _n && !_stop) step();
        endCommand();
        endPipeline();
        ShellText &out = *_out;
        const qsizetype substitutionsAt = qsizetype(out.words.size());
        out.words.append(_substitutions.constData(), _substitutions.size());
        for (const Patch &p : _patches) {
            const QStringView changed(out.changed.constData() + p.at, p.size);
            if (p.kind == Patch::word) out.words[p.index] = changed;
            else if (p.kind == Patch::op) out.redirects[p.index].first = changed;
            else out.redirects[p.index].second = changed;
        }
        return ShellLine{std::move(_pipelines), ShellWords(_out, substitutionsAt, qsizetype(_substitutions.size())),
                         _complete};
    }

private:
    // A word, operator or target being read: a view of the line until it must be copied.
    struct Piece {
        qsizetype start = 0;
        qsizetype size = 0;
        qsizetype changedAt = -1; // where its copy starts in the reading's own text
    };
    struct Patch {
        enum Kind : quint8 { word, op, target } kind;
        qsizetype index;
        qsizetype at;
        qsizetype size;
    };

    QChar at(qsizetype i) const { return i < _n ? _t[i] : QChar(); }
    qsizetype find(QChar c, qsizetype from) const
    {
        for (qsizetype i = from; i < _n; ++i)
            if (_t[i] == c) return i;
        return -1;
    }

    void add(Piece &p, qsizetype from, qsizetype size)
    {
        if (size <= 0) return;
        if (p.changedAt < 0) {
            if (p.size == 0) {
                p.start = from;
                p.size = size;
                return;
            }
            if (p.start + p.size == from) {
                p.size += size;
                return;
            }
            p.changedAt = _out->changed.size();
            _out->changed.append(_t + p.start, p.size);
        }
        _out->changed.append(_t + from, size);
        p.size += size;
    }
    QStringView content(const Piece &p) const
    {
        return p.changedAt < 0 ? QStringView(_t + p.start, p.size)
                               : QStringView(_out->changed.constData() + p.changedAt, p.size);
    }
    // The view of a finished piece; a copied one is pointed at once the own text is complete.
    QStringView finish(const Piece &p, Patch::Kind kind, qsizetype index)
    {
        if (p.changedAt < 0) return QStringView(_t + p.start, p.size);
        _patches.push_back(Patch{kind, index, p.changedAt, p.size});
        return {};
    }

    void startWord() { _inWord = true; }
    void endWord()
    {
        if (!_inWord) return;
        const qsizetype index = qsizetype(_out->words.size());
        _out->words.push_back(finish(_word, Patch::word, index));
        _word = Piece{};
        _inWord = false;
    }
    void endCommand()
    {
        endWord();
        const qsizetype words = qsizetype(_out->words.size()) - _firstWord;
        const qsizetype redirects = qsizetype(_out->redirects.size()) - _firstRedirect;
        if (words > 0 || redirects > 0)
            _pipelines.add(
                ShellCommand{ShellWords(_out, _firstWord, words), ShellRedirects(_out, _firstRedirect, redirects)});
        _firstWord = qsizetype(_out->words.size());
        _firstRedirect = qsizetype(_out->redirects.size());
    }
    void endPipeline() { _pipelines.endPipeline(); }
    void incomplete()
    {
        _complete = false;
        _stop = true;
    }

    void step()
    {
        const QChar c = _t[_pos];
        const QChar next = at(_pos + 1);
        if (isBlank(c)) {
            endWord();
            ++_pos;
        } else if (c == u'#' && !_inWord) {
            _stop = true; // a comment runs to the end of the text
        } else if (c == u'\'') {
            startWord();
            const qsizetype close = find(u'\'', _pos + 1);
            if (close < 0) {
                add(_word, _pos + 1, _n - _pos - 1);
                incomplete();
                return;
            }
            add(_word, _pos + 1, close - _pos - 1);
            _pos = close + 1;
        } else if (c == u'"') {
            startWord();
            readDoubleQuoted();
        } else if (c == _escape) {
            startWord();
            if (_pos + 1 < _n) add(_word, _pos + 1, 1);
            _pos += 2;
        } else if (c == u'$' && next == u'(') {
            startWord();
            readGroup(_pos, _pos + 1, at(_pos + 2) != u'(', _word);
        } else if (!_ps && c == u'`') {
            startWord();
            readBackticks(_pos, _word);
        } else if (_ps && (c == u'{' || c == u'(')) {
            startWord();
            readGroup(_pos, _pos, c == u'(', _word); // a script block's text is no substitution
        } else if (!_ps && (c == u'<' || c == u'>') && next == u'(' && !_inWord) {
            startWord();
            readGroup(_pos, _pos + 1, true, _word);
        } else if (c == u'>' || c == u'<' || (c == u'&' && next == u'>')) {
            readRedirection();
        } else if (c == u'|' && next == u'|') {
            endCommand();
            endPipeline();
            _pos += 2;
        } else if (c == u'|') {
            endCommand();
            _pos += next == u'&' ? 2 : 1;
        } else if (c == u';' || c == u'&') {
            endCommand();
            endPipeline();
            _pos += next == c ? 2 : 1;
        } else if (!_ps && ((c == u'(' && !_inWord) || c == u')')) {
            // A subshell's parentheses separate commands; ")" is an operator even right after a
            // word, as the shell takes it in "(cd /tmp; rm x)" and "case $a in x) …".
            endCommand();
            endPipeline();
            ++_pos;
        } else {
            // A run of ordinary characters joins the word at once, not one by one.
            startWord();
            qsizetype end = _pos + 1;
            while (end < _n && plain(_t[end])) ++end;
            add(_word, _pos, end - _pos);
            _pos = end;
        }
    }

    // Never starts anything of its own inside a word; any other character goes back to step().
    bool plain(QChar c) const
    {
        const char16_t u = c.unicode();
        return u >= 128 || !_special[u];
    }
    // The ASCII characters that end a run of ordinary ones, in each dialect (its escape differs).
    struct Specials {
        std::array<bool, 128> posix{};
        std::array<bool, 128> powershell{};
    };
    static const Specials &specials()
    {
        static const Specials table = [] {
            Specials t;
            for (const char c :
                 {' ', '\t', '\n', '\r', '\'', '"', '$', '`', '<', '>', '|', ';', '&', '(', ')', '{', '}'})
                t.posix[size_t(c)] = t.powershell[size_t(c)] = true;
            t.posix[size_t('\\')] = true;
            return t;
        }();
        return table;
    }

    void readDoubleQuoted()
    {
        qsizetype i = _pos + 1;
        while (i < _n) {
            const QChar c = _t[i];
            if (c == _escape && i + 1 < _n) {
                add(_word, i + 1, 1);
                i += 2;
            } else if (c == u'$' && at(i + 1) == u'(') {
                _pos = i;
                if (!readGroup(i, i + 1, at(i + 2) != u'(', _word)) return;
                i = _pos;
            } else if (!_ps && c == u'`') {
                _pos = i;
                if (!readBackticks(i, _word)) return;
                i = _pos;
            } else if (c == u'"') {
                _pos = i + 1;
                return;
            } else {
                // The run up to the next character that means something here joins at once.
                qsizetype end = i + 1;
                while (end < _n && _t[end] != u'"' && _t[end] != _escape && _t[end] != u'$' && _t[end] != u'`') ++end;
                add(_word, i, end - i);
                i = end;
            }
        }
        _pos = _n;
        incomplete();
    }

    bool readBackticks(qsizetype start, Piece &out)
    {
        const qsizetype close = find(u'`', start + 1);
        if (close < 0) {
            incomplete();
            return false;
        }
        add(out, start, close - start + 1);
        _substitutions.emplace_back(_t + start + 1, close - start - 1);
        _pos = close + 1;
        return true;
    }

    // A substitution from `start` ("$(", "<(", ">(") or a PowerShell group, whose opening bracket
    // is at `open`: appended whole up to its matching bracket, the inner text recorded on request.
    bool readGroup(qsizetype start, qsizetype open, bool record, Piece &out)
    {
        const QChar opening = _t[open];
        const QChar closing = opening == u'{' ? u'}' : u')';
        int depth = 0;
        for (qsizetype j = open; j < _n; ++j) {
            const QChar c = _t[j];
            if (c == u'\'') {
                j = find(u'\'', j + 1);
                if (j < 0) break;
            } else if (c == u'"') {
                qsizetype k = j + 1;
                while (k < _n && _t[k] != u'"') k += (_t[k] == u'\\' || (_ps && _t[k] == u'`')) ? 2 : 1;
                if (k >= _n) break;
                j = k;
            } else if (c == opening) {
                ++depth;
            } else if (c == closing) {
                if (depth == 1) {
                    add(out, start, j - start + 1);
                    if (record) _substitutions.emplace_back(_t + open + 1, j - open - 1);
                    _pos = j + 1;
                    return true;
                }
                --depth;
            }
        }
        add(out, start, _n - start);
        _pos = _n;
        incomplete();
        return false;
    }

    void readRedirection()
    {
        // Digits right before the operator are its descriptor ("2>").
        Piece op;
        const QStringView word = content(_word);
        bool digits = _inWord && !word.isEmpty();
        for (QChar c : word) digits = digits && c.unicode() >= u'0' && c.unicode() <= u'9';
        if (digits) {
            op = _word;
            _word = Piece{};
            _inWord = false;
        } else {
            endWord();
        }
        qsizetype taken = 0;
        QChar last;
        while (taken < 3 && _pos < _n) {
            const QChar c = _t[_pos];
            bool take = false;
            if (c == u'<' || c == u'>') take = true;
            else if (c == u'|') take = taken > 0 && last == u'>';
            else if (c == u'&') take = taken == 0 || last != u'&';
            if (!take) break;
            add(op, _pos, 1);
            last = c;
            ++taken;
            ++_pos;
        }
        while (_pos < _n && (_t[_pos] == u' ' || _t[_pos] == u'\t')) ++_pos;
        Piece target;
        while (_pos < _n && !_stop) {
            const QChar c = _t[_pos];
            if (c == u' ' || c == u'\t' || c == u';' || c == u'|' || c == u'&' || c == u'<' || c == u'>') break;
            if (c == u'\'' || c == u'"') {
                const qsizetype close = find(c, _pos + 1);
                if (close < 0) {
                    add(target, _pos + 1, _n - _pos - 1);
                    _pos = _n;
                    incomplete();
                    break;
                }
                add(target, _pos + 1, close - _pos - 1);
                _pos = close + 1;
            } else if (c == u'$' && at(_pos + 1) == u'(') {
                readGroup(_pos, _pos + 1, true, target);
            } else {
                add(target, _pos, 1);
                ++_pos;
            }
        }
        const qsizetype index = qsizetype(_out->redirects.size());
        _out->redirects.emplace_back(finish(op, Patch::op, index), finish(target, Patch::target, index));
        _inWord = false;
    }

    std::shared_ptr<ShellText> _out;
    const QChar *_t = nullptr;
    qsizetype _n = 0;
    const bool _ps;
    const QChar _escape;
    const bool *const _special;
    qsizetype _pos = 0;
    bool _stop = false;
    bool _complete = true;
    bool _inWord = false;
    Piece _word;
    qsizetype _firstWord = 0;
    qsizetype _firstRedirect = 0;
    QVarLengthArray<Patch, 4> _patches;
    QVarLengthArray<QStringView, 4> _substitutions;
    ShellPipelines _pipelines;
};

} // namespace

QStringList ShellWords::toList() const
{
    QStringList out;
    out.reserve(_size);
    for (QStringView w : *this) out << w.toString();
    return out;
}

bool operator==(const ShellWords &a, const QStringList &b)
{
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](QStringView x, const QString &y) { return x == y; });
}

bool operator==(const ShellRedirects &a, const std::vector<std::pair<QString, QString>> &b)
{
    return a.size() == qsizetype(b.size()) &&
        std::equal(a.begin(), a.end(), b.begin(), [](const ShellRedirect &x, const std::pair<QString, QString> &y) {
               return x.first == y.first && x.second == y.second;
           });
}

void ShellPipelines::add(ShellCommand command) { _commands.push_back(std::move(command)); }

void ShellPipelines::endPipeline()
{
    const size_t closed = _ends.empty() ? 0 : _ends.back();
    if (size_t(_commands.size()) == closed) return;
    _ends.push_back(size_t(_commands.size()));
}

std::vector<ShellCommand> ShellLine::commands() const
{
    std::vector<ShellCommand> all;
    for (const ShellPipeline pipeline : pipelines) all.insert(all.end(), pipeline.begin(), pipeline.end());
    return all;
}

ShellLine parseShell(const QString &line, ShellReading how)
{
    const QString text = how.placeholders ? withoutPlaceholders(line) : line;
    return Reader(text, how.powershell).read();
}

QStringView commandNameIn(QStringView word)
{
    // Most names are short and hold no "/": a plain loop beats the library's search here.
    qsizetype cut = word.size() - 1;
    while (cut >= 0 && word[cut] != u'/') --cut;
    return (cut < 0 || cut == word.size() - 1) ? word : word.mid(cut + 1);
}

QString commandName(QStringView word, NameStyle style)
{
    if (style == NameStyle::posix) return commandNameIn(word).toString();
    qsizetype cut = std::max(word.lastIndexOf(u'/'), word.lastIndexOf(u'\\'));
    QString name = ((cut < 0 || cut == word.size() - 1) ? word : word.mid(cut + 1)).toString().toLower();
    if (name.endsWith(QLatin1String(".exe"))) name.chop(4);
    return name;
}

} // namespace terminal
