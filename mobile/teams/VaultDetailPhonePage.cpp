#include "mobile/teams/VaultDetailPhonePage.h"

#include "app/sessions/OpenVault.h"
#include "app/teams/views/TeamIcons.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/teams/VaultDetails.h"
#include "data/vault/AppData.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include <QTimer>
#include <QVBoxLayout>

namespace teams {

namespace {

using mobile::Ws;

QString fromMemberText(const std::string &text) { return QString::fromStdString(text); }

QWidget *detailSection(std::vector<QWidget *> rows, const QString &header, const QString &footer, bool footerIsError,
                       const QString &key)
{
    mobile::Section::Options options;
    options.header = header;
    options.footer = footer;
    options.footerIsError = footerIsError;
    auto *made = new mobile::Section(std::move(rows), options);
    if (!key.isEmpty()) made->setObjectName(key);
    return made;
}

mobile::ActionRow *detailAction(const QString &label, std::function<void()> onPressed, const QString &key,
                                bool destructive, bool centered, std::optional<kit::AnyIcon::Source> icon = {})
{
    mobile::ActionRow::Options options;
    options.destructive = destructive;
    options.centered = centered;
    options.icon = std::move(icon);
    options.key = key;
    auto *row = new mobile::ActionRow(label, std::move(onPressed), options);
    row->setObjectName(key);
    return row;
}

} // namespace

VaultDetailPhonePage::VaultDetailPhonePage(TeamService &service, app::OpenVault &vault, QString vaultId,
                                           std::optional<wire::TeamOverview> overview, VaultPhoneHooks hooks,
                                           QWidget *parent)
    : QWidget(parent), _service(&service), _vault(vault), _vaultId(std::move(vaultId)), _overview(std::move(overview)),
      _hooks(std::move(hooks)), _model(new VaultDetailsModel(service, _vaultId, vault.language(), this))
{
    setObjectName(QStringLiteral("vault-detail-page"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(_model, &VaultDetailsModel::changed, this, &VaultDetailPhonePage::rebuildSoon);
    connect(&vault.data(), &vault::AppData::updated, this, &VaultDetailPhonePage::rebuildSoon);
    rebuild();
    _model->load();
}

VaultDetailPhonePage::~VaultDetailPhonePage() = default;

QString VaultDetailPhonePage::language() const { return _vault.language(); }

void VaultDetailPhonePage::rebuildSoon()
{
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        rebuild();
    });
}

void VaultDetailPhonePage::rebuild()
{
    while (QLayoutItem *item = _layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const TeamTexts t(language());
    mobile::LargePage::Options pageOptions;
    pageOptions.back = t.t("title");
    const std::optional<vault::VaultRef> ref = _vault.data().vaultOf(_vaultId);
    // Deleted or left meanwhile: only the title stays.
    if (!ref || ref->id != _vaultId) {
        _layout->addWidget(new mobile::LargePage(t.t("vaults"), {}, pageOptions));
        return;
    }
    QPointer<VaultDetailPhonePage> self(this);
    const bool managing = managesVaults(_overview);
    const bool shared = ref->isShared();
    const bool busy = _model->busy();
    std::vector<QWidget *> rows;
    const auto &members = _model->members();
    if (!members || busy) {
        auto *spinner = new QWidget;
        auto *spinLine = new QVBoxLayout(spinner);
        spinLine->setContentsMargins(16, 16, 16, 16);
        spinLine->addWidget(new mobile::ProgressLine);
        spinner->setObjectName(QStringLiteral("vault-loading"));
        rows.push_back(spinner);
    }
    if (members)
        for (const auto &member : *members) {
            const QString email = fromMemberText(member.email);
            const bool owner = member.role == "Owner";
            mobile::Tile::Parts parts;
            parts.title = new mobile::TextBlock(email, Ws::body, Ws::label);
            parts.subtitle = new mobile::TextBlock(roleLabel(t, fromMemberText(member.role)), Ws::footnote,
                                                   Ws::secondary);
            parts.key = QStringLiteral("vault-member-") + email;
            if (managing && !owner) {
                parts.trailing = new mobile::TileChevron;
                if (!busy)
                    parts.onTap = [self, member] {
                        if (self) self->memberMenu(member);
                    };
            }
            auto *tile = new mobile::Tile(parts);
            tile->setObjectName(parts.key);
            rows.push_back(tile);
        }
    if (managing && shared && !addCandidates(_overview, members).empty())
        rows.push_back(detailAction(
            t.t("addPerson"),
            busy ? std::function<void()>()
                 : [self] {
                       if (self) self->addMember();
                   },
            QStringLiteral("vault-add-member"), false, false, kit::AnyIcon::Source(icon::personAdd)));
    QString footer;
    bool footerIsError = false;
    if (const auto &error = _model->error()) {
        footer = *error;
        footerIsError = true;
    } else if (ref->isTeamDefault()) {
        footer = t.t("teamVaultNote");
    } else if (shared && !managing) {
        footer = t.t("ownerManagesVault");
    }
    std::vector<QWidget *> sections{
        detailSection(std::move(rows), t.t("peopleWithAccess"), footer, footerIsError, QStringLiteral("vault-people"))};
    if (_vault.data().unverified.contains(_vaultId))
        sections.push_back(
            detailSection({}, {}, t.t("unverifiedVault"), false, QStringLiteral("vault-unverified-note")));
    if (managing && shared)
        sections.push_back(detailSection({detailAction(t.t("deleteVault"),
                                                       busy ? std::function<void()>()
                                                            : [self] {
                                                                  if (self) self->deleteVault();
                                                              },
                                                       QStringLiteral("vault-delete"), true, true)},
                                         {}, {}, false, {}));
    _layout->addWidget(new mobile::LargePage(vaultLabel(t, *ref), std::move(sections), pageOptions));
}

QCoro::Task<void> VaultDetailPhonePage::memberMenu(wire::VaultMemberItem member)
{
    if (_model->busy()) co_return;
    const std::optional<vault::VaultRef> ref = _vault.data().vaultOf(_vaultId);
    if (!ref) co_return;
    const TeamTexts t(language());
    std::vector<mobile::SheetAction> actions;
    if (member.role != "Editor")
        actions.push_back(mobile::sheetRow(t.t("roleEditor"), QStringLiteral("Editor"),
                                           QStringLiteral("vault-member-editor"), kit::AnyIcon::Source(icon::edit)));
    if (member.role != "Member")
        actions.push_back(mobile::sheetRow(t.t("roleViewer"), QStringLiteral("Member"),
                                           QStringLiteral("vault-member-viewer"),
                                           kit::AnyIcon::Source(mobile::phoneicon::visibility)));
    if (ref->isShared())
        actions.push_back(mobile::sheetRow(t.t("remove"), QStringLiteral("remove"),
                                           QStringLiteral("vault-member-remove"),
                                           kit::AnyIcon::Source(icon::personRemove), true));
    QPointer<VaultDetailPhonePage> self(this);
    const QString email = fromMemberText(member.email);
    const QString userId = fromMemberText(member.user);
    auto choosing = mobile::PhoneDialogs::chooseAction(this, std::move(actions), email);
    const QString chosen = (co_await std::move(choosing)).toString();
    if (!self || chosen.isEmpty()) co_return;
    if (chosen == QLatin1String("remove")) {
        const QString title = t.t("removeFromVaultTitle", {{QStringLiteral("email"), email}});
        auto asking = mobile::PhoneDialogs::confirmRemove(this, title, t.t("removeFromVaultText"));
        const bool sure = co_await std::move(asking);
        if (!self || !sure) co_return;
        VaultDetailsModel::Verify verify = [self](QString id) -> QCoro::Task<bool> {
            if (!self || !self->_hooks.verifyKey) co_return false;
            const QString name = self->_model->nameOf(id);
            auto checking = self->_hooks.verifyKey(self, id, name);
            const bool verified = co_await std::move(checking);
            co_return verified;
        };
        auto removing = _model->removeMember(userId, std::move(verify));
        const bool worked = co_await std::move(removing);
        if (self && worked) mobile::Haptic::success();
        co_return;
    }
    auto changing = _model->setRole(userId, chosen);
    const bool worked = co_await std::move(changing);
    if (self && worked) mobile::Haptic::success();
}

QCoro::Task<void> VaultDetailPhonePage::deleteVault()
{
    if (_model->busy()) co_return;
    const std::optional<vault::VaultRef> ref = _vault.data().vaultOf(_vaultId);
    if (!ref) co_return;
    const TeamTexts t(language());
    QPointer<VaultDetailPhonePage> self(this);
    const QString title = t.t("deleteVaultTitle", {{QStringLiteral("vault"), vaultLabel(t, *ref)}});
    auto asking = mobile::PhoneDialogs::confirmRemove(this, title, t.t("deleteVaultText"));
    const bool sure = co_await std::move(asking);
    if (!self || !sure) co_return;
    auto deleting = _model->deleteVault();
    const bool worked = co_await std::move(deleting);
    if (!self) co_return;
    // A failed deletion keeps the page open with its error; the vault is still there.
    if (!worked) {
        mobile::Haptic::error();
        co_return;
    }
    mobile::Haptic::success();
    if (mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(this)) navigator->pop();
}

QCoro::Task<void> VaultDetailPhonePage::addMember()
{
    if (_model->busy() || !_hooks.addMember) co_return;
    const std::optional<vault::VaultRef> ref = _vault.data().vaultOf(_vaultId);
    if (!ref) co_return;
    std::vector<wire::TeamMemberItem> candidates = addCandidates(_overview, _model->members());
    if (candidates.empty()) co_return;
    QPointer<VaultDetailPhonePage> self(this);
    auto showing = _hooks.addMember(this, *ref, std::move(candidates));
    co_await std::move(showing);
    if (!self) co_return;
    auto loading = _model->load();
    co_await std::move(loading);
}

} // namespace teams
