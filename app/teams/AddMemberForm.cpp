#include "app/teams/AddMemberForm.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/teams/TeamParts.h"
#include "data/teams/TeamActions.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/teams/VaultDetails.h"

#include <QPainter>
#include <QVBoxLayout>

namespace teams {

namespace {

// A 2 px amber line while the fingerprint loads.
class AddLoadingLine final : public QWidget {
public:
    AddLoadingLine() { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kit::T::amber());
    }
};

} // namespace

AddMemberForm::AddMemberForm(TeamService &service, vault::VaultRef vault, std::vector<wire::TeamMemberItem> candidates,
                             QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _vault(std::move(vault)), _candidates(std::move(candidates)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("add-member-form"));
    setFixedWidth(560);
    const TeamTexts t(_language);
    if (!_candidates.empty()) _user = QString::fromStdString(_candidates.front().id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QList<kit::Choice::Option> people;
    for (const auto &candidate : _candidates)
        people.append({QString::fromStdString(candidate.id), QString::fromStdString(candidate.email)});
    auto *who = new kit::Choice(t.t("email"), _user, people,
                                [this](const QVariant &value) { choose(value.toString()); });
    who->setObjectName(QStringLiteral("add-member-who"));
    column->addWidget(who);
    const QList<kit::Choice::Option> roles{{QStringLiteral("Editor"), t.t("roleEditor")},
                                           {QStringLiteral("Member"), t.t("roleViewer")}};
    auto *role = new kit::Choice(t.t("permission"), _role, roles,
                                 [this](const QVariant &value) { _role = value.toString(); });
    role->setObjectName(QStringLiteral("add-member-role"));
    column->addWidget(role);
    _askHolder = new QWidget;
    auto *askColumn = new QVBoxLayout(_askHolder);
    askColumn->setContentsMargins(0, 0, 0, 0);
    _loading = new AddLoadingLine;
    _loading->setObjectName(QStringLiteral("add-member-loading"));
    askColumn->addWidget(_loading);
    column->addWidget(_askHolder);
    _errorLabel = formErrorLine(QStringLiteral("add-member-error"));
    column->addWidget(_errorLabel);
    column->addStretch(1);
    _cancel = formCancel(this, t.t("cancel"), QStringLiteral("add-member-cancel"));
    _confirm = new kit::PrimaryButton(t.t("add"), nullptr);
    _confirm->setObjectName(QStringLiteral("add-member-confirm"));
    refresh();
    loadPrint();
}

std::vector<QWidget *> AddMemberForm::actions() const { return {_cancel, _confirm}; }

QString AddMemberForm::emailOf(const QString &userId) const
{
    for (const auto &candidate : _candidates)
        if (QString::fromStdString(candidate.id) == userId) return QString::fromStdString(candidate.email);
    return userId;
}

void AddMemberForm::choose(const QString &userId)
{
    if (userId == _user || _busy) return;
    _user = userId;
    loadPrint();
}

void AddMemberForm::refresh()
{
    _loading->setVisible(!_fingerprint);
    showFormError(_errorLabel, _error);
    if (_ask) _ask->setEnabledInput(!_busy);
    _confirm->setOnPressed(confirmable() ? kit::ButtonFrame::Action([this] { submit(); }) : kit::ButtonFrame::Action());
    _confirm->setBusy(_busy);
}

QCoro::Task<void> AddMemberForm::loadPrint()
{
    // A fresh comparison for the person now chosen.
    _fingerprint.reset();
    _matched = false;
    if (_ask) {
        _ask->hide();
        _ask->deleteLater();
        _ask = nullptr;
    }
    refresh();
    QPointer<AddMemberForm> self(this);
    const QString asked = _user;
    try {
        auto asking = teamActionHooks().memberFingerprint(asked);
        const QString print = co_await std::move(asking);
        if (!self || _user != asked) co_return;
        _fingerprint = print;
        _ask = new keys::FingerprintAsk(print, emailOf(asked), _language, [self](bool match) {
            if (!self) return;
            self->_matched = match;
            self->refresh();
        });
        _ask->setObjectName(QStringLiteral("add-member-ask-") + asked);
        _askHolder->layout()->addWidget(_ask);
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = errorText(_language, error);
    }
    refresh();
}

QCoro::Task<void> AddMemberForm::submit()
{
    if (!confirmable() || !_service) co_return;
    _busy = true;
    _error.reset();
    refresh();
    QPointer<AddMemberForm> self(this);
    auto adding = addVaultMember(*_service, _language, _vault.id, _user, _role, *_fingerprint);
    const std::optional<QString> problem = co_await std::move(adding);
    if (!self) co_return;
    if (!problem) {
        kit::closeDialogWith(this, true);
        co_return;
    }
    _busy = false;
    _error = problem;
    refresh();
}

QCoro::Task<void> showAddMemberDialog(QWidget *context, TeamService &service, vault::VaultRef vault,
                                      std::vector<wire::TeamMemberItem> candidates, QString language)
{
    const TeamTexts t(language);
    const QString title = t.t("addMemberTitle", {{QStringLiteral("vault"), vaultLabel(t, vault)}});
    auto *form = new AddMemberForm(service, std::move(vault), std::move(candidates), language);
    auto *card = new kit::DialogCard(title, form, form->actions());
    kit::ModalOptions modal;
    modal.dismissible = false;
    co_await kit::openDialog(context, card, modal);
}

} // namespace teams
