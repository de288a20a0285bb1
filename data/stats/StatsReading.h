#pragma once

// The small readers every statistics parser shares. They never throw: what does not read is
// absent, and the caller decides what that means.

#include "data/stats/StatsRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace stats::reading {

// The text trimmed and split at runs of white space.
QStringList words(const QString &text);
// The trimmed text as a whole number; absent when it is not one.
std::optional<int64_t> toInt(const QString &text);
std::optional<int64_t> toInt(const QString *text);
// The text as a finite number; absent otherwise.
std::optional<double> toDouble(const QString &text);
std::optional<double> toNumber(const QString *text);
// Lines of "key: value", the key before the first colon (at a place above 0), both trimmed; a
// later key replaces the earlier value.
Ordered<QString> keyed(const QStringList *lines);
// A CPU model without the (R), (TM), (tm) marks and the word "CPU"; absent when nothing is left.
std::optional<QString> tidyCpu(const std::optional<QString> &text);
// Loopback, link-local and empty addresses are not worth showing.
bool skipAddress(const QString &interface, const QString &address);
// "Linux" → Linux, "Darwin" → Mac, "FreeBSD" → FreeBsd; anything else absent.
std::optional<StatsOs> statsOsOf(const QString *name);
// The names the POSIX layers on Windows report (MINGW…, MSYS…, CYGWIN…, Windows…).
bool statsWindowsUname(const QString &name);
// The name a system is shown by: SunOS is Solaris, the Windows layers are Windows.
QString systemName(const QString &name);

// The first line of a section, or null when the section is absent or empty.
const QString *firstLine(const StatsSectionMap &sections, const char *name);
const QStringList *section(const StatsSectionMap &sections, const char *name);
// Saturating arithmetic: figures come from a server and may be anything that reads as a number.
int64_t mul(int64_t a, int64_t b);
int64_t add(int64_t a, int64_t b);
int64_t sub(int64_t a, int64_t b);

// The words from `from` on, joined by one space.
QString joinFrom(const QStringList &words, qsizetype from);

} // namespace stats::reading
