#include "app/teams/VaultDetails.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/teams/AddMemberForm.h"
#include "app/teams/HandOverForms.h"
#include "app/teams/TeamParts.h"
#include "app/teams/views/TeamIcons.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/teams/VaultDetails.h"
#include "data/vault/AppData.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace teams {

namespace {

QString fromWireText(const std::string &text) { return QString::fromStdString(text); }

// A 2 px amber line while the members load.
class DetailsLoadingLine final : public QWidget {
public:
    DetailsLoadingLine() { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kit::T::amber());
    }
};

kit::KitLabel *detailsLine(const QString &text, kit::ColourRole colour)
{
    auto *label = new kit::KitLabel(text, kit::T::font(13), std::move(colour));
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    return label;
}

// A place in the details for a part shown only at times: the part is made when it comes and goes
// when it is no longer wanted; the place takes no room meanwhile.
QWidget *place()
{
    auto *holder = new QWidget;
    auto *line = new QVBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    holder->hide();
    return holder;
}

QWidget *present(QWidget *holder, bool wanted, const std::function<QWidget *()> &make)
{
    QWidget *part = holder->layout()->count() ? holder->layout()->itemAt(0)->widget() : nullptr;
    if (wanted && !part) {
        part = make();
        holder->layout()->addWidget(part);
    } else if (!wanted && part) {
        // It may be inside its own signal: it goes on the next turn.
        part->hide();
        part->setParent(nullptr);
        part->deleteLater();
        part = nullptr;
    }
    holder->setVisible(part);
    return part;
}

} // namespace

VaultDetails::VaultDetails(TeamService &service, app::OpenVault &vault, vault::VaultRef ref,
                           std::optional<wire::TeamOverview> overview, QWidget *parent)
    : QWidget(parent), _service(&service), _vault(vault), _ref(std::move(ref)), _overview(std::move(overview)),
      _model(new VaultDetailsModel(service, _ref.id, vault.language(), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const TeamTexts t(language());
    // The header with the owner's controls of a shared vault.
    auto *header = new QWidget;
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->addWidget(new kit::ElidedText(t.t("peopleIn", {{QStringLiteral("vault"), vaultLabel(t, _ref)}}),
                                              kit::T::font(13, 600), &kit::T::text),
                          1);
    _actions = place();
    headerLine->addWidget(_actions);
    column->addWidget(header);
    _teamNote = place();
    column->addWidget(_teamNote);
    _ownerNote = place();
    column->addWidget(_ownerNote);
    _error = place();
    column->addWidget(_error);
    _loading = place();
    column->addWidget(_loading);
    auto *box = new TeamBox;
    box->setObjectName(QStringLiteral("vault-members"));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    boxColumn->setSpacing(0);
    boxColumn->addWidget(new kit::ModelColumn(
        _rows, [this](const kit::RowsModel &rows, int at) { return memberRow(rows.value<MemberLine>(at)); }));
    _members = box;
    column->addWidget(box);
    _unverified = place();
    column->addWidget(_unverified);
    connect(_model, &VaultDetailsModel::changed, this, [this] {
        // Several notices in one turn make one pass.
        if (_queued) return;
        _queued = true;
        QTimer::singleShot(0, this, [this] {
            _queued = false;
            fill();
        });
    });
    fill();
    _model->load();
}

VaultDetails::~VaultDetails() = default;

QString VaultDetails::language() const { return _vault.language(); }

bool VaultDetails::manages() const { return managesVaults(_overview); }

void VaultDetails::setOverview(std::optional<wire::TeamOverview> overview)
{
    _overview = std::move(overview);
    fill();
}

void VaultDetails::fill()
{
    const TeamTexts t(language());
    const bool busy = _model->busy();
    const bool shared = _ref.isShared();
    const bool managing = manages();
    QPointer<VaultDetails> self(this);
    if (QWidget *actions = present(_actions, managing && shared, [&] {
            auto *both = new QWidget;
            auto *line = new QHBoxLayout(both);
            line->setContentsMargins(0, 0, 0, 0);
            kit::FlatButton::Options addLook;
            addLook.icon = kit::AnyIcon::Source(icon::personAdd);
            auto *add = new kit::FlatButton(
                t.t("addPerson"),
                [self] {
                    if (self) self->addMember();
                },
                addLook);
            add->setObjectName(QStringLiteral("vault-add-member"));
            auto *remove = new kit::FlatButton(
                t.t("deleteVault"),
                [self] {
                    if (self) self->deleteVault();
                },
                kit::FlatButton::tinted(&kit::T::danger));
            remove->setObjectName(QStringLiteral("vault-delete"));
            line->addWidget(add);
            line->addWidget(remove);
            return both;
        }))
        actions->setEnabled(!busy);
    const auto note = [&](QWidget *holder, bool wanted, const char *text, kit::ColourRole colour, const char *key) {
        present(holder, wanted, [&] {
            auto *label = detailsLine(t.t(text), std::move(colour));
            label->setObjectName(QLatin1String(key));
            return label;
        });
    };
    note(_teamNote, _ref.isTeamDefault(), "teamVaultNote", &kit::T::textMuted, "vault-team-note");
    note(_ownerNote, !_ref.isTeamDefault() && shared && !managing, "ownerManagesVault", &kit::T::textMuted,
         "vault-owner-manages");
    note(_unverified, _vault.data().unverified.contains(_ref.id), "unverifiedVault", &kit::T::warning,
         "vault-unverified-note");
    const auto &error = _model->error();
    if (auto *shown = static_cast<kit::KitLabel *>(present(_error, error.has_value(), [] {
            auto *label = detailsLine(QString(), &kit::T::danger);
            label->setObjectName(QStringLiteral("vault-error"));
            return label;
        })))
        shown->setText(*error);
    present(_loading, (!_model->members() && !error) || busy, [] {
        auto *loading = new DetailsLoadingLine;
        loading->setObjectName(QStringLiteral("vault-loading"));
        return loading;
    });
    std::vector<kit::RowsModel::Row> rows;
    if (const auto &members = _model->members()) {
        const QString me = _overview ? fromWireText(_overview->userId) : QString();
        for (const auto &member : *members) {
            MemberLine line;
            line.user = fromWireText(member.user);
            line.email = fromWireText(member.email);
            line.key = fromWireText(member.field3);
            line.role = fromWireText(member.role);
            const bool owner = line.role == QLatin1String("Owner");
            line.choosable = managing && !owner;
            line.removable = managing && shared && !owner && line.user != me;
            rows.push_back({line.user, QVariant::fromValue(line)});
        }
    }
    _rows.setRows(std::move(rows));
    // A change that runs holds every control back; the rows stay as they are.
    for (auto *choice : _members->findChildren<kit::Choice *>()) choice->setEnabled(!busy);
    for (auto *remove : _members->findChildren<kit::FlatButton *>()) remove->setEnabled(!busy);
    _members->setVisible(_model->members().has_value());
}

QWidget *VaultDetails::memberRow(const MemberLine &line)
{
    const TeamTexts t(language());
    QPointer<VaultDetails> self(this);
    const bool busy = _model->busy();
    QWidget *permission = nullptr;
    if (!line.choosable) {
        permission = new kit::CellText(roleLabel(t, line.role), kit::CellText::muted);
    } else {
        const QList<kit::Choice::Option> roles{{QStringLiteral("Editor"), t.t("roleEditor")},
                                               {QStringLiteral("Member"), t.t("roleViewer")}};
        auto *choice = new kit::Choice(QString(), line.role, roles,
                                       [self, userId = line.user, role = line.role](const QVariant &value) {
                                           if (!self || value.toString() == role) return;
                                           self->_model->setRole(userId, value.toString());
                                       });
        choice->setObjectName(QStringLiteral("vault-role-") + line.email);
        choice->setMinimumWidth(130);
        choice->setEnabled(!busy);
        permission = choice;
    }
    auto *removeCell = new QWidget;
    auto *removeLine = new QHBoxLayout(removeCell);
    removeLine->setContentsMargins(0, 0, 0, 0);
    removeLine->addStretch(1);
    if (line.removable) {
        kit::FlatButton::Options look;
        look.icon = kit::AnyIcon::Source(icon::cancel);
        look.height = 26;
        auto *remove = new kit::FlatButton(QString(), nullptr, look);
        remove->setObjectName(QStringLiteral("vault-remove-") + line.email);
        remove->setToolTip(t.t("remove"));
        remove->setEnabled(!busy);
        remove->setOnPressed([self, user = line.user] {
            if (!self || !self->_model->members()) return;
            for (const auto &member : *self->_model->members())
                if (fromWireText(member.user) == user) {
                    self->removeMember(member);
                    return;
                }
        });
        removeLine->addWidget(remove);
    }
    kit::DenseRow::Options options;
    auto *row = new kit::DenseRow({{5, new kit::CellText(line.email)},
                                   {3, new kit::CellText(line.key, kit::CellText::mono | kit::CellText::muted)},
                                   {3, permission},
                                   {2, removeCell}},
                                  options);
    row->setObjectName(QStringLiteral("vault-member-") + line.email);
    return row;
}

QCoro::Task<bool> VaultDetails::verifyKey(QString userId)
{
    const QString name = _model->nameOf(userId);
    auto asking = showVerifyKeyDialog(this, userId, name, language());
    const bool verified = co_await std::move(asking);
    co_return verified;
}

QCoro::Task<void> VaultDetails::removeMember(wire::VaultMemberItem member)
{
    if (_model->busy()) co_return;
    const TeamTexts t(language());
    QPointer<VaultDetails> self(this);
    const QString title = t.t("removeFromVaultTitle", {{QStringLiteral("email"), fromWireText(member.email)}});
    auto asking = kit::dialogs::confirmRemove(this, title, t.t("removeFromVaultText"));
    const bool sure = co_await std::move(asking);
    if (!self || !sure) co_return;
    VaultDetailsModel::Verify verify = [self](QString userId) -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto checking = self->verifyKey(userId);
        const bool verified = co_await std::move(checking);
        co_return verified;
    };
    auto removing = _model->removeMember(fromWireText(member.user), std::move(verify));
    co_await std::move(removing);
}

QCoro::Task<void> VaultDetails::deleteVault()
{
    if (_model->busy()) co_return;
    const TeamTexts t(language());
    QPointer<VaultDetails> self(this);
    const QString title = t.t("deleteVaultTitle", {{QStringLiteral("vault"), vaultLabel(t, _ref)}});
    auto asking = kit::dialogs::confirmRemove(this, title, t.t("deleteVaultText"));
    const bool sure = co_await std::move(asking);
    if (!self || !sure) co_return;
    auto deleting = _model->deleteVault();
    co_await std::move(deleting);
}

QCoro::Task<void> VaultDetails::addMember()
{
    if (_model->busy() || !_service) co_return;
    const TeamTexts t(language());
    std::vector<wire::TeamMemberItem> candidates = addCandidates(_overview, _model->members());
    if (candidates.empty()) {
        _model->setError(t.t("everyoneInVault"));
        co_return;
    }
    QPointer<VaultDetails> self(this);
    auto showing = showAddMemberDialog(this, *_service, _ref, std::move(candidates), language());
    co_await std::move(showing);
    if (!self) co_return;
    auto loading = _model->load();
    co_await std::move(loading);
}

} // namespace teams
