#include "app/kit/Dialogs.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace kit {

DialogCard::DialogCard(const QString &title, QWidget *content, const std::vector<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dialog-card"));
    auto *column = new QVBoxLayout(this);
    // The dialog theme's spacing: 24 at the sides, the actions 4 below the content and 20 above
    // the bottom edge; the ring room of the buttons (3 px) is taken out of it.
    column->setContentsMargins(24, 22, 24, 17);
    column->setSpacing(0);
    QFont titleFont = T::font(16, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
    _title = new KitLabel(title, titleFont, &T::text, this);
    _title->setObjectName(QStringLiteral("dialog-title"));
    _title->setWordWrap(true);
    column->addWidget(_title);
    column->addSpacing(14);
    if (content) column->addWidget(content);
    column->addSpacing(18);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, -3, 0);
    row->setSpacing(4);
    row->addStretch(1);
    for (QWidget *action : actions) row->addWidget(action);
    column->addLayout(row);
    // At least what the content needs; the modal layer gives the card its hint, bounded by the
    // window, so a narrow window narrows the content's column.
    column->setSizeConstraint(QLayout::SetMinimumSize);
}

QRegion DialogCard::opaqueInside(const QRect &geometry)
{
    const int corner = int(std::ceil(kRadius * 1.28));
    return QRegion(geometry.adjusted(corner, 1, -corner, -1)) | QRegion(geometry.adjusted(1, corner, -1, -corner));
}

void DialogCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor side = T::isLight() ? T::line() : withAlpha(T::lineStrong(), 0.7);
    T::paintSurface(p, QRectF(rect()), Surface::plain(kRadius, side, 1, T::raised()));
}

KitLabel *dialogMessage(const QString &text, int width, bool selectable)
{
    auto *label = new KitLabel(text, T::font(13), &T::textMuted);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setLineHeight(1.45);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

void closeDialogWith(QWidget *inside, const QVariant &value)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<ModalLayer *>(w)) {
            for (const auto &route : ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    route->close(value);
                    return;
                }
        }
}

void fitToParentWindow(QWidget &dialog)
{
    const QWidget *parent = dialog.parentWidget();
    if (!parent) return;
    const QRect area = parent->window()->geometry();
    const QSize wanted = dialog.sizeHint().expandedTo(dialog.minimumSizeHint());
    if (wanted.width() <= area.width() && wanted.height() <= area.height()) return;
    // Its layout would hold it at its minimum size, past the window's edges.
    if (QLayout *layout = dialog.layout()) layout->setSizeConstraint(QLayout::SetNoConstraint);
    dialog.setMinimumSize(0, 0);
    dialog.setGeometry(area);
}

namespace dialogs {

namespace {

void dismissFrom(QWidget *inside)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<ModalLayer *>(w)) {
            for (const auto &route : ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    route->dismiss();
                    return;
                }
        }
}

// A dialog's column at its given width, narrowing in a window too narrow for it (a phone's):
// the card is then bounded by the window and the column follows it.
class ColumnBox final : public QWidget {
public:
    explicit ColumnBox(int width) : _width(width)
    {
        setMinimumWidth(std::min(width, 240));
        setMaximumWidth(width);
    }
    QSize sizeHint() const override
    {
        return {_width, hasHeightForWidth() ? heightForWidth(_width) : QWidget::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {minimumWidth(), QWidget::minimumSizeHint().height()}; }

private:
    int _width;
};

QWidget *column(int width, QVBoxLayout **layout)
{
    auto *box = new ColumnBox(width);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    *layout = l;
    return box;
}

// The rounded ink panel behind a code block.
class InkPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(T::shape(QRectF(rect()), 6), T::ink());
    }
};

// A code block on ink: selectable, scrolling inside its 180 px when longer.
QWidget *codeBox(const QString &input, int width)
{
    auto *panel = new InkPanel;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QPlainTextEdit(panel);
    panelLayout->addWidget(box);
    box->setObjectName(QStringLiteral("input-box"));
    box->setReadOnly(true);
    box->setPlainText(input);
    box->setFont(T::monoFont(13));
    box->setFrameShape(QFrame::NoFrame);
    box->setFixedWidth(width);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->document()->setDocumentMargin(10);
    followTokens(box,
                 {{QPalette::Base, [] { return QColor(Qt::transparent); }},
                  {QPalette::Text, &T::inkText},
                  {QPalette::Highlight, [] { return withAlpha(T::amber(), 0.33); }},
                  {QPalette::HighlightedText, &T::inkText}});
    box->viewport()->setAutoFillBackground(false);
    box->setFocusPolicy(Qt::ClickFocus);
    // As tall as the text needs, at most 180.
    const QFontMetrics fm(box->font());
    const int lines = std::max(1, int(box->document()->size().height()));
    const int needed = lines * fm.lineSpacing() + 20 + 4;
    box->setFixedHeight(std::min(180, needed));
    panel->setFixedSize(width, box->height());
    return panel;
}

bool isTrue(const std::optional<QVariant> &answer) { return answer && answer->toBool(); }

// WCAG 2 relative luminance and contrast ratio of opaque colours.
double luminanceOf(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastOf(const QColor &a, const QColor &b)
{
    const double x = luminanceOf(a), y = luminanceOf(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour moved toward the body text, the far end from every surface, until text in it reads
// at 4.5:1 on the background.
QColor legibleOn(const QColor &colour, const QColor &background)
{
    QColor out = colour;
    for (int step = 1; step <= 20 && contrastOf(out, background) < 4.5; ++step)
        out = mix(colour, T::text(), step / 20.0);
    return out;
}

// The danger tint of a quiet button laid on a dialog's surface.
QColor dangerTint() { return T::palette().tone(T::danger()); }

QColor dangerTintOnDialog()
{
    const QColor tint = dangerTint(), base = T::raised();
    return mix(base, withAlpha(tint, 1), tint.alphaF());
}

// A quiet button in the danger colour: the risky choice that is not the default-looking one. A
// danger-tinted fill with danger text (the plain danger fill behind body text would not be
// readable in either palette); on the dark palette's tint the danger colour itself falls short of
// 4.5:1, so its text is lightened as far as needed. Both are read when painted, so they follow a
// switch of theme.
FlatButton *dangerFlat(const QString &label)
{
    FlatButton::Options look;
    look.colour = &dangerTint;
    look.foreground = &T::danger;
    look.tone = ButtonTone::secondary;
    auto *button = new FlatButton(label, nullptr, look);
    button->setFill(&dangerTint);
    button->setForeground([] { return legibleOn(T::danger(), dangerTintOnDialog()); });
    return button;
}

} // namespace

namespace {

// A question's language, or the app's when it names none.
QString languageOf(const QWidget *context, const QString &language)
{
    return language.isEmpty() ? textLanguageOf(context) : language;
}

QCoro::Task<bool> askBeforeInputIn(const KitTexts &texts, QWidget *context, const QString &title, const QString &input,
                                   const QStringList &warnings, const QString &confirmLabel)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = column(500, &layout);
    layout->addWidget(codeBox(input, 500));
    if (!warnings.isEmpty()) layout->addSpacing(10);
    for (const QString &line : warnings) {
        auto *warning = new KitLabel(line, T::font(13), &T::danger);
        warning->setWordWrap(true);
        warning->setContentsMargins(0, 0, 0, 4);
        layout->addWidget(warning);
    }
    auto *accept = dangerFlat(confirmLabel);
    accept->setObjectName(QStringLiteral("guard-accept"));
    auto *cancel = new PrimaryButton(texts.cancel, nullptr);
    cancel->setObjectName(QStringLiteral("guard-cancel"));
    accept->setOnPressed([accept] { closeDialogWith(accept, true); });
    cancel->setOnPressed([cancel] { closeDialogWith(cancel, false); });
    auto *card = new DialogCard(title, content, {accept, cancel});
    ModalOptions options;
    options.guard = false;
    options.onEnter = [] { return QVariant(false); };
    co_return isTrue(co_await openDialog(context, card, options));
}

} // namespace

QCoro::Task<bool> askBeforeInput(QWidget *context, const QString &title, const QString &input,
                                 const QStringList &warnings, const QString &confirmLabel)
{
    return askBeforeInputIn(KitTexts::of(context), context, title, input, warnings, confirmLabel);
}

namespace {

QCoro::Task<bool> askQuestion(QWidget *context, const QString &title, const QString &message, const QString &refuse,
                              const QString &accept, Danger danger, bool dismissible)
{
    auto *cancel = new FlatButton(refuse, nullptr);
    cancel->setObjectName(QStringLiteral("ask-cancel"));
    auto *yes = new PrimaryButton(accept, nullptr, danger == Danger::yes ? std::optional(T::danger()) : std::nullopt);
    yes->setObjectName(QStringLiteral("ask-accept"));
    cancel->setOnPressed([cancel] { closeDialogWith(cancel, false); });
    yes->setOnPressed([yes] { closeDialogWith(yes, true); });
    auto *card = new DialogCard(title, dialogMessage(message, 460), {cancel, yes});
    ModalOptions options;
    options.dismissible = dismissible;
    if (danger == Danger::no) options.onEnter = [] { return QVariant(true); };
    co_return isTrue(co_await openDialog(context, card, options));
}

} // namespace

QCoro::Task<bool> askYesNo(QWidget *context, const QString &title, const QString &message, const QString &accept,
                           Danger danger, const QString &refuse)
{
    return askQuestion(context, title, message, refuse.isEmpty() ? KitTexts::of(context).cancel : refuse, accept,
                       danger, true);
}

QCoro::Task<bool> askRequired(QWidget *context, const QString &title, const QString &message, const QString &refuse,
                              const QString &accept, Danger danger)
{
    return askQuestion(context, title, message, refuse, accept, danger, false);
}

QCoro::Task<bool> confirmRemove(QWidget *context, const QString &title, const QString &message)
{
    const KitTexts &texts = KitTexts::of(context);
    auto *cancel = new FlatButton(texts.cancel, nullptr);
    cancel->setObjectName(QStringLiteral("remove-cancel"));
    auto *remove = new PrimaryButton(texts.remove, nullptr, T::danger());
    remove->setObjectName(QStringLiteral("confirm-remove"));
    cancel->setOnPressed([cancel] { closeDialogWith(cancel, false); });
    remove->setOnPressed([remove] { closeDialogWith(remove, true); });
    auto *card = new DialogCard(title, dialogMessage(message, 420), {cancel, remove});
    const ModalOptions options;
    co_return isTrue(co_await openDialog(context, card, options));
}

QCoro::Task<std::optional<QString>> askName(QWidget *context, const QString &title, const QString &initial)
{
    const KitTexts &texts = KitTexts::of(context);
    Field::Options fieldOptions;
    fieldOptions.value = initial;
    fieldOptions.autofocus = true;
    auto *field = new Field(fieldOptions);
    field->setObjectName(QStringLiteral("ask-name"));
    field->setFixedWidth(360 + 2 * FocusGlow::room);
    auto *name = new QString(initial);
    QObject::connect(field, &Field::changed, field, [name](const QString &text) { *name = text; });
    QObject::connect(field, &QObject::destroyed, [name] { delete name; });
    QObject::connect(field, &Field::submitted, field, [field](const QString &text) { closeDialogWith(field, text); });
    auto *cancel = new FlatButton(texts.cancel, nullptr);
    cancel->setObjectName(QStringLiteral("ask-name-cancel"));
    auto *save = new PrimaryButton(texts.save, nullptr);
    save->setObjectName(QStringLiteral("ask-name-done"));
    cancel->setOnPressed([cancel] { dismissFrom(cancel); });
    save->setOnPressed([save, name] { closeDialogWith(save, *name); });
    auto *card = new DialogCard(title, field, {cancel, save});
    const ModalOptions options;
    const auto answer = co_await openDialog(context, card, options);
    if (!answer) co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<void> tell(QWidget *context, const QString &title, const QString &message)
{
    const KitTexts &texts = KitTexts::of(context);
    auto *ok = new PrimaryButton(texts.done, nullptr);
    ok->setObjectName(QStringLiteral("tell-ok"));
    ok->setOnPressed([ok] { closeDialogWith(ok, true); });
    auto *card = new DialogCard(title, dialogMessage(message, 420, true), {ok});
    const ModalOptions options;
    co_await openDialog(context, card, options);
}

// --- connection questions ---

namespace {
QWidget *strongLine(const QString &text)
{
    auto *label = new KitLabel(text, T::font(14, 600), &T::text);
    label->setWordWrap(true);
    return label;
}

QWidget *plainLine(const QString &text, double size, ColourRole colour)
{
    auto *label = new KitLabel(text, T::font(size), std::move(colour));
    label->setWordWrap(true);
    return label;
}

QWidget *fingerprintLine(const QString &text, const QString &key, ColourRole colour)
{
    auto *label = new KitLabel(text, T::monoFont(12.5), std::move(colour));
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

DialogCard *fingerprintCard(const KitTexts &texts, const HostKeyAsk &q, bool changed,
                            const std::optional<SavedKey> &saved, std::function<void()> onHelp)
{
    QVBoxLayout *l = nullptr;
    QWidget *content = column(460, &l);
    const QString hostPort = q.host + QLatin1Char(':') + QString::number(q.port);
    std::vector<QWidget *> actions;
    if (!changed) {
        l->addWidget(strongLine(hostPort));
        l->addSpacing(6);
        l->addWidget(plainLine(q.algorithm, 13, &T::text));
        l->addSpacing(6);
        l->addWidget(fingerprintLine(q.fingerprint, QStringLiteral("key-now"), &T::text));
        auto *cancel = new FlatButton(texts.cancel, nullptr);
        cancel->setObjectName(QStringLiteral("key-cancel"));
        auto *trust = new PrimaryButton(texts.trustAndConnect, nullptr);
        trust->setObjectName(QStringLiteral("key-trust"));
        cancel->setOnPressed([cancel] { closeDialogWith(cancel, false); });
        trust->setOnPressed([trust] { closeDialogWith(trust, true); });
        actions = {cancel, trust};
        return new DialogCard(texts.trustTitle, content, actions);
    }
    auto *warning = new KitLabel(texts.changedWarning, T::font(13), &T::danger);
    warning->setObjectName(QStringLiteral("key-changed-warning"));
    warning->setWordWrap(true);
    warning->setLineHeight(1.4);
    l->addWidget(warning);
    l->addSpacing(4);
    FlatButton::Options helpLook;
    helpLook.icon = AnyIcon::Source(icons::helpOutline);
    helpLook.foreground = &T::textMuted;
    helpLook.height = 26;
    auto *help = new FlatButton(texts.help, std::move(onHelp), helpLook);
    help->setForeground(&T::textMuted);
    if (!help->hasAction()) help->setOnPressed([] {});
    help->setObjectName(QStringLiteral("key-changed-help"));
    auto *helpRow = new QHBoxLayout;
    helpRow->setContentsMargins(-3, 0, 0, 0);
    helpRow->addWidget(help);
    helpRow->addStretch(1);
    l->addLayout(helpRow);
    l->addSpacing(8);
    l->addWidget(strongLine(hostPort));
    if (saved) {
        l->addSpacing(10);
        l->addWidget(plainLine(texts.savedKey, 12, &T::textFaint));
        l->addSpacing(2);
        l->addWidget(plainLine(saved->algorithm, 13, &T::text));
        l->addWidget(fingerprintLine(saved->fingerprint, QStringLiteral("key-saved"), &T::textFaint));
        l->addSpacing(10);
        l->addWidget(plainLine(texts.keyNow, 12, &T::textFaint));
        l->addSpacing(2);
    } else {
        l->addSpacing(6);
    }
    l->addWidget(plainLine(q.algorithm, 13, &T::text));
    l->addSpacing(6);
    l->addWidget(fingerprintLine(q.fingerprint, QStringLiteral("key-now"), &T::text));
    auto *accept = dangerFlat(texts.acceptNewKey);
    accept->setObjectName(QStringLiteral("key-changed-accept"));
    auto *close = new PrimaryButton(texts.cancel, nullptr);
    close->setObjectName(QStringLiteral("key-changed-close"));
    accept->setOnPressed([accept] { closeDialogWith(accept, true); });
    close->setOnPressed([close] { closeDialogWith(close, false); });
    return new DialogCard(texts.stoppedTitle, content, {accept, close});
}
} // namespace

QCoro::Task<bool> askHostKey(QWidget *context, HostKeyAsk question, bool changed, std::optional<SavedKey> saved,
                             std::function<void()> onHelp)
{
    QPointer<QWidget> guard(context);
    const KitTexts &texts = KitTexts::of(languageOf(context, question.language));
    ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    const auto card = fingerprintCard(texts, question, changed, saved, onHelp);
    const bool trusted = isTrue(co_await openDialog(context, card, options));
    if (!trusted) co_return false;
    if (!changed) co_return true;
    if (!guard) co_return false;
    const QString sentence = texts.acceptSentenceStart + question.host + QLatin1Char(':') +
        QString::number(question.port) + texts.acceptSentenceEnd;
    const QStringList noWarnings;
    co_return co_await askBeforeInputIn(texts, guard, texts.acceptNewKeyTitle, sentence, noWarnings,
                                        texts.acceptNewKey);
}

QString promptTitle(const QString &language, const QString &origin, bool viaJump)
{
    const KitTexts &texts = KitTexts::of(language);
    if (origin.trimmed().isEmpty()) return texts.serverAsking;
    QString title = viaJump ? texts.jumpHostAsks : texts.originAsks;
    return title.replace(QStringLiteral("{origin}"), origin);
}

std::optional<QString> promptServerText(const QString &language, const QString &name)
{
    if (name.trimmed().isEmpty()) return std::nullopt;
    QString text = KitTexts::of(language).serverText;
    // The server's words stand as it sent them.
    return text.replace(QStringLiteral("{name}"), name);
}

QCoro::Task<std::optional<QStringList>> askPrompts(QWidget *context, PromptAsk question)
{
    question.rememberNote.reset();
    const auto reply = co_await askPromptsToKeep(context, std::move(question));
    if (!reply) co_return std::nullopt;
    {
        auto kept = reply->answers;
        co_return kept;
    }
}

QCoro::Task<std::optional<PromptReply>> askPromptsToKeep(QWidget *context, PromptAsk question)
{
    const QString language = languageOf(context, question.language);
    const KitTexts &texts = KitTexts::of(language);
    QVBoxLayout *l = nullptr;
    QWidget *content = column(420 + 2 * FocusGlow::room, &l);
    if (const auto server = promptServerText(language, question.name)) {
        QFont italic = T::font(12);
        italic.setItalic(true);
        auto *line = new KitLabel(*server, italic, &T::textMuted);
        line->setObjectName(QStringLiteral("prompt-server-text"));
        line->setWordWrap(true);
        line->setContentsMargins(FocusGlow::room, 0, 0, 6);
        l->addWidget(line);
    }
    if (!question.instructions.isEmpty()) {
        auto *line = new KitLabel(question.instructions, T::font(13), &T::text);
        line->setWordWrap(true);
        line->setContentsMargins(FocusGlow::room, 0, 0, 0);
        l->addWidget(line);
    }
    std::vector<QLineEdit *> edits;
    for (std::size_t i = 0; i < question.prompts.size(); ++i) {
        const auto &item = question.prompts[i];
        Field::Options fieldOptions;
        fieldOptions.hint = item.prompt;
        fieldOptions.autofocus = i == 0;
        auto *field = new Field(fieldOptions);
        field->setObjectName(QStringLiteral("prompt-field-") + QString::number(i));
        QLineEdit *edit = field->editor();
        // Hidden unless the prompt echoes; nothing rewrites what is typed either way.
        edit->setEchoMode(item.echo ? QLineEdit::Normal : QLineEdit::Password);
        edit->setInputMethodHints(plainInputHints(!item.echo));
        l->addSpacing(i == 0 && question.instructions.isEmpty() && !promptServerText(language, question.name) ? 0 : 7);
        l->addWidget(field);
        edits.push_back(edit);
    }
    QPointer<Switch> remember;
    if (question.rememberNote) {
        l->addSpacing(7);
        auto flips = std::make_shared<QPointer<Switch>>();
        auto *row = new ToggleRow(
            texts.rememberIt, QString(), true,
            [flips](bool value) {
                if (*flips) (*flips)->setValue(value);
            },
            QStringLiteral("prompt-remember"));
        row->setContentsMargins(FocusGlow::room, 0, FocusGlow::room, 0);
        remember = row->toggle();
        *flips = remember;
        l->addWidget(row);
        auto *note = new KitLabel(*question.rememberNote, T::font(12), &T::textMuted);
        note->setObjectName(QStringLiteral("prompt-remember-note"));
        note->setWordWrap(true);
        note->setContentsMargins(FocusGlow::room, 0, FocusGlow::room, 0);
        l->addWidget(note);
    }
    // Reading the answers empties the fields, so typed passwords do not outlive the dialog. The
    // switch's state rides after them.
    auto answers = [edits, remember] {
        QStringList list;
        for (QLineEdit *e : edits) {
            list << e->text();
            e->clear();
        }
        list << (remember && remember->value() ? QStringLiteral("1") : QString());
        return list;
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        QLineEdit *edit = edits[i];
        QLineEdit *next = i + 1 < edits.size() ? edits[i + 1] : nullptr;
        QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit, next, answers] {
            if (next) next->setFocus(Qt::TabFocusReason);
            else closeDialogWith(edit, answers());
        });
    }
    auto *close = new FlatButton(texts.close, nullptr);
    close->setObjectName(QStringLiteral("prompt-close"));
    auto *go = new PrimaryButton(texts.continueText, nullptr);
    go->setObjectName(QStringLiteral("prompt-continue"));
    close->setOnPressed([close, answers] {
        answers();
        dismissFrom(close);
    });
    go->setOnPressed([go, answers] { closeDialogWith(go, answers()); });
    auto *card = new DialogCard(promptTitle(language, question.origin, question.viaJump), content, {close, go});
    card->title()->setObjectName(QStringLiteral("prompt-title"));
    ModalOptions options;
    options.dismissible = false;
    options.guard = false;
    const auto answer = co_await openDialog(context, card, options);
    if (!answer) co_return std::nullopt;
    PromptReply reply;
    reply.answers = answer->toStringList();
    if (reply.answers.isEmpty()) co_return std::nullopt;
    reply.remember = !reply.answers.takeLast().isEmpty();
    co_return reply;
}

} // namespace dialogs
} // namespace kit
