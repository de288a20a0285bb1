#include "app/teams/TransferDialog.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/teams/views/TeamIcons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace teams {

namespace {

kit::KitLabel *transferLine(const QString &text, kit::ColourRole colour, double size = 13, int weight = 400)
{
    auto *label = new kit::KitLabel(text, kit::T::font(size, weight), std::move(colour));
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    return label;
}

} // namespace

TransferForm::TransferForm(vault::AppData &data, vault::TransferSelection selection, std::optional<QString> source,
                           QString language, QWidget *parent)
    : QWidget(parent),
      _choice(std::make_unique<TransferChoice>(data, std::move(selection), std::move(source), language)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("transfer-form"));
    setFixedWidth(440);
    const TransferTexts t(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QList<kit::Choice::Option> targets;
    for (const auto &v : _choice->targets()) targets.append({v.id, _choice->label(v)});
    auto *target = new kit::Choice(t.t("to"), _choice->target() ? QVariant(_choice->target()->id) : QVariant(), targets,
                                   [this](const QVariant &value) { chooseTarget(value.toString()); });
    target->setObjectName(QStringLiteral("transfer-target"));
    column->addWidget(target);
    if (const auto copyOnly = _choice->copyOnlyLine()) {
        auto *line = transferLine(*copyOnly, &kit::T::textMuted);
        line->setObjectName(QStringLiteral("transfer-copy-only"));
        column->addWidget(line);
    } else {
        _mode = new kit::Choice(t.t("how"), _choice->move(),
                                {{true, _choice->modeLabel(true)}, {false, _choice->modeLabel(false)}},
                                [this](const QVariant &value) {
                                    _choice->chooseMove(value.toBool());
                                    refresh();
                                });
        _mode->setObjectName(QStringLiteral("transfer-mode"));
        column->addWidget(_mode);
    }
    _summary = transferLine(QString(), &kit::T::text, 13, 500);
    _summary->setObjectName(QStringLiteral("transfer-summary"));
    column->addWidget(_summary);
    _kept = transferLine(QString(), &kit::T::textMuted, 12);
    _kept->setObjectName(QStringLiteral("transfer-kept"));
    column->addWidget(_kept);
    _secrets = new QWidget;
    _secrets->setObjectName(QStringLiteral("transfer-secrets"));
    auto *secretsRow = new QHBoxLayout(_secrets);
    secretsRow->setContentsMargins(0, 0, 0, 0);
    secretsRow->setSpacing(8);
    auto *warning = new kit::AnyIcon(kit::AnyIcon::Source(icon::warning), 16, &kit::T::warning);
    secretsRow->addWidget(warning, 0, Qt::AlignTop);
    _secretsText = transferLine(QString(), &kit::T::text, 12);
    secretsRow->addWidget(_secretsText, 1);
    column->addWidget(_secrets);
    column->addStretch(1);
    _cancel = new kit::FlatButton(t.t("cancel"), nullptr);
    _cancel->setObjectName(QStringLiteral("transfer-cancel"));
    _cancel->setOnPressed([this] { kit::closeDialogWith(this, QVariant()); });
    _go = new kit::PrimaryButton(_choice->goLabel(), nullptr);
    _go->setObjectName(QStringLiteral("transfer-go"));
    refresh();
}

TransferForm::~TransferForm() = default;

std::vector<QWidget *> TransferForm::actions() const { return {_cancel, _go}; }

void TransferForm::refresh()
{
    _summary->setText(_choice->summary());
    const auto kept = _choice->keptLine();
    _kept->setText(kept.value_or(QString()));
    _kept->setVisible(kept.has_value());
    const auto secrets = _choice->secretsLine();
    _secretsText->setText(secrets.value_or(QString()));
    _secrets->setVisible(secrets.has_value());
    _go->setLabel(_choice->goLabel(), std::nullopt);
    _go->setOnPressed(_choice->canGo() ? [this] { go(); } : kit::ButtonFrame::Action());
}

void TransferForm::chooseTarget(const QString &vaultId)
{
    _choice->chooseTarget(vaultId);
    refresh();
}

void TransferForm::go()
{
    if (!_choice->apply()) return;
    kit::closeDialogWith(this, true);
}

QCoro::Task<void> showTransfer(QWidget *context, vault::AppData &data, QString language,
                               vault::TransferSelection selection, std::optional<QString> source)
{
    const TransferTexts t(language);
    auto *form = new TransferForm(data, std::move(selection), std::move(source), language);
    auto *card = new kit::DialogCard(t.t("title"), form, form->actions());
    const kit::ModalOptions modal;
    co_await kit::openDialog(context, card, modal);
}

} // namespace teams
