#pragma once

// What a test of the joined app needs before it makes a shell: a runtime folder and an
// application-support folder of its own inside `runtime`, and the core library started.

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QTemporaryDir>

namespace testing_support {

inline void useOwnRuntime(const QTemporaryDir &runtime)
{
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("QUORVANE_APP_SUPPORT", runtime.filePath(QStringLiteral("support")).toUtf8());
    QDir().mkpath(runtime.filePath(QStringLiteral("support")));
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

} // namespace testing_support
