#include "app/AppEntry.h"
#include "app/diagnostics/ProcessHardening.h"

#include "core_api/Zelvik.h"

#include <QMainWindow>

namespace app {

QCoro::Task<void> appMain(HostContext host)
{
    // Before any secret is in memory.
    diagnostics::hardenProcess();
    co_await core::Zelvik::instance().init();
    if (host.window) host.window->setWindowTitle(QStringLiteral("Quorvane"));
}

} // namespace app
