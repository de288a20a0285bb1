#pragma once

// The fingerprint check before a copy leaves for a person, and when a sender's key changed: the
// prompt (a desktop dialog or a phone sheet) that asks for three groups of the other person's
// fingerprint and confirms only on a match, and the three flows that raise it. Messages are
// toasts on both forms (the desktop's snack bars are the kit's toasts). And the seal of a
// verified person that both forms' lists show.

#include "core_api/wire/records/SendRecords.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kit {
class ButtonFrame;
class KitLabel;
} // namespace kit
namespace keys {
class FingerprintAsk;
}

namespace sending {

class SendService;

struct VerifyPrompt {
    QString title;
    QString text;
    QString code;
    QString email;
    std::optional<QString> note;
    QString confirmLabel;
    QString cancelLabel;
    bool warning = false;
};

// The prompt's content: text, note, the check control, the error and the two buttons. It closes
// its dialog or sheet through `close` with whether the confirmation succeeded.
class VerifyForm final : public QWidget {
    Q_OBJECT

public:
    using Confirm = std::function<QCoro::Task<void>()>;
    VerifyForm(VerifyPrompt prompt, Confirm confirm, QString language, bool sheet, std::function<void(bool)> close,
               QWidget *parent = nullptr);

    keys::FingerprintAsk *ask() const { return _ask; }
    kit::ButtonFrame *confirmButton() const { return _confirmButton; }
    bool matched() const { return _matched; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<void> confirm();

private:
    void refresh();

    VerifyPrompt _prompt;
    Confirm _confirm;
    QString _language;
    bool _sheet;
    std::function<void(bool)> _close;
    bool _matched = false;
    bool _busy = false;
    std::optional<QString> _error;
    keys::FingerprintAsk *_ask = nullptr;
    kit::KitLabel *_errorLabel = nullptr;
    kit::ButtonFrame *_confirmButton = nullptr;
    kit::ButtonFrame *_cancelButton = nullptr;
};

QCoro::Task<bool> showVerifyPrompt(QWidget *context, VerifyPrompt prompt, VerifyForm::Confirm confirm, QString language,
                                   bool sheet);
// A short message over the context's window.
void say(QWidget *context, const QString &text, bool sheet);

QCoro::Task<bool> compareCode(QWidget *context, SendService &service, QString email, QString language,
                              bool sheet = false);
QCoro::Task<bool> resolveKeyChanged(QWidget *context, SendService &service, wire::SendKeyChange change, QString email,
                                    std::optional<QString> sendId, QString language, bool sheet = false);
QCoro::Task<bool> resolveSenderChanged(QWidget *context, SendService &service, wire::IncomingSendItem item,
                                       QString name, QString language, bool sheet);

// A check-mark seal in the colour, with the label after it when one is given.
QWidget *verifiedMark(std::function<QColor()> colour, const std::optional<QString> &label, const QString &language);

} // namespace sending
