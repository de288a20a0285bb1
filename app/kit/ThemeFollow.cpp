#include "app/kit/ThemeFollow.h"

#include "app/kit/Theme.h"

#include <QWidget>

#include <map>

namespace kit {

namespace {

// What is bound on one widget; a child of it, so it goes with the widget.
class ThemeFollower final : public QObject {
public:
    explicit ThemeFollower(QWidget *widget) : QObject(widget), _widget(widget)
    {
        setObjectName(QStringLiteral("qv-theme-follower"));
        connect(Appearance::instance(), &Appearance::changed, this, &ThemeFollower::apply);
    }

    static ThemeFollower *of(QWidget *widget)
    {
        auto *follower = widget->findChild<ThemeFollower *>(QStringLiteral("qv-theme-follower"),
                                                            Qt::FindDirectChildrenOnly);
        return follower ? follower : new ThemeFollower(widget);
    }

    void bind(std::vector<std::pair<QPalette::ColorRole, ColourRole>> roles)
    {
        for (auto &[role, colour] : roles) _roles[role] = std::move(colour);
        applyRoles();
    }

    void bindSheet(std::function<QString()> sheet)
    {
        _sheet = std::move(sheet);
        applySheet();
    }

private:
    void apply()
    {
        applyRoles();
        applySheet();
    }

    void applyRoles()
    {
        if (_roles.empty()) return;
        QPalette palette = _widget->palette();
        bool differs = false;
        for (const auto &[role, colour] : _roles) {
            const QColor c = colour();
            // A role the widget inherits counts as unset, even when its colour is the same.
            if (palette.color(role) != c || !(palette.resolveMask() & (QPalette::ResolveMask(1) << role))) {
                palette.setColor(role, c);
                differs = true;
            }
        }
        if (differs) _widget->setPalette(palette);
    }

    void applySheet()
    {
        if (!_sheet) return;
        const QString sheet = _sheet();
        if (sheet != _widget->styleSheet()) _widget->setStyleSheet(sheet);
    }

    QWidget *_widget;
    std::map<QPalette::ColorRole, ColourRole> _roles;
    std::function<QString()> _sheet;
};

} // namespace

void followTokens(QWidget *widget, std::vector<std::pair<QPalette::ColorRole, ColourRole>> roles)
{
    ThemeFollower::of(widget)->bind(std::move(roles));
}

void followStyleSheet(QWidget *widget, std::function<QString()> sheet)
{
    ThemeFollower::of(widget)->bindSheet(std::move(sheet));
}

} // namespace kit
