#include "app/AppEntry.h"
#include "app/shell/StartUp.h"

namespace app {

QCoro::Task<void> appMain(HostContext host)
{
    shell::StartUpContext context;
    context.host = host;
    co_await shell::runStartUp(shell::startUpSteps(context));
}

} // namespace app
