#include "mobile/account/AccountVaultsPage.h"

#include "app/kit/RowsModel.h"
#include "app/sessions/OpenVault.h"
#include "data/account/AccountTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vaults/VaultChoices.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelRows.h"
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
    : QWidget(parent), _vault(vault), _language(std::move(language)), _teamAction(std::move(teamAction)),
      _rows(new kit::RowsModel(this))
{
    setObjectName(QStringLiteral("account-vaults-page"));
    const ::account::AccountTexts t(_language);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Rows follow the vaults one by one, so a press on one keeps its release through a save or a
    // sync pass.
    auto *list = new ModelRows(*_rows, [this](const kit::RowsModel &rows, int at) { return lineWidget(rows, at); });
    Section::Options sectionOptions;
    sectionOptions.header = t.t("vaultsOfAccount");
    auto *section = new Section({list}, sectionOptions);
    section->setObjectName(QStringLiteral("account-vaults-list"));
    column->addWidget(section);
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
    const ::vaults::VaultViewTexts texts(_language);
    const vault::AppData &data = _vault.data();
    const std::optional<::vaults::TeamStanding> standing = mobile::vaults::phoneTeamStanding(_vault);
    const bool pending = ::vaults::teamLine(data, standing) == ::vaults::TeamLine::pending;
    std::vector<kit::RowsModel::Row> rows;
    for (const VaultChoice &choice : ::vaults::vaultChoices(data, texts)) {
        if (choice.kind == VaultChoiceKind::all) continue;
        VaultLine line;
        // The label on one line, cut with an ellipsis.
        line.label = choice.label.simplified();
        if (choice.kind == VaultChoiceKind::team && pending) line.value = texts.t("waitingForAccess");
        line.kind = int(choice.kind);
        line.checked = ::vaults::choiceMatches(data, choice);
        rows.push_back({choice.id(), QVariant::fromValue(line)});
    }
    _rows->setRows(std::move(rows));
}

QWidget *AccountVaultsPage::lineWidget(const kit::RowsModel &rows, int at)
{
    const QString id = rows.at(at).id;
    const VaultLine line = rows.value<VaultLine>(at);
    const QString key = QStringLiteral("account-vault-") + id;
    ValueRow::Options look;
    look.leading = new VaultIcon(vaults::phoneChoiceIcon(VaultChoiceKind(line.kind)), Ws::secondary, 30, 22);
    look.value = line.value;
    look.chevron = false;
    if (line.checked) {
        auto *mark = new VaultIcon(phoneicon::check, Ws::accent, 24, 20);
        mark->setObjectName(key + QStringLiteral("-checked"));
        look.trailing = mark;
    }
    look.key = key;
    QPointer<AccountVaultsPage> self(this);
    look.onTap = [self, id] {
        if (self) self->choose(id);
    };
    return new ValueRow(line.label, look);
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
