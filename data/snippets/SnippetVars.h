#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace snippets {

// The placeholders of a saved command: "{{", white space, a name ([A-Za-z_][A-Za-z0-9_-]*), white
// space, "}}". White space is ECMAScript's \s (no-break space, U+FEFF, U+2028 and the Unicode space
// separators included), which PCRE2's \s misses, so the scanner is our own rather than a
// QRegularExpression.

// The distinct names in order of first appearance.
QStringList snippetVariables(const QString &script);
// Every placeholder whose name has a value replaced by it (inserted as it is); the others stay as
// typed.
QString fillSnippet(const QString &script, const QHash<QString, QString> &values);

// ECMAScript's white space and line terminators, one UTF-16 unit.
bool isScriptSpace(QChar c);

} // namespace snippets
