#include "app/forms/JoinForms.h"

#include "app/forms/DeskForms.h"
#include "app/forms/EditJoin.h"
#include "app/hosts/HostsPageHooks.h"

namespace forms {

void joinForms()
{
    joinServerEditToPage();
    hosts::pageHooks().inspectorForm = &inspectorForm;
}

} // namespace forms
