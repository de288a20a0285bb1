#include "mobile/terminal/PhoneClosedBanner.h"

#include "app/kit/T.h"
#include "app/sessions/LiveTabs.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ReconnectStatus.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/SessionTabs.h"
#include "data/vault/AppData.h"
#include "mobile/kit/Haptic.h"
#include "terminal/session/TerminalSession.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace mobile {

namespace {

constexpr int kBannerPad = 14;
constexpr int kBannerGap = 8;
constexpr int kBannerButtonHeight = 44;

// One button of the banner's row: at least 44 by 44, its label on one line cut with an ellipsis;
// the primary one filled with the accent, the others a light neutral fill.
class BannerPress final : public QAbstractButton {
public:
    BannerPress(const QString &label, bool primary, const DockColors *colors, QWidget *parent)
        : QAbstractButton(parent), _primary(primary), _colors(colors)
    {
        setText(label);
        setAccessibleName(label);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_AcceptTouchEvents);
        setMinimumSize(kBannerButtonHeight, kBannerButtonHeight);
    }
    bool primary() const { return _primary; }
    QSize sizeHint() const override { return {kBannerButtonHeight, kBannerButtonHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DockColors &c = *_colors;
        QColor fill = _primary ? c.accent : c.key;
        if (isDown()) fill = _primary ? fill.darker(115) : c.keyDown;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        QFont font = kit::T::font(15, 600);
        p.setFont(font);
        const kit::Palette &palette = c.dark ? kit::Palette::dark() : kit::Palette::light();
        p.setPen(_primary ? QColor::fromRgba(palette.onAccent) : c.text);
        const QRect inner = rect().adjusted(8, 0, -8, 0);
        p.drawText(inner, Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, inner.width()));
    }

private:
    bool _primary;
    const DockColors *_colors;
};

// At most `lines` lines of the label's width, the last cut with an ellipsis.
QString bannerLines(const QString &text, const QFont &font, int width, int lines)
{
    if (width <= 0) return text;
    const QFontMetrics m(font);
    QStringList out;
    QString rest = text.simplified();
    while (!rest.isEmpty() && out.size() < lines) {
        if (out.size() == lines - 1) {
            out << m.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        int cut = rest.size();
        while (cut > 0 && m.horizontalAdvance(rest.left(cut)) > width) {
            const int space = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
            cut = space > 0 ? space : cut - 1;
        }
        if (cut <= 0) cut = 1;
        out << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

PhoneClosedBanner::PhoneClosedBanner(Services services, app::TerminalTab &tab, app::TerminalPane &pane,
                                     DockColors colors, std::function<void()> close, workspace::ClosedBannerLink link,
                                     QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _tab(&tab), _pane(&pane),
      _colors(std::move(colors)), _close(std::move(close)), _link(std::move(link))
{
    setObjectName(QStringLiteral("closed-banner"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("closed-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    _title->setFont(kit::T::font(17, 600));
    _status = new app::ReconnectStatus(pane.weak_from_this(), _link.clock ? _link.clock : app::SessionClock::system(),
                                       this);
    _status->setFont(kit::T::font(13));
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("closed-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setFont(kit::T::font(13));
    connect(&pane.session(), &terminal::TerminalSession::changed, this, &PhoneClosedBanner::rebuild);
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &PhoneClosedBanner::rebuild);
    rebuild();
}

void PhoneClosedBanner::setColors(const DockColors &colors)
{
    _colors = colors;
    rebuild();
    update();
}

bool PhoneClosedBanner::alive() const { return _tabs && app::paneAlive(*_tabs, _tab, _pane); }

void PhoneClosedBanner::rebuild()
{
    if (!alive()) return;
    app::SessionTabs &tabs = *_tabs;
    app::OpenVault &vault = _services;
    const bool saved = _pane->host() && vault.data().host(_pane->host()->id);
    _state = workspace::closedBannerState(*_pane, saved, workspace::BannerForm::phone, tabs.language());
    _title->setText(_state.title);
    for (QLabel *label : {_title, static_cast<QLabel *>(_status), _error}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == _title ? _colors.text : _colors.muted);
        label->setPalette(palette);
    }
    _status->refresh();
    _status->setVisible(_state.statusLine);
    _error->setVisible(!_state.errorLine.isEmpty());

    std::vector<QString> keys;
    for (const workspace::BannerButton &b : _state.buttons) keys.push_back(b.key + b.label);
    if (keys != _shownKeys) {
        _shownKeys = keys;
        for (QAbstractButton *old : _buttons) old->deleteLater();
        _buttons.clear();
        QPointer<PhoneClosedBanner> self(this);
        for (const workspace::BannerButton &b : _state.buttons) {
            auto *button = new BannerPress(b.label, b.primary, &_colors, this);
            button->setObjectName(b.key);
            const workspace::BannerAction action = b.action;
            connect(button, &QAbstractButton::clicked, this, [self, action] {
                // The press may end this banner with its pane: the action runs after the click.
                QTimer::singleShot(0, [self, action] {
                    if (self) self->run(action);
                });
            });
            button->show();
            _buttons.push_back(button);
        }
    }
    place();
    updateGeometry();
    update();
}

void PhoneClosedBanner::run(workspace::BannerAction action)
{
    if (!alive()) return;
    Haptic::light();
    using A = workspace::BannerAction;
    switch (action) {
    case A::close:
        if (_close) _close();
        return;
    case A::newSession:
    case A::retryNow:
        if (_link.reconnectNow) _link.reconnectNow(_pane);
        return;
    case A::stopRetrying:
        if (_link.stopReconnecting) _link.stopReconnecting(_pane);
        return;
    case A::editServer: {
        app::OpenVault &vault = _services;
        auto saved = _pane->host() ? vault.data().host(_pane->host()->id) : nullptr;
        if (saved && _link.editServer) _link.editServer(this, saved);
        return;
    }
    case A::reconnect: {
        app::Openers &openers = _services;
        openers.reconnect(_tab, _pane);
        return;
    }
    }
}

int PhoneClosedBanner::heightForWidth(int width) const
{
    const int inner = std::max(40, width - 2 * kBannerPad);
    int h = kBannerPad + _title->heightForWidth(inner);
    if (_state.statusLine) {
        const QFontMetrics m(_status->font());
        h += 4 + std::min(_status->heightForWidth(inner), m.lineSpacing() * 3);
    } else if (!_state.errorLine.isEmpty()) {
        const QFontMetrics m(_error->font());
        h += 4 +
            std::min(m.boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, _state.errorLine).height(),
                     m.lineSpacing() * 3);
    }
    return h + kBannerGap + 4 + kBannerButtonHeight + kBannerPad;
}

QSize PhoneClosedBanner::sizeHint() const { return {360, heightForWidth(360)}; }

void PhoneClosedBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PhoneClosedBanner::place()
{
    const int inner = std::max(40, width() - 2 * kBannerPad);
    int y = kBannerPad;
    const int titleHeight = _title->heightForWidth(inner);
    _title->setGeometry(kBannerPad, y, inner, titleHeight);
    y += titleHeight;
    if (_state.statusLine) {
        const int h = std::min(_status->heightForWidth(inner), QFontMetrics(_status->font()).lineSpacing() * 3);
        _status->setGeometry(kBannerPad, y + 4, inner, h);
        y += 4 + h;
    } else if (!_state.errorLine.isEmpty()) {
        _error->setText(bannerLines(_state.errorLine, _error->font(), inner, 3));
        const int h = _error->sizeHint().height();
        _error->setGeometry(kBannerPad, y + 4, inner, h);
        y += 4 + h;
    }
    y += kBannerGap + 4;
    // Every button takes an equal share of the row.
    const int n = int(_buttons.size());
    if (n == 0) return;
    const int gap = 8;
    const int each = std::max(kBannerButtonHeight, (inner - gap * (n - 1)) / n);
    for (int i = 0; i < n; ++i)
        _buttons[size_t(i)]->setGeometry(kBannerPad + i * (each + gap), y, each, kBannerButtonHeight);
}

void PhoneClosedBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A glass card: the page's background, translucent, over a soft shadow, with a hairline edge.
    QColor glass = _colors.background;
    glass = _colors.dark ? glass.lighter(135) : glass.darker(104);
    glass.setAlphaF(0.94f);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, _colors.dark ? 90 : 40));
    p.drawRoundedRect(box.translated(0, 3), 16, 16);
    p.setBrush(glass);
    p.setPen(QPen(_colors.hairline, 1));
    p.drawRoundedRect(box, 16, 16);
}

} // namespace mobile
