#include "app/teams/TeamDialogs.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "data/teams/TeamTexts.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace teams {

QCoro::Task<std::optional<QString>> askTeamText(QWidget *context, TextAsk ask, QString language)
{
    const TeamTexts t(language);
    kit::Field::Options options;
    options.label = ask.label;
    options.hint = ask.placeholder;
    options.value = ask.initial;
    options.autofocus = true;
    auto *field = new kit::Field(options);
    field->setObjectName(ask.key.isEmpty() ? QStringLiteral("team-ask-field") : ask.key);
    field->setFixedWidth(380);
    auto typed = std::make_shared<QString>(ask.initial);
    QObject::connect(field, &kit::Field::changed, field, [typed](const QString &text) { *typed = text; });
    QObject::connect(field, &kit::Field::submitted, field,
                     [field](const QString &text) { kit::closeDialogWith(field, text); });
    auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("team-ask-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *accept = new kit::PrimaryButton(ask.accept, nullptr);
    accept->setObjectName(QStringLiteral("team-ask-accept"));
    accept->setOnPressed([accept, typed] { kit::closeDialogWith(accept, *typed); });
    auto *card = new kit::DialogCard(ask.title, field, {cancel, accept});
    const kit::ModalOptions modal;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, modal);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    const QString text = answer->toString();
    co_return text;
}

QCoro::Task<void> twoFactorFirstDialog(QWidget *context, QString language, std::function<void()> openAccountArea)
{
    const TeamTexts t(language);
    auto *close = new kit::FlatButton(t.t("close"), nullptr);
    close->setObjectName(QStringLiteral("team-2fa-close"));
    close->setOnPressed([close] { kit::closeDialogWith(close, false); });
    auto *open = new kit::PrimaryButton(t.t("openAccountArea"), nullptr);
    open->setObjectName(QStringLiteral("team-2fa-open"));
    open->setOnPressed([open] { kit::closeDialogWith(open, true); });
    QWidget *message = kit::dialogMessage(t.t("twoFactorFirstText"), 440);
    auto *card = new kit::DialogCard(t.t("twoFactorFirstTitle"), message, {close, open});
    const kit::ModalOptions modal;
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card, modal);
    if (answer && answer->toBool() && openAccountArea) openAccountArea();
}

} // namespace teams
