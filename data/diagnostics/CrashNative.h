#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace product {

// One report that the process or the core left behind: our own crash handler's (read like the
// system diagnostics it is shaped after) or a core panic's.
struct RawCrash {
    QString kind; // "zelv" for a core panic, "native" for the others
    std::optional<QString> type;
    QString message;
    QStringList frames; // at most 64
    QDateTime time;
    std::optional<QString> version;

    QString toString() const;
};

std::optional<RawCrash> parseZelvPanic(const QString &text);
std::optional<RawCrash> parseIps(const QString &text);
std::optional<RawCrash> parseMetricKit(const QString &text, const std::function<QDateTime()> &now);

// The host's side of native reports ("take", "setEnabled") and the core's panic folder switch; the
// app sets them to its channel and core, tests to their own.
struct CrashNativeSides {
    std::function<QCoro::Task<QStringList>()> hostTake;
    std::function<QCoro::Task<void>(bool)> hostSetEnabled;
    std::function<void(std::optional<QString>)> zelvEnable;
    std::function<QCoro::Task<void>(QString)> protect; // makes the folder owner-only
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};
CrashNativeSides &crashNativeSides();

// Everything collected since the last call: the core's panics first, then the host's reports.
// Never fails; every panic file looked at is removed.
QCoro::Task<std::vector<RawCrash>> crashNativeTake(std::optional<QString> zelvDir);
// Switches the core's and the host's collection; never fails.
QCoro::Task<void> crashNativeSetEnabled(bool enabled, std::optional<QString> zelvDir);

} // namespace product
