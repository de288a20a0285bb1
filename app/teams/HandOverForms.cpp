#include "app/teams/HandOverForms.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/teams/TeamForms.h"
#include "app/teams/TeamParts.h"
#include "app/teams/views/TeamIcons.h"
#include "data/teams/TeamActions.h"
#include "data/teams/TeamHandOver.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace teams {

namespace {

class LoadLine final : public QWidget {
public:
    LoadLine() { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kit::T::amber());
    }
};

} // namespace

// --- the hand-over ------------------------------------------------------------------------------

HandOverForm::HandOverForm(TeamService &service, wire::TeamMemberItem member, QString language, QWidget *parent)
    : QWidget(parent), _service(&service), _member(std::move(member)), _language(std::move(language))
{
    setObjectName(QStringLiteral("handover-form"));
    setFixedWidth(440);
    const TeamTexts t(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(formLine(t.t("handOverText"), &kit::T::textMuted));
    kit::Field::Options options;
    options.label = t.t("vaultPassword");
    options.secret = true;
    options.autofocus = true;
    auto *password = new kit::Field(options);
    password->setObjectName(QStringLiteral("handover-password"));
    connect(password, &kit::Field::changed, this, [this](const QString &text) {
        _password = text;
        refresh();
    });
    connect(password, &kit::Field::submitted, this, [this](const QString &) { send(); });
    column->addWidget(password);
    _errorLabel = formErrorLine(QStringLiteral("handover-error"), 12);
    column->addWidget(_errorLabel);
    column->addStretch(1);
    _cancel = formCancel(this, t.t("cancel"), QStringLiteral("handover-cancel-form"));
    _send = new kit::PrimaryButton(t.t("send"), nullptr);
    _send->setObjectName(QStringLiteral("handover-send"));
    refresh();
}

std::vector<QWidget *> HandOverForm::actions() const { return {_cancel, _send}; }

void HandOverForm::refresh()
{
    showFormError(_errorLabel, _error);
    _send->setOnPressed(sendable() ? kit::ButtonFrame::Action([this] { send(); }) : kit::ButtonFrame::Action());
}

QCoro::Task<void> HandOverForm::send()
{
    if (!sendable() || !_service) co_return;
    _busy = true;
    _error.reset();
    refresh();
    QPointer<HandOverForm> self(this);
    const QString name = QString::fromStdString(_member.email);
    const QString language = _language;
    Compare compare = [self, name, language](QString userId) -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto asking = showVerifyKeyDialog(self, userId, name, language);
        const bool verified = co_await std::move(asking);
        co_return verified;
    };
    auto starting = startTransfer(*_service, _language, std::move(compare), _password,
                                  QString::fromStdString(_member.id));
    const std::optional<QString> problem = co_await std::move(starting);
    if (!self) co_return;
    if (!problem) {
        kit::closeDialogWith(this, true);
        co_return;
    }
    _busy = false;
    _error = problem->isEmpty() ? std::nullopt : problem;
    refresh();
}

QCoro::Task<bool> showHandOverDialog(QWidget *context, TeamService &service, wire::TeamMemberItem member,
                                     QString language)
{
    const TeamTexts t(language);
    const QString title = t.t("handOverTitle", {{QStringLiteral("email"), QString::fromStdString(member.email)}});
    auto *form = new HandOverForm(service, std::move(member), language);
    auto *card = new kit::DialogCard(title, form, form->actions());
    const kit::ModalOptions modal;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, modal);
    co_return answer && answer->toBool();
}

// --- verifying a person's key -------------------------------------------------------------------

VerifyKeyForm::VerifyKeyForm(QString userId, QString name, QString language, QWidget *parent)
    : QWidget(parent), _userId(std::move(userId)), _name(std::move(name)), _language(std::move(language))
{
    setObjectName(QStringLiteral("verify-form"));
    setFixedWidth(560);
    const TeamTexts t(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(formLine(t.t("verifyNever"), &kit::T::textMuted));
    _askHolder = new QWidget;
    auto *askColumn = new QVBoxLayout(_askHolder);
    askColumn->setContentsMargins(0, 0, 0, 0);
    _loading = new LoadLine;
    askColumn->addWidget(_loading);
    column->addWidget(_askHolder);
    _differentNote = new TeamNote(kit::AnyIcon::Source(icon::shield), t.t("grantDifferent"),
                                  QStringLiteral("verify-different"), &kit::T::warning);
    column->addWidget(_differentNote);
    _errorLabel = formErrorLine(QStringLiteral("verify-error"));
    column->addWidget(_errorLabel);
    column->addStretch(1);
    _cancel = formCancel(this, t.t("cancel"), QStringLiteral("verify-cancel"), false);
    _notSame = new kit::FlatButton(t.t("theyAreDifferent"), nullptr);
    _notSame->setObjectName(QStringLiteral("verify-not-same"));
    _confirm = new kit::PrimaryButton(t.t("markVerifiedContinue"), nullptr, std::nullopt,
                                      kit::AnyIcon::Source(icon::shieldCheck), 32);
    _confirm->setObjectName(QStringLiteral("verify-confirm"));
    refresh();
    load();
}

std::vector<QWidget *> VerifyKeyForm::actions() const { return {_cancel, _notSame, _confirm}; }

void VerifyKeyForm::refresh()
{
    _loading->setVisible(!_fingerprint && !_error);
    _differentNote->setVisible(_different);
    showFormError(_errorLabel, _error);
    if (_ask) _ask->setEnabledInput(!_different && !_busy);
    _notSame->setOnPressed(_different ? kit::ButtonFrame::Action()
                                      : kit::ButtonFrame::Action([this] { sayDifferent(); }));
    _confirm->setOnPressed(confirmable() ? kit::ButtonFrame::Action([this] { submit(); }) : kit::ButtonFrame::Action());
}

void VerifyKeyForm::sayDifferent()
{
    _different = true;
    refresh();
}

QCoro::Task<void> VerifyKeyForm::load()
{
    QPointer<VerifyKeyForm> self(this);
    try {
        auto asking = teamActionHooks().memberFingerprint(_userId);
        const QString print = co_await std::move(asking);
        if (!self) co_return;
        _fingerprint = print;
        _ask = new keys::FingerprintAsk(print, _name, _language, [self](bool match) {
            if (!self) return;
            self->_matched = match;
            self->refresh();
        });
        _ask->setObjectName(QStringLiteral("verify-ask"));
        _askHolder->layout()->addWidget(_ask);
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = errorText(_language, error);
    }
    refresh();
}

QCoro::Task<void> VerifyKeyForm::submit()
{
    if (!confirmable()) co_return;
    _busy = true;
    _error.reset();
    refresh();
    QPointer<VerifyKeyForm> self(this);
    const QString name = _name;
    const QString language = _language;
    std::function<QCoro::Task<bool>()> confirm = [self, name, language]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        auto asking = confirmChangedMemberKey(self, name, language);
        const bool yes = co_await std::move(asking);
        co_return yes;
    };
    bool verified = false;
    std::optional<QString> failure;
    try {
        auto verifying = verifyOrReplaceMemberKey(std::move(confirm), *_fingerprint, _userId);
        verified = co_await std::move(verifying);
    } catch (const std::exception &error) {
        failure = errorText(language, error);
    }
    if (!self) co_return;
    if (verified) {
        kit::closeDialogWith(this, true);
        co_return;
    }
    _busy = false;
    _error = failure;
    refresh();
}

QCoro::Task<bool> showVerifyKeyDialog(QWidget *context, QString userId, QString name, QString language)
{
    const TeamTexts t(language);
    auto *form = new VerifyKeyForm(std::move(userId), name, language);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    scroll->setMinimumSize(580, 320);
    scroll->viewport()->setAutoFillBackground(false);
    auto *card = new kit::DialogCard(t.t("verifyTitle", {{QStringLiteral("name"), name}}), scroll, form->actions());
    kit::ModalOptions modal;
    modal.dismissible = false;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, modal);
    co_return answer && answer->toBool();
}

} // namespace teams
