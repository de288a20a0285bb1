#include "app/keys/GenerateKeyDialog.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "data/keys/KeyTexts.h"

#include <QComboBox>
#include <QVBoxLayout>
#include <QVariantMap>

namespace keys {

QCoro::Task<std::optional<GenerateChoice>> askGenerate(QWidget *context, QString language)
{
    using kit::T;
    const KeyTexts t(language);
    auto *content = new QWidget;
    content->setFixedWidth(400);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(kit::dialogMessage(t.t("generateText"), 400));
    kit::Field::Options nameOptions;
    nameOptions.label = t.t("name");
    nameOptions.autofocus = true;
    auto *name = new kit::Field(nameOptions);
    name->setObjectName(QStringLiteral("generate-name"));
    column->addWidget(name);
    column->addWidget(new kit::KitLabel(t.t("keyType"), T::font(12, 500), &T::textMuted));
    auto *kind = new QComboBox;
    kind->setObjectName(QStringLiteral("generate-kind"));
    for (const KeyKind &k : keyKinds) kind->addItem(QString::fromLatin1(k.label), QString::fromLatin1(k.id));
    column->addWidget(kind);
    kit::Field::Options passOptions;
    passOptions.label = t.t("passphraseOptional");
    passOptions.secret = true;
    auto *passphrase = new kit::Field(passOptions);
    passphrase->setObjectName(QStringLiteral("generate-passphrase"));
    column->addWidget(passphrase);

    const auto value = [name, kind, passphrase] {
        QVariantMap m;
        m[QStringLiteral("label")] = name->text();
        m[QStringLiteral("kind")] = kind->currentData().toString();
        m[QStringLiteral("passphrase")] = passphrase->text();
        return QVariant(m);
    };
    auto *cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("generate-cancel"));
    cancel->setOnPressed([cancel] { kit::closeDialogWith(cancel, QVariant()); });
    auto *generate = new kit::PrimaryButton(t.t("generate"), nullptr);
    generate->setObjectName(QStringLiteral("generate-create"));
    generate->setOnPressed([generate, value] { kit::closeDialogWith(generate, value()); });
    auto *card = new kit::DialogCard(t.t("generateKey"), content, {cancel, generate});
    card->setObjectName(QStringLiteral("generate-dialog"));
    kit::ModalOptions options;
    options.onEnter = value;
    auto dialog = kit::openDialog(context, card, options);
    const std::optional<QVariant> answer = co_await std::move(dialog);
    if (!answer || !answer->isValid()) co_return std::nullopt;
    const QVariantMap m = answer->toMap();
    GenerateChoice choice;
    choice.label = m.value(QStringLiteral("label")).toString();
    choice.kind = m.value(QStringLiteral("kind")).toString();
    const QString pass = m.value(QStringLiteral("passphrase")).toString();
    if (!pass.isEmpty()) choice.passphrase = pass;
    co_return choice;
}

} // namespace keys
