#include "app/sessions/TabGroups.h"

namespace app {

std::function<std::unique_ptr<TabGroups>(AppController &)> &tabGroupsMaker()
{
    static std::function<std::unique_ptr<TabGroups>(AppController &)> maker;
    return maker;
}

} // namespace app
