#include "terminal/ShellWords.h"

#include <QRegularExpression>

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
// about_Script_Blocks); here-document bodies are not read.
class Reader {
public:
    Reader(const QString &text, bool powershell)
        : _t(text), _n(text.size()), _ps(powershell), _escape(powershell ? u'`' : u'\\')
    { }

    ShellLine read()
    {
        while (_pos < _n && !_stop) step();
        endCommand();
        endPipeline();
        return ShellLine{std::move(_pipelines), std::move(_substitutions), _complete};
    }

private:
    QChar at(qsizetype i) const { return i < _n ? _t.at(i) : QChar(); }

    void startWord()
    {
        // One allocation for the words of a usual command instead of a few growths.
        if (!_inWord && _words.isEmpty()) _words.reserve(8);
        _inWord = true;
    }
    void endWord()
    {
        if (!_inWord) return;
        _words << std::exchange(_buffer, QString());
        _inWord = false;
    }
    void endCommand()
    {
        endWord();
        if (!_words.isEmpty() || !_redirects.empty())
            _pipeline.push_back(ShellCommand{std::exchange(_words, {}), std::exchange(_redirects, {})});
        _words.clear();
        _redirects.clear();
    }
    void endPipeline()
    {
        if (!_pipeline.empty()) _pipelines.push_back(std::move(_pipeline));
        _pipeline.clear();
    }
    void incomplete()
    {
        _complete = false;
        _stop = true;
    }

    void step()
    {
        const QChar c = _t.at(_pos);
        const QChar next = at(_pos + 1);
        if (isBlank(c)) {
            endWord();
            ++_pos;
        } else if (c == u'#' && !_inWord) {
            _stop = true; // a comment runs to the end of the text
        } else if (c == u'\'') {
            startWord();
            const qsizetype close = _t.indexOf(u'\'', _pos + 1);
            if (close < 0) {
                _buffer += QStringView(_t).mid(_pos + 1);
                incomplete();
                return;
            }
            _buffer += QStringView(_t).mid(_pos + 1, close - _pos - 1);
            _pos = close + 1;
        } else if (c == u'"') {
            startWord();
            readDoubleQuoted();
        } else if (c == _escape) {
            startWord();
            if (_pos + 1 < _n) _buffer += next;
            _pos += 2;
        } else if (c == u'$' && next == u'(') {
            startWord();
            readGroup(_pos, _pos + 1, at(_pos + 2) != u'(', _buffer);
        } else if (!_ps && c == u'`') {
            startWord();
            readBackticks(_pos, _buffer);
        } else if (_ps && (c == u'{' || c == u'(')) {
            startWord();
            readGroup(_pos, _pos, c == u'(', _buffer); // a script block's text is no substitution
        } else if (!_ps && (c == u'<' || c == u'>') && next == u'(' && !_inWord) {
            startWord();
            readGroup(_pos, _pos + 1, true, _buffer);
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
            while (end < _n && plain(_t.at(end))) ++end;
            _buffer += QStringView(_t).mid(_pos, end - _pos);
            _pos = end;
        }
    }

    // Never starts anything of its own inside a word; any other character goes back to step().
    bool plain(QChar c) const
    {
        const char16_t u = c.unicode();
        if (u >= 128) return true;
        if (isBlank(c) || c == _escape) return false;
        switch (u) {
        case u'\'':
        case u'"':
        case u'$':
        case u'`':
        case u'<':
        case u'>':
        case u'|':
        case u';':
        case u'&':
        case u'(':
        case u')':
        case u'{':
        case u'}':
            return false;
        default:
            return true;
        }
    }

    void readDoubleQuoted()
    {
        qsizetype i = _pos + 1;
        while (i < _n) {
            const QChar c = _t.at(i);
            if (c == _escape && i + 1 < _n) {
                _buffer += _t.at(i + 1);
                i += 2;
            } else if (c == u'$' && at(i + 1) == u'(') {
                _pos = i;
                if (!readGroup(i, i + 1, at(i + 2) != u'(', _buffer)) return;
                i = _pos;
            } else if (!_ps && c == u'`') {
                _pos = i;
                if (!readBackticks(i, _buffer)) return;
                i = _pos;
            } else if (c == u'"') {
                _pos = i + 1;
                return;
            } else {
                _buffer += c;
                ++i;
            }
        }
        _pos = _n;
        incomplete();
    }

    bool readBackticks(qsizetype start, QString &out)
    {
        const qsizetype close = _t.indexOf(u'`', start + 1);
        if (close < 0) {
            incomplete();
            return false;
        }
        out += QStringView(_t).mid(start, close - start + 1);
        _substitutions << _t.mid(start + 1, close - start - 1);
        _pos = close + 1;
        return true;
    }

    // A substitution from `start` ("$(", "<(", ">(") or a PowerShell group, whose opening bracket
    // is at `open`: appended whole up to its matching bracket, the inner text recorded on request.
    bool readGroup(qsizetype start, qsizetype open, bool record, QString &out)
    {
        const QChar opening = _t.at(open);
        const QChar closing = opening == u'{' ? u'}' : u')';
        int depth = 0;
        for (qsizetype j = open; j < _n; ++j) {
            const QChar c = _t.at(j);
            if (c == u'\'') {
                j = _t.indexOf(u'\'', j + 1);
                if (j < 0) break;
            } else if (c == u'"') {
                qsizetype k = j + 1;
                while (k < _n && _t.at(k) != u'"') k += (_t.at(k) == u'\\' || (_ps && _t.at(k) == u'`')) ? 2 : 1;
                if (k >= _n) break;
                j = k;
            } else if (c == opening) {
                ++depth;
            } else if (c == closing) {
                if (depth == 1) {
                    out += QStringView(_t).mid(start, j - start + 1);
                    if (record) _substitutions << _t.mid(open + 1, j - open - 1);
                    _pos = j + 1;
                    return true;
                }
                --depth;
            }
        }
        out += QStringView(_t).mid(start);
        _pos = _n;
        incomplete();
        return false;
    }

    void readRedirection()
    {
        QString prefix;
        bool digits = _inWord && !_buffer.isEmpty();
        for (QChar c : _buffer) digits = digits && c.unicode() >= u'0' && c.unicode() <= u'9';
        if (digits) {
            prefix = _buffer;
            _buffer.clear();
            _inWord = false;
        } else {
            endWord();
        }
        QString op;
        while (op.size() < 3 && _pos < _n) {
            const QChar c = _t.at(_pos);
            bool take = false;
            if (c == u'<' || c == u'>') take = true;
            else if (c == u'|') take = !op.isEmpty() && op.back() == u'>';
            else if (c == u'&') take = op.isEmpty() || op.back() != u'&';
            if (!take) break;
            op += c;
            ++_pos;
        }
        while (_pos < _n && (_t.at(_pos) == u' ' || _t.at(_pos) == u'\t')) ++_pos;
        QString target;
        while (_pos < _n && !_stop) {
            const QChar c = _t.at(_pos);
            if (c == u' ' || c == u'\t' || c == u';' || c == u'|' || c == u'&' || c == u'<' || c == u'>') break;
            if (c == u'\'' || c == u'"') {
                const qsizetype close = _t.indexOf(c, _pos + 1);
                if (close < 0) {
                    target += QStringView(_t).mid(_pos + 1);
                    _pos = _n;
                    incomplete();
                    break;
                }
                target += QStringView(_t).mid(_pos + 1, close - _pos - 1);
                _pos = close + 1;
            } else if (c == u'$' && at(_pos + 1) == u'(') {
                readGroup(_pos, _pos + 1, true, target);
            } else {
                target += c;
                ++_pos;
            }
        }
        _redirects.emplace_back(prefix + op, target);
        _inWord = false;
    }

    const QString &_t;
    const qsizetype _n;
    const bool _ps;
    const QChar _escape;
    qsizetype _pos = 0;
    bool _stop = false;
    bool _complete = true;
    bool _inWord = false;
    QString _buffer;
    QStringList _words;
    std::vector<std::pair<QString, QString>> _redirects;
    std::vector<ShellCommand> _pipeline;
    std::vector<std::vector<ShellCommand>> _pipelines;
    QStringList _substitutions;
};

} // namespace

std::vector<ShellCommand> ShellLine::commands() const
{
    std::vector<ShellCommand> all;
    for (const auto &pipeline : pipelines) all.insert(all.end(), pipeline.begin(), pipeline.end());
    return all;
}

ShellLine parseShell(const QString &line, ShellReading how)
{
    const QString text = how.placeholders ? withoutPlaceholders(line) : line;
    return Reader(text, how.powershell).read();
}

QString commandName(const QString &word, NameStyle style)
{
    const bool windows = style == NameStyle::windows;
    qsizetype cut = word.lastIndexOf(u'/');
    if (windows) cut = std::max(cut, word.lastIndexOf(u'\\'));
    QString name = (cut < 0 || cut == word.size() - 1) ? word : word.mid(cut + 1);
    if (!windows) return name;
    name = name.toLower();
    if (name.endsWith(QLatin1String(".exe"))) name.chop(4);
    return name;
}

} // namespace terminal
