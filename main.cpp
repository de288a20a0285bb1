#include "app/AppEntry.h"
#include "app/diagnostics/ProcessHardening.h"
#include "app/kit/SystemAppearance.h"

#include "core_api/Zelvik.h"

#include <QApplication>
#include <QMainWindow>

namespace app {

QCoro::Task<void> appMain(HostContext host)
{
    // Before any secret is in memory.
    diagnostics::hardenProcess();
    co_await core::Zelvik::instance().init();
    // The app's palette and motion follow the desktop's appearance from here on.
    kit::followSystemAppearance(qApp);
    if (host.window) host.window->setWindowTitle(QStringLiteral("Quorvane"));
}

} // namespace app
