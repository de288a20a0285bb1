#include "mobile/snippets/BroadcastSheet.h"

#include "app/kit/IconFont.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "app/snippets/service/SendToAll.h"
#include "data/Labels.h"
#include "data/vault/AppData.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/snippets/PhoneSnippetTexts.h"
#include "terminal/session/TerminalSession.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mobile::snippets {

namespace {

constexpr char32_t kChecked = 0xe86c;   // check_circle
constexpr char32_t kUnchecked = 0xe836; // radio_button_unchecked

QString sheetCount(const QString &language, const char *one, const char *many, qint64 n)
{
    return PhoneSnippetTexts(language).t(n == 1 ? one : many, {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace

BroadcastSheet::BroadcastSheet(Services services, app::TerminalPane *pane, Close close, QWidget *parent)
    : QWidget(parent), _services(services), _language(services.get<app::SessionTabs>().language()),
      _close(std::move(close))
{
    setObjectName(QStringLiteral("broadcast-sheet"));
    if (pane) _chosen.push_back(pane->weak_from_this());
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Panes that close while the sheet is open leave the choice at the next redraw.
    app::SessionTabs &tabs = services;
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, [this] {
        QPointer<BroadcastSheet> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->rebuild();
        });
    });
    rebuild();
}

std::vector<std::shared_ptr<app::TerminalPane>> BroadcastSheet::openPanes() const
{
    std::vector<std::shared_ptr<app::TerminalPane>> out;
    app::SessionTabs &tabs = _services;
    for (const auto &tab : tabs.tabs())
        for (const auto &pane : tab->panes)
            if (!pane->disposed()) out.push_back(pane);
    return out;
}

std::vector<std::shared_ptr<app::TerminalPane>> BroadcastSheet::chosen() const
{
    const auto open = openPanes();
    std::vector<std::shared_ptr<app::TerminalPane>> out;
    for (const auto &weak : _chosen)
        if (const auto pane = weak.lock(); pane && std::find(open.begin(), open.end(), pane) != open.end())
            out.push_back(pane);
    return out;
}

bool BroadcastSheet::production(const app::TerminalPane &pane) const
{
    app::TabLayouts &layouts = _services;
    return layouts.isProductionPane(pane);
}

void BroadcastSheet::setCommand(const QString &command)
{
    const QString trimmed = command.trimmed();
    if (trimmed == _command) return;
    _command = trimmed;
    if (_button) {
        _button->setEnabled(!_command.isEmpty() && !chosen().empty());
    }
}

void BroadcastSheet::toggle(const std::shared_ptr<app::TerminalPane> &pane)
{
    Haptic::select();
    const auto it = std::find_if(_chosen.begin(), _chosen.end(),
                                 [&pane](const std::weak_ptr<app::TerminalPane> &w) { return w.lock() == pane; });
    if (it != _chosen.end()) _chosen.erase(it);
    else _chosen.push_back(pane);
    rebuild();
}

void BroadcastSheet::review(bool on)
{
    if (on && (_command.isEmpty() || chosen().empty())) return;
    _review = on;
    rebuild();
}

void BroadcastSheet::send()
{
    // The line as the desktop dialog sends it: the command and one carriage return.
    const QByteArray bytes = _command.toUtf8() + '\r';
    for (const auto &pane : chosen()) pane->session().write(bytes);
    Haptic::success();
    if (_close) _close();
}

QWidget *BroadcastSheet::envLabel(const app::TerminalPane &pane) const
{
    app::OpenVault &vault = _services;
    const vault::Environment environment = kit::widgets::environmentOf(vault.data(), pane.host().get());
    if (environment == vault::Environment::none) return nullptr;
    const QString text = l10n::environmentLabelIn(environment, l10n::AppLocalizations(_language));
    return new TextBlock(text, Ws::subhead, production(pane) ? Ws::danger : Ws::secondary, 1, 600);
}

void BroadcastSheet::rebuild()
{
    // Chosen panes that closed are dropped.
    const auto live = chosen();
    std::erase_if(_chosen, [&live](const std::weak_ptr<app::TerminalPane> &w) {
        const auto pane = w.lock();
        return !pane || std::find(live.begin(), live.end(), pane) == live.end();
    });
    QPointer<BroadcastSheet> self(this);
    const PhoneSnippetTexts t(_language);
    SheetBar::Options options;
    options.cancelKey = QStringLiteral("broadcast-cancel");
    options.cancelLabel = _review ? t.t("broadcastBack") : t.t("broadcastCancel");
    options.onCancel = [self] {
        QTimer::singleShot(0, self, [self] {
            if (!self) return;
            if (self->_review) self->review(false);
            else if (self->_close) self->_close();
        });
    };
    const QString title = _review ? sheetCount(_language, "broadcastReviewOne", "broadcastReview", qint64(live.size()))
                                  : t.t("broadcastTitle");
    auto *bar = new SheetBar(title, options);
    if (_bar) {
        delete _column->replaceWidget(_bar, bar);
        _bar->hide();
        _bar->deleteLater();
    } else {
        _column->insertWidget(0, bar);
    }
    _bar = bar;
    for (QWidget *old : {_body, _button})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    _body = _review ? reviewBody() : composeBody();
    _column->addWidget(_body, 1);
    _button = bottomButton();
    _column->addWidget(_button);
}

QWidget *BroadcastSheet::composeBody()
{
    QPointer<BroadcastSheet> self(this);
    const PhoneSnippetTexts t(_language);
    std::vector<QWidget *> parts;
    auto *command = new TextAreaRow(
        _command,
        [self](const QString &text) {
            if (self) self->setCommand(text);
        },
        t.t("broadcastPlaceholder"), 3, true);
    command->setObjectName(QStringLiteral("broadcast-command"));
    command->setFont(kit::T::monoFont(15));
    command->setMaximumHeight(command->heightForLines(9));
    Section::Options commandSection;
    commandSection.header = t.t("broadcastCommand");
    parts.push_back(new Section({command}, commandSection));
    const auto open = openPanes();
    const auto picked = chosen();
    if (open.empty()) {
        auto *none = new TextBlock(t.t("broadcastNone"), Ws::subhead, Ws::secondary, 0);
        none->setObjectName(QStringLiteral("broadcast-none"));
        parts.push_back(none);
    } else {
        std::vector<QWidget *> rows;
        for (const auto &pane : open) {
            const bool on = std::find(picked.begin(), picked.end(), pane) != picked.end();
            ValueRow::Options row;
            row.chevron = false;
            row.key = QStringLiteral("broadcast-pane-") + QString::number(pane->session().id());
            auto *mark = new QLabel(kit::iconText(on ? kChecked : kUnchecked));
            mark->setFont(kit::iconFont(26));
            mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                    .arg((on ? Ws::accent.resolve(this) : Ws::tertiary.resolve(this)).name()));
            row.leading = mark;
            row.trailing = envLabel(*pane);
            std::weak_ptr<app::TerminalPane> weak = pane;
            row.onTap = [self, weak] {
                const auto held = weak.lock();
                if (!self || !held) return;
                QTimer::singleShot(0, self, [self, held] {
                    if (self) self->toggle(held);
                });
            };
            auto *value = new ValueRow(::snippets::paneName(*pane, _language), row);
            value->setAccessibleDescription(on ? t.t("broadcastChosen") : QString());
            rows.push_back(value);
        }
        Section::Options sessions;
        sessions.header = t.t("broadcastSessions");
        parts.push_back(new Section(rows, sessions));
    }
    const QString warning = ::snippets::commandWarningLine(_command);
    if (!warning.isEmpty()) {
        auto *line = new TextBlock(warning, Ws::footnote, Ws::danger, 0);
        line->setObjectName(QStringLiteral("broadcast-warning"));
        parts.push_back(line);
    }
    return new SheetList(parts, 24);
}

QWidget *BroadcastSheet::reviewBody()
{
    const PhoneSnippetTexts t(_language);
    std::vector<QWidget *> parts;
    auto *command = new TextBlock(_command, Ws::body, Ws::label, 0);
    command->setFont(kit::T::monoFont(15));
    command->setObjectName(QStringLiteral("broadcast-review-command"));
    Section::Options commandSection;
    commandSection.header = t.t("broadcastCommand");
    parts.push_back(new Section({command}, commandSection));
    std::vector<QWidget *> rows;
    int productionCount = 0;
    for (const auto &pane : chosen()) {
        ValueRow::Options row;
        row.chevron = false;
        row.trailing = envLabel(*pane);
        if (production(*pane)) ++productionCount;
        rows.push_back(new ValueRow(::snippets::paneName(*pane, _language), row));
    }
    Section::Options sessions;
    sessions.header = t.t("broadcastSessions");
    parts.push_back(new Section(rows, sessions));
    const QString warning = ::snippets::commandWarningLine(_command);
    if (!warning.isEmpty()) {
        auto *line = new TextBlock(warning, Ws::footnote, Ws::danger, 0);
        line->setObjectName(QStringLiteral("broadcast-warning"));
        parts.push_back(line);
    }
    if (productionCount > 0) {
        auto *line = new TextBlock(
            sheetCount(_language, "broadcastProductionOne", "broadcastProduction", productionCount), Ws::footnote,
            Ws::danger, 0, 600);
        line->setObjectName(QStringLiteral("broadcast-production"));
        parts.push_back(line);
    }
    return new SheetList(parts, 24);
}

QWidget *BroadcastSheet::bottomButton()
{
    QPointer<BroadcastSheet> self(this);
    const auto picked = chosen();
    const bool alarm = !::snippets::commandWarningLine(_command).isEmpty() ||
        std::any_of(picked.begin(), picked.end(), [this](const auto &pane) { return production(*pane); });
    auto *button = new QPushButton(
        _review ? sheetCount(_language, "broadcastSendOne", "broadcastSend", qint64(picked.size()))
                : PhoneSnippetTexts(_language).t("broadcastReviewAction"));
    button->setObjectName(_review ? QStringLiteral("broadcast-send") : QStringLiteral("broadcast-review"));
    button->setFixedHeight(50);
    button->setFont(kit::T::font(17, 600));
    const QColor fill = _review && alarm ? Ws::danger.resolve(this) : Ws::accent.resolve(this);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %3; background: %1; border: none; border-radius: 10px;"
                                         " margin: 0 16px 12px 16px; } QPushButton:disabled { background: %2; }")
                              .arg(fill.name(), Ws::tertiary.resolve(this).name(), Ws::onAccent.resolve(this).name()));
    button->setMinimumHeight(62);
    if (_review) {
        connect(button, &QPushButton::clicked, this, [self] {
            if (self) self->send();
        });
    } else {
        button->setEnabled(!_command.isEmpty() && !picked.empty());
        connect(button, &QPushButton::clicked, this, [self] {
            QTimer::singleShot(0, self, [self] {
                if (self) self->review(true);
            });
        });
    }
    return button;
}

QCoro::Task<void> showBroadcastPhone(QWidget *context, BroadcastSheet::Services services, app::TerminalPane *pane)
{
    if (!context) co_return;
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new BroadcastSheet(services, pane, [sheetRef] {
        if (*sheetRef) (*sheetRef)->close();
    });
    FittedSheet *sheet = FittedSheet::open(context, page);
    sheet->setObjectName(QStringLiteral("broadcast-sheet-frame"));
    *sheetRef = sheet;
    co_await files::untilClosed(sheet);
}

} // namespace mobile::snippets
