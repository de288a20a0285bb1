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
#include "mobile/kit/ModelSections.h"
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

struct VaultDetailPhonePage::Person {
    QString email;
    QString role;
    bool menu = false;
    bool operator==(const Person &) const = default;
};

QWidget *VaultDetailPhonePage::personRow(const kit::RowsModel &rows, int at)
{
    const QString &id = rows.at(at).id;
    const TeamTexts t(language());
    QPointer<VaultDetailPhonePage> self(this);
    if (id == QLatin1String("loading")) {
        auto *spinner = new QWidget;
        auto *spinLine = new QVBoxLayout(spinner);
        spinLine->setContentsMargins(16, 16, 16, 16);
        spinLine->addWidget(new mobile::ProgressLine);
        spinner->setObjectName(QStringLiteral("vault-loading"));
        return spinner;
    }
    // The taps ask the model when they come: one waits while a change runs.
    if (id == QLatin1String("add"))
        return detailAction(
            t.t("addPerson"),
            [self] {
                if (self) self->addMember();
            },
            QStringLiteral("vault-add-member"), false, false, kit::AnyIcon::Source(icon::personAdd));
    const auto person = rows.value<Person>(at);
    mobile::Tile::Parts parts;
    parts.title = new mobile::TextBlock(person.email, Ws::body, Ws::label);
    parts.subtitle = new mobile::TextBlock(roleLabel(t, person.role), Ws::footnote, Ws::secondary);
    parts.key = QStringLiteral("vault-member-") + person.email;
    if (person.menu) {
        parts.trailing = new mobile::TileChevron;
        const QString email = person.email;
        parts.onTap = [self, email] {
            if (!self || !self->_model->members()) return;
            for (const auto &member : *self->_model->members())
                if (fromMemberText(member.email) == email) {
                    self->memberMenu(member);
                    return;
                }
        };
    }
    auto *tile = new mobile::Tile(parts);
    tile->setObjectName(parts.key);
    return tile;
}

void VaultDetailPhonePage::rebuild()
{
    const TeamTexts t(language());
    const std::optional<vault::VaultRef> ref = _vault.data().vaultOf(_vaultId);
    const bool found = ref && ref->id == _vaultId;
    // The page is made again only when its title changes: a rename, or the vault gone (deleted or
    // left meanwhile: only the title stays). Below it, people come and go row by row.
    const QString title = found ? vaultLabel(t, *ref) : t.t("vaults");
    if (!_page || title != _title || !found) {
        while (QLayoutItem *item = _layout->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->setParent(nullptr);
                old->deleteLater();
            }
            delete item;
        }
        _title = title;
        _people = nullptr;
        _unverified = nullptr;
        _delete = nullptr;
        _slots = nullptr;
        mobile::LargePage::Options pageOptions;
        pageOptions.back = t.t("title");
        std::vector<QWidget *> sections;
        if (found) {
            _people = new mobile::ModelSections(
                [this](const kit::RowsModel &rows, int at) { return personRow(rows, at); });
            auto *below = new QWidget;
            _slots = new QVBoxLayout(below);
            _slots->setContentsMargins(0, 0, 0, 0);
            _slots->setSpacing(0);
            sections = {_people, below};
        }
        _page = new mobile::LargePage(title, std::move(sections), pageOptions);
        _layout->addWidget(_page);
        if (!found) return;
    }
    const bool managing = managesVaults(_overview);
    const bool shared = ref->isShared();
    const bool busy = _model->busy();
    const auto &members = _model->members();
    mobile::ModelSections::Part people;
    people.id = QStringLiteral("people");
    people.key = QStringLiteral("vault-people");
    people.header = t.t("peopleWithAccess");
    if (!members || busy) people.rows.push_back({QStringLiteral("loading"), {}});
    if (members)
        for (const auto &member : *members) {
            Person person{fromMemberText(member.email), fromMemberText(member.role),
                          managing && member.role != "Owner"};
            people.rows.push_back({QStringLiteral("member:") + person.email, QVariant::fromValue(person)});
        }
    if (managing && shared && !addCandidates(_overview, members).empty())
        people.rows.push_back({QStringLiteral("add"), {}});
    if (const auto &error = _model->error()) {
        people.footer = *error;
        people.footerIsError = true;
    } else if (ref->isTeamDefault()) {
        people.footer = t.t("teamVaultNote");
    } else if (shared && !managing) {
        people.footer = t.t("ownerManagesVault");
    }
    std::vector<mobile::ModelSections::Part> parts;
    parts.push_back(std::move(people));
    _people->setSections(std::move(parts));

    // The note and the deletion under the people, each made again only when it comes, goes or
    // waits for a change.
    const auto put = [this](QPointer<QWidget> &slot, bool wanted, const std::function<QWidget *()> &make) {
        if (slot) {
            _slots->removeWidget(slot);
            slot->hide();
            slot->setParent(nullptr);
            slot->deleteLater();
        }
        if (!wanted) return;
        slot = make();
        _slots->addWidget(slot);
    };
    const bool unverified = _vault.data().unverified.contains(_vaultId);
    if (unverified != bool(_unverified))
        put(_unverified, unverified, [&] {
            return detailSection({}, {}, t.t("unverifiedVault"), false, QStringLiteral("vault-unverified-note"));
        });
    const bool deletable = managing && shared;
    if (deletable != bool(_delete) || (_delete && _delete->property("qv-busy").toBool() != busy)) {
        QPointer<VaultDetailPhonePage> self(this);
        put(_delete, deletable, [&] {
            QWidget *section = detailSection({detailAction(t.t("deleteVault"),
                                                           busy ? std::function<void()>()
                                                                : [self] {
                                                                      if (self) self->deleteVault();
                                                                  },
                                                           QStringLiteral("vault-delete"), true, true)},
                                             {}, {}, false, {});
            section->setProperty("qv-busy", busy);
            return section;
        });
        // The note stays above the deletion.
        if (_unverified) _slots->insertWidget(0, _unverified);
    }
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
