#include "app/connections/connect/ServerBanner.h"

#include "app/connections/service/ConnectTexts.h"
#include "app/connections/views/BannerText.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "data/BannerPrefs.h"
#include "data/ServerText.h"
#include "data/vault/Host.h"
#include "terminal/CT.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace connections {

namespace {
constexpr char32_t megaphone = 0xef49; // campaign
constexpr int maxTextHeight = 132;
} // namespace

ServerBannerBar::ServerBannerBar(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host,
                                 const QString &language, QWidget *parent)
    : QWidget(parent), _session(&session), _host(std::move(host)), _language(language)
{
    setObjectName(QStringLiteral("server-banner"));
    const terminal::CT ct = terminal::CT::of(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 6, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(megaphone), 15, &kit::T::textMuted));
    _title = new kit::ElidedText({}, kit::T::font(12, 700), [] { return kit::T::text(); });
    _title->setObjectName(QStringLiteral("server-banner-title"));
    header->addWidget(_title, 1);
    auto *hide = new kit::FlatButton(
        ct.t(QStringLiteral("bannerHide")), [this] { hide_(); }, kit::FlatButton::Options{std::nullopt, {}, {}, 24});
    hide->setObjectName(QStringLiteral("server-banner-hide"));
    hide->setVisible(_host != nullptr);
    _hide = hide;
    header->addWidget(hide);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("server-banner-close"));
    close->setAutoRaise(true);
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(ConnectTexts(language).t(QStringLiteral("close")));
    QPointer<terminal::TerminalSession> s(&session);
    connect(close, &QToolButton::clicked, this, [s] {
        if (s && !s->disposed()) s->closeBanner();
    });
    header->addWidget(close);
    column->addLayout(header);
    _text = new QPlainTextEdit;
    _text->setObjectName(QStringLiteral("server-banner-text"));
    _text->setReadOnly(true);
    _text->setFrameShape(QFrame::NoFrame);
    _text->setFont(kit::T::monoFont(11.5));
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _text->viewport()->setAutoFillBackground(false);
    column->addWidget(_text);
    connect(&session, &terminal::TerminalSession::changed, this, &ServerBannerBar::refresh);
    connect(&appdata::BannerPrefs::shared(), &appdata::BannerPrefs::changed, this, &ServerBannerBar::refresh);
    refresh();
}

QString ServerBannerBar::text() const { return _text->toPlainText(); }

void ServerBannerBar::refresh()
{
    const bool hidden = _host && appdata::BannerPrefs::shared().hiddenFor(_host->id);
    const QString message = _session && _session->banner() && !_session->bannerClosed() && !hidden
        ? appdata::shownFromServer(*_session->banner()).trimmed()
        : QString();
    const bool show = !message.isEmpty();
    if (show) {
        const terminal::CT ct = terminal::CT::of(_language);
        _title->setText(ct.t(QStringLiteral("bannerTitle"),
                             {{QStringLiteral("host"), bannerHostName(*_session, _host.get(), _language)}}));
        if (_text->toPlainText() != message) _text->setPlainText(message);
        kit::followTokens(
            _text, {{QPalette::Base, [] { return QColor(Qt::transparent); }}, {QPalette::Text, &kit::T::textMuted}});
        fitText();
    }
    setVisible(show);
}

void ServerBannerBar::fitText() { fitBannerText(*_text, maxTextHeight); }

void ServerBannerBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!_text->toPlainText().isEmpty()) fitText();
}

int ServerBannerBar::heightForWidth(int) const { return sizeHint().height(); }

void ServerBannerBar::hide_()
{
    if (!_host) return;
    const QString id = _host->id;
    appdata::BannerPrefs::shared().setHidden(id, true);
    const terminal::CT ct = terminal::CT::of(_language);
    const QString name = _session ? bannerHostName(*_session, _host.get(), _language) : _host->title(_language);
    kit::ToastOptions options;
    options.action = ct.t(QStringLiteral("bannerShowAgain"));
    options.actionKey = QStringLiteral("server-banner-show-again");
    options.life = std::chrono::hours(24);
    options.onAction = [id] { appdata::BannerPrefs::shared().setHidden(id, false); };
    kit::showToast(this, ct.t(QStringLiteral("bannerHidden"), {{QStringLiteral("host"), name}}), options);
}

void ServerBannerBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::raised());
    p.fillRect(QRect(0, height() - 1, width(), 1), kit::T::line());
}

} // namespace connections
