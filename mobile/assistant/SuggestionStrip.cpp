#include "mobile/assistant/SuggestionStrip.h"

#include "app/kit/T.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/Haptic.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace mobile::assistant {

using terminal::completion::CompletionModel;
using terminal::completion::SuggestionPtr;

namespace {

constexpr l10n::TextRow stripRows[] = {
    l10n::rowOf("files", l10n::shared::showFilesHere),
    {"more", "{n} more", "{n} más", "{n} de plus", "altri {n}"},
    {"add", "Add {what}", "Añadir {what}", "Ajouter {what}", "Aggiungi {what}"},
};

const l10n::TextTable &stripTexts()
{
    static const l10n::TextTable table(stripRows);
    return table;
}

QString stripText(const QString &language, const QString &key, int count = 0)
{
    return stripTexts().text(language, key, {{"n", QString::number(count)}});
}

QString addText(const QString &language, const QString &what)
{
    return stripTexts().text(language, QStringLiteral("add"), {{"what", what}});
}

QFont codeFont(bool strong)
{
    // The terminal's face, which the app installs: a family it lacks would fall back to a proportional one.
    return kit::T::monoFont(13, strong ? QFont::DemiBold : QFont::Normal);
}

QLabel *label(const QString &text, const QColor &colour, const QFont &font)
{
    auto *l = new QLabel(text);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// One chip: a button spoken as one label, its content not read apart.
class StripChip final : public QAbstractButton {
public:
    StripChip(const StripColors &colors, bool line, bool strong, QWidget *content) : _colors(colors), _strong(strong)
    {
        setFixedHeight(SuggestionStrip::chipHeight);
        setMinimumWidth(44);
        setMaximumWidth(line ? 1600 : 260);
        setFocusPolicy(Qt::NoFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 10, 0);
        row->addWidget(content);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        // As wide as what it shows, within its bounds; the row scrolls instead of squeezing.
        setMinimumWidth(std::clamp(row->sizeHint().width(), 44, maximumWidth()));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor edge = _strong ? _colors.accent : _colors.hairline;
        if (_strong) edge.setAlphaF(0.7);
        p.setPen(QPen(edge, _strong ? 1.0 : 0.5));
        p.setBrush(_colors.key);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    StripColors _colors;
    bool _strong;
};

} // namespace

SuggestionStrip::SuggestionStrip(CompletionModel *model, StripColors colors, std::function<void()> menu,
                                 double sideInset, QString language, QWidget *parent)
    : QWidget(parent), _model(model), _colors(colors), _menu(std::move(menu)), _inset(sideInset),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("suggestion-strip"));
    _hold = new QTimer(this);
    _hold->setSingleShot(true);
    _hold->setInterval(longPressMs);
    connect(_hold, &QTimer::timeout, this, &SuggestionStrip::pressAndHold);
    if (!_model) {
        setFixedHeight(0);
        return;
    }
    setFixedHeight(stripHeight);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("suggestion-chips"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // A tap on a chip leaves the keyboard with the terminal: the scroll area would take it.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(QStringLiteral("background: transparent"));
    _scroll->viewport()->installEventFilter(this);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);
    connect(_model, &CompletionModel::changed, this, &SuggestionStrip::rebuild);
    connect(&_model->session(), &terminal::TerminalSession::changed, this, &SuggestionStrip::rebuild);
    rebuild();
}

QSize SuggestionStrip::sizeHint() const { return {360, _model ? stripHeight : 0}; }

void SuggestionStrip::pressAndHold()
{
    Haptic::medium();
    if (_menu) _menu();
}

QWidget *SuggestionStrip::chip(const QString &identity, const QString &spoken, std::function<void()> action, bool line,
                               bool strong, QWidget *content)
{
    auto *c = new StripChip(_colors, line, strong, content);
    c->setObjectName(identity);
    c->setAccessibleName(spoken);
    connect(c, &QAbstractButton::clicked, this, [action = std::move(action)] {
        Haptic::light();
        action();
    });
    return c;
}

void SuggestionStrip::rebuild()
{
    if (!_model) return;
    const int offset = _scroll->horizontalScrollBar()->value();
    _row = new QWidget;
    _row->setAutoFillBackground(false);
    _chips = new QHBoxLayout(_row);
    const int side = int(_inset) + 8;
    _chips->setContentsMargins(side, 5, side, 5);
    _chips->setSpacing(6);

    CompletionModel &m = *_model;
    const bool content = m.hasContent();
    const auto choices = content ? m.chipChoices() : terminal::completion::Suggestions{};
    const int held = content ? m.moreChoices() : 0;
    const auto items = m.visible() ? m.shown() : terminal::completion::Suggestions{};
    const bool folder = m.offerPaths() || (!items.empty() && m.canOfferPaths() && !m.askingPaths());
    QPointer<CompletionModel> model(&m);

    if (!choices.empty() || !items.empty() || folder || m.askingPaths()) {
        for (size_t i = 0; i < choices.size(); ++i) {
            const SuggestionPtr s = choices[i];
            _chips->addWidget(chip(
                QStringLiteral("completion-%1").arg(i), addText(_language, s->label),
                [model, s] {
                    if (model) model->accept(s);
                },
                false, true, label(s->label, _colors.text, codeFont(true))));
        }
        if (held > 0) {
            auto *more = new QWidget;
            auto *row = new QHBoxLayout(more);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            QFont bold = font();
            bold.setWeight(QFont::DemiBold);
            row->addWidget(label(stripText(_language, "more", held), _colors.accent, bold));
            row->addWidget(label(QStringLiteral("›"), _colors.accent, font()));
            _chips->addWidget(chip(
                QStringLiteral("completion-more"), stripText(_language, "more", held),
                [model] {
                    if (model) model->showMore();
                },
                false, false, more));
        }
        for (size_t i = 0; i < items.size(); ++i) {
            const SuggestionPtr s = items[i];
            auto *body = new QWidget;
            auto *row = new QHBoxLayout(body);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(5);
            const bool wholeLine = !s->isPath && !s->kind;
            if (s->isPath) {
                const bool dir = s->label.endsWith(QLatin1Char('/'));
                row->addWidget(label(dir ? QStringLiteral("▰") : QStringLiteral("▭"),
                                     dir ? _colors.accent : _colors.muted, font()));
            }
            QString spoken;
            if (wholeLine) {
                row->addWidget(label(m.shownLine(), _colors.muted, codeFont(false)));
                row->addWidget(label(s->insertText, _colors.text, codeFont(true)));
                spoken = addText(_language, m.shownLine() + s->insertText);
            } else {
                row->addWidget(label(s->label, _colors.text, codeFont(false)));
                spoken = addText(_language, s->label);
            }
            _chips->addWidget(chip(
                QStringLiteral("suggestion-%1").arg(i), spoken,
                [model, s] {
                    if (model) model->accept(s);
                },
                wholeLine, false, body));
        }
        if (m.askingPaths()) {
            auto *busy = label(QStringLiteral("…"), _colors.muted, font());
            busy->setObjectName(QStringLiteral("suggestion-folder-busy"));
            _chips->addWidget(busy);
        } else if (folder) {
            auto *body = new QWidget;
            auto *row = new QHBoxLayout(body);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(5);
            row->addWidget(label(QStringLiteral("▰"), _colors.accent, font()));
            row->addWidget(label(stripText(_language, "files"), _colors.text, font()));
            _chips->addWidget(chip(
                QStringLiteral("suggestion-folder"), stripText(_language, "files"),
                [model] {
                    if (model) model->askPaths();
                },
                false, false, body));
        }
    }
    _chips->addStretch(1);
    _scroll->setWidget(_row);
    _row->installEventFilter(this);
    _scroll->horizontalScrollBar()->setValue(offset);
    update();
}

void SuggestionStrip::paintEvent(QPaintEvent *)
{
    if (!_model) return;
    QPainter p(this);
    p.fillRect(rect(), _colors.glass);
    p.setPen(QPen(_colors.hairline, 0.5));
    p.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
}

void SuggestionStrip::mousePressEvent(QMouseEvent *event)
{
    _hold->start();
    event->accept();
}

void SuggestionStrip::mouseReleaseEvent(QMouseEvent *event)
{
    _hold->stop();
    event->accept();
}

bool SuggestionStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A long press anywhere on the strip, chips and gaps alike.
    if (event->type() == QEvent::MouseButtonPress) _hold->start();
    else if (event->type() == QEvent::MouseButtonRelease) _hold->stop();
    return QWidget::eventFilter(watched, event);
}

} // namespace mobile::assistant
