#include "app/connections/connect/ConnectScreen.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/workspace/PaneGrid.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace connections {

namespace {

// The server mark on a rounded tile with a soft shadow.
class ServerTile final : public QWidget {
public:
    explicit ServerTile(kit::AnyIcon::Source mark) : _mark(std::move(mark))
    {
        setObjectName(QStringLiteral("connect-server-mark"));
        setFixedSize(64 + 16, 64 + 16);
    }
    void setMark(kit::AnyIcon::Source mark)
    {
        _mark = std::move(mark);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(8, 6, 64, 64);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::shadowOf(0.18));
        p.drawRoundedRect(box.translated(0, 3), 16, 16);
        p.setBrush(kit::T::raised());
        p.setPen(QPen(kit::T::line(), 1));
        p.drawRoundedRect(box, 16, 16);
        kit::AnyIcon::paint(p, _mark, QRectF(box.center() - QPointF(15, 15), QSizeF(30, 30)), kit::T::text());
    }

private:
    kit::AnyIcon::Source _mark;
};

// The laptop of the route's local side.
constexpr char32_t laptopIcon = 0xe31e; // laptop
constexpr char32_t expandLess = 0xe5ce; // expand_less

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

ConnectScreen::ConnectScreen(ConnectServices services, app::TerminalTab &tab, app::TerminalPane &pane, QWidget *parent)
    : QWidget(parent), _tabs(services.get<app::SessionTabs>()), _vault(services), _openers(services), _tab(&tab),
      _pane(&pane), _language(_vault.language())
{
    setObjectName(QStringLiteral("connect-screen"));
    const ConnectTexts t(_language);
    const ConnectColors colors = ConnectColors::desktop();
    const vault::Host *host = pane.host().get();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    // The scroll area fills its page with the window colour; the screen paints its own.
    page->setAutoFillBackground(false);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    pageLayout->addStretch(1);
    _column = new QWidget;
    _column->setMaximumWidth(420);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *columnRow = new QHBoxLayout;
    columnRow->addStretch(1);
    columnRow->addWidget(_column, 100);
    columnRow->addStretch(1);
    pageLayout->addLayout(columnRow);
    pageLayout->addStretch(1);

    _tile = new ServerTile(serverMarkOf(host));
    column->addWidget(centred(_tile));
    column->addSpacing(14);

    _name = new kit::ElidedText({}, kit::T::font(20, 700), [] { return kit::T::text(); });
    _name->setObjectName(QStringLiteral("connect-name"));
    _name->setAlignment(Qt::AlignCenter);
    column->addWidget(_name);
    _address = new kit::ElidedText({}, kit::T::font(13), [] { return kit::T::textMuted(); });
    _address->setObjectName(QStringLiteral("connect-address"));
    _address->setAlignment(Qt::AlignCenter);
    column->addSpacing(4);
    column->addWidget(_address);

    _errorTitle = new kit::KitLabel({}, kit::T::font(20, 700), [] { return kit::T::text(); });
    _errorTitle->setObjectName(QStringLiteral("connect-error-title"));
    _errorTitle->setAlignment(Qt::AlignCenter);
    _errorTitle->setWordWrap(true);
    column->addWidget(_errorTitle);
    _errorHint = new kit::KitLabel({}, kit::T::font(13), [] { return kit::T::textMuted(); });
    _errorHint->setObjectName(QStringLiteral("connect-error-hint"));
    _errorHint->setAlignment(Qt::AlignCenter);
    _errorHint->setWordWrap(true);
    column->addSpacing(6);
    column->addWidget(_errorHint);
    _errorPlace = new kit::ElidedText({}, kit::T::font(12), [] { return kit::T::textFaint(); });
    _errorPlace->setObjectName(QStringLiteral("connect-error-place"));
    _errorPlace->setAlignment(Qt::AlignCenter);
    column->addSpacing(6);
    column->addWidget(_errorPlace);
    column->addSpacing(20);

    _route = new ConnectRoute(kit::AnyIcon::Source(laptopIcon), serverMarkOf(host), colors, std::nullopt, 260, 18);
    column->addWidget(centred(_route));
    column->addSpacing(18);

    _steps = new ConnectStepList(_language, colors, 13.5, 26);
    column->addWidget(centred(_steps));

    // The sign-in form for a host without a user name.
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("connect-sign-in"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 4, 0, 0);
    form->setSpacing(8);
    auto *heading = new kit::ElidedText(t.t(QStringLiteral("signInNeeded")), kit::T::font(14, 600),
                                        [] { return kit::T::text(); });
    heading->setAlignment(Qt::AlignCenter);
    form->addWidget(heading);
    auto *fields = new QWidget;
    fields->setFixedWidth(280 + 2 * kit::FocusGlow::room);
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(6);
    kit::Field::Options userOptions;
    userOptions.hint = t.t(QStringLiteral("user"));
    userOptions.autofocus = true;
    _userField = new kit::Field(userOptions);
    _userField->setObjectName(QStringLiteral("stage-user"));
    connect(_userField, &kit::Field::changed, this, [this](const QString &text) { _user = text; });
    fieldColumn->addWidget(_userField);
    kit::Field::Options passwordOptions;
    passwordOptions.hint = t.t(QStringLiteral("password"));
    passwordOptions.secret = true;
    _passwordField = new kit::Field(passwordOptions);
    _passwordField->setObjectName(QStringLiteral("stage-password"));
    connect(_passwordField, &kit::Field::changed, this, [this](const QString &text) { _password = text; });
    connect(_passwordField, &kit::Field::submitted, this, [this] { signIn(); });
    fieldColumn->addWidget(_passwordField);
    auto *connectButton = new kit::PrimaryButton(
        t.t(QStringLiteral("connect")), [this] { signIn(); }, std::nullopt, std::nullopt, 34, true);
    connectButton->setObjectName(QStringLiteral("stage-connect"));
    auto *buttonBox = new QHBoxLayout;
    buttonBox->setContentsMargins(kit::FocusGlow::room, 4, kit::FocusGlow::room, 0);
    buttonBox->addWidget(connectButton);
    fieldColumn->addLayout(buttonBox);
    form->addWidget(centred(fields));
    column->addWidget(_form);
    column->addSpacing(14);

    // The log and help row.
    _logRow = new QWidget;
    auto *logRow = new QHBoxLayout(_logRow);
    logRow->setContentsMargins(0, 0, 0, 0);
    logRow->setSpacing(6);
    logRow->addStretch(1);
    _logToggle = new kit::FlatButton(t.t(QStringLiteral("showLog")), [this] {
        _showLog = !_showLog;
        refresh();
    });
    logRow->addWidget(_logToggle);
    kit::FlatButton::Options helpLook;
    helpLook.icon = kit::AnyIcon::Source(kit::icons::helpOutline);
    _helpButton = new kit::FlatButton(
        t.t(QStringLiteral("help")),
        [this] {
            if (!_help.isEmpty() && helpOpener()) helpOpener()(QUrl(_help));
        },
        helpLook);
    _helpButton->setObjectName(QStringLiteral("connect-help"));
    logRow->addWidget(_helpButton);
    logRow->addStretch(1);
    column->addWidget(_logRow);
    column->addSpacing(10);

    _log = new ConnectLog(pane.session(), colors, kit::T::field(), _language, [this] { copyLog(); });
    column->addWidget(_log);
    column->addSpacing(14);

    // The actions.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    _cancel = new kit::FlatButton(t.t(QStringLiteral("cancel")), [this] {
        if (paneAlive()) _tabs->closePane(_tab, _pane);
    });
    _cancel->setObjectName(QStringLiteral("connect-cancel"));
    _close = new kit::FlatButton(t.t(QStringLiteral("close")), [this] {
        if (paneAlive()) _tabs->closePane(_tab, _pane);
    });
    _close->setObjectName(QStringLiteral("banner-close"));
    _edit = new kit::FlatButton(t.t(QStringLiteral("editServer")), [this] { editServer(); });
    _edit->setObjectName(QStringLiteral("banner-edit"));
    _retry = new kit::PrimaryButton(t.t(QStringLiteral("tryAgain")), [this] {
        if (paneAlive()) _openers.reconnect(_tab, _pane);
    });
    _retry->setObjectName(QStringLiteral("banner-reconnect"));
    for (QWidget *button : {static_cast<QWidget *>(_cancel), static_cast<QWidget *>(_close),
                            static_cast<QWidget *>(_edit), static_cast<QWidget *>(_retry)})
        actions->addWidget(button);
    actions->addStretch(1);
    column->addLayout(actions);

    connect(&pane.session(), &terminal::TerminalSession::changed, this, &ConnectScreen::refresh);
    // Its parts hold the colours they were given; a switch reaches a hidden screen too.
    connect(kit::Appearance::instance(), &kit::Appearance::changed, this, &ConnectScreen::refresh);
    refresh();
}

bool ConnectScreen::paneAlive() const { return _tabs && workspace::paneAlive(*_tabs, _tab, _pane); }

bool ConnectScreen::roomy() const { return height() >= 460 && width() >= 340; }

bool ConnectScreen::signInShown() const
{
    const terminal::TerminalSession &session = _pane->session();
    return !failureOf(session) && session.stage() == QLatin1String("Login needed") && _pane->host();
}

void ConnectScreen::refresh()
{
    if (!paneAlive()) return;
    vault::AppData &data = _vault.data();
    terminal::TerminalSession &session = _pane->session();
    const vault::Host *host = _pane->host().get();
    const ConnectTexts t(_language);
    const auto failure = failureOf(session);
    const bool signInForm = signInShown();
    const bool isSsh = host && host->isSsh();
    const ConnectStep step = failure ? failure->step : currentStep(session);
    const QString name = connectNameOf(_language, session, host);
    const QString address = connectAddressOf(data, host);
    const bool awaiting = session.awaitingConfirmation();
    const bool big = roomy();

    setObjectName(failure ? QStringLiteral("connect-failed") : QStringLiteral("connect-screen"));
    _tile->setVisible(big);
    _name->setText(name);
    _name->setVisible(!failure);
    _address->setText(address);
    _address->setVisible(!failure && !address.isEmpty());
    const auto explanation = connectFailureOf(_language, data, session, host, name);
    _help = explanation ? explanation->helpUrl : QString();
    _errorTitle->setText(explanation ? explanation->title : QString());
    _errorHint->setText(explanation ? explanation->hint : QString());
    _errorPlace->setText(address.isEmpty() ? name : name + QStringLiteral("  ") + address);
    for (QWidget *w :
         {static_cast<QWidget *>(_errorTitle), static_cast<QWidget *>(_errorHint), static_cast<QWidget *>(_errorPlace)})
        w->setVisible(failure.has_value());

    _route->update(serverMarkOf(host), ConnectColors::desktop(),
                   failure ? std::optional<double>(failedAtOf(failure->step)) : std::nullopt);
    _steps->setColors(ConnectColors::desktop());
    _steps->setStep(step, failure.has_value());
    _steps->parentWidget()->setVisible(isSsh && big && !signInForm);
    _form->setVisible(signInForm);

    _logRow->setVisible(!awaiting);
    _logToggle->setObjectName(failure ? QStringLiteral("connect-details") : QStringLiteral("connect-log-toggle"));
    const QString toggle = failure ? t.t(_showLog ? QStringLiteral("hideDetails") : QStringLiteral("showDetails"))
                                   : t.t(_showLog ? QStringLiteral("hideLog") : QStringLiteral("showLog"));
    _logToggle->setLabel(toggle, kit::AnyIcon::Source(_showLog ? expandLess : kit::icons::expandMore));
    _helpButton->setVisible(failure.has_value());
    _log->setColors(ConnectColors::desktop(), kit::T::field());
    _log->setVisible(_showLog);
    if (_showLog) _log->refresh();

    const bool saved = host && data.host(host->id);
    _cancel->setVisible(!failure && !awaiting);
    _close->setVisible(failure.has_value());
    _edit->setVisible(failure.has_value() && saved);
    _retry->setVisible(failure.has_value());
    update();
}

void ConnectScreen::copyLog()
{
    if (!paneAlive()) return;
    QApplication::clipboard()->setText(connectLogText(_pane->session()));
    kit::ToastOptions options;
    options.life = std::chrono::milliseconds(2000);
    kit::showToast(this, ConnectTexts(_language).t(QStringLiteral("copied")), options);
}

void ConnectScreen::signIn()
{
    if (!paneAlive() || !_pane->host()) return;
    const app::Guarded<app::SessionTabs> tabs = _tabs;
    app::Openers &openers = _openers;
    const std::shared_ptr<vault::Host> host = _pane->host();
    const QString user = _user.trimmed();
    QString password = std::exchange(_password, QString());
    _passwordField->setText(QString());
    tabs->closePane(_tab, _pane);
    // This screen goes with its pane; only the copies above are used from here.
    if (tabs) openers.connect(host, user, password);
    password.fill(QChar(0));
}

void ConnectScreen::editServer()
{
    if (!paneAlive() || !_pane->host()) return;
    const std::shared_ptr<vault::Host> saved = _vault.data().host(_pane->host()->id);
    if (!saved) return;
    hosts::PageLink::of(*_tabs).onServersPage([saved](const hosts::HostsPageActions &page) {
        if (page.editServer) page.editServer(saved);
    });
}

void ConnectScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::paper());
}

void ConnectScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void ConnectScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A switch of the app's palette: the route and the steps take the new colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refresh();
}

} // namespace connections
