#include "mobile/terminal/ComposeField.h"

#include "app/kit/T.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/PasswordPrompt.h"
#include "mobile/kit/Haptic.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace mobile::term {

ComposeField::ComposeField(app::TerminalPane &pane, const PageChrome &chrome,
                           std::function<terminal::TerminalView *()> viewOf, QString language, QWidget *parent)
    : QWidget(parent), _pane(&pane), _chrome(chrome), _viewOf(std::move(viewOf)), _language(std::move(language))
{
    setObjectName(QStringLiteral("compose-field"));
    setFixedHeight(fieldHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    makeField();
    bind();
}

void ComposeField::bind()
{
    terminal::TerminalSession *session = &_pane->session();
    if (session == _session) return;
    if (_session) disconnect(_session, nullptr, this, nullptr);
    _session = session;
    connect(session, &terminal::TerminalSession::changed, this, &ComposeField::onSession);
    onSession();
}

void ComposeField::onSession()
{
    if (!_session) return;
    const bool secure = app::passwordprompt::promptNow(*_session).has_value();
    if (secure == _secure) return;
    _secure = secure;
    makeField();
    focusField();
}

void ComposeField::makeField()
{
    const bool hadFocus = _field && _field->hasFocus();
    if (_field) {
        // The old field goes with its text and its undo history.
        _field->clear();
        _field->hide();
        _field->deleteLater();
    }
    _field = new QLineEdit(this);
    _field->setObjectName(_secure ? QStringLiteral("compose-secure") : QStringLiteral("compose-plain"));
    _field->setFont(kit::T::monoFont(15));
    _field->setFrame(false);
    const PageTexts t(_language);
    _field->setPlaceholderText(_secure ? t.t("composeSecure") : t.t("composePlaceholder"));
    if (_secure) {
        _field->setEchoMode(QLineEdit::Password);
        _field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText |
                                    Qt::ImhNoAutoUppercase);
    } else {
        _field->setInputMethodHints(Qt::ImhNoAutoUppercase);
    }
    _field->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border-radius:9px;padding:0 10px;}")
                              .arg(_chrome.key().name(QColor::HexArgb), _chrome.text().name(QColor::HexArgb)));
    connect(_field, &QLineEdit::returnPressed, this, &ComposeField::send);
    static_cast<QHBoxLayout *>(layout())->addWidget(_field);
    if (hadFocus) _field->setFocus(Qt::OtherFocusReason);
}

void ComposeField::send()
{
    QString text = _field->text();
    _field->clear();
    Haptic::light();
    if (_secure) {
        // A password goes to the session as a secret with its Return: past the view, the run
        // check and everything that keeps typed lines (history, the prompt's line).
        if (_session) _session->writeSecret(text);
        text.fill(QChar(0));
        // The field is made anew so that no undo step holds the password.
        makeField();
    } else if (terminal::TerminalView *view = _viewOf ? _viewOf() : nullptr) {
        view->runChecked(text);
    }
    focusField();
    Q_EMIT sent();
}

void ComposeField::insert(const QString &text) { _field->insert(text); }

void ComposeField::focusField() { _field->setFocus(Qt::OtherFocusReason); }

bool ComposeField::hasFieldFocus() const { return _field->hasFocus(); }

void ComposeField::clearFieldFocus() { _field->clearFocus(); }

void ComposeField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _chrome.glass());
    painter.fillRect(QRectF(0, 0, width(), 0.5), _chrome.hairline());
}

} // namespace mobile::term
