#pragma once

#include <QString>

namespace account {

// Names from outside the app (device names, places) made safe to show: control, invisible and
// format characters (bidi controls among them) dropped, runs of white space one blank, double
// quotation marks of every kind an apostrophe, cut to `max` characters with "..." when longer.
// In quotation marks; an empty result is "?" in them.
QString untrustedName(const QString &text, int max = 40);
// The same without the quotation marks; empty when nothing visible is left.
QString untrustedText(const QString &text, int max = 60);
// Control characters as blanks, invisible and format characters dropped, trimmed.
QString withoutHidden(const QString &text);

} // namespace account
