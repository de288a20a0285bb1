#include "app/workspace/SessionTab.h"

#include "app/kit/Motion.h"
#include "app/kit/ReadAsButton.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sensitive/views/HiddenMark.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/service/AlertTexts.h"
#include "app/shell/Commands.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabStates.h"
#include "app/workspace/TabTexts.h"
#include "app/workspace/views/ProgressReport.h"
#include "data/Labels.h"
#include "data/vault/AppData.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace workspace {

namespace {

constexpr char32_t quiltSymbol = 0xe8f1;   // Material Icons "view_quilt"
constexpr char32_t refreshSymbol = 0xe5d5; // "refresh"
constexpr char32_t anchorSymbol = 0xf1cd;  // "anchor"
constexpr char32_t closeSymbol = 0xe5cd;   // "close"

// A fixed-size spot that paints one icon.
class IconSpot final : public QWidget {
public:
    IconSpot(kit::AnyIcon::Source icon, double size, double box, std::function<QColor()> colour, QWidget *parent)
        : QWidget(parent), _icon(std::move(icon)), _size(size), _colour(std::move(colour))
    {
        setFixedSize(int(std::ceil(box)), int(std::ceil(box)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setIcon(kit::AnyIcon::Source icon)
    {
        _icon = std::move(icon);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::AnyIcon::paint(p, _icon, QRectF((width() - _size) / 2, (height() - _size) / 2, _size, _size), _colour());
    }

private:
    kit::AnyIcon::Source _icon;
    double _size;
    std::function<QColor()> _colour;
};

// The connecting spinner: 12.5 across, a 1.6 line in the accent colour over its 18 % track.
class TabSpinner final : public QWidget {
public:
    explicit TabSpinner(QWidget *parent) : QWidget(parent), _turn(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("session-connecting"));
        setFixedSize(13, 13);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        _turn->setStartValue(0.0);
        _turn->setEndValue(360.0);
        _turn->setDuration(900);
        _turn->setLoopCount(-1);
        connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void showEvent(QShowEvent *) override
    {
        if (!kit::Motion::reduced()) _turn->start();
    }
    void hideEvent(QHideEvent *) override { _turn->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(0.8 + 0.25, 0.8 + 0.25, 12.5 - 1.6, 12.5 - 1.6);
        QColor track = kit::T::amber();
        track.setAlphaF(0.18);
        p.setPen(QPen(track, 1.6));
        p.drawEllipse(ring);
        p.setPen(QPen(kit::T::amber(), 1.6, Qt::SolidLine, Qt::RoundCap));
        const double turned = _turn->state() == QAbstractAnimation::Running ? _turn->currentValue().toDouble() : 0;
        p.drawArc(ring, int((90 - turned) * 16), -100 * 16);
    }

private:
    QVariantAnimation *_turn;
};

} // namespace

// The state mark of a tab that is not grouped: a spinner while connecting, else the server mark
// with a retry button after a failure, and the anchor of a session tmux keeps.
class TabStateMark final : public QWidget {
public:
    explicit TabStateMark(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        _spinner = new TabSpinner(this);
        row->addWidget(_spinner);
        _logo = new IconSpot(
            kit::QvGlyph::server, 13.5, 14.5, [] { return kit::T::textMuted(); }, this);
        _logo->setObjectName(QStringLiteral("session-os-logo"));
        row->addWidget(_logo);
        _retryGap = new QWidget(this);
        _retryGap->setFixedWidth(5);
        row->addWidget(_retryGap);
        _retry = new TabIconButton(
            refreshSymbol, 13, QSize(18, 18), QString(),
            [this] {
                if (_onRetry) _onRetry();
            },
            this);
        row->addWidget(_retry);
        _keptGap = new QWidget(this);
        _keptGap->setFixedWidth(4);
        row->addWidget(_keptGap);
        _kept = new IconSpot(
            anchorSymbol, 11.5, 12, [] { return kit::T::textMuted(); }, this);
        _kept->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        row->addWidget(_kept);
    }

    void update(app::SessionTabs &c, app::Openers &openers, app::TerminalTab &tab, int index)
    {
        setObjectName(QStringLiteral("session-state-%1").arg(index));
        app::TerminalPane &pane = tab.pane();
        const terminal::TerminalSession &s = pane.session();
        const bool connecting = s.state() == terminal::SessionState::connecting || paneReconnecting(pane);
        _spinner->setVisible(connecting);
        _logo->setVisible(!connecting);
        const bool serial = pane.host() && pane.host()->protocol == vault::HostProtocol::serial;
        _logo->setIcon(!pane.host() || serial ? kit::QvGlyph::terminal : kit::QvGlyph::server);
        const bool retry = !connecting && s.state() != terminal::SessionState::connected && s.error() && pane.host();
        _retryGap->setVisible(retry);
        _retry->setVisible(retry);
        _retry->setObjectName(QStringLiteral("session-retry-%1").arg(index));
        _retry->setToolTip(TabTexts(c.language()).t("tryAgain"));
        std::weak_ptr<app::TerminalTab> weak;
        for (const auto &t : c.allTabs())
            if (t.get() == &tab) weak = t;
        app::Guarded<app::Openers> controller(openers);
        _onRetry = [controller, weak] {
            const auto held = weak.lock();
            if (controller && held && !held->panes.empty()) controller->reconnect(held.get(), &held->pane());
        };
        _keptGap->setVisible(tab.hasTmuxLink);
        _kept->setVisible(tab.hasTmuxLink);
        _kept->setObjectName(QStringLiteral("session-kept-%1").arg(index));
        _kept->setToolTip(app::AlertTexts(c.language()).t(QStringLiteral("keptMark")));
    }

private:
    TabSpinner *_spinner;
    IconSpot *_logo;
    QWidget *_retryGap;
    TabIconButton *_retry;
    QWidget *_keptGap;
    IconSpot *_kept;
    std::function<void()> _onRetry;
};

// The title of a tab on one line, cut with an ellipsis.
class TabTitle final : public QWidget {
public:
    explicit TabTitle(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The colour is a token read when painted, so the title follows a switch of theme.
    void set(const QString &text, const QFont &font, kit::ColourRole colour)
    {
        _text = text;
        _font = font;
        _colour = std::move(colour);
        updateGeometry();
        QWidget::update();
    }
    const QString &text() const { return _text; }
    QSize sizeHint() const override { return {textWidth(_font, _text), 16}; }
    QSize minimumSizeHint() const override { return {0, 16}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(_font);
        p.setPen(_colour());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(_font).elidedText(_text, Qt::ElideRight, width()));
    }

private:
    QString _text;
    QFont _font;
    kit::ColourRole _colour = &kit::T::textMuted;
};

// --- rename requests and the name field ---

RenameRequests &RenameRequests::instance()
{
    static RenameRequests requests;
    return requests;
}

RenameField::RenameField(const QString &initial, const QString &tooltip, std::function<void(const QString &)> commit,
                         std::function<void()> cancel, QWidget *parent)
    : QLineEdit(initial, parent), _commit(std::move(commit)), _cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("session-rename"));
    setMaxLength(80);
    setToolTip(tooltip);
    setFrame(false);
    setFont(kit::T::font(12));
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhNoTextHandles);
    setFixedSize(TabBarSizes::tabRenaming - 60, 22);
    setTextMargins(6, 0, 6, 0);
    kit::followTokens(this,
                      {{QPalette::Text, &kit::T::text},
                       {QPalette::Base, [] { return QColor(Qt::transparent); }},
                       {QPalette::Highlight, &kit::T::amberWash},
                       {QPalette::HighlightedText, &kit::T::text}});
    selectAll();
    connect(this, &QLineEdit::returnPressed, this, &RenameField::finish);
}

void RenameField::finish()
{
    if (_done) return;
    _done = true;
    if (_commit) _commit(text());
}

void RenameField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (_done) return;
        // Set first: the loss of focus that follows must not commit.
        _done = true;
        if (_cancel) _cancel();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RenameField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A pop-up (the input method's, a tooltip) taking the focus is not leaving the field.
    if (event->reason() == Qt::PopupFocusReason) return;
    finish();
}

void RenameField::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, kit::T::field());
        p.setPen(QPen(kit::T::amber(), 1));
        p.drawPath(path);
    }
    QLineEdit::paintEvent(event);
}

// --- the session tab ---

std::function<qint64()> &SessionTab::clock()
{
    static std::function<qint64()> now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return now;
}

SessionTab::SessionTab(TabServices services, std::shared_ptr<app::TerminalTab> tab, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services), _layouts(services), _openers(services), _vault(services),
      _tab(tab)
{
    setFixedHeight(TabBarSizes::pill);
    setAttribute(Qt::WA_Hover);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(10, 0, 3, 0);
    _row->setSpacing(0);

    _production = new QWidget(this);
    _production->setObjectName(QStringLiteral("session-environment"));
    _production->setFixedSize(3 + 7, 12);
    _production->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->addWidget(_production);
    _quilt = new IconSpot(
        quiltSymbol, TabBarSizes::icon, TabBarSizes::icon,
        [this] {
            app::TerminalTab *t = this->tab();
            return t ? sessionStateOf(_tabs, *t).colour() : kit::T::textMuted();
        },
        this);
    _row->addWidget(_quilt);
    _mark = new TabStateMark(this);
    _row->addWidget(_mark);
    _row->addSpacing(8);
    _title = new TabTitle(this);
    _row->addWidget(_title, 1);
    if (auto *agents = tabBarAgents().get()) {
        _agentPlace = new QWidget(this);
        auto *agentRow = new QHBoxLayout(_agentPlace);
        agentRow->setContentsMargins(0, 0, 0, 0);
        if (QWidget *mark = agents->mark(
                _tabs, tab, [this] { return selected(); }, _agentPlace))
            agentRow->addWidget(mark);
        _row->addWidget(_agentPlace);
    }
    if (auto *share = tabShareMark().get()) {
        if (QWidget *mark = share->mark(_tabs, tab, this)) _row->addWidget(mark);
    }
    _hidden = new sensitive::HiddenMark({}, 12, 6, 0, std::nullopt, this);
    _row->addWidget(_hidden);
    auto *progressPlace = new QWidget(this);
    auto *progressRow = new QHBoxLayout(progressPlace);
    progressRow->setContentsMargins(6, 0, 0, 0);
    progressRow->setSpacing(0);
    _progress = new TabProgress({}, &kit::T::amber, &kit::T::danger, &kit::T::textMuted, 10.5, false, _tabs.language(),
                                progressPlace);
    progressRow->addWidget(_progress);
    progressPlace->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->addWidget(progressPlace);
    _dotPlace = new QWidget(this);
    auto *dotRow = new QHBoxLayout(_dotPlace);
    dotRow->setContentsMargins(7, 0, 0, 0);
    _dot = new SessionStateDot(StateTone::good, _dotPlace);
    dotRow->addWidget(_dot);
    _dotPlace->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->addWidget(_dotPlace);
    _closePlace = new QWidget(this);
    auto *closeRow = new QHBoxLayout(_closePlace);
    closeRow->setContentsMargins(2, 0, 0, 0);
    closeRow->setSpacing(0);
    const QString closeTip = shell::MenuBarTexts(_tabs.language()).t("closeSession") + QStringLiteral(" (") +
        shell::chordText(shell::CommandId::closeTab) + QLatin1Char(')');
    _close = new TabIconButton(
        closeSymbol, 13, QSize(20, 20), closeTip, [this] { closeAsking(); }, _closePlace);
    _close->setObjectName(QStringLiteral("session-close"));
    closeRow->addWidget(_close);
    _row->addWidget(_closePlace);
    _closeFloat = new TabIconButton(
        closeSymbol, 13, QSize(20, 20), closeTip, [this] { closeAsking(); }, this);
    _closeFloat->setObjectName(QStringLiteral("session-close"));
    _closeFloat->hide();

    connect(&RenameRequests::instance(), &RenameRequests::requested, this, [this](app::TerminalTab *asked) {
        if (asked && asked == this->tab() && isVisible()) startEditing();
    });
}

SessionTab::~SessionTab()
{
    if (_menu) _menu->close();
}

bool SessionTab::selected() const
{
    app::TerminalTab *t = tab();
    const auto &tabs = _tabs.tabs();
    return t && _tabs.active() >= 0 && _tabs.active() < int(tabs.size()) && tabs[size_t(_tabs.active())].get() == t;
}

bool SessionTab::roomy() const { return selected() || _editing || _offered >= TabBarSizes::tabRoomyX; }

SessionTabBar *SessionTab::bar() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *found = qobject_cast<SessionTabBar *>(w)) return found;
    return nullptr;
}

void SessionTab::place(int index, int offered)
{
    _index = index;
    _offered = offered;
    refresh();
}

void SessionTab::listenToSessions()
{
    for (const auto &c : _listening) disconnect(c);
    _listening.clear();
    app::TerminalTab *t = tab();
    std::vector<terminal::TerminalSession *> sessions;
    _heard.clear();
    if (t)
        for (const auto &pane : t->panes) {
            if (pane->disposed()) continue;
            sessions.push_back(&pane->session());
            _heard.push_back(&pane->session());
            _listening.append(
                connect(&pane->session(), &terminal::TerminalSession::changed, this, &SessionTab::refresh));
        }
    _progress->setSessions(std::move(sessions));
}

void SessionTab::leaveSeen(bool selectedNow)
{
    if (_wasSelected && !selectedNow) {
        // Output that came while the user looked at the tab is not news afterwards.
        QTimer::singleShot(0, this, [this] {
            if (app::TerminalTab *t = tab())
                for (const auto &pane : t->panes)
                    if (!pane->disposed() && pane->session().newOutput()) pane->session().markSeen();
        });
    }
    _wasSelected = selectedNow;
}

void SessionTab::refresh()
{
    app::TerminalTab *t = tab();
    if (!t || t->panes.empty()) return;
    const bool isSelected = selected();
    leaveSeen(isSelected);
    // The panes may have changed (a split, a reconnection): listen to the present sessions.
    std::vector<const terminal::TerminalSession *> now;
    for (const auto &pane : t->panes)
        if (!pane->disposed()) now.push_back(&pane->session());
    if (now != _heard) listenToSessions();

    setObjectName(QStringLiteral("session-item-%1").arg(_index));
    const TabState state = sessionStateOf(_tabs, *t);
    const std::optional<QString> news = tabNewsOf(_tabs, *t, isSelected);

    bool production = false;
    for (const auto &pane : t->panes) production = production || _layouts.isProductionPane(*pane);
    vault::Environment environment = vault::Environment::none;
    if (production) environment = vault::Environment::production;
    else if (t->host) {
        const std::optional<QString> tag = _vault.data().effectiveEnvironment(*t->host);
        if (tag == QStringLiteral("production")) environment = vault::Environment::production;
        else if (tag == QStringLiteral("staging")) environment = vault::Environment::staging;
        else if (tag == QStringLiteral("development")) environment = vault::Environment::development;
    }
    _production->setVisible(environment == vault::Environment::production);

    const bool grouped = t->panes.size() >= 2;
    _quilt->setVisible(grouped);
    _quilt->setObjectName(QStringLiteral("session-state-") + state.text);
    _mark->setVisible(!grouped);
    if (!grouped) _mark->update(_tabs, _openers, *t, _index);

    const QString title = shownTabName(_tabs, *t);
    _title->setObjectName(news ? QStringLiteral("session-news-%1").arg(_index)
                               : QStringLiteral("session-title-%1").arg(_index));
    QFont font = labelFont(isSelected);
    if (news) font.setWeight(QFont::Bold);
    _title->set(title, font, isSelected || news ? &kit::T::text : &kit::T::textMuted);
    // The title is painted: a screen reader reads the tab by it.
    kit::readAsTab(this, title, isSelected);
    _title->setVisible(!_editing);
    std::vector<terminal::TerminalSession *> sessions;
    for (const auto &pane : t->panes)
        if (!pane->disposed()) sessions.push_back(&pane->session());
    _hidden->setSessions(std::move(sessions));
    _hidden->setVisible(!_editing);
    if (_agentPlace) {
        _agentPlace->setVisible(!_editing);
        _agentPlace->setObjectName(QStringLiteral("session-agent-%1").arg(_index));
    }
    _progress->parentWidget()->setVisible(!_editing);
    const bool dot = !_editing && state.tone != StateTone::warning;
    _dotPlace->setVisible(dot);
    _dot->setTone(state.tone);
    _dot->setObjectName(state.tone == StateTone::good ? QStringLiteral("session-state-connected")
                                                      : QStringLiteral("session-state-off"));
    const bool isRoomy = roomy();
    _closePlace->setFixedWidth(isRoomy ? 22 : 3);
    _close->setVisible(isRoomy && (_hovered || isSelected) && !_editing);

    QStringList tip{title, state.text};
    if (environment != vault::Environment::none)
        tip << l10n::environmentLabelIn(environment, l10n::AppLocalizations(_tabs.language()));
    if (news) tip << *news;
    setToolTip(tip.join(QLatin1Char('\n')));

    // Width: the content's, held between the least and the most the tab may take.
    const int least = _editing ? TabBarSizes::tabRenaming : TabBarSizes::tabMin;
    int most = _offered;
    if (isSelected) most = std::max(most, TabBarSizes::tabRoomyX);
    if (_editing) most = std::max(most, TabBarSizes::tabRenaming);
    // The row's size hint is cached until its next layout pass: views shown, hidden or resized
    // just above (the state dot once connected, the close button's room) count only after it.
    _row->invalidate();
    const int natural = _row->sizeHint().width();
    setFixedWidth(std::clamp(natural, least, std::max(least, most)));
    placeOverlayClose();
    update();
}

QString SessionTab::tooltipText() const { return toolTip(); }

int SessionTab::naturalWidth() const { return _row->sizeHint().width(); }

void SessionTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (_dragging) p.setOpacity(0.45);
    paintPill(p, QRectF(rect()), selected(), _hovered, true);
    if (_production->isVisible()) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRect at = _production->geometry();
        QPainterPath bar;
        bar.addRoundedRect(QRectF(at.left(), at.top(), 3, 12), 2, 2);
        p.fillPath(bar, kit::T::production());
    }
    // A narrow tab shows its close button over its end while hovered, on a fade of the hover fill.
    if (!roomy() && _hovered && !_editing) {
        const QRectF strip(width() - 3 - 20 - 4, 0, 4 + 20 + 3, height());
        QColor clear = kit::T::hover();
        clear.setAlpha(0);
        QLinearGradient fade(strip.left(), 0, strip.right(), 0);
        fade.setColorAt(0, clear);
        fade.setColorAt(0.35, kit::T::hover());
        fade.setColorAt(1, kit::T::hover());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 7, 7);
        p.setClipPath(path);
        p.fillRect(strip, fade);
    }
}

void SessionTab::placeOverlayClose()
{
    _closeFloat->setVisible(!roomy() && _hovered && !_editing);
    _closeFloat->move(width() - 3 - 20, (height() - 20) / 2);
    _closeFloat->raise();
}

void SessionTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlayClose();
    if (event->oldSize().width() != event->size().width())
        if (SessionTabBar *b = bar()) b->tabResized();
}

void SessionTab::enterEvent(QEnterEvent *)
{
    _hovered = true;
    refresh();
}

void SessionTab::leaveEvent(QEvent *)
{
    _hovered = false;
    refresh();
}

void SessionTab::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        if (!_editing) openMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || _editing) return;
    _pressAt = event->globalPosition().toPoint();
    _dragging = false;
}

void SessionTab::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt folds the second press into a double click; the tab counts clicks by its own clock.
    mousePressEvent(event);
}

void SessionTab::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressAt || _editing || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint global = event->globalPosition().toPoint();
    if (!_dragging && (global - *_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        _dragging = true;
        if (_menu) _menu->close();
        update();
    }
    if (_dragging) Q_EMIT dragMoved(global);
}

void SessionTab::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !_pressAt) return;
    _pressAt.reset();
    if (_dragging) {
        _dragging = false;
        update();
        Q_EMIT dragEnded();
        drop(event->globalPosition().toPoint());
        return;
    }
    if (!_editing && rect().contains(event->position().toPoint())) tap();
}

void SessionTab::tap()
{
    if (_menu) _menu->close();
    const qint64 now = clock()();
    const bool twice = now - _lastClick < doubleClickMs && selected();
    _lastClick = now;
    const int index = _index;
    QPointer<SessionTab> self(this);
    _tabs.showTab(index);
    if (twice && self) startEditing();
}

void SessionTab::drop(QPoint global)
{
    std::shared_ptr<app::TerminalTab> held = _tab.lock();
    if (!held) return;
    if (SessionTabBar *b = bar()) {
        if (const std::optional<int> slot = b->slotAtGlobal(global)) {
            _layouts.moveTabToSlot(held.get(), *slot);
            return;
        }
    }
    if (shell::WindowManager *windows = shell::WindowManager::of(_tabs)) {
        vault::SavedFrame frame;
        frame.x = global.x();
        frame.y = global.y();
        frame.w = 900;
        frame.h = 560;
        windows->dropTab(held.get(), frame);
    }
}

void SessionTab::closeAsking()
{
    if (app::TerminalTab *t = tab()) closeTabAsking(this, _tabs, t);
}

void SessionTab::startEditing()
{
    app::TerminalTab *t = tab();
    if (_editing || !t) return;
    if (_menu) _menu->close();
    _editing = true;
    const QString initial = t->namedByUser ? t->name : shownTabName(_tabs, *t);
    QPointer<SessionTab> self(this);
    _field = new RenameField(
        initial, TabTexts(_tabs.language()).t("renameHint"),
        [self](const QString &text) {
            if (self) self->rename(text);
        },
        [self] {
            if (self) self->cancelEditing();
        },
        this);
    _row->insertWidget(_row->indexOf(_title), _field);
    _field->show();
    refresh();
    QTimer::singleShot(0, _field, [field = _field] {
        if (!field->isVisible()) return;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
}

void SessionTab::rename(const QString &text)
{
    if (!_editing) return;
    std::shared_ptr<app::TerminalTab> held = _tab.lock();
    const auto &tabs = _tabs.tabs();
    _editing = false;
    if (_field) {
        _field->hide();
        _field->deleteLater();
        _field = nullptr;
    }
    // A rename for a tab that was closed or moved away meanwhile is dropped.
    if (!held || _index < 0 || _index >= int(tabs.size()) || tabs[size_t(_index)] != held) {
        refresh();
        return;
    }
    _tabs.renameTab(*held, text);
    _tabs.refresh();
    _tabs.showTab(_index);
}

void SessionTab::cancelEditing()
{
    if (!_editing) return;
    _editing = false;
    if (_field) {
        _field->hide();
        _field->deleteLater();
        _field = nullptr;
    }
    refresh();
    if (selected()) _tabs.showTab(_index);
}

DeskMenuAt *SessionTab::openMenu(QPoint global)
{
    _menu = showDeskMenu(this, global, menuEntries());
    return _menu;
}

} // namespace workspace
