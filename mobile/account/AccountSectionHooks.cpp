#include "mobile/account/AccountSectionHooks.h"

namespace mobile::accountpage {

AccountSectionHooks &accountSectionHooks()
{
    static AccountSectionHooks hooks;
    return hooks;
}

} // namespace mobile::accountpage
