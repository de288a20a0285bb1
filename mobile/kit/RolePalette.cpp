#include "mobile/kit/RolePalette.h"

#include "app/kit/Theme.h"

#include <QEvent>
#include <QWidget>

namespace mobile {

namespace {

class RoleFollower final : public QObject {
public:
    RoleFollower(QWidget *widget, std::vector<std::pair<QPalette::ColorRole, RoleColor>> roles)
        : QObject(widget), _widget(widget), _roles(std::move(roles))
    {
        widget->installEventFilter(this);
        // A palette switch reaches hidden pages too, not only the next one shown.
        connect(kit::Appearance::instance(), &kit::Appearance::changed, this, &RoleFollower::apply);
        apply();
    }

    void apply()
    {
        QPalette palette = _widget->palette();
        for (const auto &[role, colour] : _roles) palette.setColor(role, colour.resolve(_widget));
        _widget->setPalette(palette);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) apply();
        return false;
    }

private:
    QWidget *_widget;
    std::vector<std::pair<QPalette::ColorRole, RoleColor>> _roles;
};

} // namespace

void followRoles(QWidget *widget, std::vector<std::pair<QPalette::ColorRole, RoleColor>> roles)
{
    new RoleFollower(widget, std::move(roles));
}

} // namespace mobile
