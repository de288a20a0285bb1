#include "mobile/enrolment/PhoneFirstOpenView.h"

#include "app/keys/AppIconImage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/QrCodeView.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/KitTexts.h"
#include "mobile/enrolment/PhoneKitView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace enrolment {

namespace {

constexpr int kColumnWidth = 380;

QLabel *text(const QString &value, int pixelSize, int weight, kit::ColourRole colour, const QString &key = {})
{
    auto *label = new QLabel(value);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    if (!key.isEmpty()) label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

using Phase = DeviceSignInController::Phase;

} // namespace

PhoneFirstOpenView::PhoneFirstOpenView(FirstOpenController &controller, QString language, std::function<void()> done,
                                       QWidget *parent)
    : QWidget(parent), _c(controller), _language(std::move(language)), _t(FirstOpenTexts::of(_language)),
      _done(std::move(done)), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("first-open"));
    _layout->setContentsMargins(0, 0, 0, 0);
    connect(&_c, &FirstOpenController::changed, this, &PhoneFirstOpenView::follow);
    follow();
}

void PhoneFirstOpenView::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

QString PhoneFirstOpenView::problemText() const { return firstOpenProblemText(_language, _c).value_or(QString()); }

QString PhoneFirstOpenView::shape() const
{
    // What decides the screen's build; anything else is followed in place.
    QString key = QString::number(int(_c.step()));
    key += _c.totpNeeded() ? QLatin1Char('t') : QLatin1Char('-');
    key += _c.problem() == FirstOpenProblem::deletionScheduled ? QLatin1Char('d') : QLatin1Char('-');
    if (_c.step() == FirstOpenStep::device && _c.deviceSignIn())
        key += QStringLiteral("/%1/%2").arg(int(_c.deviceSignIn()->phase())).arg(_c.deviceSignIn()->renewals());
    return key;
}

void PhoneFirstOpenView::follow()
{
    if (_c.step() == FirstOpenStep::done) {
        if (!_doneCalled && _done) {
            _doneCalled = true;
            // After this notice has reached every listener.
            QTimer::singleShot(0, this, [this] { _done(); });
        }
    }
    const QString now = shape();
    if (now != _shape || !_page) {
        _shape = now;
        rebuild();
    }
    update();
}

void PhoneFirstOpenView::rebuild()
{
    _parts = Parts{};
    QWidget *page = nullptr;
    switch (_c.step()) {
    case FirstOpenStep::welcome:
        page = welcome();
        break;
    case FirstOpenStep::email:
        page = emailStep();
        break;
    case FirstOpenStep::code:
        page = codeStep();
        break;
    case FirstOpenStep::password:
        page = passwordStep();
        break;
    case FirstOpenStep::kit:
        page = kitStep();
        break;
    case FirstOpenStep::signIn:
        page = signInStep();
        break;
    case FirstOpenStep::secretKey:
        page = keyStep();
        break;
    case FirstOpenStep::device:
        page = deviceStep();
        break;
    case FirstOpenStep::done:
        page = new QWidget;
        page->setObjectName(QStringLiteral("first-open-done"));
        break;
    }
    if (_page) {
        // Out of the view at once (a click on it may still be running: it goes later).
        _layout->removeWidget(_page);
        _page->hide();
        _page->setParent(nullptr);
        _page->deleteLater();
    }
    _page = page;
    _layout->addWidget(page);
    page->show();
    // The first field of a new screen takes the typing.
    if (auto *first = page->findChild<QLineEdit *>()) first->setFocus();
}

void PhoneFirstOpenView::update()
{
    const bool busy = _c.busy();
    if (_parts.problem) {
        const QString problem = problemText();
        _parts.problem->setText(problem);
        _parts.problem->setVisible(!problem.isEmpty());
    }
    if (_parts.main) _parts.main->setBusy(busy);
    for (const auto &widget : _parts.busyOff)
        if (widget) widget->setEnabled(!busy);
    if (_parts.meter) {
        const int s = _c.strength();
        _parts.meter->setVisible(!_c.password().isEmpty());
        _parts.meter->setText(s >= 4 ? _t.strong : s >= FirstOpenController::kLeastScore ? _t.good : _t.weak);
    }
    if (_parts.resend) {
        _parts.resend->setLabel(newCodeLabel(_language, _c.sendWait()), std::nullopt);
        _parts.resend->setEnabled(!busy && _c.sendWait().left() == 0);
    }
    if (_parts.main && _c.step() == FirstOpenStep::signIn && _c.problem() != FirstOpenProblem::deletionScheduled) {
        _parts.main->setLabel(codeButtonLabel(_language, _c.wait(), _t.signIn), std::nullopt);
        _parts.main->setEnabled(!busy && _c.wait().left() == 0);
    }
}

QWidget *PhoneFirstOpenView::frame(const QString &key, const QString &title, const QString &body,
                                   std::function<void()> onBack, const std::vector<QWidget *> &content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(inner);
    outer->setContentsMargins(20, 16, 20, 24);
    if (onBack) {
        auto *back = link(QStringLiteral("first-open-back"), _t.back, std::move(onBack), true);
        outer->addWidget(back, 0, Qt::AlignLeft);
    }
    outer->addStretch(1);
    auto *column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(text(title, 24, 700, &kit::T::text, QStringLiteral("first-open-title")));
    if (!body.isEmpty()) layout->addWidget(text(body, 14, 400, &kit::T::textMuted, QStringLiteral("first-open-text")));
    layout->addSpacing(8);
    for (QWidget *item : content) {
        if (!item) {
            layout->addSpacing(6);
            continue;
        }
        // Links sit in the middle; fields, texts and the main buttons take the width.
        const bool link = item->property("first-open-link").toBool();
        layout->addWidget(item, 0, link ? Qt::AlignHCenter : Qt::Alignment());
    }
    // The column takes the width up to its reading width; the sides take the rest.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);
    scroll->setWidget(inner);
    return scroll;
}

kit::Field *PhoneFirstOpenView::field(const QString &key, const QString &hint, const QString &value, bool secret,
                                      bool mono)
{
    kit::Field::Options options;
    options.hint = hint;
    options.value = value;
    options.secret = secret;
    options.monospace = mono;
    auto *f = new kit::Field(options);
    f->setObjectName(key);
    _parts.busyOff.push_back(f);
    return f;
}

QLabel *PhoneFirstOpenView::problemLine()
{
    auto *label = text(QString(), 13, 500, &kit::T::danger, QStringLiteral("first-open-problem"));
    label->hide();
    _parts.problem = label;
    return label;
}

kit::ButtonFrame *PhoneFirstOpenView::primary(const QString &key, const QString &label, std::function<void()> onPressed)
{
    auto *button = new kit::PrimaryButton(label, std::move(onPressed), std::nullopt, std::nullopt, 40, true);
    button->setExpand(true);
    button->setObjectName(key);
    _parts.main = button;
    return button;
}

kit::ButtonFrame *PhoneFirstOpenView::link(const QString &key, const QString &label, std::function<void()> onPressed,
                                           bool quiet)
{
    kit::FlatButton::Options options = kit::FlatButton::tinted(quiet ? kit::ColourRole(&kit::T::textMuted)
                                                                     : kit::ColourRole(&kit::T::amber));
    options.height = 32;
    auto *button = new kit::FlatButton(label, std::move(onPressed), options);
    button->setObjectName(key);
    button->setProperty("first-open-link", true);
    _parts.busyOff.push_back(button);
    return button;
}

kit::ButtonFrame *PhoneFirstOpenView::secondary(const QString &key, const QString &label,
                                                std::function<void()> onPressed)
{
    kit::FlatButton::Options options;
    options.height = 40;
    options.colour = &kit::T::line;
    options.tone = kit::ButtonTone::secondary;
    auto *button = new kit::FlatButton(label, std::move(onPressed), options);
    button->setExpand(true);
    button->setObjectName(key);
    _parts.busyOff.push_back(button);
    return button;
}

QWidget *PhoneFirstOpenView::welcome()
{
    auto *icon = new keys::AppIconImage(96, false);
    icon->setObjectName(QStringLiteral("welcome-icon"));
    auto *iconRow = new QWidget;
    auto *iconLayout = new QHBoxLayout(iconRow);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addStretch(1);
    iconLayout->addWidget(icon);
    iconLayout->addStretch(1);
    auto *create = primary(QStringLiteral("welcome-create-account"), _t.createAccount, [this] { _c.createAccount(); });
    auto *signIn = secondary(QStringLiteral("welcome-sign-in"), _t.signIn, [this] { _c.signIn(); });
    auto *local = link(QStringLiteral("welcome-create-local"), _t.localVault, [this] { _c.createLocal(); });
    auto *note = text(_t.localVaultNote, 12, 400, &kit::T::textMuted, QStringLiteral("welcome-no-account"));
    return frame(QStringLiteral("welcome"), _t.welcomeTitle, _t.welcomeText, {},
                 {iconRow, nullptr, create, signIn, nullptr, local, note});
}

QWidget *PhoneFirstOpenView::emailStep()
{
    auto *email = field(QStringLiteral("create-email"), _t.emailHint, _c.email(), false);
    connect(email, &kit::Field::changed, this, [this](const QString &t) { _c.setEmail(t); });
    connect(email, &kit::Field::submitted, this, [this] { _c.sendCode(); });
    auto *problem = problemLine();
    auto *next = primary(QStringLiteral("create-send-code"), _t.next, [this] { _c.sendCode(); });
    auto *signIn = link(
        QStringLiteral("create-sign-in"), _t.signIn, [this] { _c.switchToSignIn(); }, true);
    return frame(QStringLiteral("create-email-step"), _t.emailTitle, _t.emailText, [this] { _c.back(); },
                 {email, problem, next, signIn});
}

QWidget *PhoneFirstOpenView::codeStep()
{
    auto *code = field(QStringLiteral("create-code"), _t.codeHint, _c.code(), false, true);
    code->editor()->setMaxLength(6);
    code->editor()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(code, &kit::Field::changed, this, [this](const QString &t) { _c.codeChanged(t); });
    connect(code, &kit::Field::submitted, this, [this] { _c.submitCode(); });
    auto *problem = problemLine();
    auto *next = primary(QStringLiteral("create-code-retry"), _t.next, [this] { _c.submitCode(); });
    auto *resend = link(QStringLiteral("create-resend"), newCodeLabel(_language, _c.sendWait()),
                        [this] { _c.resendCode(); });
    _parts.resend = resend;
    auto *other = link(QStringLiteral("create-change-email"), _t.otherEmail, [this] { _c.back(); });
    auto *exists = text(_t.codeExists, 13, 400, &kit::T::textMuted, QStringLiteral("create-code-exists"));
    auto *signIn = link(QStringLiteral("create-code-sign-in"), _t.signIn, [this] { _c.switchToSignIn(); });
    return frame(QStringLiteral("create-code-step"), _t.codeTitle, _t.codeText.arg(_c.email()), [this] { _c.back(); },
                 {code, problem, next, resend, other, nullptr, exists, signIn});
}

QWidget *PhoneFirstOpenView::passwordStep()
{
    auto *password = field(QStringLiteral("vault-password"), _t.passwordHint, _c.password(), true);
    connect(password, &kit::Field::changed, this, [this](const QString &t) { _c.passwordChanged(t); });
    auto *meter = text(QString(), 12, 600, &kit::T::textMuted, QStringLiteral("password-strength"));
    meter->setAlignment(Qt::AlignLeft);
    meter->hide();
    _parts.meter = meter;
    auto *repeat = field(QStringLiteral("vault-confirm"), _t.repeatHint, _c.repeat(), true);
    connect(repeat, &kit::Field::changed, this, [this](const QString &t) { _c.setRepeat(t); });
    connect(repeat, &kit::Field::submitted, this, [this] { _c.submitPassword(); });
    auto *problem = problemLine();
    const bool local = _c.path() == FirstOpenPath::local;
    auto *create = primary(QStringLiteral("lock-submit"), local ? _t.createVault : _t.createAccount,
                           [this] { _c.submitPassword(); });
    return frame(QStringLiteral("password-step"), _t.passwordTitle, _t.passwordText, [this] { _c.back(); },
                 {password, meter, repeat, problem, create});
}

QWidget *PhoneFirstOpenView::kitStep()
{
    if (!_c.kit()) return new QWidget;
    auto *view = new PhoneKitView(*_c.kit(), KitTexts::of(_language), [this] {
        _c.kitSaved();
        _c.continueFromKit();
    });
    view->setObjectName(QStringLiteral("first-open-kit"));
    return view;
}

QWidget *PhoneFirstOpenView::signInStep()
{
    auto *email = field(QStringLiteral("login-email"), _t.emailHint, _c.email(), false);
    connect(email, &kit::Field::changed, this, [this](const QString &t) { _c.setEmail(t); });
    auto *password = field(QStringLiteral("vault-password"), _t.passwordHint, _c.password(), true);
    connect(password, &kit::Field::changed, this, [this](const QString &t) { _c.passwordChanged(t); });
    connect(password, &kit::Field::submitted, this, [this] { _c.submitSignIn(); });
    kit::Field *totp = nullptr;
    if (_c.totpNeeded()) {
        totp = field(QStringLiteral("login-totp"), _t.totpHint, _c.totp(), false, true);
        connect(totp, &kit::Field::changed, this, [this](const QString &t) { _c.setTotp(t); });
        connect(totp, &kit::Field::submitted, this, [this] { _c.submitSignIn(); });
    }
    auto *problem = problemLine();
    kit::ButtonFrame *main = _c.problem() == FirstOpenProblem::deletionScheduled
        ? primary(QStringLiteral("login-keep-account"), _t.keepAccount, [this] { _c.keepAccount(); })
        : primary(QStringLiteral("lock-submit"), _t.signIn, [this] { _c.submitSignIn(); });
    auto *device = secondary(QStringLiteral("lock-other-device"), _t.withDevice, [this] { _c.withDevice(); });
    auto *create = link(
        QStringLiteral("login-create-account"), _t.createLink, [this] { _c.switchToCreate(); }, true);
    auto *page = frame(QStringLiteral("sign-in-step"), _t.signInTitle, _t.signInText, [this] { _c.back(); },
                       {email, password, totp, problem, nullptr, main, device, create});
    if (!_c.email().isEmpty()) QTimer::singleShot(0, password, [password] { password->editor()->setFocus(); });
    return page;
}

QWidget *PhoneFirstOpenView::keyStep()
{
    auto *key = field(QStringLiteral("secret-key-field"), QStringLiteral("Q1-"), _c.typedKey(), false, true);
    connect(key, &kit::Field::changed, this, [this](const QString &t) { _c.setTypedKey(t); });
    connect(key, &kit::Field::submitted, this, [this] { _c.submitSecretKey(); });
    auto *problem = problemLine();
    auto *next = primary(QStringLiteral("secret-key-submit"), _t.keyContinue, [this] { _c.submitSecretKey(); });
    return frame(QStringLiteral("secret-key-step"), _t.keyTitle, _t.keyText, [this] { _c.back(); },
                 {key, problem, nullptr, next});
}

QWidget *PhoneFirstOpenView::deviceStep()
{
    DeviceSignInController *d = _c.deviceSignIn();
    const Phase phase = d ? d->phase() : Phase::starting;
    const auto back = [this] { _c.back(); };
    std::vector<QWidget *> content;
    QString title = _t.deviceTitle, body;
    switch (phase) {
    case Phase::done:
        return new QWidget;
    case Phase::answered:
        body = _t.deviceConfirm;
        content.push_back(
            text(_t.deviceWaiting, 14, 500, &kit::T::textMuted, QStringLiteral("sign-in-device-waiting")));
        break;
    case Phase::confirmAccount:
    case Phase::finishing: {
        title = _t.signInAs(d ? d->account() : QString());
        body = _t.deviceAccountText;
        auto *go = primary(QStringLiteral("sign-in-device-account-continue"), _t.deviceContinue, [d] {
            if (d) d->confirm();
        });
        go->setBusy(phase == Phase::finishing);
        auto *notMine = new kit::FlatButton(
            _t.deviceNotMine,
            [d] {
                if (d) d->notMine();
            },
            kit::FlatButton::tinted(&kit::T::danger));
        notMine->setObjectName(QStringLiteral("sign-in-device-not-me"));
        notMine->setProperty("first-open-link", true);
        notMine->setEnabled(phase != Phase::finishing);
        content = {go, notMine};
        break;
    }
    case Phase::expired:
    case Phase::denied:
    case Phase::rejected:
    case Phase::failed: {
        body = phase == Phase::expired ? _t.deviceExpired
            : phase == Phase::denied   ? _t.deviceDenied
            : phase == Phase::rejected ? _t.deviceRejected
                                       : signInErrorText(_language, d ? d->failure() : QString());
        auto *again = primary(QStringLiteral("sign-in-device-new-code"), _t.deviceNewCode, [d] {
            if (d) d->start();
        });
        content = {again};
        break;
    }
    case Phase::idle:
    case Phase::starting:
    case Phase::showing: {
        body = _t.deviceScan;
        QWidget *qr = nullptr;
        if (phase == Phase::showing && d && d->qr()) {
            auto *matrix = new kit::QrMatrixView(*d->qr(), 224);
            matrix->setObjectName(QStringLiteral("sign-in-device-qr"));
            qr = matrix;
        } else {
            qr = new QWidget;
            qr->setFixedSize(224, 224);
        }
        auto *qrRow = new QWidget;
        auto *qrLayout = new QHBoxLayout(qrRow);
        qrLayout->setContentsMargins(0, 0, 0, 0);
        qrLayout->addStretch(1);
        qrLayout->addWidget(qr);
        qrLayout->addStretch(1);
        auto *code = text(phase == Phase::showing && d ? d->code() : QStringLiteral(" "), 22, 600, &kit::T::text,
                          QStringLiteral("sign-in-device-code"));
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setPixelSize(22);
        mono.setWeight(QFont::DemiBold);
        mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        code->setFont(mono);
        code->setWordWrap(false);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content = {qrRow, text(_t.deviceNoCamera, 13, 400, &kit::T::textMuted), code,
                   text(_t.deviceWaiting, 13, 500, &kit::T::textMuted, QStringLiteral("sign-in-device-waiting"))};
        break;
    }
    }
    if (phase == Phase::finishing) return frame(QStringLiteral("first-open-device"), title, body, {}, content);
    return frame(QStringLiteral("first-open-device"), title, body, back, content);
}

} // namespace enrolment
