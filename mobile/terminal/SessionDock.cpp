#include "mobile/terminal/SessionDock.h"
#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentMarks.h"
#include "app/assistant/views/OsBadge.h"

#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/AlertTexts.h"
#include "assist/OsLogo.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Timers.h"
#include "mobile/terminal/OverviewTexts.h"
#include "mobile/terminal/OverviewTile.h"
#include "mobile/terminal/SessionOverview.h"
#include "terminal/session/TerminalSession.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

namespace mobile {

namespace {

QColor dockAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor dockOver(const QColor &top, const QColor &base)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                            float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

std::vector<QPointer<SessionDock>> &dockRows()
{
    static std::vector<QPointer<SessionDock>> rows;
    return rows;
}

bool dockTabAlive(app::SessionTabs &tabs, const app::TerminalTab *tab)
{
    return tab && std::any_of(tabs.tabs().begin(), tabs.tabs().end(), [tab](const auto &t) {
               return t.get() == tab && !t->panes.empty();
           });
}

// The state colour of a tab's focused pane, as the pill and its dot show it.
QColor dockStateColour(const app::TerminalTab &tab, const DockColors &c)
{
    const app::TerminalPane &pane = tab.pane();
    const auto state = pane.session().state();
    if (state == terminal::SessionState::connecting) return c.warning;
    if (state == terminal::SessionState::connected) return c.good;
    return pane.reconnection && pane.reconnection->running() ? c.warning : c.danger;
}

void dockIcon(QPainter &p, DockButton::Icon icon, const QRectF &box, const QColor &colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF o = box.center();
    switch (icon) {
    case DockButton::Icon::back:
        p.drawPolyline(QPolygonF({o + QPointF(3, -7), o + QPointF(-4, 0), o + QPointF(3, 7)}));
        break;
    case DockButton::Icon::plus:
        p.drawLine(o + QPointF(-7, 0), o + QPointF(7, 0));
        p.drawLine(o + QPointF(0, -7), o + QPointF(0, 7));
        break;
    case DockButton::Icon::grid:
        p.setPen(QPen(colour, 1.6));
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(o.x() - 8 + (i % 2) * 9, o.y() - 8 + (i / 2) * 9, 7, 7), 1.5, 1.5);
        break;
    case DockButton::Icon::speaker: {
        QPainterPath speaker;
        speaker.moveTo(o + QPointF(-7, -3));
        speaker.lineTo(o + QPointF(-3, -3));
        speaker.lineTo(o + QPointF(2, -8));
        speaker.lineTo(o + QPointF(2, 8));
        speaker.lineTo(o + QPointF(-3, 3));
        speaker.lineTo(o + QPointF(-7, 3));
        speaker.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(speaker);
        p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(o.x() - 1, o.y() - 6, 10, 12), -60 * 16, 120 * 16);
        break;
    }
    }
    p.restore();
}

// A count badge; it takes no touches.
class DockBadge final : public QWidget {
public:
    explicit DockBadge(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QString text;
    bool highlight = false;
    DockColors colors;
    QSize sizeHint() const override
    {
        return {std::max(18, QFontMetrics(kit::T::font(11, 700)).horizontalAdvance(text) + 10), 18};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(colors.background, 1.5));
        p.setBrush(highlight ? colors.accent : colors.muted);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setFont(kit::T::font(11, 700));
        p.setPen(colors.background);
        p.drawText(rect(), Qt::AlignCenter, text);
    }
};

// The title's close button: a filled circle with a cross on a 38-by-44 touch area.
class DockClose final : public QAbstractButton {
public:
    explicit DockClose(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("dock-close"));
        setFocusPolicy(Qt::NoFocus);
    }
    QColor colour;
    QColor background;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(width() / 2.0 - 9.5, height() / 2.0 - 9.5, 19, 19);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(circle);
        p.setPen(QPen(background, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF o = circle.center();
        p.drawLine(o + QPointF(-3.5, -3.5), o + QPointF(3.5, 3.5));
        p.drawLine(o + QPointF(-3.5, 3.5), o + QPointF(3.5, -3.5));
    }
};

// A keyed mark over the title (the state dot, the connecting spinner) for what reads the dock.
class DockMark final : public QWidget {
public:
    explicit DockMark(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(7, 7);
    }
};

} // namespace

// The dock's title pill: the shown tab's name and address (or the typing line), its state, and
// the close button; a change of tab slides the old title out and the new one in.
class DockTitle final : public QAbstractButton {
public:
    explicit DockTitle(SessionDock *dock) : QAbstractButton(dock), _dock(dock)
    {
        setObjectName(QStringLiteral("dock-title"));
        setFocusPolicy(Qt::NoFocus);
        _close = new DockClose(this);
        _mark = new DockMark(this);
        _kept = new DockMark(this);
        _kept->setObjectName(QStringLiteral("dock-kept"));
        _kept->resize(12, 12);
        // A long press on the kept sign tells what it means; the press then opens nothing.
        _hold = new QTimer(this);
        _hold->setSingleShot(true);
        _hold->setInterval(500);
        connect(_hold, &QTimer::timeout, this, [this] {
            if (!_kept->isVisible() || !_kept->geometry().adjusted(-8, -8, 8, 8).contains(_pressAt)) return;
            setDown(false);
            QToolTip::showText(mapToGlobal(_kept->geometry().center()), _kept->toolTip(), this);
        });
        _anim = new QVariantAnimation(this);
        _anim->setStartValue(0.0);
        _anim->setEndValue(1.0);
        connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _t = v.toDouble();
            update();
        });
        _fade = new QVariantAnimation(this);
        connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _closingT = v.toDouble();
            update();
        });
    }

    struct Look {
        QString name, second;
        QColor state, secondColour;
        bool spinner = false, connected = false, empty = true;
        std::optional<QString> logo; // the mark of the pane's system
        bool kept = false;           // the tab has a tmux link
    };

    Look lookOf(app::TerminalTab *tab) const
    {
        Look look;
        if (!tab || tab->panes.empty()) return look;
        const DockColors &c = _dock->_in.colors;
        const app::TerminalPane &pane = tab->pane();
        look.empty = false;
        look.name = core::shownFromServer(l10n::sessionNameIn(l10n::AppLocalizations(language()), tab->name));
        const QString subtitle = pane.host() ? pane.host()->address : QString();
        look.state = dockStateColour(*tab, c);
        look.spinner = pane.session().state() == terminal::SessionState::connecting ||
            (pane.reconnection && pane.reconnection->running());
        look.connected = pane.session().state() == terminal::SessionState::connected;
        look.logo = paneLogo(pane);
        look.kept = tab->hasTmuxLink;
        if (_dock->_in.typingCount >= 1 && tab == _dock->_in.tab) {
            look.second = OverviewTexts(language()).count(QStringLiteral("typingTo"), _dock->_in.typingCount);
            look.secondColour = _dock->_in.typingProduction ? c.danger : c.accent;
        } else if (!subtitle.isEmpty() && subtitle != look.name) {
            look.second = subtitle;
            look.secondColour = c.muted;
        }
        return look;
    }

    QString language() const { return _dock->_tabs ? _dock->_tabs->language() : QStringLiteral("en"); }

    void slideFrom(app::TerminalTab *old)
    {
        _old = lookOf(old);
        _anim->stop();
        _anim->setDuration(int(kit::Motion::of(std::chrono::milliseconds(240)).count()));
        _anim->setEasingCurve(kit::Motion::easing());
        _t = _anim->duration() > 0 ? 0 : 1;
        if (_anim->duration() > 0) _anim->start();
        refresh();
    }

    void setClosing(bool closing)
    {
        _fade->stop();
        _fade->setStartValue(_closingT);
        _fade->setEndValue(closing ? 1.0 : 0.0);
        _fade->setDuration(int(kit::Motion::of(std::chrono::milliseconds(150)).count()));
        _fade->setEasingCurve(closing ? kit::Motion::exit() : kit::Motion::easing());
        if (_fade->duration() > 0) _fade->start();
        else _closingT = closing ? 1.0 : 0.0;
        update();
    }

    void refresh()
    {
        followAgent();
        const Look look = lookOf(_dock->_shown);
        _close->setVisible(!look.empty);
        _close->colour = _dock->_in.colors.muted;
        _close->background = _dock->_in.colors.background;
        _mark->setVisible(!look.empty);
        _mark->setObjectName(look.spinner         ? QStringLiteral("dock-connecting")
                                 : look.connected ? QStringLiteral("dock-state-connected")
                                                  : QStringLiteral("dock-state-off"));
        _kept->setVisible(!look.empty && look.kept);
        _kept->setToolTip(app::AlertTexts(language()).t(QStringLiteral("keptMark")));
        setAccessibleName(look.name + (look.second.isEmpty() ? QString() : QStringLiteral(", ") + look.second));
        resizeEvent(nullptr);
        update();
    }

    // The shown name and second line, for what reads the dock.
    QString nameText() const { return lookOf(_dock->_shown).name; }
    QString secondText() const { return lookOf(_dock->_shown).second; }
    DockClose *closeButton() const { return _close; }

protected:
    // The mark of the shown tab's agent, just before the close button.
    void followAgent()
    {
        app::TerminalTab *shown = _dock->_shown;
        if (_agentFor == shown && (_agent || !shown)) return;
        delete _agent;
        _agentFor = shown;
        ::agents::AgentsHub *hub = _dock->_tabs ? ::agents::AgentsHub::of(*_dock->_tabs) : nullptr;
        if (!shown || !hub) return;
        std::weak_ptr<app::TerminalTab> weak;
        for (const auto &open : _dock->_tabs->tabs())
            if (open.get() == shown) weak = open;
        QPointer<SessionDock> dock(_dock);
        const QPointer<DockTitle> self(this);
        _agent = new ::agents::AgentTabMark(
            *hub, weak, 12,
            [self, colors = _dock->_in.colors] {
                // The ring around the phase dot is the pill's own face.
                return colors.marks(self ? self->pillFace() : dockOver(colors.key, colors.background));
            },
            [dock](const ::agents::AgentEntry &entry) {
                if (dock && dock->_in.onAgent) dock->_in.onAgent(entry);
            },
            7, this);
        _agent->setObjectName(QStringLiteral("dock-agent"));
        // Shown only while the tab has an agent (the mark hides itself otherwise).
        _agent->refresh();
    }

    void resizeEvent(QResizeEvent *) override
    {
        _close->setGeometry(width() - 38, 0, 38, height());
        if (_agent) {
            const QSize size = _agent->sizeHint().isValid() ? _agent->sizeHint() : QSize(18, 18);
            _agent->setGeometry(width() - 38 - size.width(), (height() - size.height()) / 2, size.width(),
                                size.height());
        }
        _mark->move(36, height() / 2 - 10);
        const Look look = lookOf(_dock->_shown);
        if (look.kept && !look.empty) _kept->move(keptAt(look).toPoint());
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        _pressAt = e->position().toPoint();
        _hold->start();
        QAbstractButton::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        _hold->stop();
        QAbstractButton::mouseReleaseEvent(e);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DockColors &c = _dock->_in.colors;
        const Look look = lookOf(_dock->_shown);
        const double scale = 1 - 0.06 * _closingT;
        p.setOpacity(1 - _closingT);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.translate(-width() / 2.0, -height() / 2.0);
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor state = look.empty ? c.muted : look.state;
        p.setPen(QPen(dockAlpha(state, c.dark ? 0.5 : 0.42), 0.8));
        p.setBrush(pillFace());
        p.drawRoundedRect(pill, 10, 10);
        if (look.empty) return;
        p.setClipRect(pill.adjusted(0, 0, -38, 0));
        const double side = _dock->_side;
        if (_t < 1 && !_old.empty) {
            // The outgoing title runs its transition backwards, to the other side, in 150 ms along
            // the entrance curve flipped.
            const int outMs = int(kit::Motion::of(std::chrono::milliseconds(150)).count());
            const double tau = outMs > 0 ? std::min(1.0, _anim->currentTime() / double(outMs)) : 1.0;
            const double out = 1 - kit::Motion::easing().valueForProgress(tau);
            paintLook(p, _old, (1 - out) * 14 * -side, std::clamp((out - 0.5) / 0.5, 0.0, 1.0));
        }
        paintLook(p, look, (1 - _t) * 14 * side, std::clamp((_t - 0.35) / 0.65, 0.0, 1.0));
    }

private:
    void paintLook(QPainter &p, const Look &look, double dx, double opacity)
    {
        if (opacity <= 0) return;
        const DockColors &c = _dock->_in.colors;
        p.save();
        p.setOpacity(p.opacity() * opacity);
        p.translate(dx, 0);
        const double mid = height() / 2.0;
        if (look.spinner) {
            p.setPen(QPen(c.text, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(18 - 7, mid - 7, 14, 14), 0, 270 * 16);
        } else if (look.logo && ::assistant::OsBadge::loadFont()) {
            QFont logoFont(QString::fromLatin1(assist::osIconsFamily));
            logoFont.setPixelSize(16);
            p.setFont(logoFont);
            p.setPen(c.text);
            p.drawText(QRectF(0, mid - 12, 36, 24), Qt::AlignCenter, *look.logo);
        } else {
            // A code sign: chevron, slash, chevron.
            p.setPen(QPen(c.text, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(13, mid - 4), QPointF(9, mid), QPointF(13, mid + 4)}));
            p.drawLine(QPointF(19.5, mid - 5), QPointF(16.5, mid + 5));
            p.drawPolyline(QPolygonF({QPointF(23, mid - 4), QPointF(27, mid), QPointF(23, mid + 4)}));
        }
        const double left = 36, right = width() - 38 - 6;
        const QFont nameFont = kit::T::font(13.5, 600);
        const QFont secondFont = kit::T::font(11.5, look.secondColour == c.muted ? 400 : 600);
        const QFontMetricsF nm(nameFont), sm(secondFont);
        const double block = nm.height() + (look.second.isEmpty() ? 0 : sm.height());
        double y = mid - block / 2;
        const QString name = shownName(look);
        p.setFont(nameFont);
        p.setPen(c.text);
        p.drawText(QRectF(left, y, right - left, nm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (!look.spinner) {
            p.setPen(Qt::NoPen);
            p.setBrush(look.state);
            p.drawEllipse(QPointF(left + nm.horizontalAdvance(name) + 8.5, y + nm.height() / 2), 3.5, 3.5);
        }
        if (look.kept) {
            const QPointF at = keptAt(look);
            phoneicon::paint(p, kit::AnyIcon::Source(keptGlyph), QRectF(at, QSizeF(12, 12)), c.muted);
        }
        if (!look.second.isEmpty()) {
            y += nm.height();
            p.setFont(secondFont);
            p.setPen(look.secondColour);
            p.drawText(QRectF(left, y, right - left, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       sm.elidedText(look.second, Qt::ElideRight, right - left));
        }
        p.restore();
    }

    static constexpr char32_t keptGlyph = 0xf1cd; // Material Icons "anchor"

    // The name on the first line, cut to leave room for the state dot and the kept sign.
    QString shownName(const Look &look) const
    {
        const double left = 36, right = width() - 38 - 6;
        const double room = (look.spinner ? 0 : 13) + (look.kept ? 16 : 0);
        return QFontMetricsF(kit::T::font(13.5, 600))
            .elidedText(look.name, Qt::ElideRight, std::max(0.0, right - left - room));
    }
    // Where the kept sign stands: after the name and its state dot, centred on the first line.
    QPointF keptAt(const Look &look) const
    {
        const QFontMetricsF nm(kit::T::font(13.5, 600));
        const QFontMetricsF sm(kit::T::font(11.5, look.secondColour == _dock->_in.colors.muted ? 400 : 600));
        const double block = nm.height() + (look.second.isEmpty() ? 0 : sm.height());
        const double lineMiddle = height() / 2.0 - block / 2 + nm.height() / 2;
        const double x = 36 + nm.horizontalAdvance(shownName(look)) + (look.spinner ? 4 : 16);
        return {x, lineMiddle - 6};
    }

public:
    // The pill's face: the state colour over the key colour.
    QColor pillFace() const
    {
        const DockColors &c = _dock->_in.colors;
        const Look look = lookOf(_dock->_shown);
        const QColor state = look.empty ? c.muted : look.state;
        return dockOver(dockAlpha(state, c.dark ? 0.22 : 0.14), dockOver(c.key, c.background));
    }

private:
    SessionDock *_dock;
    DockClose *_close;
    DockMark *_mark;
    DockMark *_kept;
    QTimer *_hold;
    QPoint _pressAt;
    QPointer<::agents::AgentTabMark> _agent;
    const app::TerminalTab *_agentFor = nullptr;
    QVariantAnimation *_anim;
    QVariantAnimation *_fade;
    double _t = 1;
    double _closingT = 0;
    Look _old;
};

// --- DockButton ---

std::function<qint64()> &DockButton::now()
{
    static std::function<qint64()> clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return clock;
}

DockButton::DockButton(Icon icon, const QString &label, const QString &key, QWidget *parent)
    : QAbstractButton(parent), _icon(icon)
{
    setObjectName(key);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &DockButton::tapped);
    // Pressed, the face shrinks in 90 ms; let go, it springs back in 420 ms.
    _press = new QVariantAnimation(this);
    connect(_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _pressed = v.toDouble();
        update();
    });
    const auto pressTo = [this](double target, std::chrono::milliseconds length, const QEasingCurve &curve) {
        _press->stop();
        const int ms = int(kit::Motion::of(length).count());
        if (ms <= 0) {
            _pressed = target;
            update();
            return;
        }
        _press->setStartValue(_pressed);
        _press->setEndValue(target);
        _press->setDuration(ms);
        _press->setEasingCurve(curve);
        _press->start();
    };
    connect(this, &QAbstractButton::pressed, this,
            [pressTo] { pressTo(1.0, std::chrono::milliseconds(90), kit::Motion::easing()); });
    connect(this, &QAbstractButton::released, this,
            [pressTo] { pressTo(0.0, std::chrono::milliseconds(420), kit::SpringCurve::curve()); });
}

void DockButton::setColors(const DockColors &colors)
{
    _colors = colors;
    if (auto *badge = static_cast<DockBadge *>(_badge)) badge->colors = colors;
    update();
}

void DockButton::setSelected(bool selected, std::optional<QColor> tint)
{
    _selected = selected;
    _tint = tint;
    update();
}

void DockButton::setActions(std::function<void()> onTap, std::function<void()> onDoubleTap)
{
    _onTap = std::move(onTap);
    _onDoubleTap = std::move(onDoubleTap);
    setEnabled(bool(_onTap));
}

void DockButton::setBadge(std::optional<int> count, bool highlight, const QString &key)
{
    if (!count) {
        delete _badge;
        _badge = nullptr;
        return;
    }
    if (!_badge) _badge = new DockBadge(this);
    auto *badge = static_cast<DockBadge *>(_badge);
    badge->text = *count > 99 ? QStringLiteral("99+") : QString::number(*count);
    badge->highlight = highlight;
    badge->colors = _colors;
    badge->setObjectName(!key.isEmpty()  ? key
                             : highlight ? QStringLiteral("dock-badge-news")
                                         : QStringLiteral("dock-badge"));
    const QSize s = badge->sizeHint();
    const QRect face(width() / 2 - 22, height() / 2 - 22, 44, 44);
    badge->setGeometry(std::min(width() - s.width(), face.right() + 6 - s.width() + 1), std::max(0, face.top() - 6),
                       s.width(), s.height());
    badge->show();
    badge->update();
}

void DockButton::tapped()
{
    const qint64 at = now()();
    if (_onDoubleTap && _lastTap && at - *_lastTap <= 300) {
        _lastTap.reset();
        Haptic::select();
        _onDoubleTap();
        return;
    }
    _lastTap = at;
    Haptic::light();
    if (_onTap) _onTap();
}

void DockButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.4);
    const DockColors &c = _colors;
    const double scale = 1 - 0.03 * _pressed;
    const QRectF face(width() / 2.0 - 22 * scale, height() / 2.0 - 22 * scale, 44 * scale, 44 * scale);
    const QColor base = dockOver(c.key, c.background);
    QColor iconColour = c.text;
    if (_selected) {
        const QColor tint = _tint.value_or(c.accent);
        p.setPen(QPen(dockAlpha(tint, 0.6), 0.8));
        p.setBrush(dockOver(dockAlpha(tint, c.dark ? 0.24 : 0.18), base));
        iconColour = tint;
    } else {
        p.setPen(QPen(c.hairline, 0.5));
        p.setBrush(isDown() ? dockOver(c.keyDown, c.background) : base);
    }
    p.drawRoundedRect(face, 10, 10);
    dockIcon(p, _icon, face, iconColour);
}

// --- SessionDock ---

double SessionDock::sideOf(app::SessionTabs &tabs, const app::TerminalTab *from, const app::TerminalTab *to)
{
    const auto &list = tabs.tabs();
    const auto find = [&list](const app::TerminalTab *tab) {
        const auto it = std::find_if(list.begin(), list.end(), [tab](const auto &t) { return t.get() == tab; });
        return it == list.end() ? -1 : int(it - list.begin());
    };
    const int a = find(from), b = find(to);
    return a >= 0 && b >= 0 && b < a ? -1 : 1;
}

SessionDock::SessionDock(Services services, Inputs inputs, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _in(std::move(inputs))
{
    setObjectName(QStringLiteral("session-dock"));
    setFixedHeight(kHeight);
    const OverviewTexts t(_tabs->language());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    _back = new DockButton(DockButton::Icon::back, t.t(QStringLiteral("back")), QStringLiteral("session-back"));
    _stop = new DockButton(DockButton::Icon::speaker, t.t(QStringLiteral("stopTypingToAll")),
                           QStringLiteral("dock-typing-all"));
    _title = new DockTitle(this);
    _title->setFixedHeight(44);
    _new = new DockButton(DockButton::Icon::plus, t.t(QStringLiteral("newSession")), QStringLiteral("dock-new"));
    _overview = new DockButton(DockButton::Icon::grid, t.t(QStringLiteral("sessionOverview")),
                               QStringLiteral("dock-overview"));
    row->addWidget(_back);
    row->addWidget(_stop);
    row->addWidget(_title, 1);
    row->addWidget(_new);
    row->addWidget(_overview);
    connect(_title, &QAbstractButton::clicked, this, [this] {
        Haptic::light();
        if (_in.onTitle) _in.onTitle();
    });
    connect(_title->closeButton(), &QAbstractButton::clicked, this, [this] { close(); });

    // A dock that starts after another first shows that dock's session, then slides to its own.
    _shown = _in.tab;
    auto &rows = dockRows();
    std::erase_if(rows, [](const QPointer<SessionDock> &d) { return d.isNull(); });
    if (!rows.empty()) {
        app::TerminalTab *before = rows.back()->_shown;
        if (before && before != _in.tab && dockTabAlive(*_tabs, before)) {
            _shown = before;
            _side = sideOf(*_tabs, before, _in.tab);
            QPointer<SessionDock> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->_shown != self->_in.tab) self->show(self->_in.tab, self->_side);
            });
        }
    }
    rows.push_back(this);
    app::SessionTabs &tabs = *_tabs;
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &SessionDock::refresh);
    refresh();
}

SessionDock::~SessionDock()
{
    std::erase_if(dockRows(), [this](const QPointer<SessionDock> &d) { return d.isNull() || d == this; });
}

void SessionDock::setInputs(Inputs inputs)
{
    app::TerminalTab *before = _in.tab;
    _in = std::move(inputs);
    if (_in.tab != before && _tabs) show(_in.tab, sideOf(*_tabs, _shown, _in.tab));
    refresh();
}

void SessionDock::show(app::TerminalTab *tab, double side)
{
    app::TerminalTab *old = _shown;
    _side = side;
    _shown = tab;
    _closing = false;
    _title->setClosing(false);
    _title->slideFrom(old);
}

void SessionDock::refresh()
{
    // Its face is all its own: what lies under it is never painted for it.
    setAttribute(Qt::WA_OpaquePaintEvent, _in.colors.background.alpha() == 255);
    if (!_tabs) return;
    app::SessionTabs &tabs = *_tabs;
    const OverviewTexts t(tabs.language());
    for (DockButton *b : {_back, _stop, _new, _overview}) b->setColors(_in.colors);
    _back->setVisible(true);
    _back->setActions(_in.onBack);
    _stop->setVisible(_in.typingCount >= 1);
    _stop->setSelected(true, _in.typingProduction ? _in.colors.danger : _in.colors.accent);
    _stop->setActions(_in.onStopTyping);
    _new->setActions(_in.onNew);
    // The overview button: its label, badge and selection.
    const auto listed = SessionOverview::tabsOf(tabs);
    const int n = int(listed.size());
    const int waiting = _in.waitingAgents ? _in.waitingAgents() : 0;
    QStringList label{t.t(QStringLiteral("sessionOverview"))};
    if (n >= 2) label << t.count(QStringLiteral("sessionsCount"), n);
    if (waiting >= 1) label << t.count(QStringLiteral("waiting"), waiting);
    _overview->setAccessibleName(label.join(QStringLiteral(", ")));
    _overview->setSelected(_in.overviewOpen);
    _overview->setActions(_in.onOverview, _in.onPrevious);
    if (waiting >= 1) {
        _overview->setBadge(waiting, true, QStringLiteral("dock-badge-agents"));
    } else if (n >= 2) {
        const bool news = std::any_of(listed.begin(), listed.end(), [this](app::TerminalTab *tab) {
            return tab != _in.tab && tab->pane().session().newOutput();
        });
        _overview->setBadge(n, news);
    } else {
        _overview->setBadge(std::nullopt);
    }
    // The title follows the session of the shown tab's focused pane.
    terminal::TerminalSession *session = _shown && dockTabAlive(tabs, _shown) ? &_shown->pane().session() : nullptr;
    if (session != _followed.data()) {
        disconnect(_following);
        _followed = session;
        if (session)
            _following = connect(session, &terminal::TerminalSession::changed, _title, [this] { _title->refresh(); });
    }
    _title->refresh();
    update();
}

QCoro::Task<void> SessionDock::close()
{
    app::TerminalTab *tab = _in.tab;
    QPointer<SessionDock> self(this);
    bool yes = true;
    if (_in.confirmClose) {
        auto confirm = _in.confirmClose;
        yes = co_await confirm(tab);
    }
    if (!yes || !self) co_return;
    Haptic::light();
    _closing = true;
    _title->setClosing(true);
    const auto wait = kit::Motion::of(std::chrono::milliseconds(150));
    const auto finish = [self, tab] {
        if (!self) return;
        std::erase_if(dockRows(), [&self](const QPointer<SessionDock> &d) { return d.isNull() || d == self; });
        if (self->_in.onClose) self->_in.onClose(tab);
    };
    if (wait.count() == 0) finish();
    else Timers::current().start(wait, finish);
}

void SessionDock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _in.colors.background);
    p.fillRect(QRectF(0, 0, width(), 0.5), _in.colors.hairline);
}

// --- the sessions list ---

QCoro::Task<void> chooseSession(QWidget *context, app::SessionTabs &tabs, app::TerminalTab *shown,
                                std::function<void(app::TerminalTab *)> showSession)
{
    const app::Guarded<app::SessionTabs> alive(tabs);
    std::vector<SheetAction> actions;
    std::vector<app::TerminalTab *> listed;
    const OverviewTexts t(tabs.language());
    const l10n::AppLocalizations names(tabs.language());
    const std::vector<std::shared_ptr<app::TerminalTab>> all = tabs.tabs();
    for (size_t i = 0; i < all.size(); ++i) {
        const auto &tab = all[i];
        if (tab->panes.empty()) continue;
        SheetAction action;
        action.label = core::shownFromServer(l10n::sessionNameIn(names, tab->name));
        if (tab->pane().host()) action.detail = tab->pane().host()->address;
        action.checked = tab.get() == shown;
        action.value = int(listed.size());
        // Named by the place in the whole list, so that a tab without panes leaves a gap.
        action.key = QStringLiteral("sessions-sheet-%1").arg(i);
        actions.push_back(action);
        listed.push_back(tab.get());
    }
    const QString title = t.t(QStringLiteral("sessions"));
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(actions), title);
    if (!alive || !chosen.isValid()) co_return;
    const int index = chosen.toInt();
    if (index < 0 || index >= int(listed.size())) co_return;
    app::TerminalTab *tab = listed[size_t(index)];
    if (tab == shown || !dockTabAlive(*alive, tab)) co_return;
    if (showSession) showSession(tab);
}

} // namespace mobile
