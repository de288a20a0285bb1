#pragma once

#include <QString>

namespace host {

// The program's own crash reporter: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT it writes
// one small JSON report (signal, fault address, the stack's frames as library and offset) into the
// report folder, owner-only, then lets the signal end the process as it would have. The
// handler uses only async-signal-safe calls on memory prepared at install time, and writes
// nothing once the folder holds its bounded number of reports or while collection is off.
class CrashHandler final {
public:
    static constexpr int kMaxReports = 20;

    // Installs the handler for reports in `folder` (made as by makeFolder); false when the folder
    // is refused.
    static bool install(const QString &folder);
    // Makes the report folder owner-only with mkdir (its parent too when missing), or takes it
    // when it is this user's folder; false for a link or anything else in its place, which is
    // neither followed nor changed.
    static bool makeFolder(const QString &folder);
    static void setCollecting(bool on);
    // Recounts the reports after the bridge took or removed some.
    static void recount();
};

} // namespace host
