#include "app/sharing/ShareViews.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/sharing/ShareDialogs.h"
#include "app/sharing/service/ShareState.h"
#include "app/sharing/service/ShareText.h"
#include "data/sharing/ShareHost.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ShareCursors.h"
#include "terminal/view/ShareCursorsLayer.h"
#include "terminal/view/SharePointerArea.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>

namespace sharing {
namespace {

using kit::T;

constexpr QRgb kMarkInk = 0xFF1B1204;
constexpr int kMarkGuests = 3;

QString shownName(const std::string &name) { return QString::fromStdString(name); }

kit::FlatButton *barButton(const QString &label, const QString &key, std::function<void()> action, bool accent)
{
    kit::FlatButton::Options options;
    options.height = 20;
    if (accent) options.foreground = &T::amber;
    auto *button = new kit::FlatButton(label, std::move(action), options);
    button->setObjectName(key);
    return button;
}

} // namespace

// --- ShareTabMark ---

ShareTabMark::ShareTabMark(Sessions sessions, QString language, double size, double gap, QWidget *parent)
    : QWidget(parent), _sessions(std::move(sessions)), _language(std::move(language)), _size(size), _gap(gap)
{
    setObjectName(QStringLiteral("session-shared-mark"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    connect(&ShareChanges::instance(), &ShareChanges::changed, this, &ShareTabMark::refresh);
    refresh();
}

void ShareTabMark::refresh()
{
    auto host = _sessions ? shareOfSessions(_sessions()) : nullptr;
    if (host != _host) {
        disconnect(_hostWatch);
        _host = host;
        if (_host) _hostWatch = connect(_host.get(), &ShareHost::changed, this, &ShareTabMark::refresh);
    }
    const int n = _host ? guestsInsideCount(*_host) : 0;
    setToolTip(_host ? ShareText(_language).sharedTip(n) : QString());
    setVisible(_host != nullptr);
    updateGeometry();
    update();
}

std::vector<QString> ShareTabMark::guestIds() const
{
    std::vector<QString> out;
    if (!_host) return out;
    for (const auto &g : guestsInsideOnline(*_host)) {
        if (int(out.size()) == kMarkGuests) break;
        out.push_back(QString::fromStdString(g.id));
    }
    return out;
}

void ShareTabMark::setColours(Colour mark, Colour ring)
{
    _colour = std::move(mark);
    _ring = std::move(ring);
    update();
}

QColor ShareTabMark::colour() const { return _colour ? _colour(this) : T::shared(); }

QColor ShareTabMark::ringColour() const { return _ring ? _ring(this) : T::field(); }

int ShareTabMark::more() const { return _host ? std::max(0, guestsInsideCount(*_host) - kMarkGuests) : 0; }

QSize ShareTabMark::sizeHint() const
{
    if (!_host) return QSize(0, 0);
    const double circle = _size + 3;
    const int shown = int(guestIds().size());
    double w = _gap + 5 + _size;
    if (shown > 0) w += 4 + circle + (shown - 1) * circle * 0.72 + 2;
    else w += 5;
    if (more() > 0) w += QFontMetricsF(T::font(_size, 600)).horizontalAdvance(QStringLiteral("+%1").arg(more())) + 3;
    return QSize(int(std::ceil(w)), int(std::ceil(_size + 7)));
}

void ShareTabMark::paintEvent(QPaintEvent *)
{
    if (!_host) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = this->colour();
    const QColor ring = ringColour();
    const double h = _size + 7;
    const QRectF pill(_gap, (height() - h) / 2, width() - _gap, h);
    QColor wash = colour;
    wash.setAlphaF(0.22);
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawRoundedRect(pill, _size, _size);
    double x = pill.left() + 5;
    kit::AnyIcon::paint(p, kit::QvGlyph::share, QRectF(x, pill.center().y() - _size / 2, _size, _size), colour);
    x += _size + 4;
    const double circle = _size + 3;
    const auto inside = guestsInsideOnline(*_host);
    int drawn = 0;
    for (const auto &g : inside) {
        if (drawn == kMarkGuests) break;
        const QRectF c(x, pill.center().y() - circle / 2, circle, circle);
        p.setPen(QPen(ring, 1));
        p.setBrush(terminal::share_cursors::shareColorOf(QString::fromStdString(g.id)));
        p.drawEllipse(c);
        p.setPen(QColor::fromRgba(kMarkInk));
        p.setFont(T::font(circle * 0.58, 700));
        p.drawText(c, Qt::AlignCenter, terminal::share_cursors::shareInitial(shownName(g.name)));
        x += circle * 0.72;
        ++drawn;
    }
    if (more() > 0) {
        p.setPen(colour);
        p.setFont(T::font(_size, 600));
        p.drawText(QRectF(x + circle * 0.28 + 2, pill.top(), pill.right() - x, pill.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1").arg(more()));
    }
}

// --- ShareBar ---

ShareBar::ShareBar(terminal::TerminalSession *session, QString language, std::function<void()> manage, QWidget *parent)
    : QWidget(parent), _session(session), _language(std::move(language)), _manage(std::move(manage))
{
    setObjectName(QStringLiteral("share-indicator"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(10, 0, 8, 0);
    _row->setSpacing(6);
    connect(&ShareChanges::instance(), &ShareChanges::changed, this, &ShareBar::rebuild);
    rebuild();
}

QSize ShareBar::sizeHint() const { return QSize(QWidget::sizeHint().width(), _host ? barHeight : 0); }

QString ShareBar::typingLine() const
{
    if (!_host) return QString();
    const ShareText t(_language);
    QStringList parts;
    const auto typer = _host->typing();
    parts << (typer ? t.typingName(shownName(typer->name)) : t.t(QStringLiteral("typingYou")));
    QStringList names;
    for (const auto &g : guestsInsideOnline(*_host)) names << shownName(g.name);
    parts << (names.isEmpty() ? t.t(QStringLiteral("nobodyYet")) : t.watching(names.join(QStringLiteral(", "))));
    if (!_host->online()) parts << t.t(QStringLiteral("reconnecting"));
    const auto asking = _host->asking();
    if (!typer && !asking.empty()) parts << t.asksControl(shownName(asking.front().name));
    return parts.join(QStringLiteral("   "));
}

void ShareBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < narrowBelow;
    if (narrow != _narrow) {
        _narrow = narrow;
        rebuild();
    }
}

void ShareBar::rebuild()
{
    auto host = ShareHost::of(_session);
    if (host && !host->live()) host.reset();
    if (host != _host) {
        disconnect(_hostWatch);
        _host = host;
        if (_host) _hostWatch = connect(_host.get(), &ShareHost::changed, this, &ShareBar::rebuild);
    }
    while (QLayoutItem *item = _row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    setVisible(_host != nullptr);
    setFixedHeight(_host ? barHeight : 0);
    if (!_host) return;
    const ShareText t(_language);
    _row->addWidget(new kit::AnyIcon(kit::QvGlyph::share, 13, &T::amber));
    _row->addWidget(
        new kit::ElidedText(t.t(QStringLiteral("shared")) + QStringLiteral("   "), T::font(12, 600), &T::amber));
    const auto typer = _host->typing();
    auto *badge = new ShareBadge(typer ? QString::fromStdString(typer->id) : QString(),
                                 typer ? shownName(typer->name) : _host->name(), 15);
    badge->setObjectName(QStringLiteral("share-bar-badge"));
    _row->addWidget(badge);
    auto *line = new kit::ElidedText(typingLine(), T::font(12), &T::text);
    line->setObjectName(QStringLiteral("share-typing"));
    _row->addWidget(line, 1);
    std::weak_ptr<ShareHost> weak = _host;
    const auto asking = _host->asking();
    if (!typer && !asking.empty()) {
        const QString id = QString::fromStdString(asking.front().id);
        _row->addWidget(barButton(
            t.t(QStringLiteral("giveControl")), QStringLiteral("share-bar-grant"),
            [weak, id] {
                if (auto h = weak.lock()) h->grant(id);
            },
            true));
        if (!_narrow)
            _row->addWidget(barButton(
                t.t(QStringLiteral("notNow")), QString(),
                [weak, id] {
                    if (auto h = weak.lock()) h->decline(id);
                },
                false));
    }
    if (typer)
        _row->addWidget(barButton(
            t.t(QStringLiteral("takeBack")), QStringLiteral("share-bar-take-back"),
            [weak] {
                if (auto h = weak.lock()) h->takeBack();
            },
            true));
    QPointer<ShareBar> self(this);
    const auto manage = [self, weak] {
        if (!self) return;
        if (self->_manage) self->_manage();
        else if (auto h = weak.lock()) showShareDialog(self, h);
    };
    if (!_narrow) {
        _row->addWidget(barButton(t.t(QStringLiteral("manage")), QStringLiteral("share-manage"), manage, false));
        _row->addWidget(barButton(
            t.t(QStringLiteral("stopSharing")), QStringLiteral("share-bar-stop"),
            [weak] {
                if (auto h = weak.lock()) h->stop();
            },
            false));
    } else {
        _row->addWidget(barButton(t.t(QStringLiteral("manage")), QStringLiteral("share-bar-stop"), manage, false));
    }
    update();
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::amberWash());
    p.fillRect(QRect(0, height() - 1, width(), 1), T::line());
}

// --- HostSharedTerminal ---

HostSharedTerminal::HostSharedTerminal(terminal::TerminalSession *session, terminal::TerminalView *view,
                                       QWidget *parent)
    : QWidget(parent), _session(session), _view(view)
{
    setObjectName(QStringLiteral("share-host-pointers"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _layer = new terminal::ShareCursorsLayer(session, this);
    _layer->setBadgeSize(15);
    if (view) {
        _layer->setInsets(view->insets());
        new terminal::SharePointerArea(view, [this](std::optional<int> row, std::optional<int> col) {
            if (_host && _host->live()) _host->pointAt(row, col);
        });
    }
    connect(&ShareChanges::instance(), &ShareChanges::changed, this, &HostSharedTerminal::refresh);
    refresh();
}

void HostSharedTerminal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layer->setGeometry(rect());
}

void HostSharedTerminal::refresh()
{
    auto host = ShareHost::of(_session);
    if (host && !host->live()) host.reset();
    if (host != _host) {
        disconnect(_hostWatch);
        _host = host;
        if (_host) _hostWatch = connect(_host.get(), &ShareHost::changed, this, &HostSharedTerminal::refresh);
    }
    if (_view) _layer->setInsets(_view->insets());
    _layer->setCursors(_host ? _host->cursors() : std::vector<terminal::ShareCursor>{});
    setVisible(_host != nullptr);
    if (_host) raise();
}

} // namespace sharing
