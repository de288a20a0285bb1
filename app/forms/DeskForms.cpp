#include "app/forms/DeskForms.h"

#include "app/forms/GroupForm.h"
#include "app/forms/HostForm.h"
#include "app/forms/ServerEdit.h"
#include "app/kit/Inspector.h"

namespace forms {

QWidget *inspectorForm(hosts::PageServices services, hosts::ServerEditor &editor, hosts::FormActions actions)
{
    auto *edit = dynamic_cast<ServerEdit *>(&editor);
    if (!edit) return nullptr;
    DeskForm *form = edit->isGroup() ? static_cast<DeskForm *>(new GroupForm(services, *edit, std::move(actions)))
                                     : new HostForm(services, *edit, std::move(actions));
    return form->inspector();
}

namespace {

class DeskServerForm final : public hosts::ServerForm {
public:
    QWidget *inspector(hosts::PageServices services, hosts::ServerEditor &editor, hosts::FormActions actions) override
    {
        return inspectorForm(services, editor, std::move(actions));
    }
};

} // namespace

void joinFormToPage() { hosts::serverForm().provide<DeskServerForm>(); }

} // namespace forms
