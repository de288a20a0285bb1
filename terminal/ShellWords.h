#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace terminal {

// The text one reading handed out: the line it read, the words that quote removal or escapes
// changed (one after another), and views of the words and redirections of every command. The
// views of a usual line live in the same block as the rest.
struct ShellText {
    QString line;
    QString changed;
    QVarLengthArray<QStringView, 32> words;
    QVarLengthArray<std::pair<QStringView, QStringView>, 4> redirects;
};

// Words of a reading, in order: views of the line read, or of the reading's own text where
// unquoting changed a word. Each list keeps the reading's text alive, so it may outlive the
// reading and the line; the views stay valid as long as the list.
class ShellWords {
public:
    ShellWords() = default;
    ShellWords(std::shared_ptr<const ShellText> text, qsizetype first, qsizetype size)
        : _text(std::move(text)), _first(first), _size(size)
    { }

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    const QStringView *begin() const { return _size ? _text->words.data() + _first : nullptr; }
    const QStringView *end() const { return begin() + _size; }
    QStringView at(qsizetype i) const { return begin()[i]; }
    QStringView operator[](qsizetype i) const { return at(i); }
    QStringView first() const { return at(0); }
    QStringView front() const { return at(0); }
    QStringView last() const { return at(_size - 1); }
    std::span<const QStringView> views() const { return {begin(), size_t(_size)}; }

    // Copies, for callers that keep words apart from the reading.
    QStringList toList() const;
    operator QStringList() const { return toList(); }

    friend bool operator==(const ShellWords &a, const QStringList &b);

private:
    std::shared_ptr<const ShellText> _text;
    qsizetype _first = 0;
    qsizetype _size = 0;
};

using ShellRedirect = std::pair<QStringView, QStringView>;

// A command's redirections (operator, target) as views, kept alive as `ShellWords` are.
class ShellRedirects {
public:
    ShellRedirects() = default;
    ShellRedirects(std::shared_ptr<const ShellText> text, qsizetype first, qsizetype size)
        : _text(std::move(text)), _first(first), _size(size)
    { }

    qsizetype size() const { return _size; }
    bool empty() const { return _size == 0; }
    const ShellRedirect *begin() const { return _size ? _text->redirects.data() + _first : nullptr; }
    const ShellRedirect *end() const { return begin() + _size; }
    const ShellRedirect &operator[](qsizetype i) const { return begin()[i]; }

    friend bool operator==(const ShellRedirects &a, const std::vector<std::pair<QString, QString>> &b);

private:
    std::shared_ptr<const ShellText> _text;
    qsizetype _first = 0;
    qsizetype _size = 0;
};

// One simple command of a shell line: its words after quote removal and escapes, and its
// redirections (operator, target). Apart from the core's record of the same name, which shell
// integration reports.
struct ShellCommand {
    ShellWords words;
    ShellRedirects redirects;
};

// The commands of one pipeline, in order: a part of its reading's commands.
class ShellPipeline {
public:
    ShellPipeline(const ShellCommand *begin, const ShellCommand *end) : _begin(begin), _end(end) { }

    size_t size() const { return size_t(_end - _begin); }
    bool empty() const { return _begin == _end; }
    const ShellCommand *begin() const { return _begin; }
    const ShellCommand *end() const { return _end; }
    const ShellCommand &operator[](size_t i) const { return _begin[i]; }
    const ShellCommand &front() const { return *_begin; }

private:
    const ShellCommand *_begin;
    const ShellCommand *_end;
};

// The pipelines of a reading: all its commands in one row, cut where each pipeline ends. None is
// empty.
class ShellPipelines {
public:
    class const_iterator {
    public:
        const_iterator(const ShellPipelines *of, size_t at) : _of(of), _at(at) { }
        ShellPipeline operator*() const { return (*_of)[_at]; }
        const_iterator &operator++()
        {
            ++_at;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return _at == other._at; }

    private:
        const ShellPipelines *_of;
        size_t _at;
    };

    size_t size() const { return _ends.size(); }
    bool empty() const { return _ends.empty(); }
    ShellPipeline operator[](size_t i) const
    {
        const ShellCommand *all = _commands.data();
        return ShellPipeline(all + (i == 0 ? 0 : _ends[i - 1]), all + _ends[i]);
    }
    ShellPipeline front() const { return (*this)[0]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // For the reader: a command of the current pipeline, and its end.
    void add(ShellCommand command);
    void endPipeline();

private:
    QVarLengthArray<ShellCommand, 4> _commands; // a usual line's, in the reading itself
    QVarLengthArray<size_t, 4> _ends;
};

// A shell line read the way a shell splits it (quotes, escapes, $(…) and `…` substitutions,
// redirections, pipes and lists), without running anything: the pipelines in order, the texts of
// the command substitutions, and whether every quote and bracket closed.
struct ShellLine {
    ShellPipelines pipelines;
    ShellWords substitutions;
    bool complete = true;

    std::vector<ShellCommand> commands() const;
};

struct ShellReading {
    // Rewrite the "<file name>" placeholders of example commands to plain words first.
    bool placeholders = true;
    // The PowerShell dialect: the backtick escapes, "(…)" and "{…}" group text.
    bool powershell = false;
};

// Never fails: what cannot be closed stays text and clears `complete`. The reading shares the
// line's text rather than copying it.
ShellLine parseShell(const QString &line, ShellReading how = {});

enum class NameStyle { posix, windows };

// The program a command word names: the part after the last "/" (and "\" for Windows, which
// also lower-cases and drops ".exe"); a word ending in a separator is kept whole.
QString commandName(QStringView word, NameStyle style = NameStyle::posix);
// The POSIX name as a view of `word`, without a copy.
QStringView commandNameIn(QStringView word);

} // namespace terminal
