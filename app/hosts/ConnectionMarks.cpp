#include "app/hosts/ConnectionMarks.h"

#include "app/hosts/TilesTexts.h"
#include "app/kit/T.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace hosts {

HostLink hostLinkOf(const app::SessionTabs &tabs, const QString &hostId)
{
    HostLink link = HostLink::none;
    for (const auto &tab : tabs.allTabs()) {
        if (!tab) continue;
        for (const auto &pane : tab->panes) {
            if (!pane || !pane->host() || pane->host()->id != hostId || pane->disposed()) continue;
            const auto state = pane->session().state();
            if (state == terminal::SessionState::connected) return HostLink::connected;
            if (state == terminal::SessionState::connecting) link = HostLink::reconnecting;
            else if (pane->reconnection && pane->reconnection->running()) link = HostLink::reconnecting;
        }
    }
    return link;
}

// --- HostLinkDot ---

namespace {

// The dot, drawn above the icon by a transparent overlay that covers the whole mark.
class DotOverlay final : public QWidget {
public:
    explicit DotOverlay(HostLinkDot *owner) : QWidget(owner), _owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF dot = _owner->dotRect();
        p.setBrush(_owner->ringColor());
        p.drawEllipse(dot);
        const double ring = _owner->ringWidth();
        p.setBrush(_owner->color());
        p.drawEllipse(dot.adjusted(ring, ring, -ring, -ring));
    }

private:
    HostLinkDot *_owner;
};

} // namespace

HostLinkDot::HostLinkDot(HostLink link, std::function<QColor()> ringColor, std::function<QColor()> color,
                         QWidget *child, double size, bool tooltip, const QString &language, QWidget *parent)
    : QWidget(parent), _link(link), _ringColor(std::move(ringColor)), _color(std::move(color)), _child(child),
      _size(size)
{
    setObjectName(QStringLiteral("link-dot"));
    const TilesTexts t(language);
    _text = t.t(link == HostLink::connected ? QStringLiteral("connected") : QStringLiteral("reconnecting"));
    setAccessibleName(_text);
    if (tooltip) setToolTip(_text);
    // Room for the part of the dot that overhangs the icon's right and bottom edges.
    const int overhang = int(std::ceil(ringWidth()));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, overhang, overhang);
    if (child) layout->addWidget(child);
    _overlay = new DotOverlay(this);
    _overlay->raise();
}

double HostLinkDot::ringWidth() const { return _size / 5; }

QColor HostLinkDot::ringColor() const { return _ringColor ? _ringColor() : kit::T::raised(); }

QRectF HostLinkDot::dotRect() const
{
    const double ring = ringWidth(), diameter = _size + 2 * ring;
    const QRectF icon = _child ? QRectF(_child->geometry()) : QRectF(rect());
    return QRectF(icon.x() + icon.width() + ring - diameter, icon.y() + icon.height() + ring - diameter, diameter,
                  diameter);
}

void HostLinkDot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _overlay->setGeometry(rect());
    _overlay->raise();
}

// --- HostLinkIcon ---

HostLinkIcon::HostLinkIcon(app::SessionTabs &tabs, const QString &hostId, QWidget *child, Options options,
                           QWidget *parent)
    : QWidget(parent), _tabs(tabs), _hostId(hostId), _child(child), _options(std::move(options))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, [this] { refresh(); });
    refresh();
}

void HostLinkIcon::listenToSessions()
{
    // Panes opened after the icon was built are followed too, from the tabs' notice of
    // the new tab on.
    for (const auto &tab : _tabs->allTabs())
        for (const auto &pane : tab ? tab->panes : std::vector<std::shared_ptr<app::TerminalPane>>{})
            if (pane && pane->host() && pane->host()->id == _hostId && !pane->disposed() &&
                !_sessions.contains(&pane->session())) {
                _sessions.insert(&pane->session());
                connect(&pane->session(), &terminal::TerminalSession::changed, this, [this] { refresh(); });
                connect(&pane->session(), &QObject::destroyed, this,
                        [this](QObject *gone) { _sessions.remove(static_cast<terminal::TerminalSession *>(gone)); });
            }
}

void HostLinkIcon::refresh()
{
    if (!_tabs) return;
    listenToSessions();
    const HostLink link = hostLinkOf(*_tabs, _hostId);
    if (_built && link == _link) return;
    _built = true;
    _link = link;
    QLayout *layout = this->layout();
    if (_dot) {
        _child->setParent(this);
        delete _dot;
        _dot = nullptr;
    }
    if (link == HostLink::none) {
        layout->addWidget(_child);
        _child->show();
        return;
    }
    layout->removeWidget(_child);
    // Read when painted, so the dot follows a switch of theme.
    const std::optional<QColor> chosen = link == HostLink::connected ? _options.connectedColor
                                                                     : _options.reconnectingColor;
    const auto colour = [chosen, link] {
        return chosen ? *chosen : link == HostLink::connected ? kit::T::good() : kit::T::warning();
    };
    _dot = new HostLinkDot(link, _options.ringColor, colour, _child, _options.size, _options.tooltip, _tabs->language(),
                           this);
    _dot->setObjectName(QStringLiteral("live-") + _hostId);
    layout->addWidget(_dot);
    _child->show();
    _dot->show();
}

} // namespace hosts
