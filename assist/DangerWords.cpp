#include "assist/DangerWords.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace assist::danger {

WordList::WordList(const QStringList &words)
{
    _own.reserve(words.size());
    for (const QString &w : words) _own.append(QStringView(w));
    _data = _own.isEmpty() ? nullptr : _own.data();
    _size = _own.size();
}

WordList::WordList(Views own) : _own(std::move(own))
{
    _data = _own.isEmpty() ? nullptr : _own.data();
    _size = _own.size();
}

WordList::WordList(const WordList &other) : _data(other._data), _size(other._size)
{
    if (!other._own.empty()) *this = other;
}

WordList::WordList(WordList &&other) noexcept : _data(other._data), _size(other._size)
{
    if (!other._own.empty()) *this = std::move(other);
}

WordList &WordList::operator=(const WordList &other)
{
    if (this == &other) return *this;
    if (other._own.empty()) {
        if (!_own.empty()) _own.clear();
        _data = other._data;
    } else {
        _own = other._own;
        _data = _own.data() + (other._data - other._own.data());
    }
    _size = other._size;
    return *this;
}

WordList &WordList::operator=(WordList &&other) noexcept
{
    if (this == &other) return *this;
    if (other._own.empty()) {
        // Views of words someone else holds: nothing to move but the pointers.
        if (!_own.empty()) _own.clear();
        _data = other._data;
    } else {
        const qsizetype offset = other._data - other._own.data();
        _own = std::move(other._own);
        _data = _own.data() + offset;
        other._own.clear();
    }
    _size = other._size;
    other._data = nullptr;
    other._size = 0;
    return *this;
}

WordList WordList::mid(qsizetype from, qsizetype count) const
{
    from = std::clamp<qsizetype>(from, 0, _size);
    const qsizetype n = count < 0 ? _size - from : std::min(count, _size - from);
    const std::span<const QStringView> part(_data + from, size_t(n));
    // A list this one holds is copied, so that the part outlives it.
    if (!_own.empty()) {
        Views copy;
        copy.append(part.data(), qsizetype(part.size()));
        return WordList(std::move(copy));
    }
    return WordList(part);
}

bool WordList::contains(QStringView word) const { return std::find(begin(), end(), word) != end(); }

QString WordList::join(QChar separator) const
{
    qsizetype total = _size > 0 ? _size - 1 : 0;
    for (QStringView w : *this) total += w.size();
    QString out;
    out.reserve(total);
    for (qsizetype i = 0; i < _size; ++i) {
        if (i > 0) out += separator;
        out += _data[i];
    }
    return out;
}

QStringList WordList::toList() const
{
    QStringList out;
    out.reserve(_size);
    for (QStringView w : *this) out << w.toString();
    return out;
}

bool operator==(const WordList &a, const QStringList &b)
{
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](QStringView x, const QString &y) { return x == y; });
}

NameSet::NameSet(const std::vector<const char *> &names)
{
    _slots.fill(-1);
    _names.reserve(names.size());
    for (const char *n : names) {
        const QLatin1String name(n);
        const QString text = name;
        size_t i = slot(text);
        while (_slots[i] >= 0) i = (i + 1) & 255u;
        _slots[i] = qint16(_names.size());
        _names.push_back(name);
    }
}

int NameSet::indexOf(QStringView name) const
{
    if (name.isEmpty()) return -1;
    for (size_t i = slot(name); _slots[i] >= 0; i = (i + 1) & 255u) {
        const QLatin1String candidate = _names[size_t(_slots[i])];
        if (candidate.size() != name.size()) continue;
        qsizetype k = 0;
        while (k < name.size() && QChar(candidate.at(k)) == name[k]) ++k;
        if (k == name.size()) return _slots[i];
    }
    return -1;
}

Options::Options(std::initializer_list<const char *> names)
{
    _names.reserve(names.size());
    for (const char *n : names) _names.emplace_back(n, qsizetype(std::strlen(n)));
}

bool Options::contains(QStringView word) const
{
    if (word.isEmpty()) return false;
    const QChar head = word.front();
    return std::any_of(_names.begin(), _names.end(), [&](QLatin1String n) {
        return n.size() == word.size() && QChar(n.front()) == head && n == word;
    });
}

bool Options::containsShort(QChar letter) const
{
    return std::any_of(_names.begin(), _names.end(), [&](QLatin1String n) {
        return n.size() == 2 && n.at(0).toLatin1() == '-' && QChar(n.at(1)) == letter;
    });
}

bool FlagSet::contains(QStringView flag) const { return std::find(begin(), end(), flag) != end(); }

bool FlagSet::contains(const char *flag) const
{
    const QLatin1String f(flag);
    return std::any_of(begin(), end(), [&](QStringView x) { return x.size() == f.size() && x == f; });
}

bool FlagSet::any(std::initializer_list<const char *> set) const
{
    return std::any_of(set.begin(), set.end(), [&](const char *s) { return contains(s); });
}

bool operator==(const FlagSet &a, const QSet<QString> &b)
{
    return std::all_of(a.begin(), a.end(), [&](QStringView f) { return b.contains(f.toString()); }) &&
        std::all_of(b.begin(), b.end(), [&](const QString &f) { return a.contains(QStringView(f)); });
}

FlagSet flags(const WordList &words)
{
    FlagSet out;
    for (QStringView w : words) {
        if (w == QLatin1String("--")) break;
        if (w.startsWith(QLatin1String("--"))) {
            const qsizetype eq = w.indexOf(u'=');
            out._flags.push_back(w.mid(2, eq < 0 ? -1 : eq - 2));
        } else if (w.startsWith(u'-') && w.size() >= 2) {
            for (qsizetype i = 1; i < w.size(); ++i) out._flags.push_back(w.mid(i, 1));
        }
    }
    return out;
}

WordList operands(const WordList &words)
{
    WordList::Views out;
    bool rest = false;
    for (QStringView w : words) {
        if (rest) {
            out.push_back(w);
        } else if (w == QLatin1String("--")) {
            rest = true;
        } else if (!w.startsWith(u'-') || w == QLatin1String("-")) {
            out.push_back(w);
        }
    }
    return WordList(std::move(out));
}

std::optional<ClusterValue> valueInCluster(QStringView word, const Options &withValue)
{
    if (!word.startsWith(u'-') || word.startsWith(QLatin1String("--")) || word.size() < 3) return std::nullopt;
    for (qsizetype i = 1; i < word.size(); ++i) {
        if (!withValue.containsShort(word.at(i))) continue;
        const QString option = QLatin1Char('-') + word.at(i);
        if (i + 1 >= word.size()) return ClusterValue{option, std::nullopt};
        return ClusterValue{option, word.mid(i + 1).toString()};
    }
    return std::nullopt;
}

bool takesValue(QStringView word, const Options &withValue)
{
    if (withValue.contains(word)) return true;
    // A cluster whose first letter with a value is its last one.
    if (!word.startsWith(u'-') || word.startsWith(QLatin1String("--")) || word.size() < 3) return false;
    for (qsizetype i = 1; i < word.size(); ++i)
        if (withValue.containsShort(word.at(i))) return i + 1 == word.size();
    return false;
}

WordList operandsSkipping(const WordList &words, const Options &withValue)
{
    WordList::Views out;
    for (qsizetype i = 0; i < words.size();) {
        const QStringView w = words.at(i);
        if (w == QLatin1String("--")) {
            out.append(words.begin() + i + 1, words.size() - i - 1);
            break;
        }
        if (!w.startsWith(u'-') || w == QLatin1String("-")) {
            out.push_back(w);
            ++i;
        } else {
            i += takesValue(w, withValue) ? 2 : 1;
        }
    }
    return WordList(std::move(out));
}

bool broad(QStringView path)
{
    QStringView p = path;
    while (p.endsWith(u'/')) p.chop(1);
    if (oneOf(p, {"", "/", "~", ".", "..", "*", "/*", "~/*", "./*", "$HOME"})) return true;
    if (p.startsWith(u'$') || p.contains(QLatin1String("${"))) return true;
    // Only a path from the root can name a system folder.
    if (!p.startsWith(u'/')) return false;
    static const QRegularExpression system(QStringLiteral(
        "^/(bin|boot|dev|etc|home|lib|lib64|opt|proc|root|run|sbin|srv|sys|usr|var|Users|System|Library|Applications|private)(/\\*?)?$"));
    return system.match(p).hasMatch();
}

bool glob(QStringView word) { return word.contains(u'*') || word.contains(u'?'); }

bool loginFile(QStringView path)
{
    static const QRegularExpression login(QStringLiteral(
        "(^|/)(authorized_keys2?|\\.(bash_profile|bashrc|bash_login|profile|zshrc|zprofile|zshenv|zlogin|kshrc|cshrc|"
        "tcshrc|login)|sudoers(\\.d/.*)?|passwd|shadow|group|crontab|rc\\.local)$|^/etc/(cron\\.|profile\\.d/|systemd/|"
        "init\\.d/)|/\\.config/(fish/config\\.fish|autostart/)"));
    return login.match(path).hasMatch();
}

const QRegularExpression &sql()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(drop\\s+(table|database|schema|index|view|user)|truncate(\\s+table)?\\s+\\w|"
                       "delete\\s+from\\s+\\w+\\s*(;|$|\"|'))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &wipe()
{
    static const QRegularExpression pattern(QStringLiteral("\\bflush(all|db)\\b|\\.dropDatabase\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool matches(const QRegularExpression &pattern, QStringView text) { return pattern.match(text).hasMatch(); }

QStringView lowered(QStringView word, QString &storage)
{
    const bool lower = std::all_of(word.begin(), word.end(), [](QChar c) {
        return c.unicode() < 128 && !(c.unicode() >= u'A' && c.unicode() <= u'Z');
    });
    if (lower) return word;
    storage = word.toString().toLower();
    return storage;
}

} // namespace assist::danger
