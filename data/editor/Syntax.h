#pragma once

// The editor's colouring without a parser: a language picked from a file's name (or its first
// line), and each line cut, independently of every other line, into tokens of seven kinds by a
// few regular expressions, keyword sets and quote rules. A block comment, a multi-line string or
// a here-document colours only the line it starts on. Also the code view's text helpers: the
// indent unit of a file, and finding and replacing every occurrence of a text.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace editor {

enum class Lang { plain, yaml, json, ini, nginx, shell, env, python, javascript, dockerfile };
enum class TokenKind : uint8_t { comment, string, keyword, number, key, section, variable };

struct Token {
    TokenKind kind = TokenKind::comment;
    int start = 0; // offsets within the line, end exclusive
    int end = 0;
    bool operator==(const Token &) const = default;
    // "kind[start,end)"
    QString toString() const;
};

// Texts longer than this are not coloured (find marks are still drawn).
inline constexpr qsizetype kColourLimit = 307'200;

Lang langFor(const QString &fileName);
// As langFor, but a plain file whose first line is an interpreter line ("#!") takes that language.
Lang langForContent(const QString &fileName, const QString &firstLine);
// The language's name in the status line ("YAML", "Shell", ".env"...); empty for plain.
QString langName(Lang lang);

QList<Token> tokenizeLine(const QString &line, Lang lang);
// The colouring is on: a language, and at most kColourLimit characters.
bool highlights(Lang lang, qsizetype textLength);
// One byte per character: 0, or a token kind's position plus one; later tokens win.
QByteArray kindsOf(const QString &text, Lang lang);

// What one indent step inserts: a tab, or the number of spaces the file's lines step by most.
QString indentUnit(const QString &text, Lang lang);

struct TextRange {
    int start = 0;
    int end = 0;
    bool operator==(const TextRange &) const = default;
};
inline constexpr int kMaxMatches = 10'000;
// The query as plain text ignoring case, left to right, not overlapping, at most kMaxMatches.
QList<TextRange> findAll(const QString &text, const QString &query);
// Every match of findAll replaced verbatim: the new text and the number replaced.
std::pair<QString, int> replaceAllIn(const QString &text, const QString &query, const QString &replacement);

} // namespace editor
