#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/ExtensionPoint.h"
#include "data/vaults/VaultChoices.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QMenu;

namespace app {
class OpenVault;
}

namespace vaults {

// What the vault menus read of the team (the teams area's): none while nothing told the app of one.
class TeamStandingOf {
public:
    virtual ~TeamStandingOf() = default;
    virtual std::optional<TeamStanding> standing(app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<TeamStandingOf> &teamStandingOf();

// The desktop's vault menu under the tab bar's vault button: All vaults, Personal, Team, the
// vaults shared with the user under their heading, then Manage vaults; the present scope
// checked. A line sets the scope (remembered on the device); the team line without a team vault
// runs `team`, Manage vaults runs `manage`. Completes once the menu closed and the choice was
// acted on. Keys: "vault-menu", "vault-choice-<id>", "vault-shared-header", "vault-team-pending",
// "vault-manage".
QCoro::Task<void> showVaultMenu(QPointer<QWidget> anchor, app::OpenVault &vault, std::function<void()> manage,
                                std::function<void()> team);
// The menu as it is built, for showVaultMenu and the tests; the caller shows it. A chosen line's
// value ("manage" or a choice's id) is the triggered action's data.
QMenu *vaultMenu(QWidget *anchor, app::OpenVault &vault);
// The glyph of the present scope on the tab bar's vault button (the icon font's code point).
char32_t scopeGlyph(app::OpenVault &vault);
// The icons of the menu's lines by kind.
kit::AnyIcon::Source choiceIcon(VaultChoiceKind kind);

// One line of the desktop vault menu: icon, label cut with an ellipsis, the team line's note,
// the check mark of the present scope. A click triggers its action and closes the menu.
class VaultMenuLine final : public QWidget {
    Q_OBJECT

public:
    VaultMenuLine(kit::AnyIcon::Source icon, QString label, QString note, bool checked, QWidget *parent = nullptr);

    const QString &label() const { return _label; }
    const QString &note() const { return _note; }
    bool checked() const { return _checked; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    kit::AnyIcon::Source _icon;
    QString _label;
    QString _note;
    bool _checked;
    bool _hovered = false;
};

} // namespace vaults
