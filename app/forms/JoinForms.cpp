#include "app/forms/JoinForms.h"

#include "app/forms/DeskForms.h"
#include "app/forms/EditJoin.h"

namespace forms {

void joinForms()
{
    joinServerEditToPage();
    joinFormToPage();
}

} // namespace forms
