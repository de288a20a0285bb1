#include "app/snippets/broadcast/BroadcastDialog.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/snippets/CodeBox.h"
#include "app/snippets/service/SendToAll.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "terminal/session/TerminalSession.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace snippets {

namespace {

using kit::T;

const l10n::TextRow rows[] = {
    l10n::rowOf("title", l10n::shared::broadcastTitle),
    l10n::rowOf("review1", l10n::shared::review1),
    l10n::rowOf("reviewN", l10n::shared::reviewN),
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"sessions", "Sessions", "Sesiones", "Sessions", "Sessioni"},
    l10n::rowOf("none", l10n::shared::none),
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"review", "Review", "Revisar", "Vérifier", "Rivedi"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    l10n::rowOf("send1", l10n::shared::send1),
    l10n::rowOf("sendN", l10n::shared::sendN),
    l10n::rowOf("production1", l10n::shared::production1),
    l10n::rowOf("productionN", l10n::shared::productionN),
    {"Production", "Production", "Producción", "Production", "Produzione"},
    {"Staging", "Staging", "Preproducción", "Préproduction", "Staging"},
    {"Development", "Development", "Desarrollo", "Développement", "Sviluppo"},
};

QString text(const QString &language, const char *key, l10n::TextTable::Pairs values = {})
{
    static const l10n::TextTable table(rows);
    return table.text(language, QString::fromLatin1(key), values);
}

const char *environmentKey(vault::Environment environment)
{
    switch (environment) {
    case vault::Environment::production:
        return "Production";
    case vault::Environment::staging:
        return "Staging";
    case vault::Environment::development:
        return "Development";
    case vault::Environment::none:
        break;
    }
    return nullptr;
}

// The warning line under the list and in the review, in the danger colour; hidden while empty.
kit::KitLabel *warningLabel(const QString &warning)
{
    auto *label = new kit::KitLabel(warning, T::font(13), &T::danger);
    label->setObjectName(QStringLiteral("broadcast-warning"));
    label->setWordWrap(true);
    label->setVisible(!warning.isEmpty());
    return label;
}

} // namespace

BroadcastDialog::BroadcastDialog(BroadcastServices services, QWidget *parent) : QWidget(parent), _services(services)
{
    setObjectName(QStringLiteral("broadcast-dialog"));
    setFixedWidth(520);
    const QString language = _services.get<app::SessionTabs>().language();
    QPointer<BroadcastDialog> self(this);
    _back = new kit::FlatButton(text(language, "cancel"), [self] {
        if (!self) return;
        if (self->_review) self->review(false);
        else kit::closeDialogWith(self, QVariant());
    });
    _back->setObjectName(QStringLiteral("broadcast-back"));
    _next = new kit::PrimaryButton(text(language, "review"), nullptr);
    _next->setObjectName(QStringLiteral("broadcast-next"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

std::vector<QWidget *> BroadcastDialog::actions() const { return {_back, _next}; }

void BroadcastDialog::setTitleLabel(kit::KitLabel *label)
{
    _titleLabel = label;
    if (_titleLabel) _titleLabel->setText(title());
}

std::vector<std::shared_ptr<app::TerminalPane>> BroadcastDialog::openPanes() const
{
    std::vector<std::shared_ptr<app::TerminalPane>> out;
    for (const auto &tab : _services.get<app::SessionTabs>().allTabs())
        for (const auto &pane : tab->panes) out.push_back(pane);
    return out;
}

void BroadcastDialog::setCommand(const QString &command)
{
    const QString trimmed = command.trimmed();
    if (trimmed == _command) return;
    _command = trimmed;
    _warning = commandWarningLine(_command);
    // The step stays as it is (the field keeps its focus); only the buttons and the warning follow.
    rebuild();
}

void BroadcastDialog::choose(const std::shared_ptr<app::TerminalPane> &pane, bool chosen)
{
    std::erase_if(_chosen, [&pane](const auto &weak) { return weak.expired() || weak.lock() == pane; });
    if (chosen) _chosen.push_back(pane);
    rebuild();
}

void BroadcastDialog::review(bool on)
{
    _review = on;
    if (_body) {
        _body->hide();
        _body->deleteLater();
        _body = nullptr;
    }
    rebuild();
}

QString BroadcastDialog::title() const
{
    const QString language = _services.get<app::SessionTabs>().language();
    if (!_review) return text(language, "title");
    const int n = int(_chosen.size());
    return text(language, n == 1 ? "review1" : "reviewN", {{"n", QString::number(n)}});
}

int BroadcastDialog::productionCount() const
{
    int n = 0;
    for (const auto &weak : _chosen)
        if (const auto pane = weak.lock())
            n += kit::widgets::environmentOf(_services.get<app::OpenVault>().data(), pane->host().get()) ==
                    vault::Environment::production
                ? 1
                : 0;
    return n;
}

void BroadcastDialog::rebuild()
{
    const QString language = _services.get<app::SessionTabs>().language();
    QPointer<BroadcastDialog> self(this);
    std::erase_if(_chosen, [](const auto &weak) { return weak.expired(); });
    const int n = int(_chosen.size());
    if (_titleLabel) _titleLabel->setText(title());
    if (_review) {
        _back->setLabel(text(language, "back"), std::nullopt, 13, 500);
        _next->setLabel(text(language, n == 1 ? "send1" : "sendN", {{"n", QString::number(n)}}), std::nullopt, 13, 600);
        _next->setTone(alarm() ? kit::ButtonTone::danger : kit::ButtonTone::primary);
        _next->setOnPressed([self] {
            if (self) self->send();
        });
    } else {
        _back->setLabel(text(language, "cancel"), std::nullopt, 13, 500);
        _next->setLabel(text(language, "review"), std::nullopt, 13, 600);
        _next->setTone(kit::ButtonTone::primary);
        if (!_command.isEmpty() && n > 0)
            _next->setOnPressed([self] {
                if (self) self->review(true);
            });
        else _next->setOnPressed(nullptr);
    }
    // The compose step is made once per visit, so the field keeps what is typed and its focus.
    if (_body && !_review) {
        if (_warningLabel) {
            _warningLabel->setText(_warning);
            _warningLabel->setVisible(!_warning.isEmpty());
        }
        return;
    }
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _body = _review ? reviewStep() : composeStep();
    layout()->addWidget(_body);
}

QWidget *BroadcastDialog::composeStep()
{
    const QString language = _services.get<app::SessionTabs>().language();
    QPointer<BroadcastDialog> self(this);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    kit::Field::Options options;
    options.label = text(language, "command");
    options.value = _command;
    options.monospace = true;
    options.autofocus = true;
    auto *field = new kit::Field(options);
    field->setObjectName(QStringLiteral("broadcast-command"));
    connect(field, &kit::Field::changed, this, [self](const QString &typed) {
        if (self) self->setCommand(typed);
    });
    column->addWidget(field);
    column->addWidget(new kit::KitLabel(text(language, "sessions"), T::font(12), &T::textMuted));
    const auto panes = openPanes();
    if (panes.empty()) {
        auto *none = new kit::KitLabel(text(language, "none"), T::font(13), &T::textMuted);
        none->setObjectName(QStringLiteral("broadcast-none"));
        column->addWidget(none);
    }
    auto *list = new QScrollArea;
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setMaximumHeight(220);
    list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *rowsBox = new QWidget;
    auto *rowColumn = new QVBoxLayout(rowsBox);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(2);
    const auto &data = _services.get<app::OpenVault>().data();
    int index = 0;
    for (const auto &pane : panes) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *check = new QCheckBox(paneName(*pane, language));
        check->setFont(T::font(13));
        check->setObjectName(QStringLiteral("broadcast-pane-") + QString::number(index++));
        const bool chosen = std::any_of(_chosen.begin(), _chosen.end(),
                                        [&pane](const auto &weak) { return weak.lock() == pane; });
        check->setChecked(chosen);
        std::weak_ptr<app::TerminalPane> weak = pane;
        connect(check, &QCheckBox::toggled, this, [self, weak](bool on) {
            if (auto held = weak.lock(); self && held) self->choose(held, on);
        });
        line->addWidget(check, 1);
        const vault::Environment environment = kit::widgets::environmentOf(data, pane->host().get());
        if (const char *key = environmentKey(environment)) {
            const QColor colour = kit::widgets::environmentColour(environment).value_or(T::textMuted());
            line->addWidget(
                new kit::KitLabel(text(language, key), T::font(12, 500), kit::ColourRole([colour] { return colour; })));
        }
        rowColumn->addWidget(row);
    }
    rowColumn->addStretch(1);
    list->setWidget(rowsBox);
    rowsBox->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    list->setMinimumHeight(std::min(220, int(panes.size()) * 28));
    column->addWidget(list);
    _warningLabel = warningLabel(_warning);
    column->addWidget(_warningLabel);
    return box;
}

QWidget *BroadcastDialog::reviewStep()
{
    const QString language = _services.get<app::SessionTabs>().language();
    const auto &data = _services.get<app::OpenVault>().data();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *command = new kit::KitLabel(_command, T::monoFont(13), &T::text);
    command->setObjectName(QStringLiteral("broadcast-review-command"));
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    command->setWordWrap(true);
    auto *commandBox = new CodeBox(command);
    commandBox->setObjectName(QStringLiteral("broadcast-command-box"));
    column->addWidget(commandBox);
    for (const auto &weak : _chosen) {
        const auto pane = weak.lock();
        if (!pane) continue;
        const vault::Environment environment = kit::widgets::environmentOf(data, pane->host().get());
        const QColor colour = kit::widgets::environmentColour(environment).value_or(T::lineStrong());
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *bar = new QWidget;
        bar->setFixedSize(3, 14);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(colour.name(QColor::HexArgb)));
        line->addWidget(bar);
        line->addWidget(new kit::KitLabel(paneName(*pane, language), T::font(13), &T::text));
        if (const char *key = environmentKey(environment))
            line->addWidget(
                new kit::KitLabel(text(language, key), T::font(12), kit::ColourRole([colour] { return colour; })));
        line->addStretch(1);
        column->addWidget(row);
    }
    if (!_warning.isEmpty()) column->addWidget(warningLabel(_warning));
    if (const int production = productionCount(); production > 0) {
        auto *note = new kit::KitLabel(
            text(language, production == 1 ? "production1" : "productionN", {{"n", QString::number(production)}}),
            T::font(13, 500), &T::danger);
        note->setObjectName(QStringLiteral("broadcast-production"));
        column->addWidget(note);
    }
    return box;
}

bool BroadcastDialog::alarm() const { return productionCount() > 0 || !_warning.isEmpty(); }

void BroadcastDialog::send()
{
    std::vector<std::shared_ptr<app::TerminalPane>> chosen;
    for (const auto &weak : _chosen)
        if (auto pane = weak.lock()) chosen.push_back(pane);
    // The review step was the question; each pane's own handling of a typed command applies. The
    // chosen panes are held until the writes are done.
    [](SendServices services, std::vector<std::shared_ptr<app::TerminalPane>> held, QString line) -> QCoro::Task<void> {
        std::vector<app::TerminalPane *> panes;
        for (const auto &pane : held) panes.push_back(pane.get());
        QObject *alive = &services.get<app::SessionTabs>().lifetime();
        const SendOptions options{.reviewed = true, .silent = false};
        auto sending = sendCommandToAll(alive, services, std::move(panes), std::move(line), options);
        co_await std::move(sending);
    }(SendServices(_services), std::move(chosen), _command);
    kit::closeDialogWith(this, QVariant(true));
}

void showBroadcast(QWidget *context, BroadcastServices services)
{
    auto *dialog = new BroadcastDialog(services);
    auto *card = new kit::DialogCard(dialog->title(), dialog, dialog->actions());
    card->setObjectName(QStringLiteral("broadcast-card"));
    dialog->setTitleLabel(card->title());
    [](QWidget *context, QWidget *card) -> QCoro::Task<void> {
        auto opening = kit::openDialog(context, card);
        co_await std::move(opening);
    }(context, card);
}

} // namespace snippets
