#include "mobile/diagnostics/FeedbackSheet.h"

#include "app/diagnostics/views/StarRow.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/sessions/SessionParts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mobile::diagnostics {

namespace {

// A control inside a section row, with room around it.
QWidget *padded(QWidget *inside, QMargins margins)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->addWidget(inside);
    return row;
}

} // namespace

FeedbackSheet::FeedbackSheet(product::ProductService &product, const QString &language, Close close, QWidget *parent)
    : QWidget(parent), _product(&product), _language(language), _t(language), _close(std::move(close))
{
    setObjectName(QStringLiteral("feedback-sheet"));
    try {
        _info = product::AppInfo::load();
    } catch (const std::exception &) {
        // Without the version nothing is sent: the rows stay away and Send stays off.
    }
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _bar = makeBar();
    _column->addWidget(_bar);

    QPointer<FeedbackSheet> self(this);
    std::vector<QWidget *> parts;

    _stars = new ::diagnostics::StarRow(32, 50, true, language, [](const QWidget *star, bool lit) {
        return (lit ? Ws::accent : Ws::secondary).resolve(star);
    });
    connect(_stars, &::diagnostics::StarRow::tapped, this, [this](int n) {
        Haptic::select();
        _draft.tapStar(n);
        refresh();
    });
    Section::Options rating;
    rating.header = _t.t("yourRating");
    rating.footer = _t.t("intro");
    auto *ratingSection = new Section({padded(_stars, {16, 4, 16, 4})}, rating);
    _ratingFooter = qobject_cast<TextBlock *>(ratingSection->footer());
    parts.push_back(ratingSection);

    _kinds = new QWidget;
    new QVBoxLayout(_kinds);
    _kinds->layout()->setContentsMargins(0, 0, 0, 0);
    chooseKind(0);
    Section::Options type;
    type.header = _t.t("type");
    parts.push_back(new Section({padded(_kinds, {12, 9, 12, 9})}, type));

    _message = new TextAreaRow(
        QString(),
        [self](const QString &text) {
            if (!self) return;
            // The field refuses what the form would not keep.
            const QString kept = product::firstCharacters(text, product::FeedbackDraft::kMessageLimit);
            if (kept != text) self->_message->setValue(kept);
            self->_draft.message = kept;
            self->refresh();
        },
        QString(), 5);
    _message->setObjectName(QStringLiteral("feedback-message"));
    // A message is prose, not code.
    _message->setFont(Ws::body.font());
    _message->setMaximumHeight(_message->heightForLines(12));
    Section::Options message;
    message.header = _t.t("message");
    message.footer = _t.t("messageHint");
    parts.push_back(new Section({_message}, message));

    FieldRow::Options email;
    email.placeholder = _t.t("optional");
    email.keyboard = FieldRow::Keyboard::email;
    email.key = QStringLiteral("feedback-email");
    _email = new FieldRow(
        _t.t("email"), QString(),
        [self](const QString &text) {
            if (self) self->_draft.email = text;
        },
        email);
    Section::Options emailSection;
    emailSection.footer = _t.t("emailLabel");
    parts.push_back(new Section({_email}, emailSection));

    _publish = new HapticSwitch(
        false,
        [self](bool on) {
            if (self) self->setPublish(on);
        },
        std::nullopt, QStringLiteral("feedback-publish"));
    ValueRow::Options publishRow;
    publishRow.trailing = _publish;
    publishRow.chevron = false;
    FieldRow::Options name;
    name.key = QStringLiteral("feedback-name");
    _name = new FieldRow(
        _t.t("nameToShow"), QString(),
        [self](const QString &text) {
            if (!self) return;
            self->_draft.setPublicName(text);
            // The field shows the name as the form keeps it.
            if (self->_draft.publicName != text) self->_name->setValue(self->_draft.publicName);
            self->refresh();
        },
        name);
    Section::Options publish;
    publish.footer = _t.t("publishNote");
    parts.push_back(new Section({new ValueRow(_t.t("publish"), publishRow), _name}, publish));

    std::vector<QWidget *> sentRows;
    if (_info) {
        const std::pair<const char *, QString> rows[] = {
            {"version", _info->label()}, {"platform", _t.t("platformName")}, {"system", _info->osVersion}};
        for (const auto &[key, value] : rows) {
            ValueRow::Options row;
            row.value = value;
            row.chevron = false;
            sentRows.push_back(new ValueRow(_t.t(key), row));
        }
    }
    Section::Options sent;
    sent.header = _t.t("whatIsSent");
    sent.footer = _t.t("sentNote");
    auto *sentSection = new Section(sentRows, sent);
    sentSection->setObjectName(QStringLiteral("feedback-sent"));
    parts.push_back(sentSection);

    _column->addWidget(new SheetList(parts, 24), 1);
    refresh();
}

SheetBar *FeedbackSheet::makeBar()
{
    SheetBar::Options options;
    QPointer<FeedbackSheet> self(this);
    options.onCancel = [self] {
        if (self && self->_close) self->_close();
    };
    options.cancelLabel = _t.t("cancel");
    options.cancelKey = QStringLiteral("feedback-cancel");
    if (canSend())
        options.onDone = [self] {
            if (self) self->send();
        };
    options.doneLabel = _t.t("send");
    options.doneKey = QStringLiteral("feedback-send");
    return new SheetBar(_t.t("sheetTitle"), options);
}

void FeedbackSheet::chooseKind(int index)
{
    const auto &kinds = product::kFeedbackKinds;
    if (index < 0 || index >= int(std::size(kinds))) return;
    if (_kinds->layout()->count() > 0) Haptic::select();
    _draft.kind = QString::fromLatin1(kinds[index].id);
    // The control shows one choice; a new one is drawn for another.
    while (QLayoutItem *item = _kinds->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStringList labels;
    for (const auto &k : kinds) labels << _t.t(k.textKey);
    QPointer<FeedbackSheet> self(this);
    auto *choice = new SegmentedChoice(
        labels, index,
        [self](int chosen) {
            if (self) self->chooseKind(chosen);
        },
        QStringLiteral("feedback-kind"));
    const auto segments = choice->findChildren<Segment *>();
    for (int i = 0; i < segments.size() && i < int(std::size(kinds)); ++i)
        segments[i]->setObjectName(QStringLiteral("feedback-kind-") + QLatin1String(kinds[i].id));
    _kinds->layout()->addWidget(choice);
}

void FeedbackSheet::setPublish(bool on)
{
    Haptic::select();
    _draft.publish = on;
    _publish->setValue(on);
    refresh();
}

void FeedbackSheet::refresh()
{
    _stars->setRating(_draft.rating);
    _name->setVisible(_draft.publish);
    if (_ratingFooter) {
        _ratingFooter->setText(_error.value_or(_t.t("intro")));
        _ratingFooter->setColour(_error ? Ws::danger : Ws::secondary);
    }
    // Send follows the form: the bar is drawn again when it changes.
    const bool can = canSend();
    if (bool(_bar->doneButton() && _bar->doneButton()->isEnabled()) != can) {
        SheetBar *old = _bar;
        _bar = makeBar();
        delete _column->replaceWidget(old, _bar);
        old->hide();
        old->deleteLater();
    }
}

QCoro::Task<void> FeedbackSheet::send()
{
    if (!canSend() || !_product) co_return;
    QPointer<FeedbackSheet> self(this);
    _sending = true;
    _error.reset();
    refresh();
    const product::FeedbackDraft form = _draft;
    try {
        co_await _product->send(form);
    } catch (const std::exception &e) {
        Haptic::error();
        if (!self) co_return;
        _sending = false;
        _error = _t.errorText(e);
        refresh();
        co_return;
    }
    if (!self) co_return;
    Haptic::success();
    _sending = false;
    PhoneToast::show(this, {.text = form.publish ? _t.t("thanksReview") : _t.t("thanks")});
    if (_close) _close();
}

QCoro::Task<void> openFeedback(QWidget *context, product::ProductService &product, QString language)
{
    if (!context) co_return;
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new FeedbackSheet(product, language, [sheetRef] {
        if (*sheetRef) (*sheetRef)->close();
    });
    FittedSheet *sheet = FittedSheet::open(context, page);
    sheet->setObjectName(QStringLiteral("feedback-sheet-frame"));
    *sheetRef = sheet;
    co_await files::untilClosed(sheet);
}

QCoro::Task<void> openRateAndFeedback(QWidget *context, product::ProductService &product, QString language)
{
    co_await openFeedback(context, product, std::move(language));
}

} // namespace mobile::diagnostics
