#include "mobile/connections/connect/MobileServerBanner.h"

#include "app/connections/views/BannerText.h"
#include "app/kit/T.h"
#include "data/BannerPrefs.h"
#include "data/ServerText.h"
#include "data/vault/Host.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneToast.h"
#include "terminal/CT.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mobile::connections {

namespace {

constexpr char32_t speechBubble = 0xe0ca; // chat_bubble
constexpr char32_t closeRound = 0xe5c9;   // cancel
constexpr int maxTextHeight = 150;

QPalette inColour(QPalette palette, QColor colour)
{
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    return palette;
}

// An icon in a colour; with an action, a round button around it.
class BannerIcon final : public PhonePress {
public:
    BannerIcon(const QString &key, char32_t icon, double size, QColor colour, std::function<void()> onTap)
        : PhonePress(key), _icon(icon), _size(size), _colour(colour)
    {
        setFixedSize(onTap ? 32 : int(size), onTap ? 32 : int(size));
        setHighlight(false);
        if (onTap) connect(this, &QAbstractButton::clicked, this, std::move(onTap));
        else setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintContent(QPainter &p) override { phoneicon::paint(p, _icon, rect(), _size, _colour); }

private:
    char32_t _icon;
    double _size;
    QColor _colour;
};

// A text button in a colour.
class BannerTextButton final : public PhonePress {
public:
    BannerTextButton(const QString &key, const QString &label, QColor colour, std::function<void()> onTap)
        : PhonePress(key), _colour(colour)
    {
        setText(label);
        setFont(kit::T::font(14, 600));
        setHighlight(false);
        setMinimumHeight(32);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }
    QSize sizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(text()) + 4, std::max(32, QFontMetrics(font()).height())};
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.setFont(font());
        p.setPen(_colour);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QColor _colour;
};

} // namespace

// The title: bold, one line cut with an ellipsis, asking no width of its own.
class BannerLabel final : public QLabel {
public:
    BannerLabel(QColor colour)
    {
        setFont(kit::T::font(14, 700));
        setTextFormat(Qt::PlainText);
        setPalette(inColour(palette(), colour));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setFull(const QString &text)
    {
        _full = text;
        elide();
    }
    const QString &full() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(QFontMetrics(font()).elidedText(_full, Qt::ElideRight, std::max(0, width()))); }

    QString _full;
};

MobileServerBanner::MobileServerBanner(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host,
                                       const QString &language, QColor text, QColor muted, QColor accent,
                                       QWidget *parent)
    : QWidget(parent), _session(&session), _host(std::move(host)), _language(language), _accent(accent)
{
    setObjectName(QStringLiteral("server-banner"));
    const terminal::CT ct = terminal::CT::of(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 8, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new BannerIcon({}, speechBubble, 18, accent, {}));
    _title = new BannerLabel(text);
    _title->setObjectName(QStringLiteral("server-banner-title"));
    header->addWidget(_title, 1);
    QPointer<terminal::TerminalSession> s(&session);
    header->addWidget(new BannerIcon(QStringLiteral("server-banner-close"), closeRound, 22, muted, [s] {
        Haptic::light();
        if (s && !s->disposed()) s->closeBanner();
    }));
    column->addLayout(header);
    _text = new QPlainTextEdit;
    _text->setObjectName(QStringLiteral("server-banner-text"));
    _text->setReadOnly(true);
    _text->setFrameShape(QFrame::NoFrame);
    _text->setFont(kit::T::monoFont(12));
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _text->viewport()->setAutoFillBackground(false);
    QPalette textPalette = inColour(_text->palette(), text);
    textPalette.setColor(QPalette::Base, Qt::transparent);
    _text->setPalette(textPalette);
    column->addWidget(_text);
    if (_host) {
        auto *hide = new BannerTextButton(QStringLiteral("server-banner-hide"), ct.t(QStringLiteral("bannerHide")),
                                          accent, [this] { hideForServer(); });
        auto *row = new QHBoxLayout;
        row->addWidget(hide);
        row->addStretch(1);
        column->addLayout(row);
        _hide = hide;
    }
    connect(&session, &terminal::TerminalSession::changed, this, &MobileServerBanner::refresh);
    connect(&appdata::BannerPrefs::shared(), &appdata::BannerPrefs::changed, this, &MobileServerBanner::refresh);
    refresh();
}

QString MobileServerBanner::title() const { return _title->full(); }

QString MobileServerBanner::text() const { return _text->toPlainText(); }

void MobileServerBanner::refresh()
{
    const bool hidden = _host && appdata::BannerPrefs::shared().hiddenFor(_host->id);
    const QString message = _session && !_session->disposed() && _session->banner() && !_session->bannerClosed() &&
            !hidden
        ? appdata::shownFromServer(*_session->banner()).trimmed()
        : QString();
    const bool show = !message.isEmpty();
    if (show) {
        const terminal::CT ct = terminal::CT::of(_language);
        _title->setFull(
            ct.t(QStringLiteral("bannerTitle"),
                 {{QStringLiteral("host"), ::connections::bannerHostName(*_session, _host.get(), _language)}}));
        if (_text->toPlainText() != message) _text->setPlainText(message);
    }
    if (show == _shown && (!show || _text->toPlainText() == message)) {
        setVisible(show);
        return;
    }
    _shown = show;
    setVisible(show);
    Q_EMIT reshaped();
}

int MobileServerBanner::heightAt(int width)
{
    if (!_shown) return 0;
    if (this->width() != width) resize(width, height());
    if (QLayout *own = layout()) own->activate();
    ::connections::fitBannerText(*_text, maxTextHeight);
    return layout() ? layout()->minimumSize().height() : sizeHint().height();
}

void MobileServerBanner::hideForServer()
{
    if (!_host) return;
    Haptic::light();
    const QString id = _host->id;
    const QString name = _session ? ::connections::bannerHostName(*_session, _host.get(), _language)
                                  : _host->title(_language);
    appdata::BannerPrefs::shared().setHidden(id, true);
    const terminal::CT ct = terminal::CT::of(_language);
    ToastRequest request;
    request.text = ct.t(QStringLiteral("bannerHidden"), {{QStringLiteral("host"), name}});
    request.actionLabel = ct.t(QStringLiteral("bannerShowAgain"));
    request.actionKey = QStringLiteral("server-banner-show-again");
    request.action = [id] { appdata::BannerPrefs::shared().setHidden(id, false); };
    PhoneToast::show(window(), std::move(request));
}

void MobileServerBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor fill = _accent;
    fill.setAlphaF(0.1f);
    p.fillRect(rect(), fill);
}

} // namespace mobile::connections
