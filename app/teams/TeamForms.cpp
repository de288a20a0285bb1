#include "app/teams/TeamForms.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/teams/TeamParts.h"
#include "app/teams/views/TeamIcons.h"
#include "data/account/UntrustedName.h"
#include "data/teams/TeamActions.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace teams {

namespace {

// A 2 px amber line while something loads or runs.
class BusyLine final : public QWidget {
public:
    BusyLine() { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kit::T::amber());
    }
};

QList<kit::Choice::Option> roleOptions(const TeamTexts &t)
{
    return {{QStringLiteral("Editor"), t.t("roleEditor")}, {QStringLiteral("Member"), t.t("roleViewer")}};
}

} // namespace

// --- inviting ----------------------------------------------------------------------------------

InviteForm::InviteForm(TeamService &service, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language))
{
    setObjectName(QStringLiteral("invite-form"));
    setFixedWidth(420);
    const TeamTexts t(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    kit::Field::Options options;
    options.label = t.t("email");
    options.hint = t.t("invitePlaceholder");
    options.autofocus = true;
    auto *email = new kit::Field(options);
    email->setObjectName(QStringLiteral("invite-email"));
    connect(email, &kit::Field::changed, this, [this](const QString &text) { _email = text; });
    connect(email, &kit::Field::submitted, this, [this](const QString &) { send(); });
    column->addWidget(email);
    auto *role = new kit::Choice(t.t("permission"), _role, roleOptions(t),
                                 [this](const QVariant &value) { _role = value.toString(); });
    role->setObjectName(QStringLiteral("invite-role"));
    column->addWidget(role);
    column->addWidget(formLine(t.t("inviteNote"), &kit::T::textMuted));
    _errorLabel = formErrorLine(QStringLiteral("invite-error"));
    column->addWidget(_errorLabel);
    column->addStretch(1);
    _cancel = formCancel(this, t.t("cancel"), QStringLiteral("invite-cancel"));
    _send = new kit::PrimaryButton(t.t("send"), nullptr);
    _send->setObjectName(QStringLiteral("invite-send"));
    refresh();
}

std::vector<QWidget *> InviteForm::actions() const { return {_cancel, _send}; }

void InviteForm::refresh()
{
    showFormError(_errorLabel, _error);
    _send->setOnPressed(_busy ? kit::ButtonFrame::Action() : [this] { send(); });
    _send->setBusy(_busy);
}

QCoro::Task<void> InviteForm::send()
{
    if (_busy || !_service) co_return;
    const TeamTexts t(_language);
    const QString email = _email.trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        _error = t.t("enterEmail");
        refresh();
        co_return;
    }
    _busy = true;
    _error.reset();
    refresh();
    QPointer<InviteForm> self(this);
    auto sending = inviteMember(*_service, _language, email, _role);
    const std::optional<QString> problem = co_await std::move(sending);
    if (!self) co_return;
    if (!problem) {
        kit::closeDialogWith(this, true);
        co_return;
    }
    _busy = false;
    _error = problem;
    refresh();
}

QCoro::Task<void> showInviteDialog(QWidget *context, TeamService &service, QString language)
{
    const TeamTexts t(language);
    auto *form = new InviteForm(service, language);
    auto *card = new kit::DialogCard(t.t("invite"), form, form->actions());
    const kit::ModalOptions modal;
    co_await kit::openDialog(context, card, modal);
}

// --- granting access ---------------------------------------------------------------------------

GrantForm::GrantForm(TeamService &service, const vault::AppData &data, wire::TeamMemberItem member, QString language,
                     QWidget *parent)
    : QWidget(parent), _service(&service), _member(std::move(member)), _language(std::move(language))
{
    setObjectName(QStringLiteral("grant-form"));
    setFixedWidth(620);
    const TeamTexts t(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(formLine(t.t("grantWhy"), &kit::T::textMuted));
    _askHolder = new QWidget;
    auto *askColumn = new QVBoxLayout(_askHolder);
    askColumn->setContentsMargins(0, 0, 0, 0);
    _loading = new BusyLine;
    _loading->setObjectName(QStringLiteral("grant-loading"));
    askColumn->addWidget(_loading);
    column->addWidget(_askHolder);
    _differentNote = new TeamNote(kit::AnyIcon::Source(icon::shield), t.t("grantDifferent"),
                                  QStringLiteral("grant-different"), &kit::T::warning);
    column->addWidget(_differentNote);
    auto *role = new kit::Choice(t.t("permissionOnTeam"), _role, roleOptions(t),
                                 [this](const QVariant &value) { _role = value.toString(); });
    role->setObjectName(QStringLiteral("grant-role"));
    column->addWidget(role);
    // The other shared vaults the user may write in.
    QList<kit::Choice::Option> vaultOptions{{QString(), t.t("noAccess")}};
    vaultOptions.append(roleOptions(t));
    bool headed = false;
    for (const auto &v : data.vaults()) {
        if (!v.isShared() || !v.canWrite()) continue;
        if (!headed) {
            column->addWidget(new kit::ElidedText(t.t("otherVaults"), kit::T::font(12, 600), &kit::T::textMuted));
            headed = true;
        }
        const QString id = v.id;
        _vaultOrder.push_back(id);
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new kit::ElidedText(vaultLabel(t, v), kit::T::font(13), &kit::T::text), 1);
        auto *choice = new kit::Choice(QString(), QString(), vaultOptions, [this, id](const QVariant &value) {
            if (value.toString().isEmpty()) _vaultRoles.erase(id);
            else _vaultRoles[id] = value.toString();
        });
        choice->setObjectName(QStringLiteral("grant-vault-") + id);
        choice->setFixedWidth(160);
        row->addWidget(choice);
        column->addWidget(line);
    }
    _passwordPart = new QWidget;
    auto *passwordColumn = new QVBoxLayout(_passwordPart);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(4);
    kit::Field::Options passwordOptions;
    passwordOptions.label = t.t("vaultPassword");
    passwordOptions.secret = true;
    auto *password = new kit::Field(passwordOptions);
    password->setObjectName(QStringLiteral("grant-password"));
    connect(password, &kit::Field::changed, this, [this](const QString &text) {
        _password = text;
        refresh();
    });
    passwordColumn->addWidget(password);
    passwordColumn->addWidget(formLine(t.t("staysHere"), &kit::T::textMuted, 12));
    column->addWidget(_passwordPart);
    _errorLabel = formErrorLine(QStringLiteral("grant-error"));
    column->addWidget(_errorLabel);
    _busyLine = new BusyLine;
    column->addWidget(_busyLine);
    column->addStretch(1);
    _cancel = formCancel(this, t.t("cancel"), QStringLiteral("grant-cancel"));
    _notSame = new kit::FlatButton(t.t("theyAreDifferent"), nullptr);
    _notSame->setObjectName(QStringLiteral("grant-not-same"));
    _confirm = new kit::PrimaryButton(t.t("markVerifiedGrant"), nullptr, std::nullopt,
                                      kit::AnyIcon::Source(icon::shieldCheck), 32);
    _confirm->setObjectName(QStringLiteral("grant-confirm"));
    refresh();
    loadFingerprint();
}

std::vector<QWidget *> GrantForm::actions() const { return {_cancel, _notSame, _confirm}; }

bool GrantForm::confirmable() const
{
    const bool passwordReady = (_service && _service->passwordFresh()) || !_password.isEmpty();
    return _fingerprint && _matched && !_different && passwordReady && !_busy;
}

void GrantForm::refresh()
{
    _loading->setVisible(!_fingerprint);
    _differentNote->setVisible(_different);
    _passwordPart->setVisible(!(_service && _service->passwordFresh()));
    showFormError(_errorLabel, _error);
    _busyLine->setVisible(_busy);
    if (_ask) _ask->setEnabledInput(!_different && !_busy);
    // Once the user said the groups differ, only cancelling is left.
    _notSame->setOnPressed(_different ? kit::ButtonFrame::Action()
                                      : kit::ButtonFrame::Action([this] { sayDifferent(); }));
    _confirm->setOnPressed(confirmable() ? kit::ButtonFrame::Action([this] { submit(); }) : kit::ButtonFrame::Action());
}

void GrantForm::sayDifferent()
{
    _different = true;
    refresh();
}

QCoro::Task<void> GrantForm::loadFingerprint()
{
    QPointer<GrantForm> self(this);
    const QString memberId = QString::fromStdString(_member.id);
    try {
        auto asking = teamActionHooks().memberFingerprint(memberId);
        const QString print = co_await std::move(asking);
        if (!self) co_return;
        _fingerprint = print;
        showFingerprint();
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = errorText(_language, error);
    }
    refresh();
}

void GrantForm::showFingerprint()
{
    QPointer<GrantForm> self(this);
    _ask = new keys::FingerprintAsk(*_fingerprint, QString::fromStdString(_member.email), _language,
                                    [self](bool match) {
                                        if (!self) return;
                                        self->_matched = match;
                                        self->refresh();
                                    });
    _ask->setObjectName(QStringLiteral("grant-ask"));
    _askHolder->layout()->addWidget(_ask);
}

QCoro::Task<void> GrantForm::submit()
{
    if (!confirmable() || !_service) co_return;
    _busy = true;
    _error.reset();
    refresh();
    QPointer<GrantForm> self(this);
    GrantRequest request;
    request.memberId = QString::fromStdString(_member.id);
    request.fingerprint = *_fingerprint;
    request.password = _password;
    request.teamRole = _role;
    for (const QString &id : _vaultOrder)
        if (const auto found = _vaultRoles.find(id); found != _vaultRoles.end())
            request.grants.emplace_back(id, found->second);
    const QString name = QString::fromStdString(_member.email);
    const QString language = _language;
    std::function<QCoro::Task<bool>()> question = [self, name, language]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto asking = confirmChangedMemberKey(self, name, language);
        const bool yes = co_await std::move(asking);
        co_return yes;
    };
    auto granting = grantAccess(*_service, _language, std::move(question), std::move(request));
    const std::optional<QString> problem = co_await std::move(granting);
    if (!self) co_return;
    if (!problem) {
        kit::closeDialogWith(this, true);
        co_return;
    }
    _busy = false;
    _error = problem->isEmpty() ? std::nullopt : problem;
    refresh();
}

QCoro::Task<void> showGrantDialog(QWidget *context, TeamService &service, const vault::AppData &data,
                                  wire::TeamMemberItem member, QString language)
{
    const TeamTexts t(language);
    const QString title = t.t("grantTitle", {{QStringLiteral("email"), QString::fromStdString(member.email)}});
    auto *form = new GrantForm(service, data, std::move(member), language);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    scroll->setMinimumSize(640, 420);
    scroll->viewport()->setAutoFillBackground(false);
    auto *card = new kit::DialogCard(title, scroll, form->actions());
    kit::ModalOptions modal;
    modal.dismissible = false;
    co_await kit::openDialog(context, card, modal);
}

QCoro::Task<bool> confirmChangedMemberKey(QWidget *context, QString name, QString language)
{
    const TeamTexts t(language);
    auto asking = kit::dialogs::askYesNo(context, t.t("keyChangedTitle"),
                                         t.t("keyChangedText", {{QStringLiteral("name"), name}}), t.t("useNewKey"),
                                         kit::dialogs::Danger::yes);
    const bool yes = co_await std::move(asking);
    co_return yes;
}

} // namespace teams
