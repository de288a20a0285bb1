#pragma once

#include "app/kit/AnyIcon.h"
#include "data/vaults/VaultChoices.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhonePress.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace mobile::vaults {

// The phone icons of the scope kinds.
kit::AnyIcon::Source phoneChoiceIcon(::vaults::VaultChoiceKind kind);
// What the open vault's team says of the user, for the team line; none without a team.
std::optional<::vaults::TeamStanding> phoneTeamStanding(app::OpenVault &vault);
// Calls `changed` in `context` whenever the open vault's team is read again (none: nothing).
void followTeam(QObject *context, app::OpenVault &vault, std::function<void()> changed);

// The phone's action sheet "Choose a vault": one line per choice, the present scope checked,
// the team line's note while access is awaited, then "Manage vaults" when `manage` is given.
// Cancel changes nothing; a choice acts only while the context is still shown. Keys
// "vault-choice-<id>", "vault-manage".
QCoro::Task<void> showVaultMenuPhone(QPointer<QWidget> context, app::OpenVault &vault,
                                     std::function<void()> manage = {});

// The scope button of the phone pages' headers: the scope's icon and label and a chevron in a
// pill, accented while one vault is chosen; a tap opens the vault sheet without "Manage vaults".
// Inside a frame that builds the page heads (the vaults tab) it shows nothing. Key
// "vault-switcher"; its accessible name is "Choose a vault: " and the label.
class VaultScopeButton final : public PhonePress {
    Q_OBJECT

public:
    explicit VaultScopeButton(app::OpenVault &vault, QWidget *parent = nullptr);

    QString label() const;
    bool active() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    app::OpenVault &_vault;
};

// The row of a list page that holds the scope button, 16 in from each side and 8 above the cards.
QWidget *makeScopeRow(app::OpenVault &vault);

// A vault's list page as the phone shows it: the large page with `title` and `options` filling
// `owner`, and the page's column, which starts with the scope row. The page adds its cards and
// notes to the column.
struct ScopedListPage {
    LargePage *page = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *scopeRow = nullptr;
};
ScopedListPage makeScopedListPage(QWidget *owner, app::OpenVault &vault, const QString &title,
                                  LargePage::Options options);

} // namespace mobile::vaults
