#include "app/workspace/ClosedBanner.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ReconnectStatus.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/SessionTabs.h"
#include "app/workspace/PaneGrid.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace workspace {

ClosedBanner::ClosedBanner(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane,
                           ClosedBannerLink link, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _tab(&tab), _pane(&pane),
      _link(std::move(link))
{
    setObjectName(QStringLiteral("closed-banner"));
    setMaximumWidth(kMaxWidth);
    setAttribute(Qt::WA_StyledBackground, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(10);
    _title = new QLabel;
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    row->addWidget(_title, 1);
    _status = new app::ReconnectStatus(pane.weak_from_this(), _link.clock ? _link.clock : app::SessionClock::system());
    _status->setFont(kit::T::font(12));
    kit::followTokens(_status, {{QPalette::WindowText, &kit::T::textMuted}});
    row->addWidget(_status, 1);
    _buttonRow = new QHBoxLayout;
    _buttonRow->setSpacing(6);
    row->addLayout(_buttonRow);
    connect(&pane.session(), &terminal::TerminalSession::changed, this, &ClosedBanner::rebuild);
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &ClosedBanner::rebuild);
    rebuild();
}

bool ClosedBanner::alive() const { return _tabs && paneAlive(*_tabs, _tab, _pane); }

void ClosedBanner::rebuild()
{
    if (!alive()) return;
    app::SessionTabs &tabs = *_tabs;
    app::OpenVault &vault = _services;
    const bool saved = _pane->host() && vault.data().host(_pane->host()->id);
    _state = closedBannerState(*_pane, saved, BannerForm::desktop, tabs.language());

    _title->setText(_state.title);
    // Only the lost title carries its key on the desktop.
    _title->setObjectName(_state.lost ? QStringLiteral("closed-title") : QString());
    _title->setFont(kit::T::font(13, _state.lost ? 600 : 400));
    _title->setMaximumHeight(QFontMetrics(_title->font()).lineSpacing() * 2 + 2);
    kit::followTokens(_title, {{QPalette::WindowText, _state.failed ? &kit::T::danger : &kit::T::text}});
    _status->refresh();
    _status->setVisible(_state.statusLine);
    _status->setMaximumHeight(QFontMetrics(_status->font()).lineSpacing() * 2 + 2);

    std::vector<QString> keys;
    for (const BannerButton &b : _state.buttons) keys.push_back(b.key + b.label);
    if (keys == _shownKeys) return;
    _shownKeys = keys;
    for (kit::ButtonFrame *old : _buttons) old->deleteLater();
    _buttons.clear();
    QPointer<ClosedBanner> self(this);
    for (const BannerButton &b : _state.buttons) {
        const BannerAction action = b.action;
        // The press may close the pane and this banner with it: the action runs after the click.
        auto press = [self, action] {
            QTimer::singleShot(0, [self, action] {
                if (self) self->run(action);
            });
        };
        kit::ButtonFrame *button = b.primary
            ? static_cast<kit::ButtonFrame *>(new kit::PrimaryButton(b.label, press))
            : new kit::FlatButton(b.label, press, kit::FlatButton::Options{{}, &kit::T::line});
        button->setObjectName(b.key);
        _buttonRow->addWidget(button);
        _buttons.push_back(button);
    }
    updateGeometry();
}

void ClosedBanner::run(BannerAction action)
{
    if (!alive()) return;
    app::SessionTabs &tabs = *_tabs;
    switch (action) {
    case BannerAction::close:
        tabs.closePane(_tab, _pane);
        return;
    case BannerAction::newSession:
    case BannerAction::retryNow:
        if (_link.reconnectNow) _link.reconnectNow(_pane);
        return;
    case BannerAction::stopRetrying:
        if (_link.stopReconnecting) _link.stopReconnecting(_pane);
        return;
    case BannerAction::editServer: {
        app::OpenVault &vault = _services;
        auto saved = _pane->host() ? vault.data().host(_pane->host()->id) : nullptr;
        if (saved && _link.editServer) _link.editServer(this, saved);
        return;
    }
    case BannerAction::reconnect: {
        app::Openers &openers = _services;
        openers.reconnect(_tab, _pane);
        return;
    }
    }
}

void ClosedBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::T::shadowOf(0.18));
    p.drawRoundedRect(box.translated(0, 2), 10, 10);
    p.setBrush(kit::T::raised());
    p.setPen(QPen(kit::T::line(), 1));
    p.drawRoundedRect(box, 10, 10);
}

} // namespace workspace
