#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace appdata {

// Words typed into a remote shell. Whatever the server runs (sh, dash, bash, zsh, ksh or fish),
// the shell reads each result back as exactly one word with exactly the characters given, or it
// refuses the whole line; no control or invisible character reaches the terminal raw.
//
// Forms, in order: the empty word is ''; a word holding a control or invisible character (or
// bytes that are not UTF-8) is printed by printf inside a command substitution,
// "$(printf '…')", with those bytes and \ % ' ! as octal escapes (dash and fish have no $'…');
// a plain word that cannot read as an option stays bare unless quoting is forced; anything else
// is single-quoted with ' written '\'' and \ written '\\' (fish reads \\ and \' inside quotes).
// Command substitution drops trailing line feeds and no shell word can hold NUL, so a word that
// ends in a line feed or holds NUL gets a closing parenthesis after it: every one of those
// shells then refuses the line with a syntax error rather than name another file.
//
// Names and paths of files reach the app as text in which each byte that is not UTF-8 is one
// character U+10FF80..U+10FFFF (the byte plus 0x10FF00); those characters are typed as the bytes
// they stand for.
QString shellQuote(const QString &text, bool always = false);
// The bytes a file's text stands for (see above).
QByteArray pathBytes(const QString &text);
// shellQuote of a name as raw bytes, which need not be UTF-8.
QByteArray shellQuoteBytes(const QByteArray &bytes, bool always = false);
// A path as one word; a leading "-" gets "./" in front so that no command takes it for an option.
// "~" is not expanded: callers expand it before quoting.
QString shellPath(const QString &path, bool always = false);
QByteArray shellPathBytes(const QByteArray &path, bool always = false);
// shellPath of each, joined by single spaces; no trailing space.
QString shellPaths(const QStringList &paths);
// "cd " and the quoted path; no line ending (the user presses Return).
QString cdLine(const QString &path);

// The older spelling of shellQuote, kept for its callers.
class ShellQuote final {
public:
    enum class Mode { whenNeeded, always };
    static QString quote(const QString &text, Mode mode = Mode::whenNeeded)
    {
        return shellQuote(text, mode == Mode::always);
    }
};

} // namespace appdata
