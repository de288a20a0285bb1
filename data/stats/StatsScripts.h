#pragma once

// The statistics scripts that run on a host, fed on standard input (to "sh -s", or to the
// PowerShell launcher statsWindowsCommand()), and the splitter of their sectioned output: a line
// "@@name" opens a section, the non-empty lines after it are its lines. The script texts are the
// protocol with the server and never change by accident (their bytes are tested).

#include "data/stats/StatsRecords.h"

#include <QString>

namespace stats {

// The info script: facts that seldom change, one block of sections per run.
const QString &statsInfoScript();
const QString &statsWindowsInfoScript();
// The loop script: one pass of sections after another, each ended by the line "QV-STATS-END";
// `processes` adds the per-pass process listing.
QString statsLoopScript(bool processes);
QString statsWindowsLoopScript(bool processes);
// "powershell -NoProfile -NonInteractive -EncodedCommand " and the Base64 of the UTF-16LE text
// of a command that runs what comes on standard input.
const QString &statsWindowsCommand();

// The end of a loop pass.
inline constexpr char kStatsEndMarker[] = "QV-STATS-END";

// The sections of one block of output: byte-order marks removed, trailing white space (and so the
// carriage return of CRLF) trimmed; lines before the first section are dropped; a section named
// twice keeps the lines of its last occurrence at the place of its first.
StatsSectionMap statsSections(const QString &text);

} // namespace stats
