#pragma once

#include <QString>

#include <exception>

namespace core {

// Whether a character must not reach the user's eyes or a terminal from text a server (or a
// file) supplied: C0 and C1 controls, DEL, and the bidi controls that reorder what is shown
// against what is stored or run.
bool isHiddenControl(char16_t u);

// Text from a server as shown in the interface: escape sequences (ECMA-48 CSI, OSC and
// two-byte ones) removed whole, then every hidden control; line breaks stay.
QString shownFromServer(const QString &text);

// Text taken from what a server printed (a folder it reported, a path in its output) is typed
// only when it holds no hidden control: such a character would act as a key press (Return,
// Ctrl-C, an escape sequence) in the terminal it is typed into.
bool typeableFromServer(const QString &text);

// How much of a failure's text a place shows: all its lines, or the first for a one-line place
// (an error line, a status bar) where the rest is detail.
enum class ShownLines { all, first };

// The text a screen shows for a failure, the one way from an exception to words: the core's
// message (a panic's without its kind), the text of a vault or sync code ("status|code|text")
// without the code, cleaned as server text is, since most of it quotes a server or a file.
QString shownError(const std::exception &error, ShownLines lines = ShownLines::all);

} // namespace core
