#include "mobile/terminal/StageView.h"

#include "app/connections/views/ConnectParts.h"
#include "app/kit/T.h"
#include "app/sessions/LiveTabs.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/session/TerminalSession.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::term {

namespace {

QLineEdit *stageField(const QString &placeholder, const QString &key, bool obscure, const PageChrome &chrome,
                      QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setMinimumHeight(44);
    field->setFont(kit::T::font(16));
    // No correction, suggestions or capitals; a hidden field is also kept out of the input
    // method's memory.
    Qt::InputMethodHints hints = Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhPreferLatin;
    if (obscure) {
        field->setEchoMode(QLineEdit::Password);
        hints |= Qt::ImhSensitiveData | Qt::ImhHiddenText;
    }
    field->setInputMethodHints(hints);
    field->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;"
                                        "padding:0 12px;}")
                             .arg(chrome.key().name(QColor::HexArgb), chrome.text().name(QColor::HexArgb),
                                  chrome.hairline().name(QColor::HexArgb)));
    return field;
}

} // namespace

StageView::StageView(Services services, app::TerminalTab &tab, app::TerminalPane &pane, const PageChrome &chrome,
                     QWidget *parent)
    : QWidget(parent), _tabs(services.get<app::SessionTabs>()), _openers(services), _tab(&tab), _pane(&pane),
      _background(chrome.background())
{
    setObjectName(QStringLiteral("stage-login"));
    // The scroll area and its viewport take the terminal's background from here.
    QPalette own = palette();
    own.setColor(QPalette::Window, _background);
    own.setColor(QPalette::Base, _background);
    setPalette(own);
    setAutoFillBackground(true);
    const PageTexts t(services.get<app::SessionTabs>().language());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    auto *centre = new QHBoxLayout(body);
    centre->setContentsMargins(20, 24, 20, 24);
    auto *column = new QWidget(body);
    column->setMaximumWidth(360);
    centre->addWidget(column);
    auto *col = new QVBoxLayout(column);
    col->setSpacing(12);
    col->addStretch(1);

    auto *title = new QLabel(t.t("signInNeeded"), column);
    title->setObjectName(QStringLiteral("stage-title"));
    title->setFont(kit::T::font(20, 600));
    title->setAlignment(Qt::AlignCenter);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, chrome.text());
    title->setPalette(palette);
    col->addWidget(title);
    if (pane.host()) {
        auto *address = new QLabel(
            ::connections::connectAddressOf(services.get<app::OpenVault>().data(), pane.host().get()), column);
        address->setObjectName(QStringLiteral("stage-address"));
        address->setTextFormat(Qt::PlainText);
        address->setAlignment(Qt::AlignCenter);
        address->setFont(kit::T::font(14));
        palette.setColor(QPalette::WindowText, chrome.muted());
        address->setPalette(palette);
        col->addWidget(address);
    }
    _user = stageField(t.t("user"), QStringLiteral("stage-user"), false, chrome, column);
    _password = stageField(t.t("password"), QStringLiteral("stage-password"), true, chrome, column);
    col->addWidget(_user);
    col->addWidget(_password);
    PhoneButton::Options options;
    options.height = 48;
    options.key = QStringLiteral("stage-connect");
    auto *go = new PhoneButton(
        t.t("connect"), [this] { connectNow(); }, options, column);
    go->setObjectName(QStringLiteral("stage-connect"));
    col->addWidget(go);
    col->addStretch(1);
}

void StageView::connectNow()
{
    if (!_tabs || !app::paneAlive(*_tabs, _tab, _pane) || !_pane->host()) return;
    app::TerminalTab *tab = _tab;
    std::shared_ptr<app::TerminalPane> waiting;
    for (auto it = tab->panes.begin(); it != tab->panes.end(); ++it)
        if (it->get() == _pane) {
            waiting = *it;
            tab->panes.erase(it);
            break;
        }
    tab->clampFocus();
    const std::shared_ptr<vault::Host> host = waiting->host();
    const QString user = _user->text().trimmed();
    QString password = _password->text();
    _password->clear();
    app::Openers &openers = _openers;
    // This view goes with the waiting pane; only the copies above are used from here.
    openers.connect(host, user, password, tab);
    password.fill(QChar(0));
    waiting->dispose();
    // The pane itself (with what still points at it in this frame) goes after the frame.
    QTimer::singleShot(0, [waiting] { (void)waiting; });
}

void StageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _background);
}

void StageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<QLineEdit> user(_user);
    QTimer::singleShot(0, this, [user] {
        if (user && user->isVisible()) user->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace mobile::term
