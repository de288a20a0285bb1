#include "app/forms/DeskForms.h"

#include "app/forms/GroupForm.h"
#include "app/forms/HostForm.h"
#include "app/forms/ServerEdit.h"

namespace forms {

QWidget *inspectorForm(app::AppController &controller, hosts::ServerEditor &editor, hosts::FormActions actions)
{
    auto *edit = dynamic_cast<ServerEdit *>(&editor);
    if (!edit) return nullptr;
    if (edit->isGroup()) return new GroupForm(controller, *edit, std::move(actions));
    return new HostForm(controller, *edit, std::move(actions));
}

} // namespace forms
