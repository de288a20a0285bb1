#include "app/diagnostics/FeedbackDialog.h"

#include "app/diagnostics/views/StarRow.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace diagnostics {

using kit::T;

namespace {

constexpr int kFormWidth = 480;

// A tinted, rounded box behind its content.
class TintedBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(T::fill());
        p.drawPath(T::shape(QRectF(rect()), 10));
    }
};

kit::KitLabel *label(const QString &text) { return new kit::KitLabel(text, T::font(12, 500), &T::textMuted); }

} // namespace

QWidget *whatIsSentBox(const product::FeedbackTexts &t, const std::optional<product::AppInfo> &info, int width)
{
    auto *box = new TintedBox;
    box->setObjectName(QStringLiteral("feedback-sent"));
    box->setFixedWidth(width);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(new kit::KitLabel(t.t("whatIsSent"), T::font(13, 600), &T::text));
    if (info) {
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(4);
        const std::pair<const char *, QString> rows[] = {
            {"version", info->label()}, {"platform", t.t("platformName")}, {"system", info->osVersion}};
        int r = 0;
        for (const auto &[key, value] : rows) {
            grid->addWidget(new kit::KitLabel(t.t(key), T::font(12, 400), &T::textMuted), r, 0);
            auto *v = new kit::KitLabel(value, T::font(12, 500), &T::text);
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(v, r++, 1);
        }
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
    }
    auto *note = new kit::KitLabel(t.t("sentNote"), T::font(12, 400), &T::textMuted);
    note->setWordWrap(true);
    note->setFixedWidth(width - 28);
    column->addWidget(note);
    return box;
}

FeedbackDialog::FeedbackDialog(product::ProductService &product, const QString &language, QWidget *parent)
    : QWidget(parent), _product(&product), _t(language)
{
    setObjectName(QStringLiteral("feedback-dialog"));
    try {
        _info = product::AppInfo::load();
    } catch (const std::exception &) {
        // Without the version nothing is sent: the rows stay away and Send stays off.
    }

    // The form, and the thank-you view in its place once sent; a hidden one takes no room.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *form = new QWidget;
    form->setFixedWidth(kFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(kit::dialogMessage(_t.t("intro"), kFormWidth));

    column->addWidget(label(_t.t("yourRating")));
    _stars = new StarRow(26, 34, false, language);
    connect(_stars, &StarRow::tapped, this, [this](int n) {
        _draft.tapStar(n);
        refresh();
    });
    column->addWidget(_stars);

    column->addWidget(label(_t.t("type")));
    _kind = new QComboBox;
    _kind->setObjectName(QStringLiteral("feedback-kind"));
    for (const product::FeedbackKind &k : product::kFeedbackKinds)
        _kind->addItem(_t.t(k.textKey), QString::fromLatin1(k.id));
    connect(_kind, &QComboBox::currentIndexChanged, this, [this] {
        _draft.kind = _kind->currentData().toString();
        refresh();
    });
    column->addWidget(_kind);

    kit::Field::Options messageOptions;
    messageOptions.label = _t.t("message");
    messageOptions.hint = _t.t("messageHint");
    messageOptions.maxLines = 5;
    _message = new kit::Field(messageOptions);
    _message->setObjectName(QStringLiteral("feedback-message"));
    connect(_message, &kit::Field::changed, this, [this](const QString &text) {
        _draft.setMessage(text);
        // The field keeps what the form keeps.
        if (_draft.message != text) _message->setText(_draft.message);
        refresh();
    });
    column->addWidget(_message);

    kit::Field::Options emailOptions;
    emailOptions.label = _t.t("emailLabel");
    emailOptions.hint = _t.t("optional");
    _email = new kit::Field(emailOptions);
    _email->setObjectName(QStringLiteral("feedback-email"));
    _email->editor()->setInputMethodHints(_email->editor()->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    connect(_email, &kit::Field::changed, this, [this](const QString &text) { _draft.email = text; });
    column->addWidget(_email);

    _publish = new QCheckBox(_t.t("publish"));
    _publish->setObjectName(QStringLiteral("feedback-publish"));
    connect(_publish, &QCheckBox::toggled, this, [this](bool on) {
        _draft.publish = on;
        refresh();
    });
    column->addWidget(_publish);
    auto *publishNote = new kit::KitLabel(_t.t("publishNote"), T::font(12, 400), &T::textMuted);
    publishNote->setWordWrap(true);
    publishNote->setFixedWidth(kFormWidth);
    column->addWidget(publishNote);
    kit::Field::Options nameOptions;
    nameOptions.label = _t.t("nameToShow");
    _name = new kit::Field(nameOptions);
    _name->setObjectName(QStringLiteral("feedback-name"));
    connect(_name, &kit::Field::changed, this, [this](const QString &text) {
        _draft.setPublicName(text);
        if (_draft.publicName != text) _name->setText(_draft.publicName);
        refresh();
    });
    column->addWidget(_name);

    _sentBox = whatIsSentBox(_t, _info, kFormWidth);
    column->addWidget(_sentBox);
    _errorText = new kit::KitLabel(QString(), T::font(12, 500), &T::danger);
    _errorText->setObjectName(QStringLiteral("feedback-error"));
    _errorText->setWordWrap(true);
    _errorText->setFixedWidth(kFormWidth);
    column->addWidget(_errorText);

    // The form scrolls when the window is too short for it.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    scroll->setFixedWidth(kFormWidth + scroll->verticalScrollBar()->sizeHint().width());
    scroll->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);
    _formPage = scroll;
    outer->addWidget(scroll);

    auto *thanks = new QWidget;
    thanks->setFixedWidth(kFormWidth);
    auto *thanksColumn = new QVBoxLayout(thanks);
    thanksColumn->setContentsMargins(0, 8, 0, 8);
    thanksColumn->setSpacing(12);
    thanksColumn->addWidget(new kit::AnyIcon(kit::icons::checkCircle, 40, &T::good), 0, Qt::AlignHCenter);
    _done = new kit::KitLabel(QString(), T::font(14, 500), &T::text);
    _done->setObjectName(QStringLiteral("feedback-done"));
    _done->setWordWrap(true);
    _done->setAlignment(Qt::AlignHCenter);
    thanksColumn->addWidget(_done);
    _thanksPage = thanks;
    thanks->hide();
    outer->addWidget(thanks);

    _cancel = new kit::FlatButton(_t.t("cancel"), nullptr);
    _cancel->setObjectName(QStringLiteral("feedback-cancel"));
    _cancel->setOnPressed([this] { kit::closeDialogWith(this, QVariant()); });
    _send = new kit::PrimaryButton(_t.t("send"), nullptr);
    _send->setObjectName(QStringLiteral("feedback-send"));
    _close = new kit::PrimaryButton(_t.t("close"), nullptr);
    _close->setObjectName(QStringLiteral("feedback-close"));
    _close->setOnPressed([this] { kit::closeDialogWith(this, QVariant()); });
    _close->hide();
    refresh();
}

void FeedbackDialog::refresh()
{
    _stars->setRating(_draft.rating);
    _name->setVisible(_draft.publish);
    _errorText->setVisible(_error.has_value());
    _errorText->setText(_error.value_or(QString()));
    // A button without an action is disabled.
    _send->setOnPressed(canSend() ? kit::ButtonFrame::Action([this] { send(); }) : kit::ButtonFrame::Action());
    _send->setBusy(_sending);
    if (_sent) {
        _done->setText(_draft.publish ? _t.t("thanksReview") : _t.t("thanks"));
        _formPage->hide();
        _thanksPage->show();
        _cancel->hide();
        _send->hide();
        _close->show();
    }
    // The page in front sets the height; the form scrolls past the window's.
    QWidget *page = _sent ? _thanksPage : _formPage;
    QWidget *inner = _sent ? page : static_cast<QScrollArea *>(page)->widget();
    inner->layout()->invalidate();
    // Wrapped texts ask for their height at the form's width.
    QLayout *layout = inner->layout();
    const int want = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kFormWidth)
                                                 : layout->sizeHint().height();
    const int room = window() && window() != this ? window()->height() - 220 : want;
    page->setFixedHeight(std::max(120, std::min(want, room)));
}

QCoro::Task<void> FeedbackDialog::send()
{
    if (!canSend() || !_product) co_return;
    QPointer<FeedbackDialog> self(this);
    _sending = true;
    _error.reset();
    refresh();
    const product::FeedbackDraft form = _draft;
    try {
        co_await _product->send(form);
        if (!self) co_return;
        _sent = true;
    } catch (const std::exception &e) {
        if (!self) co_return;
        _error = _t.errorText(e);
    }
    _sending = false;
    refresh();
}

void showFeedback(QWidget *context, product::ProductService &product, const QString &language)
{
    if (!context) return;
    auto *content = new FeedbackDialog(product, language);
    const product::FeedbackTexts t(language);
    auto *card = new kit::DialogCard(t.t("title"), content,
                                     {content->cancelButton(), content->sendButton(), content->closeButton()});
    card->setObjectName(QStringLiteral("feedback-card"));
    kit::openDialog(context, card, kit::ModalOptions{});
}

} // namespace diagnostics
