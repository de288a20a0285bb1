#include "app/sessions/views/ShellIntegrationDialog.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/service/ShellSetup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int contentWidth = 620 - 48;

kit::KitLabel *paragraph(const QString &text, kit::ColourRole colour, const QString &key = {})
{
    auto *label = new kit::KitLabel(text, kit::T::font(13), std::move(colour));
    label->setWordWrap(true);
    label->setFixedWidth(contentWidth);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

kit::DialogCard *setupCard(const QString &language, QWidget *view)
{
    auto *card = new kit::DialogCard(shellText(language, QStringLiteral("setupTitle")), view, {});
    card->setObjectName(QStringLiteral("shell-integration-dialog"));
    return card;
}

} // namespace

ShellIntegrationDialog::ShellIntegrationDialog(ShellSetup *setup, bool ssh, bool hasIntegration,
                                               const QString &language, QWidget *parent)
    : QWidget(parent), _setup(setup), _ssh(ssh), _hasIntegration(hasIntegration), _language(language)
{
    setFixedWidth(contentWidth);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // Queued: a button's press may change the setup, and the rebuild deletes that button.
    connect(_setup, &ShellSetup::changed, this, &ShellIntegrationDialog::rebuild, Qt::QueuedConnection);
    rebuild();
}

void ShellIntegrationDialog::closeDialog()
{
    for (QWidget *w = this; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w))
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    route->close(true);
                    return;
                }
}

void ShellIntegrationDialog::rebuild()
{
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    // Everything is built on a new page, then swapped in whole.
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(14);
    auto *content = new QVBoxLayout;
    content->setSpacing(10);
    pageColumn->addLayout(content);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    pageColumn->addLayout(buttons);
    const auto t = [&](const char *key, const QHash<QString, QString> &values = {}) {
        return shellText(_language, QString::fromLatin1(key), values);
    };
    if (_hasIntegration)
        content->addWidget(paragraph(t("setupAlready"), &kit::T::good, QStringLiteral("shell-integration-already")));
    const auto plan = _ssh ? _setup->plan() : std::nullopt;
    if (!_ssh) content->addWidget(paragraph(t("sshOnly"), &kit::T::textMuted));
    if (plan) {
        const QString file = QString::fromStdString(plan->file);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        chips->addWidget(new kit::KitLabel(t("setupShell"), kit::T::font(13, 600), &kit::T::text));
        chips->addSpacing(6);
        for (const QString &shell : _setup->shells()) {
            const bool chosen = shell == _setup->shell();
            kit::FlatButton::Options o;
            o.height = 28;
            o.colour = chosen ? &kit::T::amber : &kit::T::line;
            auto *chip = new kit::FlatButton(
                shell, _setup->busy() ? kit::ButtonFrame::Action() : [this, shell] { _setup->choose(shell); }, o);
            chip->setObjectName(QStringLiteral("shell-choice-") + shell);
            chip->setCheckable(true);
            chip->setChecked(chosen);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        content->addLayout(chips);
        content->addWidget(paragraph(
            t("setupExplain",
              {{QStringLiteral("file"), file}, {QStringLiteral("shell"), QString::fromStdString(plan->shell)}}),
            &kit::T::textMuted));
        if (_setup->shell() == QLatin1String("fish")) content->addWidget(paragraph(t("setupFish"), &kit::T::warning));
        auto *path = new kit::KitLabel(file, kit::T::monoFont(12.5, 600), &kit::T::text);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->addWidget(path);
        auto *lines = new kit::KitLabel(QString::fromStdString(plan->lines), kit::T::monoFont(12), &kit::T::text);
        lines->setObjectName(QStringLiteral("shell-integration-snippet"));
        lines->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        lines->setContentsMargins(10, 8, 10, 8);
        lines->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        auto *box = new QScrollArea;
        box->setObjectName(QStringLiteral("shell-snippet-box"));
        box->setWidget(lines);
        box->setWidgetResizable(true);
        kit::followStyleSheet(box, [] {
            return QStringLiteral(
                       "QScrollArea#shell-snippet-box { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QScrollArea#shell-snippet-box > QWidget > QWidget { background: transparent; }")
                .arg(kit::T::field().name(), kit::T::line().name());
        });
        lines->adjustSize();
        box->setFixedHeight(std::min(260, lines->sizeHint().height() + 4));
        content->addWidget(box);
        content->addWidget(new kit::KitLabel(t("setupUndo"), kit::T::font(13, 600), &kit::T::text));
        content->addWidget(paragraph(_setup->undoText(), &kit::T::textMuted));
        if (const auto &result = _setup->result())
            content->addWidget(paragraph(*result, _setup->failed() ? &kit::T::danger : &kit::T::good,
                                         QStringLiteral("shell-integration-result")));
    }
    buttons->addStretch(1);
    auto *close = new kit::FlatButton(t("setupClose"), [this] { closeDialog(); });
    close->setObjectName(QStringLiteral("shell-integration-close"));
    buttons->addWidget(close);
    if (plan) {
        const QString file = QString::fromStdString(plan->file);
        const bool busy = _setup->busy();
        kit::FlatButton::Options o;
        o.colour = &kit::T::line;
        auto *remove = new kit::FlatButton(
            t("setupRemove"), busy ? kit::ButtonFrame::Action() : [this] { _setup->apply(true); }, o);
        remove->setObjectName(QStringLiteral("shell-integration-remove"));
        buttons->addWidget(remove);
        auto *add = new kit::PrimaryButton(
            t("setupAdd", {{QStringLiteral("file"), file}}),
            busy ? kit::ButtonFrame::Action() : [this] { _setup->apply(false); });
        add->setObjectName(QStringLiteral("shell-integration-add"));
        add->setBusy(busy);
        buttons->addWidget(add);
    }
    if (QLayoutItem *old = _column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    _column->addWidget(page);
    if (hadFocus && !(QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())))
        if (QLayoutItem *last = buttons->itemAt(buttons->count() - 1); last && last->widget())
            last->widget()->setFocus(Qt::OtherFocusReason);
    adjustSize();
}

QCoro::Task<void> showShellIntegrationDialog(QWidget *context, ShellSetup *setup, bool ssh, bool hasIntegration,
                                             const QString &language)
{
    auto *view = new ShellIntegrationDialog(setup, ssh, hasIntegration, language);
    const auto card = setupCard(language, view);
    const kit::ModalOptions options;
    co_await kit::openDialog(context, card, options);
}

} // namespace app
