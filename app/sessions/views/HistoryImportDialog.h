#pragma once

#include "app/sessions/service/ShellSetup.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

// Asks whether to read the server's shell histories into this device's command history. True
// only for Import; Enter imports, Escape and the barrier cancel.
QCoro::Task<bool> askImportShellHistory(QWidget *context, const QString &language);

// The import of a pane's shell history, one flow for every form: says why it cannot run (not
// SSH, command history off), asks, imports, then reports what came in or the core's error. Only
// while the context is still shown does it go on after a question or the import.
QCoro::Task<void> importShellHistoryWith(QWidget *context, HistoryImportAsk ask, HistoryImportLook look);
// The desktop's look: the question dialog and a message dialog for every report.
HistoryImportLook desktopHistoryImportLook();
// The flow with the desktop's look.
QCoro::Task<void> importShellHistoryAsking(QWidget *context, HistoryImportAsk ask);

} // namespace app
