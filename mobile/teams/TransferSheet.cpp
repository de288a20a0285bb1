#include "mobile/teams/TransferSheet.h"

#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace teams {

using mobile::Section;
using mobile::Ws;

namespace {

QWidget *transferText(const QString &text, const mobile::RoleColor &colour, const QString &key)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 4, 20, 4);
    column->addWidget(new mobile::TextBlock(text, Ws::footnote, colour, 6));
    return box;
}

} // namespace

TransferSheet::TransferSheet(vault::AppData &data, vault::TransferSelection selection, std::optional<QString> source,
                             QString language, std::function<void()> close, QWidget *parent)
    : QWidget(parent),
      _choice(std::make_unique<TransferChoice>(data, std::move(selection), std::move(source), language)),
      _language(std::move(language)), _close(std::move(close))
{
    setObjectName(QStringLiteral("transfer-sheet"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    setMinimumSize(360, 420);
    rebuild();
}

TransferSheet::~TransferSheet() = default;

void TransferSheet::rebuild()
{
    const TransferTexts t(_language);
    delete _bar;
    delete _content;
    mobile::SheetBar::Options bar;
    bar.onCancel = [this] { _close(); };
    bar.cancelLabel = t.t("cancel");
    bar.cancelKey = QStringLiteral("transfer-cancel");
    if (_choice->canGo()) bar.onDone = [this] { go(); };
    bar.doneLabel = _choice->goLabel();
    bar.doneKey = QStringLiteral("transfer-go");
    _bar = new mobile::SheetBar(t.t("phoneTitle"), bar);
    _column->insertWidget(0, _bar);
    _content = new QWidget;
    auto *rows = new QVBoxLayout(_content);
    rows->setContentsMargins(0, 12, 0, 12);
    rows->setSpacing(8);
    mobile::ValueRow::Options to;
    to.value = _choice->target() ? _choice->label(*_choice->target()) : QString();
    to.onTap = [this] { pickTarget(); };
    to.key = QStringLiteral("transfer-target");
    mobile::ValueRow::Options how;
    how.value = _choice->modeLabel(_choice->move());
    // Only copying is possible out of a view-only vault: the row does not react then.
    if (_choice->viewOnly().empty()) how.onTap = [this] { pickMode(); };
    else how.chevron = false;
    how.key = QStringLiteral("transfer-mode");
    rows->addWidget(new Section({new mobile::ValueRow(t.t("to"), to), new mobile::ValueRow(t.t("how"), how)}, {}));
    if (const auto copyOnly = _choice->copyOnlyLine())
        rows->addWidget(transferText(*copyOnly, Ws::secondary, QStringLiteral("transfer-copy-only")));
    Section::Options along;
    along.header = t.t("goesAlong");
    along.footer = _choice->keptLine().value_or(QString());
    auto *summary = new mobile::ValueRow(_choice->summary(), {});
    summary->setObjectName(QStringLiteral("transfer-summary"));
    rows->addWidget(new Section({summary}, along));
    if (const auto secrets = _choice->secretsLine())
        rows->addWidget(transferText(*secrets, Ws::warning, QStringLiteral("transfer-secrets")));
    rows->addStretch(1);
    _column->addWidget(_content, 1);
}

void TransferSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Ws::page.resolve(this));
}

void TransferSheet::pickTarget()
{
    mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(this);
    if (!navigator) return;
    const TransferTexts t(_language);
    std::vector<mobile::Option> options;
    for (const auto &v : _choice->targets())
        options.push_back({v.id, _choice->label(v), nullptr, QStringLiteral("transfer-to-") + v.id});
    QPointer<TransferSheet> self(this);
    navigator->push(new mobile::OptionsPage(
        t.t("to"), _choice->target() ? QVariant(_choice->target()->id) : QVariant(), std::move(options),
        [self](const QVariant &value) {
            if (!self) return;
            self->_choice->chooseTarget(value.toString());
            // After the page's own handling: the rebuild replaces the rows.
            QTimer::singleShot(0, self, [self] {
                if (self) self->rebuild();
            });
        },
        t.t("phoneTitle")));
}

void TransferSheet::pickMode()
{
    if (!_choice->viewOnly().empty()) return;
    mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(this);
    if (!navigator) return;
    const TransferTexts t(_language);
    std::vector<mobile::Option> options{
        {true, _choice->modeLabel(true), nullptr, QStringLiteral("transfer-how-move")},
        {false, _choice->modeLabel(false), nullptr, QStringLiteral("transfer-how-copy")}};
    QPointer<TransferSheet> self(this);
    navigator->push(new mobile::OptionsPage(
        t.t("how"), _choice->move(), std::move(options),
        [self](const QVariant &value) {
            if (!self) return;
            self->_choice->chooseMove(value.toBool());
            QTimer::singleShot(0, self, [self] {
                if (self) self->rebuild();
            });
        },
        t.t("phoneTitle")));
}

void TransferSheet::go()
{
    if (!_choice->apply()) return;
    mobile::Haptic::success();
    _close();
}

QCoro::Task<void> showTransferPhone(QWidget *context, vault::AppData &data, QString language,
                                    vault::TransferSelection selection, std::optional<QString> source)
{
    auto sheetRef = std::make_shared<QPointer<mobile::FittedSheet>>();
    auto *page = new TransferSheet(data, std::move(selection), std::move(source), std::move(language), [sheetRef] {
        if (*sheetRef) (*sheetRef)->close();
    });
    mobile::FittedSheet *sheet = mobile::FittedSheet::open(context, page);
    *sheetRef = sheet;
    // Done on an option page comes back to the first page, where the move or copy is made:
    // closing the sheet there would drop the transfer the person just chose how to make.
    sheet->frame()->setOnDone([navigator = QPointer<mobile::PhoneNavigator>(sheet->navigator())] {
        while (navigator && navigator->canPop()) navigator->pop();
    });
    QPointer<mobile::FittedSheet> guard(sheet);
    if (!guard || guard->isClosed()) co_return;
    co_await qCoro(sheet, &mobile::FittedSheet::finished);
}

} // namespace teams
