#include "app/teams/TeamPage.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/teams/TeamDialogs.h"
#include "app/teams/TeamParts.h"
#include "app/teams/VaultDetails.h"
#include "app/teams/views/FingerprintGrid.h"
#include "app/teams/views/TeamIcons.h"
#include "data/account/UntrustedName.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace teams {

namespace {

QString q(const std::string &text) { return QString::fromStdString(text); }

// The 2 px line that runs while the page is busy or the first overview is read.
class ProgressLine final : public QWidget {
public:
    explicit ProgressLine(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kit::T::amber());
    }
};

QWidget *spacer(int height)
{
    auto *gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

kit::KitLabel *paragraph(const QString &text, double size = 13, kit::ColourRole colour = &kit::T::text)
{
    auto *label = new kit::KitLabel(text, kit::T::font(size), std::move(colour));
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    return label;
}

// A section heading: the title in 13 px semibold, the controls at its right end; 18 above, 8 below.
QWidget *heading(const QString &title, const std::vector<QWidget *> &controls)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 18, 0, 8);
    line->addWidget(new kit::ElidedText(title, kit::T::font(13, 600), &kit::T::text), 1);
    for (QWidget *control : controls) line->addWidget(control);
    return row;
}

kit::DenseRow *denseRow(std::vector<std::pair<int, QWidget *>> cells, const QString &key, bool header = false,
                        bool selected = false, std::function<void()> onTap = {})
{
    kit::DenseRow::Options options;
    options.header = header;
    options.selected = selected;
    options.onTap = std::move(onTap);
    auto *row = new kit::DenseRow(std::move(cells), options);
    if (!key.isEmpty()) row->setObjectName(key);
    return row;
}

// A box with a thin border around rows.
QWidget *borderedBox(const std::vector<QWidget *> &rows, const QString &key)
{
    auto *box = new TeamBox;
    if (!key.isEmpty()) box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    for (QWidget *row : rows) column->addWidget(row);
    return box;
}

} // namespace

TeamPage::TeamPage(TeamService &service, app::OpenVault &vault, TeamPageHooks hooks, QWidget *parent)
    : QWidget(parent), _service(&service), _vault(vault), _hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("team-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TeamTexts t(language());
    auto *bar = new kit::SectionBar(t.t("title"), {});
    bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
    layout->addWidget(bar);
    _progress = new ProgressLine;
    _progress->setObjectName(QStringLiteral("team-progress"));
    layout->addWidget(_progress);
    auto *holder = new QWidget;
    _holder = new QVBoxLayout(holder);
    _holder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(holder, 1);
    connect(&service, &TeamService::changed, this, &TeamPage::rebuildSoon);
    connect(&vault.sync(), &vault::SyncService::changed, this, &TeamPage::rebuildSoon);
    connect(&vault.data(), &vault::AppData::updated, this, &TeamPage::rebuildSoon);
    rebuild();
}

TeamPage::~TeamPage() = default;

QString TeamPage::language() const { return _vault.language(); }

void TeamPage::rebuildSoon()
{
    // Several notices in one turn of the loop make one rebuild.
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        rebuild();
    });
}

void TeamPage::selectVault(const std::optional<QString> &vaultId)
{
    _selectedVault = _selectedVault == vaultId ? std::nullopt : vaultId;
    rebuild();
}

VaultDetails *TeamPage::details() const { return _details; }

void TeamPage::rebuild()
{
    if (!_service) return;
    _progress->setVisible(_busy || (_service->refreshing() && !_service->overview()));
    // Out of the old body before it goes; put back below while still shown.
    for (QWidget *kept : {static_cast<QWidget *>(_details.data()), _members.data()})
        if (kept) {
            kept->hide();
            kept->setParent(this);
        }
    QWidget *next = body();
    // A page of another kind (no account, no team, a team) takes the place of the old one.
    QWidget *shown = _holder->count() ? _holder->itemAt(0)->widget() : nullptr;
    if (shown != next) {
        while (QLayoutItem *item = _holder->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
                if (old == _scroll) _scroll = nullptr;
            }
            delete item;
        }
        _holder->addWidget(next);
    }
    if (_details && _details->parentWidget() == this) {
        _details->deleteLater();
        _details = nullptr;
        _detailsKey.clear();
    }
    if (_members && _members->parentWidget() == this) {
        _members->deleteLater();
        _members = nullptr;
        _memberRows.setRows({});
    }
}

QWidget *TeamPage::body()
{
    const TeamTexts t(language());
    QPointer<TeamPage> self(this);
    if (!_service->linked()) {
        auto *toAccount = new kit::PrimaryButton(t.t("accountAndSync"), [self] {
            if (self && self->_hooks.openAccountSettings) self->_hooks.openAccountSettings(self);
        });
        toAccount->setObjectName(QStringLiteral("team-to-account"));
        auto *empty = new kit::EmptyState(kit::AnyIcon::Source(icon::groups), t.t("needsAccountTitle"),
                                          t.t("needsAccountText"), toAccount);
        empty->setObjectName(QStringLiteral("team-needs-account"));
        return empty;
    }
    const auto &overview = _service->overview();
    if (!overview) {
        if (const auto &error = _service->lastError()) {
            auto *failed = new kit::EmptyState(kit::AnyIcon::Source(icon::cloudOff), t.t("syncFailed"),
                                               errorText(language(), *error));
            failed->setObjectName(QStringLiteral("team-sync-failed"));
            return failed;
        }
        return new QWidget;
    }
    return overview->team ? inTeam(*overview) : noTeam(*overview);
}

QWidget *TeamPage::column(const std::vector<QWidget *> &children, const QString &kind)
{
    if (_scroll && _columnKind == kind) {
        // The same page drawn again: its parts are new, its scroll and the kept parts stay.
        while (QLayoutItem *item = _inner->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        for (QWidget *child : children) {
            _inner->addWidget(child);
            child->show();
        }
        _inner->addStretch(1);
        return _scroll;
    }
    auto *content = new QWidget;
    content->setMaximumWidth(900);
    _inner = new QVBoxLayout(content);
    _inner->setContentsMargins(20, 16, 20, 24);
    _inner->setSpacing(0);
    for (QWidget *child : children) _inner->addWidget(child);
    _inner->addStretch(1);
    auto *centred = new QWidget;
    auto *row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    // At most 900 wide, centred: the stretches beside it take what is left.
    row->addStretch(1);
    row->addWidget(content, 1000);
    row->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("team-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(centred);
    scroll->viewport()->setAutoFillBackground(false);
    centred->setAutoFillBackground(false);
    _scroll = scroll;
    _columnKind = kind;
    return scroll;
}

QWidget *TeamPage::noTeam(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    QPointer<TeamPage> self(this);
    std::vector<QWidget *> parts;
    auto *intro = paragraph(t.t("noTeamText"));
    intro->setObjectName(QStringLiteral("team-intro"));
    parts.push_back(intro);
    parts.push_back(spacer(14));
    for (const auto &invitation : overview.invites) {
        const QString id = q(invitation.id);
        auto *accept = new kit::PrimaryButton(t.t("accept"), nullptr);
        accept->setObjectName(QStringLiteral("invitation-accept-") + id);
        if (!_busy)
            accept->setOnPressed([self, id] {
                if (self)
                    self->run([service = self->_service, id]() -> QCoro::Task<void> {
                        if (!service) co_return;
                        auto task = service->acceptInvitation(id);
                        co_await std::move(task);
                    });
            });
        const QString text = t.t("invitedTo",
                                 {{QStringLiteral("team"), account::untrustedName(q(invitation.teamName))}});
        parts.push_back(new TeamNote(kit::AnyIcon::Source(icon::mail), text, QStringLiteral("invitation-") + id,
                                     std::nullopt, accept));
    }
    auto *form = new QWidget;
    form->setFixedWidth(420);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(10);
    kit::Field::Options options;
    options.label = t.t("teamName");
    options.hint = QStringLiteral("Acme");
    options.value = _typedName;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("team-create-name"));
    connect(field, &kit::Field::changed, this, [this](const QString &text) { _typedName = text; });
    formColumn->addWidget(field);
    auto *create = new kit::PrimaryButton(t.t("createTeam"), nullptr);
    create->setObjectName(QStringLiteral("team-create"));
    if (!_busy)
        create->setOnPressed([self] {
            if (!self) return;
            const QString name = self->_typedName.trimmed();
            if (name.isEmpty()) return;
            self->run([service = self->_service, name]() -> QCoro::Task<void> {
                if (!service) co_return;
                auto task = service->createTeam(name);
                co_await std::move(task);
            });
        });
    formColumn->addWidget(create, 0, Qt::AlignLeft);
    parts.push_back(form);
    return column(parts, QStringLiteral("no-team"));
}

QWidget *TeamPage::inTeam(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    const wire::TeamInfo &team = *overview.team;
    QPointer<TeamPage> self(this);
    std::vector<QWidget *> parts;
    // This user's state.
    if (overview.twoFactorMissing) {
        auto *open = new kit::FlatButton(t.t("openAccountArea"), [self] {
            if (self && self->_hooks.openAccountSettings) self->_hooks.openAccountSettings(self);
        });
        open->setObjectName(QStringLiteral("team-2fa-open"));
        parts.push_back(new TeamNote(kit::AnyIcon::Source(icon::shield), t.t("twoFactorBlocked"),
                                     QStringLiteral("team-2fa-blocked"), &kit::T::warning, open));
    } else if (!overview.hasAccess) {
        auto *box = new TeamBox;
        box->setObjectName(QStringLiteral("team-pending"));
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(16, 14, 16, 16);
        inner->setSpacing(8);
        inner->addWidget(new kit::ElidedText(t.t("waitingTitle"), kit::T::font(14, 600), &kit::T::text));
        inner->addWidget(
            paragraph(t.t("waitingText", {{QStringLiteral("owner"), q(team.ownerEmail)}}), 13, &kit::T::textMuted));
        inner->addWidget(new OwnFingerprint(t.t("yourFingerprint"), q(overview.fingerprint), language()));
        inner->addWidget(new FingerprintGrid(q(overview.fingerprint), language()));
        parts.push_back(box);
        parts.push_back(spacer(14));
    } else if (!overview.fingerprint.empty()) {
        // Whoever verifies this user's key (a member checking the owner who granted them, the
        // owner checking a member in a shared vault) asks for groups of it: it stays in reach.
        auto *box = new TeamBox;
        box->setObjectName(QStringLiteral("team-own-print"));
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(16, 14, 16, 16);
        inner->setSpacing(8);
        inner->addWidget(new OwnFingerprint(t.t("yourFingerprint"), q(overview.fingerprint), language()));
        inner->addWidget(new FingerprintGrid(q(overview.fingerprint), language()));
        parts.push_back(box);
        parts.push_back(spacer(14));
    }
    // The owner's notes.
    if (team.isOwner) {
        const int waiting = int(_service->waiting().size());
        if (waiting > 0)
            parts.push_back(new TeamNote(kit::AnyIcon::Source(icon::personCheck), t.count("peopleWaiting", waiting),
                                         QStringLiteral("team-waiting-note"), &kit::T::warning));
    }
    if (team.transfer && team.isOwner) {
        const QString day = transferDay(language(), team.transfer->until);
        auto *cancel = new kit::FlatButton(t.t("cancelTransfer"), nullptr);
        cancel->setObjectName(QStringLiteral("handover-cancel"));
        if (!_busy)
            cancel->setOnPressed([self] {
                if (self)
                    self->run([service = self->_service]() -> QCoro::Task<void> {
                        if (!service) co_return;
                        auto task = service->cancelTransfer();
                        co_await std::move(task);
                    });
            });
        parts.push_back(
            new TeamNote(kit::AnyIcon::Source(icon::swap),
                         t.t("transferWaiting",
                             {{QStringLiteral("email"), q(team.transfer->toEmail)}, {QStringLiteral("day"), day}}),
                         QStringLiteral("handover-waiting"), std::nullopt, cancel));
    } else if (team.transfer && team.transfer->toUserId == overview.userId) {
        auto *box = new TeamBox;
        box->setObjectName(QStringLiteral("handover-offer"));
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(16, 14, 16, 16);
        inner->setSpacing(8);
        inner->addWidget(new kit::ElidedText(t.t("becomeOwner"), kit::T::font(14, 600), &kit::T::text));
        inner->addWidget(paragraph(t.t("becomeOwnerText",
                                       {{QStringLiteral("from"), q(team.transfer->fromEmail)},
                                        {QStringLiteral("team"), account::untrustedName(q(team.name))}}),
                                   13, &kit::T::textMuted));
        auto *buttons = new QHBoxLayout;
        auto *accept = new kit::PrimaryButton(t.t("accept"), nullptr);
        accept->setObjectName(QStringLiteral("handover-accept"));
        auto *decline = new kit::FlatButton(t.t("decline"), nullptr);
        decline->setObjectName(QStringLiteral("handover-decline"));
        if (!_busy) {
            accept->setOnPressed([self] {
                if (self) self->acceptTransfer();
            });
            decline->setOnPressed([self] {
                if (self)
                    self->run([service = self->_service]() -> QCoro::Task<void> {
                        if (!service) co_return;
                        auto task = service->declineTransfer();
                        co_await std::move(task);
                    });
            });
        }
        buttons->addWidget(accept);
        buttons->addWidget(decline);
        buttons->addStretch(1);
        inner->addLayout(buttons);
        parts.push_back(box);
        parts.push_back(spacer(14));
    }
    // The name, and for the owner its settings.
    std::vector<QWidget *> nameControls;
    if (team.isOwner) {
        auto *rename = new kit::FlatButton(
            t.t("rename"), nullptr, kit::FlatButton::Options{kit::AnyIcon::Source(icon::edit), {}, {}, 32, {}, false});
        rename->setObjectName(QStringLiteral("team-rename"));
        if (!_busy)
            rename->setOnPressed([self] {
                if (self) self->askRename();
            });
        nameControls.push_back(rename);
    }
    auto *nameRow = new QWidget;
    auto *nameLine = new QHBoxLayout(nameRow);
    nameLine->setContentsMargins(0, 4, 0, 4);
    auto *name = new kit::ElidedText(account::untrustedText(q(team.name)), kit::T::font(17, 600), &kit::T::text);
    name->setObjectName(QStringLiteral("team-name"));
    nameLine->addWidget(name, 1);
    for (QWidget *control : nameControls) nameLine->addWidget(control);
    parts.push_back(nameRow);
    if (team.isOwner) {
        auto *toggle = new kit::ToggleRow(
            t.t("requireTwoFactor"), t.t("requireTwoFactorText"), team.requireTwoFactor,
            [self](bool on) {
                if (self && !self->_busy)
                    self->run([service = self->_service, on]() -> QCoro::Task<void> {
                        if (!service) co_return;
                        auto task = service->setTwoFactor(on);
                        co_await std::move(task);
                    });
            },
            QStringLiteral("team-2fa"));
        toggle->setObjectName(QStringLiteral("team-2fa-row"));
        toggle->setEnabled(!_busy);
        parts.push_back(toggle);
    }
    if (!overview.twoFactorMissing) {
        if (team.isOwner) parts.push_back(guide(overview));
        parts.push_back(members(overview));
        parts.push_back(vaults(overview));
    }
    if (!team.isOwner) {
        parts.push_back(spacer(20));
        auto *leave = new kit::FlatButton(t.t("leaveTeam"), nullptr, kit::FlatButton::tinted(&kit::T::danger));
        leave->setObjectName(QStringLiteral("team-leave"));
        if (!_busy)
            leave->setOnPressed([self] {
                if (self) self->askLeave();
            });
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(leave);
        line->addStretch(1);
        parts.push_back(row);
    }
    return column(parts, QStringLiteral("in-team"));
}

QWidget *TeamPage::guide(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    const QStringList names = teamStepNames(t);
    const std::vector<TeamGuideStep> steps = teamGuide(*overview.team);
    QPointer<TeamPage> self(this);
    auto *box = new TeamBox;
    box->setObjectName(QStringLiteral("team-guide"));
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(8);
    inner->addWidget(new kit::ElidedText(t.t("guideTitle"), kit::T::font(14, 600), &kit::T::text));
    inner->addWidget(paragraph(t.t("guideText"), 13, &kit::T::textMuted));
    inner->addWidget(new StepNames(names));
    for (const TeamGuideStep &step : steps) {
        std::function<void()> compare;
        if (step.comparable()) {
            const wire::TeamMemberItem member = *step.member;
            compare = [self, member] {
                if (self && self->_hooks.grant) self->_hooks.grant(self, member);
            };
        }
        inner->addWidget(new GuideRow(step, names, t, _busy ? std::function<void()>() : compare));
    }
    if (steps.empty()) {
        auto *none = paragraph(t.t("guideEmpty"), 13, &kit::T::textMuted);
        none->setObjectName(QStringLiteral("team-guide-empty"));
        inner->addWidget(none);
    }
    const bool someoneActive = std::any_of(steps.begin(), steps.end(),
                                           [](const TeamGuideStep &s) { return s.step >= 4; });
    if (someoneActive) {
        auto *next = new QWidget;
        auto *line = new QHBoxLayout(next);
        line->setContentsMargins(0, 6, 0, 0);
        line->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(icon::arrow), 16, &kit::T::textMuted));
        auto *text = paragraph(t.t("guideNext"), 13, &kit::T::textMuted);
        text->setObjectName(QStringLiteral("team-guide-next"));
        line->addWidget(text, 1);
        const auto &vaults = _vault.data().vaults();
        const auto teamVault = std::find_if(vaults.begin(), vaults.end(),
                                            [](const vault::VaultRef &v) { return v.isTeamDefault() && v.canWrite(); });
        if (teamVault != vaults.end()) {
            const QString id = teamVault->id;
            auto *add = new kit::PrimaryButton(t.t("addServersTeam"), nullptr);
            add->setObjectName(QStringLiteral("team-add-servers"));
            if (!_busy)
                add->setOnPressed([self, id] {
                    if (self && self->_hooks.addServers) self->_hooks.addServers(self, id);
                });
            line->addWidget(add);
        }
        inner->addWidget(next);
    }
    return box;
}

QWidget *TeamPage::members(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    const wire::TeamInfo &team = *overview.team;
    std::vector<kit::RowsModel::Row> rows;
    MemberLine owner;
    owner.kind = MemberLine::owner;
    owner.email = q(team.ownerEmail);
    owner.role = t.t("roleOwner");
    rows.push_back({QStringLiteral("member-owner"), QVariant::fromValue(owner)});
    for (const auto &member : team.members) {
        // The owner has the first row: their own entry in the list is not offered again.
        if (member.role == "Owner") continue;
        MemberLine line;
        line.id = q(member.id);
        line.email = q(member.email);
        line.role = roleLabel(t, q(member.role));
        line.hasAccess = member.hasAccess;
        line.missingTwoFactor = team.requireTwoFactor && !member.twoFactor;
        line.ownerView = team.isOwner;
        line.handOverOpen = !team.transfer;
        rows.push_back({QStringLiteral("member-") + line.email, QVariant::fromValue(line)});
    }
    for (const auto &invite : team.invites) {
        MemberLine line;
        line.kind = MemberLine::invitation;
        line.id = q(invite.id);
        line.email = q(invite.email);
        line.role = roleLabel(t, q(invite.role));
        line.ownerView = team.isOwner;
        rows.push_back({QStringLiteral("invite-") + line.email, QVariant::fromValue(line)});
    }
    if (_members && _membersOwner == team.isOwner) {
        _memberRows.setRows(std::move(rows));
        // While a change runs the rows' controls wait; the rows stay.
        _members->setEnabled(!_busy);
        _members->show();
        return _members;
    }
    // This user's side changed (a hand-over): the heading's controls change with it.
    if (_members) _members->deleteLater();
    _memberRows.setRows(std::move(rows));
    QPointer<TeamPage> self(this);
    auto *part = new QWidget;
    auto *inner = new QVBoxLayout(part);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    std::vector<QWidget *> controls;
    if (team.isOwner) {
        auto *invite = new kit::FlatButton(
            t.t("invite"), nullptr,
            kit::FlatButton::Options{kit::AnyIcon::Source(icon::personAdd), {}, {}, 32, {}, false});
        invite->setObjectName(QStringLiteral("invite-open"));
        invite->setOnPressed([self] {
            if (self && !self->_busy && self->_hooks.invite) self->_hooks.invite(self);
        });
        controls.push_back(invite);
    }
    inner->addWidget(heading(t.t("members"), controls));
    auto *list = new kit::ModelColumn(
        _memberRows, [this](const kit::RowsModel &model, int at) { return memberRow(model.value<MemberLine>(at)); });
    std::vector<QWidget *> boxed;
    boxed.push_back(denseRow({{5, new kit::HeaderText(t.t("email"))},
                              {3, new kit::HeaderText(t.t("permission"))},
                              {3, new kit::HeaderText(t.t("status"))},
                              {4, new QWidget}},
                             {}, true));
    boxed.push_back(list);
    inner->addWidget(borderedBox(boxed, QStringLiteral("team-members")));
    _members = part;
    _membersOwner = team.isOwner;
    part->setEnabled(!_busy);
    return part;
}

std::optional<wire::TeamMemberItem> TeamPage::memberOf(const QString &id) const
{
    if (!_service || !_service->overview() || !_service->overview()->team) return std::nullopt;
    for (const auto &member : _service->overview()->team->members)
        if (q(member.id) == id) return member;
    return std::nullopt;
}

QWidget *TeamPage::memberRow(const MemberLine &line)
{
    const TeamTexts t(language());
    QPointer<TeamPage> self(this);
    const QString &email = line.email;
    if (line.kind == MemberLine::owner)
        return denseRow({{5, new kit::CellText(email)},
                         {3, new kit::CellText(line.role)},
                         {3, new kit::CellText(t.t("statusActive"), kit::CellText::muted)},
                         {4, new QWidget}},
                        QStringLiteral("member-owner"));
    auto *actions = new QWidget;
    auto *actionLine = new QHBoxLayout(actions);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(6);
    actionLine->addStretch(1);
    if (line.kind == MemberLine::invitation) {
        // Only the owner may resend or withdraw an invitation; the server refuses anyone else.
        if (line.ownerView) {
            const QString id = line.id;
            auto *resend = new kit::FlatButton(t.t("resend"), nullptr);
            resend->setObjectName(QStringLiteral("invite-resend-") + email);
            auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
            cancel->setObjectName(QStringLiteral("invite-cancel-") + email);
            resend->setOnPressed([self, id] {
                if (self && !self->_busy)
                    self->run([service = self->_service, id]() -> QCoro::Task<void> {
                        if (!service) co_return;
                        auto task = service->resendInvitation(id);
                        co_await std::move(task);
                    });
            });
            cancel->setOnPressed([self, id] {
                if (self && !self->_busy)
                    self->run([service = self->_service, id]() -> QCoro::Task<void> {
                        if (!service) co_return;
                        auto task = service->deleteInvitation(id);
                        co_await std::move(task);
                    });
            });
            actionLine->addWidget(resend);
            actionLine->addWidget(cancel);
        }
        return denseRow({{5, new kit::CellText(email)},
                         {3, new kit::CellText(line.role)},
                         {3, new kit::CellText(t.t("statusInvited"), kit::CellText::muted)},
                         {4, actions}},
                        QStringLiteral("invite-") + email);
    }
    auto *status = new QWidget;
    auto *statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(4);
    // A plain elided text: the cell text's ignored width gets no room in this inner line.
    auto *state = line.hasAccess ? new kit::ElidedText(t.t("statusActive"), kit::T::font(12.5), &kit::T::textMuted)
                                 : new kit::ElidedText(t.t("statusWaiting"), kit::T::font(12.5, 500), &kit::T::warning);
    state->setObjectName(QStringLiteral("member-status-") + email);
    statusLine->addWidget(state, 1);
    if (line.missingTwoFactor) {
        auto *shield = new kit::AnyIcon(kit::AnyIcon::Source(icon::shield), 14, &kit::T::warning);
        shield->setObjectName(QStringLiteral("member-no2fa-") + email);
        shield->setToolTip(t.t("noTwoFactor"));
        statusLine->addWidget(shield);
    }
    if (line.ownerView) {
        if (!line.hasAccess) {
            auto *grant = new kit::PrimaryButton(t.t("grantAccess"), nullptr);
            grant->setObjectName(QStringLiteral("grant-") + email);
            grant->setOnPressed([self, id = line.id] {
                if (!self || self->_busy || !self->_hooks.grant) return;
                if (const auto member = self->memberOf(id)) self->_hooks.grant(self, *member);
            });
            actionLine->addWidget(grant);
        }
        actionLine->addWidget(memberMenuButton(line));
    }
    return denseRow({{5, new kit::CellText(email)}, {3, new kit::CellText(line.role)}, {3, status}, {4, actions}},
                    QStringLiteral("member-") + email);
}

QWidget *TeamPage::memberMenuButton(const MemberLine &line)
{
    const TeamTexts t(language());
    const QString email = line.email;
    QPointer<TeamPage> self(this);
    auto *more = new kit::FlatButton(QString(), nullptr,
                                     kit::FlatButton::Options{kit::AnyIcon::Source(icon::more), {}, {}, 32, {}, false});
    more->setObjectName(QStringLiteral("member-more-") + email);
    more->setToolTip(t.t("more"));
    more->setOnPressed([self, more, id = line.id, handOverOpen = line.handOverOpen] {
        if (!self || self->_busy) return;
        const std::optional<wire::TeamMemberItem> found = self->memberOf(id);
        if (!found) return;
        const wire::TeamMemberItem member = *found;
        const TeamTexts texts(self->language());
        QMenu *menu = kit::makeMenu(more);
        if (!member.hasAccess) kit::addMenuItem(menu, QStringLiteral("decline"), texts.t("decline"));
        if (member.hasAccess && handOverOpen)
            kit::addMenuItem(menu, QStringLiteral("owner"), texts.t("makeOwner"), true,
                             QStringLiteral("owner-") + QString::fromStdString(member.email));
        kit::addMenuItem(menu, QStringLiteral("remove"), texts.t("removeFromTeam"));
        QObject::connect(menu, &QMenu::triggered, self, [self, member](QAction *action) {
            if (!self) return;
            const QString value = action->data().toString();
            if (value == QLatin1String("decline")) {
                const QString id = QString::fromStdString(member.id);
                self->run([service = self->_service, id]() -> QCoro::Task<void> {
                    if (!service) co_return;
                    auto task = service->rejectAccess(id);
                    co_await std::move(task);
                });
            } else if (value == QLatin1String("owner")) {
                if (self->_hooks.handOver) self->_hooks.handOver(self, member);
            } else if (value == QLatin1String("remove")) {
                self->askRemove(member);
            }
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater, Qt::QueuedConnection);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    return more;
}

QWidget *TeamPage::vaults(const wire::TeamOverview &overview)
{
    const TeamTexts t(language());
    const vault::AppData &data = _vault.data();
    QPointer<TeamPage> self(this);
    auto *part = new QWidget;
    auto *inner = new QVBoxLayout(part);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    std::vector<QWidget *> controls;
    if (overview.hasAccess && canCreateTeamVaults(data.vaults())) {
        auto *add = new kit::FlatButton(
            t.t("newVault"), nullptr, kit::FlatButton::Options{kit::AnyIcon::Source(icon::add), {}, {}, 32, {}, false});
        add->setObjectName(QStringLiteral("vault-new"));
        if (!_busy)
            add->setOnPressed([self] {
                if (self) self->askNewVault();
            });
        controls.push_back(add);
    }
    inner->addWidget(heading(t.t("vaults"), controls));
    std::vector<const vault::VaultRef *> shown;
    for (const auto &v : data.vaults())
        if (!v.isPersonal()) shown.push_back(&v);
    if (shown.empty()) {
        auto *none = paragraph(t.t("noSharedVaults"), 13, &kit::T::textMuted);
        none->setObjectName(QStringLiteral("team-no-vaults"));
        inner->addWidget(none);
        return part;
    }
    std::vector<QWidget *> rows;
    rows.push_back(denseRow({{5, new kit::HeaderText(t.t("name"))}, {3, new kit::HeaderText(t.t("you"))}}, {}, true));
    const vault::VaultRef *selected = nullptr;
    for (const vault::VaultRef *v : shown) {
        const QString id = v->id;
        const bool isSelected = _selectedVault == id;
        if (isSelected) selected = v;
        rows.push_back(
            denseRow({{5, new kit::CellText(vaultLabel(t, *v))}, {3, new kit::CellText(roleLabel(t, v->role))}},
                     QStringLiteral("vault-row-") + id, false, isSelected, [self, id] {
                         if (self) self->selectVault(id);
                     }));
    }
    inner->addWidget(borderedBox(rows, QStringLiteral("team-vaults")));
    if (selected && _service) {
        const QString key = QStringLiteral("vault-") + selected->id + QLatin1Char('-') +
            QString::number(selected->count);
        if (_details && _detailsKey == key) {
            _details->setOverview(overview);
        } else {
            if (_details) _details->deleteLater();
            _details = new VaultDetails(*_service, _vault, *selected, overview);
            _details->setObjectName(key);
            _detailsKey = key;
        }
        inner->addWidget(spacer(12));
        inner->addWidget(_details);
        _details->show();
    }
    return part;
}

QCoro::Task<void> TeamPage::run(std::function<QCoro::Task<void>()> action)
{
    if (_busy) co_return;
    _busy = true;
    rebuild();
    QPointer<TeamPage> self(this);
    const QString lang = language();
    std::optional<QString> failure;
    bool needsTwoFactor = false;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (const std::exception &error) {
        needsTwoFactor = refusalCode(error) == QStringLiteral("owner_totp_required");
        failure = errorText(lang, error);
    }
    if (!self) co_return;
    _busy = false;
    rebuild();
    if (needsTwoFactor) {
        auto asking = twoFactorFirst();
        co_await std::move(asking);
    } else if (failure) {
        kit::showToast(this, *failure);
    }
}

QCoro::Task<void> TeamPage::twoFactorFirst()
{
    QPointer<TeamPage> self(this);
    std::function<void()> open = [self] {
        if (self && self->_hooks.openAccountSettings) self->_hooks.openAccountSettings(self);
    };
    auto showing = twoFactorFirstDialog(this, language(), std::move(open));
    co_await std::move(showing);
}

QCoro::Task<void> TeamPage::acceptTransfer()
{
    if (!_hooks.acceptTransfer || !_service || _busy) co_return;
    _busy = true;
    rebuild();
    QPointer<TeamPage> self(this);
    auto accepting = _hooks.acceptTransfer(*_service);
    const std::optional<QString> problem = co_await std::move(accepting);
    if (!self) co_return;
    _busy = false;
    rebuild();
    const TeamTexts t(language());
    if (problem) kit::showToast(this, *problem);
    else if (_service && _service->isOwner()) kit::showToast(this, t.t("youOwnTeam"));
}

QCoro::Task<void> TeamPage::askRename()
{
    const auto &overview = _service->overview();
    if (!overview || !overview->team) co_return;
    const TeamTexts t(language());
    TextAsk ask{t.t("rename"),           t.t("name"), QString(),
                q(overview->team->name), t.t("save"), QStringLiteral("team-rename-field")};
    QPointer<TeamPage> self(this);
    auto asking = askTeamText(this, ask, language());
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed) co_return;
    const QString name = typed->trimmed();
    if (name.isEmpty()) co_return;
    auto running = run([service = _service, name]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto task = service->rename(name);
        co_await std::move(task);
    });
    co_await std::move(running);
}

QCoro::Task<void> TeamPage::askLeave()
{
    const TeamTexts t(language());
    QPointer<TeamPage> self(this);
    auto asking = kit::dialogs::confirmRemove(this, t.t("leaveTeam"), t.t("leaveText"));
    const bool sure = co_await std::move(asking);
    if (!self || !sure) co_return;
    auto running = run([service = _service]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto task = service->leave();
        co_await std::move(task);
    });
    co_await std::move(running);
}

QCoro::Task<void> TeamPage::askRemove(wire::TeamMemberItem member)
{
    const TeamTexts t(language());
    QPointer<TeamPage> self(this);
    const QString title = t.t("removeTitle", {{QStringLiteral("email"), q(member.email)}});
    auto asking = kit::dialogs::confirmRemove(this, title, t.t("removeText"));
    const bool sure = co_await std::move(asking);
    if (!self || !sure) co_return;
    const QString id = q(member.id);
    auto running = run([service = _service, id]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto task = service->removeMember(id);
        co_await std::move(task);
    });
    co_await std::move(running);
}

QCoro::Task<void> TeamPage::askNewVault()
{
    const TeamTexts t(language());
    TextAsk ask{t.t("newVault"), t.t("name"),   t.t("vaultPlaceholder"),
                QString(),       t.t("create"), QStringLiteral("vault-new-name")};
    QPointer<TeamPage> self(this);
    auto asking = askTeamText(this, ask, language());
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed || !_service) co_return;
    // The overview as it is now, after the question.
    const auto &overview = _service->overview();
    const QString name = typed->trimmed();
    if (name.isEmpty() || !overview || !overview->team) co_return;
    const QString teamId = q(overview->team->teamId);
    const QString userId = q(overview->userId);
    auto running = run([service = _service, name, teamId, userId]() -> QCoro::Task<void> {
        if (!service) co_return;
        auto task = service->createSharedVault(name, teamId, userId);
        co_await std::move(task);
    });
    co_await std::move(running);
}

} // namespace teams
