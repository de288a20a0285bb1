#include "mobile/account/AccountPageHooks.h"

namespace mobile::accountpage {

AccountPageHooks &accountPageHooks()
{
    static AccountPageHooks hooks;
    return hooks;
}

} // namespace mobile::accountpage
