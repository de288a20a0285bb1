#pragma once

#include "app/forms/DeskForm.h"

namespace kit {
class Field;
}

namespace forms {

// The desktop editor of one host group: the settings its hosts follow unless they set their own,
// each empty field showing what comes from the groups above.
class GroupForm final : public DeskForm {
    Q_OBJECT

public:
    GroupForm(hosts::PageServices services, ServerEdit &edit, hosts::FormActions actions);
    ~GroupForm() override;

protected:
    void build() override;
    void refreshFields() override;
    QString title() const override;
    QString subtitle() const override;

private:
    std::vector<QWidget *> moreSections();
    std::vector<std::shared_ptr<vault::Host>> members() const;

    QPointer<kit::Field> _name;
    QPointer<kit::Field> _port;
};

} // namespace forms
