#include "mobile/connections/connect/PhoneConnectView.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/IconFont.h"
#include "app/sessions/LiveTabs.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneToast.h"
#include "terminal/session/TerminalSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mobile::connections {

using ::connections::ConnectColors;
using ::connections::ConnectTexts;

namespace {

constexpr char32_t phoneIcon = 0xe325;  // smartphone
constexpr char32_t expandMore = 0xe5cf; // expand_more
constexpr char32_t expandLess = 0xe5ce; // expand_less
constexpr char32_t helpIcon = 0xe8fd;   // help_outline

QColor withAlpha(QColor colour, double a)
{
    colour.setAlphaF(float(a));
    return colour;
}

// A text in a fixed colour: one line with an ellipsis, or wrapped and centred. The one line
// asks for no width of its own, so a long name or address never widens the page.
class Text final : public QLabel {
public:
    Text(const QString &key, QFont font, QColor colour, bool wrap) : _wrap(wrap)
    {
        setObjectName(key);
        setFont(font);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        setWordWrap(wrap);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
    }
    QSize minimumSizeHint() const override
    {
        const QSize base = QLabel::minimumSizeHint();
        return _wrap ? base : QSize(0, base.height());
    }
    // The text as it is drawn: whole, or cut with an ellipsis to the width.
    QString shownText() const
    {
        return _wrap ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (_wrap) return QLabel::paintEvent(event);
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), int(alignment()), shownText());
    }

private:
    bool _wrap;
};

// A button painted in the view's own colours: filled (the page's big buttons) or a text link.
class ViewButton final : public QAbstractButton {
public:
    ViewButton(const QString &key, QColor fill, QColor ink, int weight, double size, int height,
               std::function<void()> onPressed)
        : _fill(std::move(fill)), _ink(std::move(ink)), _weight(weight), _size(size), _height(height)
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
            if (onPressed) onPressed();
        });
    }
    void setIcon(std::optional<char32_t> icon)
    {
        _icon = icon;
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(kit::T::font(_size, _weight));
        return {m.horizontalAdvance(text()) + (_icon ? 24 : 0) + 24, _height};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_fill.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? _fill.darker(110) : _fill);
            p.drawRoundedRect(QRectF(rect()), 14, 14);
        }
        const QFont font = kit::T::font(_size, _weight);
        const QFontMetrics m(font);
        const QString label = m.elidedText(text(), Qt::ElideRight, width() - (_icon ? 40 : 16));
        const int textWidth = m.horizontalAdvance(label) + (_icon ? 22 : 0);
        double x = (width() - textWidth) / 2.0;
        if (_icon) {
            kit::AnyIcon::paint(p, *_icon, QRectF(x, height() / 2.0 - 9, 18, 18), _ink);
            x += 22;
        }
        p.setFont(font);
        p.setPen(_ink);
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }

private:
    QColor _fill, _ink;
    int _weight;
    double _size;
    int _height;
    std::optional<char32_t> _icon;
};

// The server mark on a tile tinted with the text colour.
class Tile final : public QWidget {
public:
    Tile(kit::AnyIcon::Source mark, QColor text) : _mark(std::move(mark)), _text(std::move(text))
    {
        setObjectName(QStringLiteral("connect-server-mark"));
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(_text, 0.1), 1));
        p.setBrush(withAlpha(_text, 0.07));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
        kit::AnyIcon::paint(p, _mark, QRectF(20, 20, 32, 32), _text);
    }

private:
    kit::AnyIcon::Source _mark;
    QColor _text;
};

QWidget *centred(QWidget *w)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(w);
    layout->addStretch(1);
    return row;
}

} // namespace

ConnectColors PhoneConnectView::colorsOf(const kit::Palette &palette)
{
    const QColor text = QColor::fromRgba(palette.text);
    return {text,
            withAlpha(text, 0.62),
            withAlpha(text, 0.42),
            withAlpha(text, 0.3),
            QColor::fromRgba(palette.amber),
            QColor::fromRgba(palette.good),
            QColor::fromRgba(palette.danger)};
}

QColor PhoneConnectView::tintOf(const kit::Palette &palette)
{
    return withAlpha(QColor::fromRgba(palette.text), palette.brightness == kit::Brightness::dark ? 0.16 : 0.09);
}

PhoneConnectView::PhoneConnectView(::connections::ConnectServices services, app::TerminalTab &tab,
                                   app::TerminalPane &pane, const kit::Palette &palette, QColor background,
                                   std::function<void()> onClose, std::function<void()> onEdit, QWidget *parent)
    : QWidget(parent), _tabs(services.get<app::SessionTabs>()), _vault(services), _openers(services), _tab(&tab),
      _pane(&pane), _palette(palette), _background(std::move(background)), _colors(colorsOf(palette)),
      _language(_vault.language()), _canEdit(bool(onEdit))
{
    setObjectName(QStringLiteral("connect-screen"));
    const ConnectTexts t(_language);
    const vault::Host *host = pane.host().get();
    const QColor tint = tintOf(palette);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 0, 20, 20);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 24, 0, 12);
    column->setSpacing(0);
    column->addStretch(1);

    column->addWidget(centred(new Tile(::connections::serverMarkOf(host), _colors.text)));
    column->addSpacing(18);
    _name = new Text(QStringLiteral("connect-name"), kit::T::font(22, 700), _colors.text, false);
    column->addWidget(_name);
    _address = new Text(QStringLiteral("connect-address"), kit::T::font(15), _colors.muted, false);
    column->addSpacing(4);
    column->addWidget(_address);
    _errorTitle = new Text(QStringLiteral("connect-error-title"), kit::T::font(22, 700), _colors.text, true);
    column->addWidget(_errorTitle);
    _errorHint = new Text(QStringLiteral("connect-error-hint"), kit::T::font(15), _colors.muted, true);
    column->addSpacing(6);
    column->addWidget(_errorHint);
    _errorPlace = new Text(QStringLiteral("connect-error-place"), kit::T::font(13), _colors.faint, false);
    column->addSpacing(6);
    column->addWidget(_errorPlace);
    column->addSpacing(22);
    _route = new ::connections::ConnectRoute(kit::AnyIcon::Source(phoneIcon), ::connections::serverMarkOf(host),
                                             _colors, std::nullopt, 240, 20);
    column->addWidget(centred(_route));
    column->addSpacing(20);
    _steps = new ::connections::ConnectStepList(_language, _colors, 15, 30);
    column->addWidget(centred(_steps));
    column->addSpacing(12);
    _log = new ::connections::ConnectLog(pane.session(), _colors, tint, _language, [this] { copyLog(); });
    column->addWidget(_log);
    column->addSpacing(8);
    auto *logRow = new QHBoxLayout;
    logRow->addStretch(1);
    auto *toggle = new ViewButton(QStringLiteral("connect-log-toggle"), Qt::transparent, _colors.accent, 600, 15, 36,
                                  [this] {
                                      _showLog = !_showLog;
                                      refresh();
                                  });
    _logToggle = toggle;
    logRow->addWidget(toggle);
    auto *help = new ViewButton(QStringLiteral("connect-help"), Qt::transparent, _colors.muted, 500, 15, 36, [this] {
        if (!_help.isEmpty() && ::connections::helpOpener()) ::connections::helpOpener()(QUrl(_help));
    });
    help->setText(t.t(QStringLiteral("help")));
    help->setIcon(helpIcon);
    _help_ = help;
    logRow->addWidget(help);
    logRow->addStretch(1);
    column->addLayout(logRow);
    column->addStretch(1);

    // The buttons at the bottom, as wide as the page.
    auto *cancel = new ViewButton(QStringLiteral("connect-cancel"), tint, _colors.text, 500, 16, 50, onClose);
    cancel->setText(t.t(QStringLiteral("cancel")));
    _cancel = cancel;
    outer->addWidget(cancel);
    auto *retry = new ViewButton(QStringLiteral("banner-reconnect"), _colors.accent, QColor::fromRgba(palette.onAccent),
                                 600, 16, 50, [this] {
                                     if (paneAlive()) _openers.reconnect(_tab, _pane);
                                 });
    retry->setText(t.t(QStringLiteral("tryAgain")));
    _retry = retry;
    outer->addWidget(retry);
    _failedRow = new QWidget;
    auto *row = new QHBoxLayout(_failedRow);
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(10);
    auto *close = new ViewButton(QStringLiteral("banner-close"), tint, _colors.text, 500, 16, 50, onClose);
    close->setText(t.t(QStringLiteral("close")));
    row->addWidget(close, 1);
    if (onEdit) {
        auto *edit = new ViewButton(QStringLiteral("banner-edit"), tint, _colors.text, 500, 16, 50, onEdit);
        edit->setText(t.t(QStringLiteral("editServer")));
        row->addWidget(edit, 1);
    }
    outer->addWidget(_failedRow);

    connect(&pane.session(), &terminal::TerminalSession::changed, this, &PhoneConnectView::refresh);
    refresh();
}

bool PhoneConnectView::paneAlive() const { return _tabs && app::paneAlive(*_tabs, _tab, _pane); }

void PhoneConnectView::refresh()
{
    if (!paneAlive()) return;
    terminal::TerminalSession &session = _pane->session();
    const vault::Host *host = _pane->host().get();
    const ConnectTexts t(_language);
    const auto failure = ::connections::failureOf(session);
    const QString name = ::connections::connectNameOf(_language, session, host);
    const QString address = ::connections::connectAddressOf(_vault.data(), host);
    const auto explanation = ::connections::connectFailureOf(_language, _vault.data(), session, host, name);
    setObjectName(failure ? QStringLiteral("connect-failed") : QStringLiteral("connect-screen"));
    _help = explanation ? explanation->helpUrl : QString();

    static_cast<QLabel *>(_name)->setText(name);
    static_cast<QLabel *>(_address)->setText(address);
    static_cast<QLabel *>(_errorTitle)->setText(explanation ? explanation->title : QString());
    static_cast<QLabel *>(_errorHint)->setText(explanation ? explanation->hint : QString());
    static_cast<QLabel *>(_errorPlace)->setText(address.isEmpty() ? name : name + QStringLiteral("  ") + address);
    _name->setVisible(!failure);
    _address->setVisible(!failure && !address.isEmpty());
    for (QWidget *w : {_errorTitle, _errorHint, _errorPlace}) w->setVisible(failure.has_value());

    _route->update(::connections::serverMarkOf(host), _colors,
                   failure ? std::optional<double>(::connections::failedAtOf(failure->step)) : std::nullopt);
    _steps->setStep(failure ? failure->step : ::connections::currentStep(session), failure.has_value());
    _steps->parentWidget()->setVisible(host && host->isSsh());
    _log->setVisible(_showLog);
    if (_showLog) _log->refresh();

    auto *toggle = static_cast<ViewButton *>(_logToggle);
    toggle->setObjectName(failure ? QStringLiteral("connect-details") : QStringLiteral("connect-log-toggle"));
    toggle->setText(failure ? t.t(_showLog ? QStringLiteral("hideDetails") : QStringLiteral("showDetails"))
                            : t.t(_showLog ? QStringLiteral("hideLog") : QStringLiteral("showLog")));
    toggle->setIcon(failure ? std::optional<char32_t>(_showLog ? expandLess : expandMore) : std::nullopt);
    toggle->updateGeometry();
    _help_->setVisible(failure.has_value());

    _cancel->setVisible(!failure && !session.awaitingConfirmation());
    _retry->setVisible(failure.has_value());
    _failedRow->setVisible(failure.has_value());
    update();
}

void PhoneConnectView::copyLog()
{
    if (!paneAlive()) return;
    QApplication::clipboard()->setText(::connections::connectLogText(_pane->session()));
    mobile::Haptic::success();
    mobile::ToastRequest request;
    request.text = ConnectTexts(_language).t(QStringLiteral("copied"));
    mobile::PhoneToast::show(this, std::move(request));
}

void PhoneConnectView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _background);
}

::connections::ConnectCurtain *phoneConnectCurtain(::connections::ConnectServices services, app::TerminalTab &tab,
                                                   app::TerminalPane &pane, const kit::Palette &palette,
                                                   QColor background, std::function<void()> onClose,
                                                   std::function<void()> onEdit)
{
    const app::Guarded<app::SessionTabs> alive(services.get<app::SessionTabs>());
    app::TerminalTab *t = &tab;
    app::TerminalPane *p = &pane;
    const kit::Palette *look = &palette;
    return new ::connections::ConnectCurtain(
        pane.session(), pane.host() != nullptr,
        [alive, services, t, p, look, background, onClose, onEdit]() -> QWidget * {
            return alive ? new PhoneConnectView(services, *t, *p, *look, background, onClose, onEdit) : nullptr;
        });
}

} // namespace mobile::connections
