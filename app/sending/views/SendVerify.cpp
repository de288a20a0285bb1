#include "app/sending/views/SendVerify.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "data/account/UntrustedName.h"
#include "data/sending/SendHelpers.h"
#include "data/sending/SendService.h"
#include "data/sending/SendTexts.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/SheetBar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace sending {

namespace {

kit::KitLabel *verifyLine(const QString &text, kit::ColourRole colour, const QString &key, double size = 13)
{
    auto *label = new kit::KitLabel(text, kit::T::font(size), std::move(colour));
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    label->setObjectName(key);
    return label;
}

} // namespace

VerifyForm::VerifyForm(VerifyPrompt prompt, Confirm confirm, QString language, bool sheet,
                       std::function<void(bool)> close, QWidget *parent)
    : QWidget(parent), _prompt(std::move(prompt)), _confirm(std::move(confirm)), _language(std::move(language)),
      _sheet(sheet), _close(std::move(close))
{
    setObjectName(sheet ? QStringLiteral("verify-sheet") : QStringLiteral("verify-dialog"));
    if (!sheet) setFixedWidth(440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(sheet ? 16 : 0, sheet ? 12 : 0, sheet ? 16 : 0, sheet ? 16 : 0);
    column->setSpacing(12);
    if (sheet && _prompt.warning) {
        auto *shield = verifyLine(QStringLiteral("⚠"), &kit::T::warning, QStringLiteral("verify-shield"), 22);
        column->addWidget(shield);
    }
    column->addWidget(verifyLine(_prompt.text, &kit::T::text, QStringLiteral("verify-text")));
    if (_prompt.note)
        column->addWidget(verifyLine(*_prompt.note, &kit::T::textMuted, QStringLiteral("verify-note"), 12.5));
    _ask = new keys::FingerprintAsk(_prompt.code, _prompt.email, _language, [this](bool match) {
        _matched = match;
        refresh();
    });
    _ask->setObjectName(QStringLiteral("verify-ask"));
    column->addWidget(_ask);
    _errorLabel = verifyLine(QString(), &kit::T::danger, QStringLiteral("verify-error"));
    column->addWidget(_errorLabel);
    _cancelButton = new kit::FlatButton(_prompt.cancelLabel, nullptr);
    _cancelButton->setObjectName(QStringLiteral("verify-cancel"));
    _confirmButton = new kit::PrimaryButton(_prompt.confirmLabel, nullptr);
    _confirmButton->setObjectName(QStringLiteral("verify-confirm"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_confirmButton);
    column->addLayout(buttons);
    refresh();
}

void VerifyForm::refresh()
{
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    _confirmButton->setBusy(_busy);
    _confirmButton->setOnPressed(_matched && !_busy ? kit::ButtonFrame::Action([this] { confirm(); })
                                                    : kit::ButtonFrame::Action());
    _cancelButton->setOnPressed(_busy ? kit::ButtonFrame::Action() : [this] {
        if (_close) _close(false);
    });
    _ask->setEnabledInput(!_busy);
}

QCoro::Task<void> VerifyForm::confirm()
{
    if (!_matched || _busy) co_return;
    _busy = true;
    _error.reset();
    refresh();
    QPointer<VerifyForm> self(this);
    std::optional<QString> failure;
    try {
        auto confirming = _confirm();
        co_await std::move(confirming);
    } catch (const std::exception &error) {
        failure = sendErrorText(_language, error);
    }
    if (!self) co_return;
    if (!failure) {
        if (_sheet) mobile::Haptic::success();
        if (_close) _close(true);
        co_return;
    }
    _error = failure;
    _busy = false;
    refresh();
}

QCoro::Task<bool> showVerifyPrompt(QWidget *context, VerifyPrompt prompt, VerifyForm::Confirm confirm, QString language,
                                   bool sheet)
{
    if (!context) co_return false;
    auto result = std::make_shared<bool>(false);
    if (sheet) {
        auto sheetRef = std::make_shared<QPointer<mobile::FittedSheet>>();
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const QString title = (prompt.warning ? QStringLiteral("⚠ ") : QString()) + prompt.title;
        column->addWidget(new mobile::SheetBar(title, mobile::SheetBar::Options{}));
        auto *form = new VerifyForm(std::move(prompt), std::move(confirm), language, true, [sheetRef, result](bool ok) {
            *result = ok;
            if (*sheetRef) (*sheetRef)->close();
        });
        column->addWidget(form);
        column->addStretch(1);
        mobile::FittedSheet *opened = mobile::FittedSheet::open(context, page);
        if (!opened) co_return false;
        *sheetRef = opened;
        co_await qCoro(opened, &mobile::FittedSheet::finished);
        co_return *result;
    }
    const QString title = (prompt.warning ? QStringLiteral("⚠ ") : QString()) + prompt.title;
    auto formRef = std::make_shared<QPointer<VerifyForm>>();
    auto *form = new VerifyForm(std::move(prompt), std::move(confirm), language, false, [formRef](bool ok) {
        if (*formRef) kit::closeDialogWith(*formRef, ok);
    });
    *formRef = form;
    auto *card = new kit::DialogCard(title, form, {});
    kit::ModalOptions options;
    options.dismissible = false;
    auto opening = kit::openDialog(context, card, options);
    const std::optional<QVariant> answer = co_await std::move(opening);
    co_return answer && answer->toBool();
}

void say(QWidget *context, const QString &text, bool sheet)
{
    Q_UNUSED(sheet);
    if (context) kit::showToast(context, text);
}

QCoro::Task<bool> compareCode(QWidget *context, SendService &service, QString email, QString language, bool sheet)
{
    const VT t = VT::forCode(language);
    QPointer<QWidget> where(context);
    std::optional<wire::SendKeyCheckItem> answer;
    try {
        auto checking = service.keyCheck(email);
        answer = co_await std::move(checking);
    } catch (const std::exception &error) {
        if (where) say(where, sendErrorText(language, error), sheet);
        co_return false;
    }
    if (!where) co_return false;
    VerifyPrompt prompt;
    if (answer->state == "changed") {
        prompt.title = t.t(QStringLiteral("changedTitle"));
        prompt.text = t.t(QStringLiteral("changedText"), {{"name", email}});
        prompt.warning = true;
    } else {
        prompt.title = t.t(QStringLiteral("compareTitle"), {{"name", email}});
        prompt.text = t.t(QStringLiteral("compareText"));
    }
    prompt.code = QString::fromStdString(answer->fingerprint);
    prompt.email = email;
    prompt.confirmLabel = t.t(QStringLiteral("verifiedButton"));
    prompt.cancelLabel = kit::KitTexts::of(language).cancel;
    QPointer<SendService> owner(&service);
    const QString key = QString::fromStdString(answer->keyId);
    VerifyForm::Confirm confirm = [owner, email, key]() -> QCoro::Task<void> {
        if (!owner) throw std::runtime_error("the vault was closed");
        auto trusting = owner->trust(email, key);
        co_await std::move(trusting);
    };
    auto asking = showVerifyPrompt(where, prompt, confirm, language, sheet);
    const bool ok = co_await std::move(asking);
    if (ok && where) say(where, t.t(QStringLiteral("verifiedNow"), {{"email", email}}), sheet);
    co_return ok;
}

QCoro::Task<bool> resolveKeyChanged(QWidget *context, SendService &service, wire::SendKeyChange change, QString email,
                                    std::optional<QString> sendId, QString language, bool sheet)
{
    const VT t = VT::forCode(language);
    QPointer<QWidget> where(context);
    VerifyPrompt prompt;
    prompt.code = QString::fromStdString(change.fingerprint);
    prompt.email = email;
    if (!change.changed) {
        prompt.title = t.t(QStringLiteral("compareTitle"), {{"name", email}});
        prompt.text = t.t(QStringLiteral("firstText"));
        prompt.confirmLabel = t.t(QStringLiteral("verifiedButton"));
        prompt.cancelLabel = t.t(QStringLiteral("later"));
    } else {
        prompt.title = t.t(QStringLiteral("changedTitle"));
        prompt.text = t.t(QStringLiteral("changedText"), {{"name", email}});
        prompt.note = t.t(QStringLiteral("held"));
        prompt.confirmLabel = t.t(QStringLiteral("continue"));
        prompt.cancelLabel = t.t(QStringLiteral("cancelSend"));
        prompt.warning = true;
    }
    QPointer<SendService> owner(&service);
    const QString key = QString::fromStdString(change.keyId);
    VerifyForm::Confirm confirm = [owner, email, key]() -> QCoro::Task<void> {
        if (!owner) throw std::runtime_error("the vault was closed");
        auto trusting = owner->trust(email, key);
        co_await std::move(trusting);
    };
    auto asking = showVerifyPrompt(where, prompt, confirm, language, sheet);
    const bool ok = co_await std::move(asking);
    if (!where) co_return ok;
    if (ok) {
        say(where, t.t(QStringLiteral("continued")), sheet);
        co_return true;
    }
    if (!change.changed) {
        say(where, t.t(QStringLiteral("waits")), sheet);
        co_return false;
    }
    if (!owner) co_return false;
    std::optional<QString> failure;
    try {
        auto cancelling = owner->cancelHeld(email, sendId);
        co_await std::move(cancelling);
    } catch (const std::exception &error) {
        failure = sendErrorText(language, error);
    }
    if (where) say(where, failure.value_or(t.t(QStringLiteral("cancelled"))), sheet);
    co_return false;
}

QCoro::Task<bool> resolveSenderChanged(QWidget *context, SendService &service, wire::IncomingSendItem item,
                                       QString name, QString language, bool sheet)
{
    const VT t = VT::forCode(language);
    VerifyPrompt prompt;
    prompt.title = t.t(QStringLiteral("senderTitle"), {{"name", name}});
    prompt.text = t.t(QStringLiteral("senderText"));
    prompt.code = QString::fromStdString(item.senderFingerprint.value_or(std::string()));
    // The sender's address comes from the server: shown made safe, given to the core as it came.
    const QString email = QString::fromStdString(item.email);
    prompt.email = account::untrustedText(email, 80);
    prompt.confirmLabel = t.t(QStringLiteral("continue"));
    prompt.cancelLabel = kit::KitTexts::of(language).cancel;
    prompt.warning = true;
    QPointer<SendService> owner(&service);
    const QString senderId = QString::fromStdString(item.senderRef);
    const QString key = QString::fromStdString(item.senderKey);
    VerifyForm::Confirm confirm = [owner, senderId, email, key]() -> QCoro::Task<void> {
        if (!owner) throw std::runtime_error("the vault was closed");
        auto trusting = owner->trustSender(senderId, email, key);
        co_await std::move(trusting);
    };
    auto asking = showVerifyPrompt(context, prompt, confirm, language, sheet);
    const bool ok = co_await std::move(asking);
    co_return ok;
}

QWidget *verifiedMark(std::function<QColor()> colour, const std::optional<QString> &label, const QString &language)
{
    auto *mark = new QWidget;
    mark->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *icon = new kit::KitLabel(QStringLiteral("✔"), kit::T::font(12), colour);
    icon->setAccessibleName(VT::forCode(language).t(QStringLiteral("verified")));
    row->addWidget(icon);
    if (label) {
        QFont font = kit::T::font(12);
        font.setWeight(QFont::Medium);
        row->addWidget(new kit::KitLabel(*label, font, std::move(colour)));
    }
    return mark;
}

} // namespace sending
