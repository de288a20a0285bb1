#pragma once

// How a command line typed at a remote shell prompt is read for completion, as plain text and
// without a shell parser: the word being typed and its open quote, the folder a path word points
// into, how a chosen name is written so that the shell reads it back unchanged, which folder the
// prompt shows, and how the shell's own Tab listing is read off the screen. Pure functions; the
// completion model and the command-spec completer use them.

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace terminal::completion {

// One entry of a suggestion list. Entries are compared by identity (the same object), never by
// value: lists hold shared pointers and compare those.
struct Suggestion {
    QString label;      // what the list shows
    QString insertText; // what is typed when accepted: the rest after what is typed, quoted
    bool isPath = false;
    std::optional<QString> kind; // "command", "option", "branch" for the spec completer's entries
};
using SuggestionPtr = std::shared_ptr<const Suggestion>;
using Suggestions = std::vector<SuggestionPtr>;

SuggestionPtr makeSuggestion(QString label, QString insertText, bool isPath = false,
                             std::optional<QString> kind = std::nullopt);

// One entry of a remote folder listing.
struct ListingEntry {
    bool isDir = false;
    QString name;
};
using Listing = std::vector<ListingEntry>;

// The folder to list ("/…/" or "~/…/", always ending in "/") and what to match in it. A prefix of
// one NUL character matches nothing: the listing is fetched only to look at it.
struct PathTarget {
    QString folder;
    bool dirsOnly = false;
    QString prefix;
    bool operator==(const PathTarget &) const = default;
};

using FolderLookup = std::function<std::optional<QString>()>;

inline constexpr int maxFolderChoices = 200;
inline constexpr int maxShellCandidates = 200;

QString currentWord(const QString &line);
std::optional<QChar> openQuote(const QString &word);
QString unquotedText(const QString &word, QChar quote);
std::pair<QString, QString> splitPath(const QString &word);
QString commandOf(const QString &segment);
bool patternWritten(const QString &segment);
// The target and whether it was guessed (a word with "/" after a command that takes no paths).
std::optional<std::pair<PathTarget, bool>> pathTargetGuess(const QString &line, bool force, const FolderLookup &here);
std::optional<PathTarget> pathTarget(const QString &line, const FolderLookup &here);
Suggestions folderChoices(const Listing &listing, bool dirsOnly, std::optional<QChar> quote, const QString &prefix);
QString escapeName(const QString &name);
// The rest of a name written for where it is typed: inside the open quote, or escaped.
QString writtenFor(const QString &rest, std::optional<QChar> quote);
std::optional<QString> promptFolder(const QString &row, const QString &line, const std::optional<QString> &user);

// The shell's Tab listing.
std::optional<QChar> lineQuote(const QString &line);
bool wantsFolders(const QString &line);
QString wordStem(const QString &word);
QStringList parseCandidates(const QStringList &rows, const QString &stem);
bool isListQuestion(const QString &text);

// The command-spec completer's reading of a line: the text after the last unquoted "|", ";" or
// "&", and whether the line ends inside an open quote.
QString lastSegment(const QString &line);
bool endsInQuote(const QString &line);

// A name from the server that may be offered: no control and no direction-changing character.
bool isOfferableName(const QString &name);

} // namespace terminal::completion
