#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

class QRegularExpression;

// The small word functions that the danger check, its unwrapping, its hidden-run checks and the
// command rules share: which flags and operands a command has, which option of a short-option
// cluster takes a value, broad and login paths, and the database statements that destroy data.
// Pure functions of their arguments.
namespace assist::danger {

using Options = QSet<QString>;

// Flags up to "--": "--force" gives "force", "-rf" gives "r" and "f".
QSet<QString> flags(const QStringList &words);
// Words that are not options, "-" among them; every word after "--". Option values are kept.
QStringList operands(const QStringList &words);
// Operands, skipping the value that follows each option of `withValue`.
QStringList operandsSkipping(const QStringList &words, const Options &withValue);

struct ClusterValue {
    QString option;              // "-v"
    std::optional<QString> rest; // what follows the letter in the word; none at its end
};
// The first option "-x" of `withValue` that a letter of the cluster "-abc…" forms.
std::optional<ClusterValue> valueInCluster(const QString &word, const Options &withValue);
// A word takes the next word as its value for `withValue`.
bool takesValue(const QString &word, const Options &withValue);

// A whole system or home folder, or a path built from a variable.
bool broad(const QString &path);
bool glob(const QString &word);
// A file that decides who can log in or what runs at login.
bool loginFile(const QString &path);

// DROP of a table, database…, TRUNCATE, DELETE FROM without WHERE (case-insensitive).
const QRegularExpression &sql();
// Redis FLUSHALL/FLUSHDB and MongoDB dropDatabase().
const QRegularExpression &wipe();

bool matches(const QRegularExpression &pattern, const QString &text);

// The word is one of `set`.
bool oneOf(const QString &word, std::initializer_list<const char *> set);

} // namespace assist::danger
