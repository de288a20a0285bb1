#include "app/keys/SecurityKeyDialogs.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "terminal/CT.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace keys {

namespace {

using kit::T;

constexpr char32_t kUsbIcon = 0xe1e0;
constexpr int kPinWidth = 360;
constexpr int kTouchWidth = 340;

kit::KitLabel *skLine(const QString &text, kit::ColourRole colour, const QString &name = {})
{
    auto *l = new kit::KitLabel(text, T::font(13), colour);
    l->setWordWrap(true);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

} // namespace

QCoro::Task<std::optional<QString>> askSecurityKeyPin(QWidget *context, QString language,
                                                      std::optional<QString> message, bool wrong)
{
    const terminal::CT t = terminal::CT::of(language);
    auto *body = new QWidget;
    body->setFixedWidth(kPinWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (message)
        column->addWidget(skLine(*message, kit::ColourRole(&T::text), QStringLiteral("security-key-pin-message")));
    column->addWidget(wrong ? skLine(t.t(QStringLiteral("securityKeyPinWrong")), kit::ColourRole(&T::danger),
                                     QStringLiteral("security-key-pin-wrong"))
                            : skLine(t.t(QStringLiteral("securityKeyPinText")), kit::ColourRole(&T::textMuted),
                                     QStringLiteral("security-key-pin-text")));
    kit::Field::Options pinLook;
    pinLook.label = QStringLiteral("PIN");
    pinLook.secret = true;
    pinLook.autofocus = true;
    auto *field = new kit::Field(pinLook);
    field->setObjectName(QStringLiteral("security-key-pin"));
    column->addWidget(field);
    // The PIN as typed (not trimmed); an empty field is a cancel.
    const auto typed = [field]() -> QVariant {
        const QString pin = field->text();
        return pin.isEmpty() ? QVariant() : QVariant(pin);
    };
    auto *cancel = new kit::FlatButton(kit::KitTexts::of(language).cancel, nullptr);
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *ok = new kit::PrimaryButton(kit::KitTexts::of(language).continueText, nullptr);
    ok->setObjectName(QStringLiteral("security-key-pin-ok"));
    ok->setOnPressed([ok, typed] { kit::closeDialogWith(ok, typed()); });
    QObject::connect(field, &kit::Field::submitted, ok, [ok, typed] { kit::closeDialogWith(ok, typed()); });
    auto *card = new kit::DialogCard(t.t(QStringLiteral("securityKeyPinTitle")), body, {cancel, ok});
    card->setObjectName(QStringLiteral("security-key-pin-dialog"));
    kit::ModalOptions options;
    options.guard = false; // asked while the touch prompt of the same request shows
    options.onEnter = typed;
    auto asking = kit::openDialog(context, card, options);
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    const QString pin = answer->toString();
    co_return pin.isEmpty() ? std::nullopt : std::optional<QString>(pin);
}

SecurityKeyTouchDialog::SecurityKeyTouchDialog(const QString &language, std::optional<QString> message,
                                               std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    const terminal::CT t = terminal::CT::of(language);
    setObjectName(QStringLiteral("security-key-touch"));
    setFixedWidth(kTouchWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(10);
    column->addWidget(new kit::AnyIcon(kUsbIcon, 40, kit::ColourRole(&T::amber)), 0, Qt::AlignHCenter);
    auto *title = new kit::KitLabel(t.t(QStringLiteral("securityKeyTouch")), T::font(16, QFont::DemiBold),
                                    kit::ColourRole(&T::text));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *text = skLine(message.value_or(t.t(QStringLiteral("securityKeyTouchText"))), kit::ColourRole(&T::textMuted),
                        QStringLiteral("security-key-touch-text"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    if (onCancel) {
        auto *cancel = new kit::FlatButton(kit::KitTexts::of(language).cancel, nullptr);
        cancel->setObjectName(QStringLiteral("security-key-touch-cancel"));
        // A second press changes nothing.
        auto once = std::make_shared<std::function<void()>>(std::move(onCancel));
        cancel->setOnPressed([once] {
            if (!*once) return;
            auto run = std::move(*once);
            *once = nullptr;
            run();
        });
        column->addWidget(cancel, 0, Qt::AlignHCenter);
    }
}

void showSecurityKeyTouch(QWidget *window, const QString &name, const QString &language, const QString &message,
                          const std::function<void(std::function<void()>)> &closer)
{
    auto *dialog = new SecurityKeyTouchDialog(language, message);
    auto *card = new kit::DialogCard(QString(), dialog, {});
    card->setObjectName(name);
    card->title()->hide();
    kit::ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    options.onEscape = [] {};
    QPointer<kit::ModalRoute> route = kit::pushModal(window, card, options);
    if (closer)
        closer([route] {
            if (route) route->dismiss();
        });
}

} // namespace keys
