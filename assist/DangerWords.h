#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QRegularExpression;

// The small word functions that the danger check, its unwrapping, its hidden-run checks and the
// command rules share: which flags and operands a command has, which option of a short-option
// cluster takes a value, broad and login paths, and the database statements that destroy data.
// Pure functions of their arguments, over views of the words: the check copies no word.
namespace assist::danger {

// A command's words as views, as the check reads them: over the reader's words without a copy, or
// over the strings of a list (the list must outlive the views); a list it made itself it holds.
class WordList {
public:
    // Words a list holds itself: a usual command's fit without a heap block.
    using Views = QVarLengthArray<QStringView, 8>;

    WordList() = default;
    WordList(std::span<const QStringView> words) : _data(words.data()), _size(qsizetype(words.size())) { }
    WordList(const QStringList &words);
    explicit WordList(Views own);
    WordList(const WordList &other);
    WordList(WordList &&other) noexcept;
    WordList &operator=(const WordList &other);
    WordList &operator=(WordList &&other) noexcept;
    ~WordList() = default;

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    const QStringView *begin() const { return _data; }
    const QStringView *end() const { return _data + _size; }
    QStringView at(qsizetype i) const { return _data[i]; }
    QStringView operator[](qsizetype i) const { return _data[i]; }
    QStringView first() const { return _data[0]; }
    QStringView last() const { return _data[_size - 1]; }
    // The word at `i`, or an empty one past the end.
    QStringView value(qsizetype i) const { return i >= 0 && i < _size ? _data[i] : QStringView(); }
    // From `from` on, `count` words at most (all with -1); a view into this list's words.
    WordList mid(qsizetype from, qsizetype count = -1) const;
    bool contains(QStringView word) const;
    QString join(QChar separator) const;
    QStringList toList() const;

    friend bool operator==(const WordList &a, const QStringList &b);

private:
    Views _own;
    const QStringView *_data = nullptr;
    qsizetype _size = 0;
};

// Option names, such as those that take a value.
class Options {
public:
    Options() = default;
    Options(std::initializer_list<const char *> names);

    bool contains(QStringView word) const;
    // "-x" for the letter x.
    bool containsShort(QChar letter) const;

private:
    std::vector<QLatin1String> _names;
};

// The flags of a command, as views of its words.
class FlagSet {
public:
    bool isEmpty() const { return _flags.empty(); }
    bool contains(QStringView flag) const;
    bool contains(const char *flag) const;
    // One of `set` is among the flags.
    bool any(std::initializer_list<const char *> set) const;
    const QStringView *begin() const { return _flags.data(); }
    const QStringView *end() const { return _flags.data() + _flags.size(); }

    friend bool operator==(const FlagSet &a, const QSet<QString> &b);

private:
    friend FlagSet flags(const WordList &words);
    QVarLengthArray<QStringView, 8> _flags;
};

// Flags up to "--": "--force" gives "force", "-rf" gives "r" and "f".
FlagSet flags(const WordList &words);
// Words that are not options, "-" among them; every word after "--". Option values are kept.
WordList operands(const WordList &words);
// Operands, skipping the value that follows each option of `withValue`.
WordList operandsSkipping(const WordList &words, const Options &withValue);

struct ClusterValue {
    QString option;              // "-v"
    std::optional<QString> rest; // what follows the letter in the word; none at its end
};
// The first option "-x" of `withValue` that a letter of the cluster "-abc…" forms.
std::optional<ClusterValue> valueInCluster(QStringView word, const Options &withValue);
// A word takes the next word as its value for `withValue`.
bool takesValue(QStringView word, const Options &withValue);

// A whole system or home folder, or a path built from a variable.
bool broad(QStringView path);
bool glob(QStringView word);
// A file that decides who can log in or what runs at login.
bool loginFile(QStringView path);

// DROP of a table, database…, TRUNCATE, DELETE FROM without WHERE (case-insensitive).
const QRegularExpression &sql();
// Redis FLUSHALL/FLUSHDB and MongoDB dropDatabase().
const QRegularExpression &wipe();

bool matches(const QRegularExpression &pattern, QStringView text);

// A fixed list of names, found by the word's first and last character and length and then
// compared: far cheaper than hashing every word of every command.
class NameSet {
public:
    NameSet(std::initializer_list<const char *> names) : NameSet(std::vector<const char *>(names)) { }
    explicit NameSet(const std::vector<const char *> &names);

    bool contains(QStringView name) const { return indexOf(name) >= 0; }
    // The name's place in the list, or -1.
    int indexOf(QStringView name) const;

private:
    static size_t slot(QStringView name)
    {
        return (name.front().unicode() * 7u + name.back().unicode() * 3u + size_t(name.size())) & 255u;
    }

    std::vector<QLatin1String> _names;
    std::array<qint16, 256> _slots;
};

// The word is one of `set`. Inline, so that each caller's literals are compared as constants; most
// differ from the word at their first character, and none has its length taken.
inline bool oneOf(QStringView word, std::initializer_list<const char *> set)
{
    const QChar *w = word.data();
    const qsizetype n = word.size();
    for (const char *s : set) {
        qsizetype k = 0;
        while (k < n && s[k] && QChar(char16_t(uchar(s[k]))) == w[k]) ++k;
        if (k == n && !s[k]) return true;
    }
    return false;
}
// The word itself when it holds no capital letter, else its lower-case copy in `storage`.
QStringView lowered(QStringView word, QString &storage);

} // namespace assist::danger
