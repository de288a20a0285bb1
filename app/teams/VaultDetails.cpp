#include "app/teams/VaultDetails.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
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

} // namespace

VaultDetails::VaultDetails(TeamService &service, app::OpenVault &vault, vault::VaultRef ref,
                           std::optional<wire::TeamOverview> overview, QWidget *parent)
    : QWidget(parent), _service(&service), _vault(vault), _ref(std::move(ref)), _overview(std::move(overview)),
      _model(new VaultDetailsModel(service, _ref.id, vault.language(), this))
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(8);
    connect(_model, &VaultDetailsModel::changed, this, [this] {
        // Several notices in one turn make one rebuild.
        if (_queued) return;
        _queued = true;
        QTimer::singleShot(0, this, [this] {
            _queued = false;
            rebuild();
        });
    });
    rebuild();
    _model->load();
}

VaultDetails::~VaultDetails() = default;

QString VaultDetails::language() const { return _vault.language(); }

bool VaultDetails::manages() const { return managesVaults(_overview); }

void VaultDetails::setOverview(std::optional<wire::TeamOverview> overview)
{
    _overview = std::move(overview);
    rebuild();
}

void VaultDetails::rebuild()
{
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const TeamTexts t(language());
    QPointer<VaultDetails> self(this);
    const bool busy = _model->busy();
    const bool shared = _ref.isShared();
    const bool managing = manages();
    // The header with the owner's controls of a shared vault.
    auto *header = new QWidget;
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->addWidget(new kit::ElidedText(t.t("peopleIn", {{QStringLiteral("vault"), vaultLabel(t, _ref)}}),
                                              kit::T::font(13, 600), &kit::T::text),
                          1);
    if (managing && shared) {
        kit::FlatButton::Options addLook;
        addLook.icon = kit::AnyIcon::Source(icon::personAdd);
        auto *add = new kit::FlatButton(t.t("addPerson"), nullptr, addLook);
        add->setObjectName(QStringLiteral("vault-add-member"));
        auto *remove = new kit::FlatButton(t.t("deleteVault"), nullptr, kit::FlatButton::tinted(&kit::T::danger));
        remove->setObjectName(QStringLiteral("vault-delete"));
        if (!busy) {
            add->setOnPressed([self] {
                if (self) self->addMember();
            });
            remove->setOnPressed([self] {
                if (self) self->deleteVault();
            });
        }
        headerLine->addWidget(add);
        headerLine->addWidget(remove);
    }
    _column->addWidget(header);
    if (_ref.isTeamDefault()) {
        auto *note = detailsLine(t.t("teamVaultNote"), &kit::T::textMuted);
        note->setObjectName(QStringLiteral("vault-team-note"));
        _column->addWidget(note);
    } else if (shared && !managing) {
        auto *note = detailsLine(t.t("ownerManagesVault"), &kit::T::textMuted);
        note->setObjectName(QStringLiteral("vault-owner-manages"));
        _column->addWidget(note);
    }
    if (const auto &error = _model->error()) {
        auto *label = detailsLine(*error, &kit::T::danger);
        label->setObjectName(QStringLiteral("vault-error"));
        _column->addWidget(label);
    }
    if ((!_model->members() && !_model->error()) || busy) {
        auto *loading = new DetailsLoadingLine;
        loading->setObjectName(QStringLiteral("vault-loading"));
        _column->addWidget(loading);
    }
    if (const auto &members = _model->members()) {
        std::vector<QWidget *> rows;
        const QString me = _overview ? fromWireText(_overview->userId) : QString();
        for (const auto &member : *members) {
            const QString email = fromWireText(member.email);
            const QString role = fromWireText(member.role);
            const bool owner = role == QLatin1String("Owner");
            QWidget *permission = nullptr;
            if (!managing || owner) {
                permission = new kit::CellText(roleLabel(t, role), kit::CellText::muted);
            } else {
                const QString userId = fromWireText(member.user);
                const QList<kit::Choice::Option> roles{{QStringLiteral("Editor"), t.t("roleEditor")},
                                                       {QStringLiteral("Member"), t.t("roleViewer")}};
                auto *choice = new kit::Choice(QString(), role, roles, [self, userId, role](const QVariant &value) {
                    if (!self || value.toString() == role) return;
                    self->_model->setRole(userId, value.toString());
                });
                choice->setObjectName(QStringLiteral("vault-role-") + email);
                choice->setMinimumWidth(130);
                choice->setEnabled(!busy);
                permission = choice;
            }
            auto *removeCell = new QWidget;
            auto *removeLine = new QHBoxLayout(removeCell);
            removeLine->setContentsMargins(0, 0, 0, 0);
            removeLine->addStretch(1);
            if (managing && shared && !owner && fromWireText(member.user) != me) {
                kit::FlatButton::Options look;
                look.icon = kit::AnyIcon::Source(icon::cancel);
                look.height = 26;
                auto *remove = new kit::FlatButton(QString(), nullptr, look);
                remove->setObjectName(QStringLiteral("vault-remove-") + email);
                remove->setToolTip(t.t("remove"));
                if (!busy)
                    remove->setOnPressed([self, member] {
                        if (self) self->removeMember(member);
                    });
                removeLine->addWidget(remove);
            }
            kit::DenseRow::Options options;
            auto *row = new kit::DenseRow(
                {{5, new kit::CellText(email)},
                 {3, new kit::CellText(fromWireText(member.field3), kit::CellText::mono | kit::CellText::muted)},
                 {3, permission},
                 {2, removeCell}},
                options);
            row->setObjectName(QStringLiteral("vault-member-") + email);
            rows.push_back(row);
        }
        auto *box = new TeamBox;
        box->setObjectName(QStringLiteral("vault-members"));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(1, 1, 1, 1);
        boxColumn->setSpacing(0);
        for (QWidget *row : rows) boxColumn->addWidget(row);
        _column->addWidget(box);
    }
    if (_vault.data().unverified.contains(_ref.id)) {
        auto *note = detailsLine(t.t("unverifiedVault"), &kit::T::warning);
        note->setObjectName(QStringLiteral("vault-unverified-note"));
        _column->addWidget(note);
    }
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
