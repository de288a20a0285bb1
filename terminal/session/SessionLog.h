#pragma once

#include <QLoggingCategory>

// Diagnostics of terminal sessions and views (frames dropped, streams that failed).
Q_DECLARE_LOGGING_CATEGORY(qvTerminalLog)
