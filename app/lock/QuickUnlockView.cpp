#include "app/lock/QuickUnlockView.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/lock/LockTexts.h"
#include "app/lock/QuickUnlockFlow.h"
#include "app/lock/service/AppLock.h"
#include "mobile/kit/Haptic.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

QLabel *lockLabel(const QString &text, double size, int weight, QColor (*colour)(), QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(kit::T::font(size, weight));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    // The colour follows a switch of theme.
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

void colourLabel(QLabel *label, QColor colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QWidget *logo(int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const QPixmap image(QStringLiteral(":/assets/logo-1024.png"));
    if (!image.isNull()) {
        const qreal ratio = label->devicePixelRatioF();
        QPixmap scaled = image.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        label->setPixmap(scaled);
    }
    label->setFixedSize(size, size);
    return label;
}

// A text button in the accent colour, at least 44 units high.
QPushButton *linkButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(44, 44);
    button->setFont(kit::T::font(15, 500));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                              .arg(kit::T::amber().name()));
    return button;
}

} // namespace

PadKey::PadKey(QString text, bool plain, QWidget *parent) : QAbstractButton(parent), _plain(plain)
{
    setText(std::move(text));
    setFixedSize(76, 76);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PadKey::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!_plain) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? kit::T::pressed() : kit::T::fill());
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }
    p.setPen(isEnabled() ? kit::T::text() : kit::T::textFaint());
    p.setFont(kit::T::font(text().size() == 1 ? 30 : 20, 400));
    p.drawText(rect(), Qt::AlignCenter, text());
}

PinDots::PinDots(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("0 / 6"));
}

void PinDots::setState(int count, bool error)
{
    _count = std::clamp(count, 0, 6);
    _error = error;
    setAccessibleName(QString::number(_count) + QStringLiteral(" / 6"));
    update();
}

void PinDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor full = _error ? kit::T::danger() : kit::T::text();
    for (int i = 0; i < 6; ++i) {
        const QRectF dot(8 + i * 29, 8, 13, 13);
        const bool on = i < _count;
        p.setPen(QPen(on ? full : kit::T::textMuted(), 1.4));
        p.setBrush(on ? QBrush(full) : Qt::NoBrush);
        p.drawEllipse(dot);
    }
}

PinPad::PinPad(std::function<void(QString)> onDigit, std::function<void()> onDelete, QWidget *spare, QWidget *parent)
    : QWidget(parent), _onDigit(std::move(onDigit)), _onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("pin-pad"));
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(26);
    grid->setVerticalSpacing(14);
    grid->setContentsMargins(13, 0, 13, 0);
    const auto digitKey = [this](const QString &d) {
        auto *key = new PadKey(d, false, this);
        key->setObjectName(QStringLiteral("pin-key-") + d);
        key->setAccessibleName(d);
        connect(key, &QAbstractButton::clicked, this, [this, d] {
            if (!_enabled) return;
            mobile::Haptic::light();
            if (_onDigit) _onDigit(d);
        });
        _keys.push_back(key);
        return key;
    };
    for (int i = 0; i < 9; ++i) grid->addWidget(digitKey(QString::number(i + 1)), i / 3, i % 3, Qt::AlignCenter);
    if (spare) grid->addWidget(spare, 3, 0, Qt::AlignCenter);
    else {
        auto *gap = new QWidget(this);
        gap->setFixedSize(76, 76);
        grid->addWidget(gap, 3, 0);
    }
    grid->addWidget(digitKey(QStringLiteral("0")), 3, 1, Qt::AlignCenter);
    auto *del = new PadKey(QStringLiteral("⌫"), true, this);
    del->setObjectName(QStringLiteral("pin-delete"));
    del->setAccessibleName(LockTexts::current().deleteKey);
    connect(del, &QAbstractButton::clicked, this, [this] {
        if (!_enabled) return;
        mobile::Haptic::light();
        if (_onDelete) _onDelete();
    });
    _keys.push_back(del);
    grid->addWidget(del, 3, 2, Qt::AlignCenter);
}

void PinPad::setPadEnabled(bool enabled)
{
    _enabled = enabled;
    for (PadKey *key : _keys) key->setEnabled(enabled);
}

QuickUnlockView::QuickUnlockView(AppLock &lock, std::optional<QString> email, std::function<void()> opened,
                                 std::function<void()> secretKeyNeeded, bool sessionsRunning, QWidget *parent)
    : QWidget(parent), _lock(&lock),
      _flow(new QuickUnlockFlow(lock, std::move(opened), std::move(secretKeyNeeded), this)),
      _sessionsRunning(sessionsRunning)
{
    setObjectName(QStringLiteral("phone-quick-unlock"));
    setFocusPolicy(Qt::StrongFocus);
    const LockTexts &t = texts();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    auto *holder = new QWidget(content);
    holder->setMaximumWidth(560);
    auto *items = new QVBoxLayout(holder);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(12);
    items->addWidget(logo(72, holder), 0, Qt::AlignHCenter);
    items->addWidget(lockLabel(t.lockedTitle, 22, 700, &kit::T::text, holder));
    if (email && !email->isEmpty()) {
        auto *mail = lockLabel(*email, 13, 500, &kit::T::textMuted, holder);
        mail->setObjectName(QStringLiteral("lock-account-email"));
        items->addWidget(mail);
    }
    _subtitle = lockLabel(QString(), 15, 400, &kit::T::textMuted, holder);
    items->addWidget(_subtitle);

    _body = new QStackedLayout;
    // PIN mode.
    _pinPage = new QWidget(holder);
    auto *pin = new QVBoxLayout(_pinPage);
    pin->setContentsMargins(0, 8, 0, 0);
    pin->setSpacing(4);
    _dots = new PinDots(_pinPage);
    _dots->setObjectName(QStringLiteral("pin-dots"));
    pin->addWidget(_dots, 0, Qt::AlignHCenter);
    _pinMessage = lockLabel(QString(), 13, 400, &kit::T::textMuted, _pinPage);
    _pinMessage->setObjectName(QStringLiteral("unlock-message"));
    _pinMessage->setFixedHeight(58);
    _pinMessage->setAlignment(Qt::AlignCenter);
    pin->addWidget(_pinMessage);
    _pad = new PinPad([this](const QString &d) { _flow->digit(d, texts()); }, [this] { _flow->backspace(); }, nullptr,
                      _pinPage);
    pin->addWidget(_pad, 0, Qt::AlignHCenter);
    _body->addWidget(_pinPage);
    // Password mode.
    _passwordPage = new QWidget(holder);
    auto *pw = new QVBoxLayout(_passwordPage);
    pw->setContentsMargins(0, 8, 0, 0);
    pw->setSpacing(8);
    kit::Field::Options fieldOptions;
    fieldOptions.hint = t.vaultPassword;
    fieldOptions.secret = true;
    _password = new kit::Field(fieldOptions, _passwordPage);
    _password->setObjectName(QStringLiteral("unlock-password"));
    _password->setAccessibleName(t.vaultPassword);
    pw->addWidget(_password);
    _passwordMessage = lockLabel(QString(), 13, 400, &kit::T::textMuted, _passwordPage);
    _passwordMessage->setObjectName(QStringLiteral("unlock-message"));
    _passwordMessage->setAlignment(Qt::AlignLeft);
    pw->addWidget(_passwordMessage);
    const auto submit = [this] { _flow->password(_password->text(), texts()); };
    connect(_password, &kit::Field::submitted, this, submit);
    _unlockButton = new kit::PrimaryButton(t.unlock, submit, std::nullopt, std::nullopt, 40, true, _passwordPage);
    _unlockButton->setObjectName(QStringLiteral("unlock-password-go"));
    pw->addWidget(_unlockButton);
    _body->addWidget(_passwordPage);
    // Biometrics only.
    _biometricPage = new QWidget(holder);
    auto *bio = new QVBoxLayout(_biometricPage);
    auto *bioButton = linkButton(_biometricPage);
    bioButton->setObjectName(QStringLiteral("unlock-biometric"));
    bioButton->setText(t.withMethod(_flow->methodName()));
    connect(bioButton, &QPushButton::clicked, this, [this] { _flow->biometric(texts(), true); });
    bio->addWidget(bioButton, 0, Qt::AlignHCenter);
    _biometricMessage = lockLabel(QString(), 13, 400, &kit::T::textMuted, _biometricPage);
    _biometricMessage->setObjectName(QStringLiteral("unlock-message"));
    bio->addWidget(_biometricMessage);
    _body->addWidget(_biometricPage);
    items->addLayout(_body);

    auto *link = linkButton(holder);
    _link = link;
    connect(link, &QPushButton::clicked, this, [this] {
        if (_flow->passwordMode()) _flow->showPassword(false);
        else _flow->showPassword(true);
    });
    items->addWidget(link, 0, Qt::AlignHCenter);
    column->addWidget(holder, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(_flow, &QuickUnlockFlow::changed, this, [this] {
        const auto &message = _flow->message();
        if (message != _lastMessage && _flow->error() && message) mobile::Haptic::error();
        _lastMessage = message;
        refresh();
    });
    connect(&lock, &AppLock::changed, this, &QuickUnlockView::refresh);
    refresh();
}

QuickUnlockView::~QuickUnlockView() { _flow->dispose(); }

const LockTexts &QuickUnlockView::texts() const { return LockTexts::current(); }

bool QuickUnlockView::pinMode() const
{
    return !_flow->passwordMode() && _lock && _lock->info() && _lock->info()->pinOn;
}

QString QuickUnlockView::messageLine() const
{
    QStringList parts;
    if (_flow->message()) parts << *_flow->message();
    if (_flow->waiting()) parts << _flow->waitText(texts());
    return parts.join(QLatin1Char(' '));
}

void QuickUnlockView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_flow->passwordMode() || !pinMode()) _password->editor()->setFocus();
    else setFocus();
    if (_notesShown) return;
    _notesShown = true;
    QPointer<QuickUnlockView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible()) return;
        self->_flow->showNotes(self->texts());
        if (self->_lock && self->_lock->hasBiometric() && !self->_lock->biometricInvalidated())
            self->_flow->biometric(self->texts(), true);
    });
}

void QuickUnlockView::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

void QuickUnlockView::keyPressEvent(QKeyEvent *event)
{
    if (pinMode() && _pad->padEnabled()) {
        if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
            _flow->digit(QString(QChar(u'0' + (event->key() - Qt::Key_0))), texts());
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            _flow->backspace();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void QuickUnlockView::refresh()
{
    const LockTexts &t = texts();
    const bool pin = pinMode();
    const bool password = _flow->passwordMode();
    const bool biometricKey = _lock && _lock->hasBiometric();
    const QString method = _flow->methodName();
    if (pin) _subtitle->setText(t.enterPin);
    else if (_sessionsRunning) _subtitle->setText(t.sessionsRun);
    else if (password) _subtitle->setText(t.enterPassword);
    else _subtitle->setText(t.withMethod(method));

    const QString line = messageLine();
    const QColor lineColour = _flow->error() ? kit::T::danger() : kit::T::textMuted();
    for (QLabel *label : {_pinMessage, _passwordMessage, _biometricMessage}) {
        label->setText(line);
        colourLabel(label, lineColour);
    }
    _dots->setState(int(_flow->digits().size()), _flow->error() && _flow->digits().isEmpty());
    _pad->setPadEnabled(!_flow->waiting() && !_flow->busy());
    _unlockButton->setBusy(_flow->busy() && !_flow->prompting());

    QWidget *page = pin ? _pinPage : password ? _passwordPage : _biometricPage;
    if (!pin && !password && !biometricKey) page = _passwordPage;
    if (_body->currentWidget() != page) {
        _body->setCurrentWidget(page);
        if (isVisible()) {
            if (page == _passwordPage) _password->editor()->setFocus();
            else setFocus();
        }
    }

    auto *link = static_cast<QPushButton *>(_link);
    if (password || page == _passwordPage) {
        const bool pinOn = _lock && _lock->info() && _lock->info()->pinOn;
        if (pinOn) {
            link->setText(t.usePin);
            link->setObjectName(QStringLiteral("unlock-use-quick"));
            link->show();
        } else if (biometricKey) {
            link->setText(t.withMethod(method));
            link->setObjectName(QStringLiteral("unlock-use-quick"));
            link->show();
        } else link->hide();
    } else {
        link->setText(t.usePassword);
        link->setObjectName(QStringLiteral("unlock-use-password"));
        link->show();
    }
}

PinSetupPage::PinSetupPage(std::function<void(std::optional<QString>)> done, QWidget *parent)
    : QWidget(parent), _done(std::move(done))
{
    setObjectName(QStringLiteral("choose-pin"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    const LockTexts &t = LockTexts::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 24);
    auto *bar = new QHBoxLayout;
    auto *cancel = linkButton(this);
    cancel->setText(t.cancel);
    cancel->setObjectName(QStringLiteral("choose-pin-cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (_finished) return;
        _finished = true;
        if (_done) _done(std::nullopt);
        close();
    });
    bar->addWidget(cancel);
    bar->addStretch(1);
    column->addLayout(bar);
    column->addStretch(1);
    _title = lockLabel(QString(), 22, 700, &kit::T::text, this);
    column->addWidget(_title);
    _dots = new PinDots(this);
    _dots->setObjectName(QStringLiteral("pin-dots"));
    column->addWidget(_dots, 0, Qt::AlignHCenter);
    _errorLabel = lockLabel(QString(), 13, 400, &kit::T::danger, this);
    _errorLabel->setObjectName(QStringLiteral("choose-pin-error"));
    _errorLabel->setFixedHeight(64);
    _errorLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(_errorLabel);
    column->addWidget(new PinPad([this](const QString &d) { digit(d); }, [this] { backspace(); }, nullptr, this), 0,
                      Qt::AlignHCenter);
    auto *note = lockLabel(t.pinNote, 13, 400, &kit::T::textMuted, this);
    note->setMaximumWidth(360);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
    refresh();
}

void PinSetupPage::digit(const QString &d)
{
    if (_digits.size() >= 6 || _finished) return;
    _digits += d;
    refresh();
    if (_digits.size() == 6) {
        QPointer<PinSetupPage> self(this);
        QTimer::singleShot(120, this, [self] {
            if (self) self->check();
        });
    }
}

void PinSetupPage::backspace()
{
    if (!_digits.isEmpty()) _digits.chop(1);
    refresh();
}

QString PinSetupPage::errorText() const { return _error; }

void PinSetupPage::check()
{
    if (_finished || _digits.size() != 6) return;
    const LockTexts &t = LockTexts::current();
    if (!_first) {
        if (QuickUnlockFlow::pinTooSimple(_digits)) {
            mobile::Haptic::error();
            _digits.clear();
            _error = t.pinTooEasy;
        } else {
            _first = _digits;
            _digits.clear();
            _error.clear();
        }
    } else if (_digits == *_first) {
        mobile::Haptic::success();
        _finished = true;
        const QString pin = _digits;
        _digits.clear();
        if (_done) _done(pin);
        close();
        return;
    } else {
        mobile::Haptic::error();
        _first.reset();
        _digits.clear();
        _error = t.pinsDiffer;
    }
    refresh();
}

void PinSetupPage::refresh()
{
    const LockTexts &t = LockTexts::current();
    _title->setText(_first ? t.samePinAgain : t.choosePin);
    _dots->setState(int(_digits.size()), !_error.isEmpty() && _digits.isEmpty());
    _errorLabel->setText(_error);
}

void PinSetupPage::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

void PinSetupPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        digit(QString(QChar(u'0' + (event->key() - Qt::Key_0))));
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        backspace();
        return;
    }
    QWidget::keyPressEvent(event);
}

void choosePin(QWidget *over, std::function<void(std::optional<QString>)> done)
{
    QWidget *window = over ? over->window() : nullptr;
    auto *page = new PinSetupPage(std::move(done), window);
    if (window) {
        // Over the whole window, as a full-screen page of its own.
        page->setGeometry(window->rect());
        page->raise();
        page->show();
        page->setFocus();
    } else page->show();
}

LockedWindowCover::LockedWindowCover(std::function<void()> showMain, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("window-locked"));
    const LockTexts &t = LockTexts::current();
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *badge = new QWidget(this);
    badge->setObjectName(QStringLiteral("window-locked-badge"));
    badge->setFixedSize(52, 52);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto *text = lockLabel(t.windowLocked, 14, 400, &kit::T::textMuted, this);
    column->addWidget(text);
    column->addSpacing(14);
    kit::FlatButton::Options options;
    options.height = 32;
    if (!showMain)
        showMain = [] {
            // The main window is the one that holds the app's root.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->findChild<QWidget *>(QStringLiteral("quorvane-app"))) {
                    top->showNormal();
                    top->raise();
                    top->activateWindow();
                    return;
                }
        };
    auto *button = new kit::FlatButton(t.showMainWindow, std::move(showMain), options, this);
    button->setObjectName(QStringLiteral("window-locked-show-main"));
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void LockedWindowCover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::paper());
    if (const QWidget *badge = findChild<QWidget *>(QStringLiteral("window-locked-badge"))) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF tile = QRectF(badge->geometry());
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::amberWash());
        p.drawRoundedRect(tile, 10, 10);
        // A padlock: the shackle over the body.
        const QRectF body(tile.center().x() - 9, tile.center().y() - 2, 18, 13);
        p.setPen(QPen(kit::T::amber(), 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(body.center().x() - 6, body.top() - 10, 12, 16), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::amber());
        p.drawRoundedRect(body, 3, 3);
    }
}

} // namespace app
