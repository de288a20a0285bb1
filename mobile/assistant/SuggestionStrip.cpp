#include "mobile/assistant/SuggestionStrip.h"

#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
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

const QString folderGlyph = QStringLiteral("▰");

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

// What a chip shows. Kinds: a shell choice, the reveal of held-back ones, a suggestion, the
// folder offer, and the busy mark while the folder is listed (not a button).
struct ChipLine {
    enum Kind { choice, more, item, folder, busy };
    int kind = item;
    QString key;
    QString spoken;
    // A path's mark before the text.
    QString glyph;
    // A whole line's part already typed, shown muted before the rest.
    QString typed;
    QString text;
    bool line = false;
    bool strong = false;
    bool operator==(const ChipLine &) const = default;
    // What cannot change in place: the labels a chip holds and their looks.
    bool sameShape(const ChipLine &other) const
    {
        return kind == other.kind && glyph.isEmpty() == other.glyph.isEmpty() &&
            typed.isEmpty() == other.typed.isEmpty() && line == other.line && strong == other.strong;
    }
};

// One chip: a button spoken as one label, its content not read apart. It takes a new line of the
// same shape in place, so a chip under the finger stays as the typed line changes.
class StripChip final : public QAbstractButton {
public:
    StripChip(const StripColors &colors, const QFont &font, const ChipLine &shown) : _colors(colors), _shown(shown)
    {
        setFixedHeight(SuggestionStrip::chipHeight);
        setMaximumWidth(shown.line ? 1600 : 260);
        setFocusPolicy(Qt::NoFocus);
        auto *content = new QWidget;
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *inner = new QHBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(shown.kind == ChipLine::more ? 4 : 5);
        const bool path = shown.kind == ChipLine::item && !shown.glyph.isEmpty();
        if (!shown.glyph.isEmpty())
            inner->addWidget(
                _glyph = label(shown.glyph, path && !isFolder(shown.glyph) ? colors.muted : colors.accent, font));
        if (!shown.typed.isEmpty()) inner->addWidget(_typed = label(shown.typed, colors.muted, codeFont(false)));
        QFont textFont = font;
        QColor textColour = colors.text;
        if (shown.kind == ChipLine::choice || shown.line) textFont = codeFont(true);
        else if (shown.kind == ChipLine::item) textFont = codeFont(false);
        else if (shown.kind == ChipLine::more) {
            textFont.setWeight(QFont::DemiBold);
            textColour = colors.accent;
        }
        inner->addWidget(_text = label(shown.text, textColour, textFont));
        if (shown.kind == ChipLine::more) inner->addWidget(label(QStringLiteral("›"), colors.accent, font));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 10, 0);
        row->addWidget(content);
        _content = content;
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        name(shown);
    }

    bool take(const ChipLine &shown)
    {
        if (!_shown.sameShape(shown)) return false;
        if (_glyph) {
            _glyph->setText(shown.glyph);
            QPalette palette = _glyph->palette();
            palette.setColor(QPalette::WindowText,
                             shown.kind == ChipLine::item && !isFolder(shown.glyph) ? _colors.muted : _colors.accent);
            _glyph->setPalette(palette);
        }
        if (_typed) _typed->setText(shown.typed);
        _text->setText(shown.text);
        _shown = shown;
        name(shown);
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor edge = _shown.strong ? _colors.accent : _colors.hairline;
        if (_shown.strong) edge.setAlphaF(0.7);
        p.setPen(QPen(edge, _shown.strong ? 1.0 : 0.5));
        p.setBrush(_colors.key);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    static bool isFolder(const QString &glyph) { return glyph == folderGlyph; }

    void name(const ChipLine &shown)
    {
        setObjectName(shown.key);
        setAccessibleName(shown.spoken);
        // As wide as what it shows, within its bounds; the row scrolls instead of squeezing.
        _content->layout()->invalidate();
        _content->updateGeometry();
        setMinimumWidth(std::clamp(_content->sizeHint().width() + 20, 44, maximumWidth()));
    }

    StripColors _colors;
    ChipLine _shown;
    QWidget *_content = nullptr;
    QLabel *_glyph = nullptr;
    QLabel *_typed = nullptr;
    QLabel *_text = nullptr;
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
    // The row of chips is made once: each pass brings the chips to what the model shows, so a
    // chip under the finger and the place scrolled to stay as the line changes.
    _row = new QWidget;
    _row->setAutoFillBackground(false);
    auto *chips = new QHBoxLayout(_row);
    const int side = int(_inset) + 8;
    chips->setContentsMargins(side, 5, side, 5);
    chips->setSpacing(0);
    _chipRows = new kit::RowsModel(this);
    _chips = new kit::ModelColumn(*_chipRows, [this](const kit::RowsModel &rows, int at) { return chip(rows, at); });
    _chips->setRow(6);
    _chips->setUpdate([](QWidget *widget, const kit::RowsModel &rows, int at) {
        auto *shown = dynamic_cast<StripChip *>(widget);
        return shown && shown->take(rows.value<ChipLine>(at));
    });
    chips->addWidget(_chips);
    chips->addStretch(1);
    _scroll->setWidget(_row);
    _row->installEventFilter(this);
    connect(_model, &CompletionModel::changed, this, &SuggestionStrip::refresh);
    connect(&_model->session(), &terminal::TerminalSession::changed, this, &SuggestionStrip::refresh);
    refresh();
}

QSize SuggestionStrip::sizeHint() const { return {360, _model ? stripHeight : 0}; }

void SuggestionStrip::pressAndHold()
{
    Haptic::medium();
    if (_menu) _menu();
}

QWidget *SuggestionStrip::chip(const kit::RowsModel &rows, int at)
{
    const ChipLine shown = rows.value<ChipLine>(at);
    if (shown.kind == ChipLine::busy) {
        auto *busy = label(shown.text, _colors.muted, font());
        busy->setObjectName(shown.key);
        return busy;
    }
    auto *c = new StripChip(_colors, font(), shown);
    // The chip acts on what its row holds at the tap, found by the row's id.
    connect(c, &QAbstractButton::clicked, this, [this, id = rows.at(at).id] {
        Haptic::light();
        if (const auto action = _actions.find(id); action != _actions.end()) action.value()();
    });
    return c;
}

void SuggestionStrip::refresh()
{
    if (!_model) return;
    CompletionModel &m = *_model;
    const bool content = m.hasContent();
    const auto choices = content ? m.chipChoices() : terminal::completion::Suggestions{};
    const int held = content ? m.moreChoices() : 0;
    const auto items = m.visible() ? m.shown() : terminal::completion::Suggestions{};
    const bool folder = m.offerPaths() || (!items.empty() && m.canOfferPaths() && !m.askingPaths());
    QPointer<CompletionModel> model(&m);

    std::vector<kit::RowsModel::Row> rows;
    _actions.clear();
    const auto add = [&](const QString &id, ChipLine shown, std::function<void()> action) {
        if (action) _actions.insert(id, std::move(action));
        rows.push_back({id, QVariant::fromValue(std::move(shown))});
    };
    const auto accept = [model](const SuggestionPtr &s) {
        return [model, s] {
            if (model) model->accept(s);
        };
    };
    if (!choices.empty() || !items.empty() || folder || m.askingPaths()) {
        for (size_t i = 0; i < choices.size(); ++i) {
            const SuggestionPtr &s = choices[i];
            ChipLine shown;
            shown.kind = ChipLine::choice;
            shown.key = QStringLiteral("completion-%1").arg(i);
            shown.spoken = addText(_language, s->label);
            shown.text = s->label;
            shown.strong = true;
            add(QStringLiteral("choice:") + s->label, std::move(shown), accept(s));
        }
        if (held > 0) {
            ChipLine shown;
            shown.kind = ChipLine::more;
            shown.key = QStringLiteral("completion-more");
            shown.spoken = shown.text = stripText(_language, "more", held);
            add(QStringLiteral("more"), std::move(shown), [model] {
                if (model) model->showMore();
            });
        }
        for (size_t i = 0; i < items.size(); ++i) {
            const SuggestionPtr &s = items[i];
            ChipLine shown;
            shown.key = QStringLiteral("suggestion-%1").arg(i);
            shown.line = !s->isPath && !s->kind;
            if (s->isPath) shown.glyph = s->label.endsWith(QLatin1Char('/')) ? folderGlyph : QStringLiteral("▭");
            if (shown.line) {
                shown.typed = m.shownLine();
                shown.text = s->insertText;
                shown.spoken = addText(_language, m.shownLine() + s->insertText);
            } else {
                shown.text = s->label;
                shown.spoken = addText(_language, s->label);
            }
            // A whole line is the same chip as the typed part grows: its id is the line it ends in.
            const QString id = shown.line ? QStringLiteral("line:") + m.shownLine() + s->insertText
                                          : QStringLiteral("item:") + s->label + QLatin1Char('\n') + s->insertText;
            add(id, std::move(shown), accept(s));
        }
        if (m.askingPaths()) {
            ChipLine shown;
            shown.kind = ChipLine::busy;
            shown.key = QStringLiteral("suggestion-folder-busy");
            shown.text = QStringLiteral("…");
            add(QStringLiteral("busy"), std::move(shown), {});
        } else if (folder) {
            ChipLine shown;
            shown.kind = ChipLine::folder;
            shown.key = QStringLiteral("suggestion-folder");
            shown.glyph = folderGlyph;
            shown.spoken = shown.text = stripText(_language, "files");
            add(QStringLiteral("folder"), std::move(shown), [model] {
                if (model) model->askPaths();
            });
        }
    }
    _chipRows->setRows(std::move(rows));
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
