#include "app/assistant/SuggestionList.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/HoverBox.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "data/DevicePrefs.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "terminal/CT.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace assistant {

using terminal::completion::CompletionModel;
using terminal::completion::SuggestionPtr;
using terminal::completion::Suggestions;

namespace {

// Set by the first key the desktop terminal routes here; it stays set for the process.
bool keysRouted = false;

constexpr l10n::TextRow listRows[] = {l10n::rowOf("files", l10n::shared::showFilesHere)};

QString showFilesText(const QString &language)
{
    static const l10n::TextTable table(listRows);
    return table.text(language, QStringLiteral("files"));
}

QFont smallFont(const QFont &base)
{
    QFont f = base;
    f.setPointSizeF(11.5 * 0.75);
    f.setPixelSize(12);
    return f;
}

QFont rowFont(const terminal::TerminalView &view)
{
    QFont f(view.session() ? view.session()->renderer().font().family : QStringLiteral("monospace"));
    f.setPixelSize(13);
    return f;
}

QFont capFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

int textWidth(const QString &text, const QFont &font) { return QFontMetrics(font).horizontalAdvance(text); }

int keycapWidth(const QString &text, const QFont &base) { return std::max(17, textWidth(text, capFont(base)) + 12); }

struct Hint {
    QString cap;
    QString word;
};

QString kindText(const terminal::CT &t, const QString &kind)
{
    if (kind == QLatin1String("option")) return t.t("kindOption");
    if (kind == QLatin1String("branch")) return t.t("kindBranch");
    return t.t("kindCommand");
}

// The texts of a row: a dim part already typed, and the rest.
std::pair<QString, QString> rowTexts(const CompletionModel &model, const terminal::completion::Suggestion &s,
                                     const QString &stem)
{
    if (s.isPath) {
        if (!stem.isEmpty() && s.label.startsWith(stem)) return {stem, s.label.mid(stem.size())};
        return {QString(), s.label};
    }
    if (!s.kind) return {model.shownLine(), s.insertText};
    return {QString(), s.label};
}

} // namespace

bool suggestionKey(CompletionModel &model, const QKeyEvent &event, bool *accepted)
{
    if (accepted) *accepted = false;
    if (event.type() != QEvent::KeyPress) return false;
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool repeat = event.isAutoRepeat();
    if (mods & Qt::ControlModifier) {
        if (event.key() == Qt::Key_N) return model.move(1);
        if (event.key() == Qt::Key_P) return model.move(-1);
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Down:
        return model.move(1);
    case Qt::Key_Up:
        return model.userMoved() && model.move(-1);
    default:
        break;
    }
    if (repeat) return false;
    switch (event.key()) {
    case Qt::Key_Right: {
        const bool done = model.acceptSelected();
        if (accepted) *accepted = done;
        return done;
    }
    case Qt::Key_Tab:
        if (model.visible() && model.userMoved()) {
            const bool done = model.acceptSelected();
            if (accepted) *accepted = done;
            return done;
        }
        if (model.visible()) model.dismiss();
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (model.visible() && model.userMoved()) {
            // The Return was meant for the chosen row: even when the list no longer fits the line
            // and the accept is refused, it does not run a line the user did not look at.
            const bool done = model.acceptSelected();
            if (accepted) *accepted = done;
            return true;
        }
        return false;
    case Qt::Key_Escape:
        model.dismiss();
        return true;
    default:
        return false;
    }
}

struct SuggestionList::Layout {
    Suggestions items;
    bool pathsRow = false;
    std::vector<Hint> hints;
    bool footer = false;
    int rows = 0;
    bool overflow = false;
    QRect popup;
    bool pill = false;
};

SuggestionList::SuggestionList(terminal::TerminalView &view, CompletionModel &model, QString language, QWidget *parent)
    : QWidget(parent), _view(&view), _model(&model), _language(std::move(language))
{
    setObjectName(QStringLiteral("suggestion-list"));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    view.installEventFilter(this);
    connect(&model, &CompletionModel::changed, this, &SuggestionList::follow);
    if (view.session()) connect(view.session(), &terminal::TerminalSession::changed, this, &SuggestionList::follow);
    QPointer<SuggestionList> self(this);
    view.callbacks().onKey = [self](QKeyEvent *event) { return self && self->handleKey(event); };
    follow();
}

bool SuggestionList::shown() const
{
    if (!_model || !_view || !_view->session()) return false;
    if (!_view->hasFocus()) return false;
    if (_view->session()->renderer().scrollOffset() != 0) return false;
    if (_model->askingPaths()) return true;
    if (!_model->settled()) return false;
    return _model->visible() || _model->offerPaths();
}

bool SuggestionList::handleKey(QKeyEvent *event)
{
    keysRouted = true;
    if (!_model || !shown()) return false;
    bool accepted = false;
    const bool used = suggestionKey(*_model, *event, &accepted);
    if (accepted && appdata::DevicePrefs::shared().suggestionKeysUsed < keyHintsUntil)
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { ++p.suggestionKeysUsed; });
    return used;
}

SuggestionList::Layout SuggestionList::layout() const
{
    Layout l;
    if (!shown()) return l;
    const CompletionModel &m = *_model;
    if (m.visible()) l.items = m.shown();
    l.pathsRow = m.canOfferPaths() || m.askingPaths();
    const int W = width();
    const int H = height();
    const int M = std::clamp(W - 8, 0, maxWidth);
    const QFont small = smallFont(font());
    const QFont row = rowFont(*_view);
    const int labelWidth = textWidth(showFilesText(_language), small) + 19 + 16;
    const terminal::CellMetrics cells = _view->cellMetrics();
    const terminal::TerminalRenderer &r = _view->session()->renderer();
    const int cursorRow = std::max(0, r.cursorRow());
    const double ch = cells.height;
    const double cw = cells.width;
    auto place = [&](int w, int h) {
        int x = int(10 + r.cursorCol() * cw - 6);
        if (x + w > W - 4) x = W - 4 - w;
        x = std::clamp(x, 4, std::max(W - 4, 4));
        int y = int((cursorRow + 1) * ch + 8 + 4);
        if (y + h > H) y = std::clamp(int(8 + cursorRow * ch - h - 4), 0, std::max(H, 0));
        return QRect(x, y, w, h);
    };
    if (l.items.empty()) {
        if (!l.pathsRow && !m.offerPaths()) return l;
        l.pill = true;
        l.popup = place(std::min(labelWidth + 14, M), 28);
        return l;
    }
    const double below = H - ((cursorRow + 1) * ch + 8 + 4);
    const double above = 8 + cursorRow * ch - 4;
    const int fit = std::clamp(int(std::floor((std::max(below, above) - 28 - 2 - 8) / rowHeight)), 3,
                               CompletionModel::visibleRows);
    l.rows = std::min(int(l.items.size()), fit);
    l.overflow = l.rows < int(l.items.size());

    const terminal::CT t = terminal::CT::of(_language);
    int widest = 0;
    for (const SuggestionPtr &s : l.items) {
        const QString whole = s->isPath || s->kind ? s->label : m.shownLine() + s->insertText;
        int w = textWidth(whole, row);
        if (s->kind) w += textWidth(kindText(t, *s->kind), small) + 14;
        widest = std::max(widest, w);
    }
    const bool wantHints = appdata::DevicePrefs::shared().suggestionKeysUsed < keyHintsUntil && keysRouted;
    std::vector<Hint> all = {{QStringLiteral("↓"), t.t(QStringLiteral("suggestKeyChoose"))},
                             {QStringLiteral("→"), t.t(QStringLiteral("suggestKeyAccept"))},
                             {QStringLiteral("Esc"), t.t(QStringLiteral("suggestKeyHide"))}};
    auto footerWidth = [&](const std::vector<Hint> &hints) {
        if (hints.empty() && !l.pathsRow) return 0;
        int w = 0;
        for (size_t i = 0; i < hints.size(); ++i)
            w += (i ? 14 : 0) + keycapWidth(hints[i].cap, font()) + 2 + 4 + textWidth(hints[i].word, small);
        w += 8 + 24;
        if (l.pathsRow) w += labelWidth + (hints.empty() ? 0 : 12);
        return w;
    };
    if (wantHints) {
        l.hints = all;
        if (footerWidth(l.hints) > M) l.hints = {all[1]};
        if (footerWidth(l.hints) > M) l.hints.clear();
    }
    l.footer = !l.hints.empty() || l.pathsRow;
    const int width = std::min(std::max({widest + 52 + (l.overflow ? 8 : 0), footerWidth(l.hints), 160}), M);
    const int height = l.rows * rowHeight + 8 + (l.footer ? footerHeight : 0) + 2;
    l.popup = place(width, height);
    return l;
}

void SuggestionList::follow()
{
    if (!parentWidget()) return;
    const Layout l = layout();
    _rows = l.rows;
    _popup = l.popup;
    if (_model && !l.items.empty()) {
        const int selected = std::clamp(_model->selected(), 0, int(l.items.size()) - 1);
        if (!_model->userMoved() && selected == 0) _scroll = 0;
        if (selected < _scroll) _scroll = selected;
        if (selected >= _scroll + _rows) _scroll = selected - _rows + 1;
        _scroll = std::clamp(_scroll, 0, std::max(0, int(l.items.size()) - _rows));
    } else {
        _scroll = 0;
    }
    if (_popup.isEmpty()) {
        clearMask();
        hide();
        return;
    }
    setMask(QRegion(_popup.adjusted(-2, -2, 4, 6)));
    show();
    raise();
    update();
}

void SuggestionList::paintEvent(QPaintEvent *)
{
    if (_popup.isEmpty() || !_model) return;
    const Layout l = layout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(l.popup).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::T::shadow());
    p.drawRoundedRect(box.translated(0, 2), 8, 8);
    p.setPen(QPen(kit::T::line(), 1));
    p.setBrush(kit::T::raised());
    p.drawRoundedRect(box, 8, 8);
    const QFont small = smallFont(font());
    const QFont row = rowFont(*_view);
    const QString folderLabel = showFilesText(_language);
    if (l.pill) {
        const QRectF icon(box.left() + 8, box.center().y() - 6.5, 13, 13);
        kit::AnyIcon::paint(p, kit::QvGlyph::files, icon, kit::T::amber());
        p.setFont(small);
        p.setPen(_hoverFolder ? kit::T::text() : kit::T::textMuted());
        p.drawText(QRectF(icon.right() + 6, box.top(), box.width() - 33, box.height()), Qt::AlignVCenter,
                   _model->askingPaths() ? QStringLiteral("…") : folderLabel);
        return;
    }
    const terminal::CT t = terminal::CT::of(_language);
    const QString stem = terminal::completion::wordStem(terminal::completion::currentWord(_model->shownLine()));
    const int selected = std::clamp(_model->selected(), 0, int(l.items.size()) - 1);
    for (int i = 0; i < l.rows; ++i) {
        const int index = _scroll + i;
        if (index >= int(l.items.size())) break;
        const auto &s = *l.items[size_t(index)];
        const QRectF line(box.left() + 4, box.top() + 4 + i * rowHeight, box.width() - 8 - (l.overflow ? 8 : 0),
                          rowHeight);
        const bool isSelected = index == selected && (_model->userMoved() || index == 0);
        if (index == selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::amberWash());
            p.drawRoundedRect(line, 5, 5);
        } else if (index == _hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::hover());
            p.drawRoundedRect(line, 5, 5);
        }
        const QRectF mark(line.left() + 6, line.center().y() - 7.5, 15, 15);
        const kit::QvGlyph &glyph = s.isPath ? kit::QvGlyph::files
            : s.kind                         ? kit::QvGlyph::commands
                                             : kit::QvGlyph::history;
        kit::AnyIcon::paint(p, glyph, mark,
                            s.isPath && s.label.endsWith(QLatin1Char('/')) ? kit::T::amber() : kit::T::textMuted());
        const auto [typed, rest] = rowTexts(*_model, s, stem);
        double x = mark.right() + 8;
        const double right = line.right() - 8;
        QFont restFont = row;
        if (isSelected) restFont.setWeight(QFont::DemiBold);
        QString kind = s.kind ? kindText(t, *s.kind) : QString();
        const double kindWidth = kind.isEmpty() ? 0 : textWidth(kind, small) + 14;
        p.setFont(row);
        p.setPen(kit::T::textFaint());
        const QString typedShown = QFontMetrics(row).elidedText(typed, Qt::ElideLeft, int((right - x) / 2));
        p.drawText(QRectF(x, line.top(), right - x, line.height()), Qt::AlignVCenter, typedShown);
        x += textWidth(typedShown, row);
        p.setFont(restFont);
        p.setPen(kit::T::text());
        const QString restShown = QFontMetrics(restFont).elidedText(rest, Qt::ElideRight,
                                                                    int(std::max(0.0, right - x - kindWidth)));
        p.drawText(QRectF(x, line.top(), right - x, line.height()), Qt::AlignVCenter, restShown);
        x += textWidth(restShown, restFont);
        if (!kind.isEmpty()) {
            p.setFont(small);
            p.setPen(kit::T::textMuted());
            p.drawText(QRectF(x + 14, line.top(), right - x - 14, line.height()), Qt::AlignVCenter, kind);
        }
    }
    if (l.overflow) {
        const double track = l.rows * rowHeight;
        const double thumb = std::max(12.0, track * l.rows / double(l.items.size()));
        const double top = box.top() + 4 +
            (track - thumb) * _scroll / double(std::max(1, int(l.items.size()) - l.rows));
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::lineStrong());
        p.drawRoundedRect(QRectF(box.right() - 7, top, 4, thumb), 2, 2);
    }
    if (!l.footer) return;
    const double footTop = box.top() + 4 + l.rows * rowHeight + 4;
    p.setPen(QPen(kit::T::line(), 1));
    p.drawLine(QPointF(box.left(), footTop), QPointF(box.right(), footTop));
    double x = box.left() + 8;
    const double mid = footTop + footerHeight / 2.0;
    for (size_t i = 0; i < l.hints.size(); ++i) {
        if (i) x += 14;
        const int capW = keycapWidth(l.hints[i].cap, font());
        const QRectF cap(x, mid - 8.5, capW, 17);
        p.setPen(QPen(kit::T::line(), 1));
        p.setBrush(kit::T::fill());
        p.drawRoundedRect(cap, 4, 4);
        p.setFont(capFont(font()));
        p.setPen(kit::T::textMuted());
        p.drawText(cap, Qt::AlignCenter, l.hints[i].cap);
        x += capW + 2 + 4;
        p.setFont(small);
        p.drawText(QRectF(x, footTop, box.right() - x, footerHeight), Qt::AlignVCenter, l.hints[i].word);
        x += textWidth(l.hints[i].word, small);
    }
    if (l.pathsRow) {
        const int labelW = textWidth(folderLabel, small);
        const double start = box.right() - 8 - labelW - 19;
        if (_model->askingPaths()) {
            p.setPen(kit::T::textMuted());
            p.setFont(small);
            p.drawText(QRectF(box.right() - 24, footTop, 16, footerHeight), Qt::AlignCenter, QStringLiteral("…"));
        } else {
            kit::AnyIcon::paint(p, kit::QvGlyph::files, QRectF(start, mid - 6.5, 13, 13),
                                _hoverFolder ? kit::T::amber() : kit::T::textMuted());
            p.setFont(small);
            p.setPen(_hoverFolder ? kit::T::text() : kit::T::textMuted());
            p.drawText(QRectF(start + 19, footTop, labelW + 4, footerHeight), Qt::AlignVCenter, folderLabel);
        }
    }
}

void SuggestionList::mouseMoveEvent(QMouseEvent *event)
{
    const Layout l = layout();
    const QPoint at = event->position().toPoint();
    int hover = -1;
    bool folder = false;
    if (l.pill) folder = l.popup.contains(at);
    else if (l.popup.contains(at)) {
        const int offset = at.y() - l.popup.top() - 4;
        if (offset >= 0 && offset < l.rows * rowHeight) hover = _scroll + offset / rowHeight;
        else if (l.pathsRow && offset >= l.rows * rowHeight + 4) folder = at.x() > l.popup.center().x();
    }
    if (hover != _hover || folder != _hoverFolder) {
        _hover = hover;
        _hoverFolder = folder;
        update();
    }
}

void SuggestionList::leaveEvent(QEvent *)
{
    _hover = -1;
    _hoverFolder = false;
    update();
}

void SuggestionList::wheelEvent(QWheelEvent *event)
{
    if (!_model) return;
    const int count = int(_model->shown().size());
    _scroll = std::clamp(_scroll + (event->angleDelta().y() < 0 ? 1 : -1), 0, std::max(0, count - _rows));
    update();
}

void SuggestionList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        openMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const Layout l = layout();
    const QPoint at = event->position().toPoint();
    if (!l.popup.contains(at)) return;
    if (l.pill) {
        askPaths();
        return;
    }
    const int offset = at.y() - l.popup.top() - 4;
    if (offset >= 0 && offset < l.rows * rowHeight) accept(_scroll + offset / rowHeight);
    else if (l.pathsRow && at.x() > l.popup.center().x()) askPaths();
}

void SuggestionList::accept(int index)
{
    if (!_model || index < 0 || index >= int(_model->shown().size())) return;
    _model->accept(_model->shown()[size_t(index)]);
    if (_view) _view->setFocus(Qt::OtherFocusReason);
}

void SuggestionList::askPaths()
{
    if (!_model || _model->askingPaths()) return;
    _model->askPaths();
    if (_view) _view->setFocus(Qt::OtherFocusReason);
}

void SuggestionList::openMenu(QPoint global)
{
    const terminal::CT t = terminal::CT::of(_language);
    QMenu *menu = kit::makeMenu(this);
    menu->setObjectName(QStringLiteral("suggestion-menu"));
    kit::addMenuItem(menu, QStringLiteral("session"), t.t(QStringLiteral("suggestionsHideSession")), true,
                     QStringLiteral("suggestion-menu-session"));
    kit::addMenuItem(menu, QStringLiteral("off"), t.t(QStringLiteral("suggestionsOff")), true,
                     QStringLiteral("suggestion-menu-off"));
    QPointer<SuggestionList> self(this);
    QAction *chosen = menu->exec(global);
    if (!self) return;
    const QString value = chosen ? chosen->data().toString() : QString();
    if (value == QLatin1String("session") && _model) _model->setSessionOn(false);
    else if (value == QLatin1String("off"))
        appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.suggestions = false; });
    if (_model) _model->reload();
    if (_view) _view->setFocus(Qt::OtherFocusReason);
    follow();
}

bool SuggestionList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::Resize))
        follow();
    return QWidget::eventFilter(watched, event);
}

} // namespace assistant
