#include "app/kit/Inspector.h"

#include "app/kit/AutoSaveMark.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/KitTexts.h"
#include "app/kit/MotionViews.h"
#include "app/kit/ReadAsButton.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include "data/vault/AutoSaver.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace kit {

namespace {

constexpr char32_t closeIcon = 0xe5cd;
constexpr char32_t toRightEdge = 0xe5dd; // "last page": an arrow against the right edge

// The width every inspector starts with in a run.
double g_width = 400;
bool g_hidden = false;

// Tells every inspector that the shared width or the collapsed flag changed.
class SharedState final : public QObject {
    Q_OBJECT

public:
    static SharedState &instance()
    {
        static auto *state = new SharedState;
        return *state;
    }

Q_SIGNALS:
    void changed();
};

// A round dot of 7 px in a colour.
class Dot final : public QWidget {
public:
    explicit Dot(std::function<QColor()> colour, QWidget *parent = nullptr)
        : QWidget(parent), _colour(std::move(colour))
    {
        setFixedSize(7, 7);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_colour());
        p.drawEllipse(QRectF(0, 0, 7, 7));
    }

private:
    std::function<QColor()> _colour;
};

// The 28 px tile of the header: the accent at 16 % under the icon at 15 px.
class IconTile final : public QWidget {
public:
    IconTile(AnyIcon::Source icon, std::function<QColor()> accent, QWidget *parent = nullptr)
        : QWidget(parent), _icon(std::move(icon)), _accent(std::move(accent))
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = _accent();
        p.fillPath(T::shape(QRectF(rect()), 6), withAlpha(accent, 0.16));
        AnyIcon::paint(p, _icon, QRectF(6.5, 6.5, 15, 15), accent);
    }

private:
    AnyIcon::Source _icon;
    std::function<QColor()> _accent;
};

// A band with a hairline at its top or bottom in the line colour.
class Band final : public QWidget {
public:
    Band(bool lineAtTop, QWidget *parent = nullptr) : QWidget(parent), _top(lineAtTop) { setFixedHeight(52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, _top ? 0 : height() - 1, width(), 1), T::line());
    }

private:
    bool _top;
};

// The soft shadow an inspector casts on the page it lies over, drawn just left of its edge.
class EdgeShadow final : public QWidget {
public:
    static constexpr int width = 14;
    explicit EdgeShadow(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient fade(0, 0, width, 0);
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(1, T::shadowOf(T::isLight() ? 0.10 : 0.28));
        p.fillRect(rect(), fade);
    }
};

// The drag strip along the inspector's left edge.
class ResizeStrip final : public QWidget {
public:
    explicit ResizeStrip(Inspector *inspector) : QWidget(inspector), _inspector(inspector)
    {
        setObjectName(QStringLiteral("inspector-resize"));
        setCursor(Qt::SplitHCursor);
        setFixedWidth(6);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) return event->ignore();
        _lastX = event->globalPosition().x();
        _dragging = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!_dragging) return;
        const double x = event->globalPosition().x();
        const double dx = x - _lastX;
        _lastX = x;
        if (dx != 0) _inspector->resizeBy(dx);
    }
    void mouseReleaseEvent(QMouseEvent *) override { _dragging = false; }

private:
    Inspector *_inspector;
    double _lastX = 0;
    bool _dragging = false;
};

} // namespace

// --- texts ---

namespace {

// clang-format off
constexpr l10n::TextRow inspectorRows[] = {
    l10n::rowOf("hideDetails", l10n::shared::hideDetails),
    l10n::rowOf("showDetails", l10n::shared::showDetails),
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"notSaved", "Not saved", "Sin guardar", "Non enregistré", "Non salvato"},
    {"undo", "Undo", "Deshacer", "Annuler", "Annulla"},
    {"undoTooltip", "Undo the last change (Ctrl+Z)", "Deshacer el último cambio (Ctrl+Z)", "Annuler la dernière modification (Ctrl+Z)", "Annulla l’ultima modifica (Ctrl+Z)"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"saveTooltip", "Ctrl+S", "Ctrl+S", "Ctrl+S", "Ctrl+S"},
    l10n::rowOf("unsavedTitle", l10n::shared::unsavedTitle),
    l10n::rowOf("unsavedText", l10n::shared::unsavedText),
    {"dontSave", "Don't save", "No guardar", "Ne pas enregistrer", "Non salvare"},
};
// clang-format on

InspectorTexts filledInspectorTexts(const QString &language)
{
    static const l10n::TextTable table(inspectorRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    InspectorTexts t;
    t.hideDetails = text("hideDetails");
    t.showDetails = text("showDetails");
    t.close = text("close");
    t.notSaved = text("notSaved");
    t.undo = text("undo");
    t.undoTooltip = text("undoTooltip");
    t.cancel = text("cancel");
    t.save = text("save");
    t.saveTooltip = text("saveTooltip");
    t.unsavedTitle = text("unsavedTitle");
    t.unsavedText = text("unsavedText");
    t.dontSave = text("dontSave");
    return t;
}

} // namespace

const InspectorTexts &InspectorTexts::of(const QString &language)
{
    static const std::array<InspectorTexts, 4> all = {
        filledInspectorTexts(QStringLiteral("en")), filledInspectorTexts(QStringLiteral("es")),
        filledInspectorTexts(QStringLiteral("fr")), filledInspectorTexts(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

const InspectorTexts &InspectorTexts::of(const QWidget *widget) { return of(textLanguageOf(widget)); }

// --- HeaderIcon ---

HeaderIcon::HeaderIcon(AnyIcon::Source icon, const QString &tooltip, std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _onPressed(std::move(onPressed))
{
    setFixedSize(30, 30);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    readAsButton(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setEnabled(bool(_onPressed));
}

void HeaderIcon::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HeaderIcon::click()
{
    if (_onPressed && isEnabled()) _onPressed();
}

void HeaderIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hover && isEnabled()) p.fillPath(T::shape(QRectF(rect()).adjusted(1, 1, -1, -1), 6), T::hover());
    if (hasFocus()) {
        p.setPen(QPen(T::amberRing(), 1.5));
        p.drawPath(T::shape(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6));
    }
    AnyIcon::paint(p, _icon, QRectF(6.5, 6.5, 17, 17), isEnabled() ? T::textMuted() : T::textFaint());
}

void HeaderIcon::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The action may close the inspector that holds this button.
        QPointer<HeaderIcon> self(this);
        click();
        if (self) update();
    }
}

void HeaderIcon::enterEvent(QEnterEvent *)
{
    _hover = true;
    update();
}

void HeaderIcon::leaveEvent(QEvent *)
{
    _hover = false;
    update();
}

// --- Inspector ---

double Inspector::sharedWidth() { return g_width; }

void Inspector::setSharedWidth(double width)
{
    g_width = width;
    Q_EMIT SharedState::instance().changed();
}

bool Inspector::detailsHidden() { return g_hidden; }

void Inspector::setDetailsHidden(bool hidden)
{
    if (g_hidden == hidden) return;
    g_hidden = hidden;
    Q_EMIT SharedState::instance().changed();
}

double Inspector::upperLimit(double windowWidth) { return std::clamp(windowWidth - 212 - 300, minWidth, maxWidth); }

std::function<bool()> &Inspector::lockTest()
{
    static std::function<bool()> test;
    return test;
}

Inspector::Inspector(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("inspector"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    _saver = _params.saver;

    _full = new QWidget(this);
    auto *column = new QVBoxLayout(_full);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader();
    column->addWidget(_header);

    auto *note = new KitLabel(_params.note, T::font(12), &T::textMuted, _full);
    note->setObjectName(QStringLiteral("inspector-note"));
    note->setWordWrap(true);
    note->setLineHeight(1.4);
    note->setContentsMargins(16, 10, 16, 0);
    _note = note;
    _note->setVisible(!_params.note.isEmpty());
    column->addWidget(_note);

    _scroll = new QScrollArea(_full);
    _scroll->setObjectName(QStringLiteral("inspector-body"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _bodyContent = new QWidget;
    _bodyContent->setObjectName(QStringLiteral("inspector-body-content"));
    _bodyLayout = new QVBoxLayout(_bodyContent);
    _bodyLayout->setContentsMargins(12, 12, 12, 16);
    _bodyLayout->setSpacing(12);
    _bodyLayout->addStretch(1);
    _scroll->setWidget(_bodyContent);
    // The body shows the panel's paper colour through it, whatever the application palette says.
    _scroll->viewport()->setAutoFillBackground(false);
    _bodyContent->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);
    setSections(_params.sections);

    buildFooter();
    column->addWidget(_footer);

    _resizeStrip = new ResizeStrip(this);
    _strip = new CollapsedStrip(this);

    connect(&SharedState::instance(), &SharedState::changed, this, [this] {
        applyMode();
        Q_EMIT widthChanged();
        if (WithInspector *holder = this->holder()) holder->relayout();
    });
    connect(Appearance::instance(), &Appearance::changed, this, [this] { update(); });
    qApp->installEventFilter(this);
    setSaver(_saver);
    applyMode();
    refresh();
}

Inspector::~Inspector()
{
    qApp->removeEventFilter(this);
    disconnect(_saverListener);
}

QColor Inspector::accent() const { return _params.accent ? _params.accent() : T::textMuted(); }

void Inspector::buildHeader()
{
    const InspectorTexts &t = InspectorTexts::of(this);
    _header = new Band(false, _full);
    _header->setObjectName(QStringLiteral("inspector-header"));
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(14, 0, 6, 1);
    row->setSpacing(0);
    _tile = new IconTile(
        _params.icon, [this] { return accent(); }, _header);
    row->addWidget(_tile);
    row->addSpacing(10);

    auto *texts = new QWidget(_header);
    auto *lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    auto *titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(0);
    _title = new ElidedText(_params.title, T::font(14, 600), &T::text, texts);
    _title->setObjectName(QStringLiteral("inspector-title"));
    _title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleLine->addWidget(_title, 0);
    // The marks after the title take their room only while they show.
    const auto boxed = [texts](QWidget *mark, int gap) {
        auto *box = new QWidget(texts);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(gap, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(mark, 0, Qt::AlignVCenter);
        return box;
    };
    _dot = new Dot([this] { return accent(); });
    _dot->setObjectName(QStringLiteral("inspector-dirty"));
    _dot->setToolTip(t.notSaved);
    _dotBox = boxed(_dot, 7);
    titleLine->addWidget(_dotBox, 0, Qt::AlignVCenter);
    _mark = new AutoSaveMark(nullptr, &T::textMuted, 12, icons::check);
    _markBox = boxed(_mark, 8);
    titleLine->addWidget(_markBox, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    lines->addLayout(titleLine);
    const QFont subtitleFont = _params.monoSubtitle ? T::monoFont(12) : T::font(12);
    _subtitle = new ElidedText(_params.subtitle, subtitleFont, &T::textMuted, texts);
    _subtitle->setObjectName(QStringLiteral("inspector-subtitle"));
    _subtitle->setVisible(!_params.subtitle.isEmpty());
    lines->addWidget(_subtitle);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    for (QWidget *action : _params.actions) row->addWidget(action, 0, Qt::AlignVCenter);

    QPointer<Inspector> self(this);
    _collapse = new HeaderIcon(
        toRightEdge, t.hideDetails, [] { Inspector::setDetailsHidden(true); }, _header);
    _collapse->setObjectName(QStringLiteral("inspector-collapse"));
    row->addWidget(_collapse, 0, Qt::AlignVCenter);
    _closeIcon = new HeaderIcon(
        closeIcon, t.close,
        [self] {
            if (self && self->_params.onClose) self->_params.onClose();
        },
        _header);
    _closeIcon->setObjectName(QStringLiteral("inspector-close"));
    row->addWidget(_closeIcon, 0, Qt::AlignVCenter);
    auto *closeText = new FlatButton(
        t.close,
        [self] {
            if (self && self->_params.onClose) self->_params.onClose();
        },
        FlatButton::tinted([this] { return accent(); }), _header);
    closeText->setObjectName(QStringLiteral("inspector-close"));
    _closeText = new QWidget(_header);
    auto *closeLine = new QHBoxLayout(_closeText);
    closeLine->setContentsMargins(6, 0, 0, 0);
    closeLine->addWidget(closeText);
    row->addWidget(_closeText, 0, Qt::AlignVCenter);
}

void Inspector::buildFooter()
{
    const InspectorTexts &t = InspectorTexts::of(this);
    _footer = new Band(true, _full);
    _footer->setObjectName(QStringLiteral("inspector-footer"));
    auto *row = new QHBoxLayout(_footer);
    row->setContentsMargins(12, 1, 12, 0);
    row->setSpacing(8);
    auto *left = new QHBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(8);
    for (QWidget *w : _params.footer) {
        w->setSizePolicy(QSizePolicy::Preferred, w->sizePolicy().verticalPolicy());
        left->addWidget(w, 0, Qt::AlignVCenter);
    }
    left->addStretch(1);
    row->addLayout(left, 1);

    QPointer<Inspector> self(this);
    FlatButton::Options undoLook;
    undoLook.icon = icons::undo;
    _undo = new FlatButton(
        t.undo,
        [self] {
            if (self && self->_saver) self->_saver->undo();
        },
        undoLook, _footer);
    _undo->setObjectName(QStringLiteral("inspector-undo"));
    _undo->setToolTip(t.undoTooltip);
    row->addWidget(_undo, 0, Qt::AlignVCenter);

    FlatButton::Options cancelLook;
    cancelLook.colour = &T::line;
    _cancel = new FlatButton(
        t.cancel,
        [self] {
            if (!self) return;
            if (self->_params.onCancel) self->_params.onCancel();
            else if (self->_params.onClose) self->_params.onClose();
        },
        cancelLook, _footer);
    _cancel->setObjectName(QStringLiteral("inspector-cancel"));
    row->addWidget(_cancel, 0, Qt::AlignVCenter);
    _save = new PrimaryButton(t.save, nullptr, _footer);
    _save->setObjectName(QStringLiteral("inspector-save"));
    _save->setToolTip(t.saveTooltip);
    row->addWidget(_save, 0, Qt::AlignVCenter);
}

void Inspector::setTitle(const QString &title)
{
    _params.title = title;
    _title->setText(title);
    _strip->update();
}

void Inspector::setSubtitle(const QString &subtitle)
{
    _params.subtitle = subtitle;
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
}

void Inspector::setDirty(bool dirty)
{
    _params.dirty = dirty;
    refresh();
}

void Inspector::setSaver(vault::AutoSaver *saver)
{
    disconnect(_saverListener);
    _saver = saver;
    _params.saver = saver;
    _mark->setAutoSaver(saver);
    if (saver) _saverListener = connect(saver, &vault::AutoSaver::changed, this, [this] { refreshFooter(); });
    refresh();
}

void Inspector::setNote(const QString &note)
{
    _params.note = note;
    _note->setText(note);
    _note->setVisible(!note.isEmpty());
}

void Inspector::setAccent(ColourRole accent)
{
    _params.accent = std::move(accent);
    update();
    _header->update();
    _tile->update();
}

void Inspector::setSections(std::vector<QWidget *> sections)
{
    for (QWidget *old : _params.sections)
        if (std::find(sections.begin(), sections.end(), old) == sections.end() && old) old->deleteLater();
    _params.sections = std::move(sections);
    while (_bodyLayout->count() > 0) delete _bodyLayout->takeAt(0);
    for (QWidget *section : _params.sections) {
        section->setParent(_bodyContent);
        _bodyLayout->addWidget(section);
        section->show();
    }
    _bodyLayout->addStretch(1);
}

void Inspector::refresh()
{
    const bool autoSave = bool(_saver);
    _title->updateGeometry();
    _dotBox->setVisible(!autoSave && _params.dirty);
    _markBox->setVisible(autoSave);
    refreshFooter();
    _strip->update();
    scheduleCheck();
}

void Inspector::refreshFooter()
{
    const bool autoSave = bool(_saver);
    const bool editingMode = editing();
    _footer->setVisible(editingMode || autoSave || !_params.footer.empty());
    _undo->setVisible(autoSave);
    if (autoSave) {
        QPointer<Inspector> self(this);
        const bool can = _saver->canUndo() || _saver->pending();
        _undo->setOnPressed(can ? ButtonFrame::Action([self] {
            if (self && self->_saver) self->_saver->undo();
        })
                                : ButtonFrame::Action());
    }
    _cancel->setVisible(editingMode);
    _save->setVisible(editingMode);
    if (editingMode) {
        QPointer<Inspector> self(this);
        _save->setOnPressed(_params.dirty ? ButtonFrame::Action([self] {
            if (self && self->_params.onSave) self->_params.onSave();
        })
                                          : ButtonFrame::Action());
    }
}

void Inspector::scheduleCheck()
{
    // The saver compares once the change is drawn, so every change of the form reaches it.
    if (!_saver || _checkScheduled) return;
    _checkScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _checkScheduled = false;
        if (_saver) _saver->check();
    });
}

WithInspector *Inspector::holder() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *with = qobject_cast<WithInspector *>(w)) return with;
    return nullptr;
}

void Inspector::updateFills()
{
    // An inspector fills the area when the page and inspector that hold it are narrow.
    const WithInspector *with = holder();
    const bool fills = with && with->narrow();
    if (_fills == fills) return;
    _fills = fills;
    applyMode();
    Q_EMIT widthChanged();
}

bool Inspector::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) updateFills();
    return QWidget::event(event);
}

void Inspector::applyMode()
{
    const bool strip = collapsed();
    _full->setVisible(!strip);
    _strip->setVisible(strip);
    _collapse->setVisible(!_fills);
    _closeIcon->setVisible(!_fills);
    _closeText->setVisible(_fills);
    _resizeStrip->setVisible(!_fills && !strip);
    updateGeometry();
    placeResizeStrip();
    update();
}

double Inspector::shownWidth() const
{
    if (_fills) return parentWidget() ? parentWidget()->width() : width();
    if (collapsed()) return collapsedWidth;
    const double w = window() ? window()->width() : 0;
    return std::clamp(g_width, minWidth, upperLimit(w));
}

void Inspector::resizeBy(double dx)
{
    const double s = (window() ? window()->width() : 0) - 212;
    // Only a drag clamps the shared width, so a window made narrower and then wider again shows
    // the earlier width.
    g_width = std::clamp(g_width - dx, minWidth, std::clamp(s - 300, minWidth, maxWidth));
    Q_EMIT SharedState::instance().changed();
}

QSize Inspector::sizeHint() const { return QSize(int(std::lround(shownWidth())), 400); }

QSize Inspector::minimumSizeHint() const { return QSize(int(std::lround(collapsed() ? collapsedWidth : minWidth)), 0); }

void Inspector::resizeEvent(QResizeEvent *)
{
    _full->setGeometry(rect().adjusted(_fills ? 0 : 1, 0, 0, 0));
    _strip->setGeometry(rect());
    placeResizeStrip();
}

void Inspector::showEvent(QShowEvent *) { scheduleCheck(); }

void Inspector::placeResizeStrip()
{
    _resizeStrip->setGeometry(0, 0, 6, height());
    _resizeStrip->raise();
}

void Inspector::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::paper());
    if (!_fills) p.fillRect(QRect(0, 0, 1, height()), T::line());
}

bool Inspector::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    // A key travels up from the focused widget; it is looked at once, where it starts.
    QWidget *focus = QApplication::focusWidget();
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (focus ? widget != focus : !widget->isWindow())) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the chord before a shortcut elsewhere takes it, when it is ours.
        if (inspectorWouldTake(*this, *key)) {
            event->accept();
            return true;
        }
        return false;
    }
    return handleKey(*key);
}

bool Inspector::inFront() const { return inspectorInFront(this); }

bool Inspector::handleKey(const QKeyEvent &event) { return inspectorTakeKey(*this, event); }

// --- WithInspector ---

WithInspector::WithInspector(QWidget *page, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("with-inspector"));
    SidePanel::Options options;
    options.fit = PanelFit::over;
    options.top = headerBand;
    _panel = new SidePanel(page, options, this);
    _shadow = new EdgeShadow(_panel);
    _shadow->hide();
}

bool WithInspector::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (watched == _shown &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide ||
         type == QEvent::ZOrderChange))
        placeShadow();
    return false;
}

void WithInspector::placeShadow()
{
    // Only an inspector lying over the page casts it; one that fills the area has nothing beside it.
    const bool casts = _shown && _shown->isVisible() && !narrow() && _shown->x() < _panel->width();
    _shadow->setVisible(casts);
    if (!casts) return;
    const QRect edge = _shown->geometry();
    _shadow->setGeometry(edge.x() - EdgeShadow::width, edge.y(), EdgeShadow::width, edge.height());
    _shadow->stackUnder(_shown);
}

QWidget *WithInspector::page() const { return _panel->page(); }

bool WithInspector::narrow() const { return width() < narrowBelow; }

void WithInspector::setInspector(QWidget *panel, const QString &key)
{
    if (_shown && _shown != panel) _shown->removeEventFilter(this);
    _shown = panel;
    if (panel) {
        _panel->setPanel(panel, key);
        panel->installEventFilter(this);
    }
    relayout();
    _panel->setOpen(bool(panel));
}

Inspector *WithInspector::inspector() const
{
    if (!_shown) return nullptr;
    if (auto *own = qobject_cast<Inspector *>(_shown.data())) return own;
    return _shown->findChild<Inspector *>();
}

void WithInspector::resizeEvent(QResizeEvent *)
{
    _panel->setGeometry(rect());
    relayout();
}

void WithInspector::relayout()
{
    const bool narrowNow = narrow();
    SidePanel::Options options;
    options.fit = PanelFit::over;
    options.top = narrowNow ? 0 : headerBand;
    options.cover = narrowNow && _shown;
    if (_shown) {
        if (auto *own = qobject_cast<Inspector *>(_shown.data())) own->updateFills();
        for (Inspector *inside : _shown->findChildren<Inspector *>()) inside->updateFills();
    }
    _panel->setOptions(options);
    placeShadow();
}

// --- InspectorSection ---

InspectorSection::InspectorSection(const QString &title, std::vector<QWidget *> rows, QWidget *trailing,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("inspector-section"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(12);
    if (!title.isEmpty() || trailing) {
        auto *head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->setSpacing(8);
        auto *label = new ElidedText(title, T::font(13, 600), &T::text, this);
        label->setObjectName(QStringLiteral("inspector-section-title"));
        head->addWidget(label, 1);
        if (trailing) head->addWidget(trailing, 0, Qt::AlignVCenter);
        column->addLayout(head);
    }
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(12);
    for (QWidget *row : rows) _rows->addWidget(row);
    column->addLayout(_rows);
}

void InspectorSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Surface::plain(10, T::line(), 1, T::sheet()));
}

// --- InspectorNote ---

InspectorNote::InspectorNote(const QString &text, ColourRole colour, QWidget *parent)
    : QWidget(parent), _color(std::move(colour))
{
    setObjectName(QStringLiteral("inspector-note"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new KitLabel(
        text, T::font(12), [this] { return color(); }, this);
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    _label = label;
    layout->addWidget(label);
}

QColor InspectorNote::color() const { return _color ? _color() : T::textMuted(); }

QString InspectorNote::text() const { return _label->text(); }

// --- RowList ---

RowList::RowList(std::vector<QWidget *> rows, std::function<void()> onTapEmpty, QWidget *parent)
    : QWidget(parent), _onTapEmpty(std::move(onTapEmpty))
{
    setObjectName(QStringLiteral("row-list"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _content = new QWidget;
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget *row : rows) column->addWidget(row);
    _empty = new QWidget(_content);
    _empty->setObjectName(QStringLiteral("list-empty-area"));
    _empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _empty->installEventFilter(this);
    column->addWidget(_empty);
    _scroll->setWidget(_content);
    _scroll->viewport()->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    _scroll->viewport()->installEventFilter(this);
    layout->addWidget(_scroll);
}

void RowList::fitEmpty()
{
    // The empty area fills what the rows leave of the visible height, and one pixel more so that
    // the list can always be scrolled.
    int rowsHeight = 0;
    auto *column = static_cast<QVBoxLayout *>(_content->layout());
    for (int i = 0; i < column->count(); ++i)
        if (QWidget *w = column->itemAt(i)->widget(); w && w != _empty) rowsHeight += w->sizeHint().height();
    _empty->setFixedHeight(std::max(1, _scroll->viewport()->height() - rowsHeight + 1));
}

bool RowList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize) fitEmpty();
    if (watched == _empty && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && _onTapEmpty) _onTapEmpty();
        return true;
    }
    return false;
}

} // namespace kit

#include "Inspector.moc"
