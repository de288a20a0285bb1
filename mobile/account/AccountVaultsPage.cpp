#include "mobile/account/AccountVaultsPage.h"

#include "app/sessions/OpenVault.h"
#include "data/account/AccountTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vaults/VaultChoices.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/vaults/VaultSelector.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::accountpage {

using ::vaults::VaultChoice;
using ::vaults::VaultChoiceKind;

namespace {

// An icon of a size centred in a box, in a role colour.
class VaultIcon final : public QWidget {
public:
    VaultIcon(kit::AnyIcon::Source icon, const RoleColor &colour, int box, int size)
        : _icon(std::move(icon)), _colour(colour), _size(size)
    {
        setFixedSize(box, box);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area((width() - _size) / 2.0, (height() - _size) / 2.0, _size, _size);
        kit::AnyIcon::paint(p, _icon, area, _colour.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
    int _size;
};

} // namespace

AccountVaultsPage::AccountVaultsPage(app::OpenVault &vault, QString language,
                                     std::function<void(QWidget *context)> teamAction, QWidget *parent)
    : QWidget(parent), _vault(vault), _language(std::move(language)), _teamAction(std::move(teamAction))
{
    setObjectName(QStringLiteral("account-vaults-page"));
    const ::account::AccountTexts t(_language);
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    LargePage::Options options;
    options.back = t.t("title");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LargePage(t.t("vaults"), {content}, options));
    connect(&_vault.data(), &vault::AppData::updated, this, &AccountVaultsPage::rebuildSoon);
    connect(&_vault.sync(), &vault::SyncService::changed, this, &AccountVaultsPage::rebuildSoon);
    mobile::vaults::followTeam(this, _vault, [this] { rebuildSoon(); });
    rebuildNow();
}

void AccountVaultsPage::rebuildSoon()
{
    // Several notices in one turn of the loop make one rebuild.
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        rebuildNow();
    });
}

void AccountVaultsPage::rebuildNow()
{
    const ::account::AccountTexts t(_language);
    const ::vaults::VaultViewTexts texts(_language);
    const vault::AppData &data = _vault.data();
    const std::optional<::vaults::TeamStanding> standing = mobile::vaults::phoneTeamStanding(_vault);
    const bool pending = ::vaults::teamLine(data, standing) == ::vaults::TeamLine::pending;
    QPointer<AccountVaultsPage> self(this);
    std::vector<QWidget *> rows;
    for (const VaultChoice &choice : ::vaults::vaultChoices(data, texts)) {
        if (choice.kind == VaultChoiceKind::all) continue;
        const QString key = QStringLiteral("account-vault-") + choice.id();
        ValueRow::Options look;
        look.leading = new VaultIcon(vaults::phoneChoiceIcon(choice.kind), Ws::secondary, 30, 22);
        if (choice.kind == VaultChoiceKind::team && pending) look.value = texts.t("waitingForAccess");
        look.chevron = false;
        if (::vaults::choiceMatches(data, choice)) {
            auto *mark = new VaultIcon(phoneicon::check, Ws::accent, 24, 20);
            mark->setObjectName(key + QStringLiteral("-checked"));
            look.trailing = mark;
        }
        look.key = key;
        const QString id = choice.id();
        look.onTap = [self, id] {
            if (self) self->choose(id);
        };
        // The label on one line, cut with an ellipsis.
        rows.push_back(new ValueRow(choice.label.simplified(), look));
    }
    Section::Options options;
    options.header = t.t("vaultsOfAccount");
    auto *section = new Section(rows, options);
    section->setObjectName(QStringLiteral("account-vaults-list"));
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    _column->addWidget(section);
}

void AccountVaultsPage::choose(const QString &id)
{
    Haptic::select();
    const ::vaults::VaultViewTexts texts(_language);
    QPointer<AccountVaultsPage> self(this);
    for (const VaultChoice &choice : ::vaults::vaultChoices(_vault.data(), texts))
        if (choice.id() == id) {
            ::vaults::chooseVaultLine(_vault.data(), choice, [self] {
                if (self && self->_teamAction) self->_teamAction(self);
            });
            break;
        }
}

} // namespace mobile::accountpage
