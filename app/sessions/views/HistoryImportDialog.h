#pragma once

#include "app/sessions/shell/ShellSetup.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace app {

// Asks whether to read the server's shell histories into this device's command history. True
// only for Import; Enter imports, Escape and the barrier cancel.
QCoro::Task<bool> askImportShellHistory(QWidget *context, const QString &language);

// The desktop import of a pane's shell history: says why it cannot run (not SSH, command history
// off), asks, imports, then reports what came in or the core's error.
struct HistoryImportAsk {
    QString language;
    bool ssh = false;
    bool historyOn = true;
    std::function<QCoro::Task<ShellHistoryResult>()> import;
};
QCoro::Task<void> importShellHistoryAsking(QWidget *context, HistoryImportAsk ask);

} // namespace app
