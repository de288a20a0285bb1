#pragma once

#include <QString>
#include <QStringList>

namespace product {

// What leaves the device in a crash report is scrubbed first: keys, tokens, passwords, URLs,
// addresses, user and host names, paths, commands and prompt lines become bracketed placeholders.
// Frames keep the references to our own libraries ("qv:libApp.so:4660") and dotted symbol names.

// One line of a message or a type: the first non-empty scrubbed line, at most 300 characters.
QString scrubCrashText(const QString &text);
// At most 64 scrubbed frames of at most 300 characters; empty ones are dropped.
QStringList scrubFrames(const QStringList &frames);

// Compiles the rules now; any thread may call it. Scrubbing compiles them at its first report
// otherwise, which costs that report as much as a scrub.
void prepareScrubbing();

// Exposed for tests.
QString scrubFrame(const QString &frame);
bool secretLike(const QString &text);

} // namespace product
