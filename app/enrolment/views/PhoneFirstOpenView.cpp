#include "app/enrolment/views/PhoneFirstOpenView.h"

#include "app/account/views/SsoButtons.h"
#include "app/enrolment/views/CantSignIn.h"
#include "app/enrolment/views/PhoneKitView.h"
#include "app/enrolment/views/PhoneNewDeviceView.h"
#include "app/kit/AppIconImage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/QrCodeView.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "core_api/ShownText.h"
#include "data/NavSections.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/KitTexts.h"
#include "data/vault/SyncService.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/FormFactor.h"
#include "mobile/kit/PhoneDialogs.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace enrolment {

namespace {

// Under the QR: how long the code shown is good for, a bar that empties over the 30 s a code
// lives. A new code makes a new bar; it stands still when not active, or full under reduced motion.
class RenewBar final : public QWidget {
public:
    explicit RenewBar(bool active) : _active(active)
    {
        setObjectName(QStringLiteral("sign-in-device-renew"));
        setFixedHeight(3);
        _started.start();
        if (_active && !kit::Motion::reduced()) {
            auto *tick = new QTimer(this);
            connect(tick, &QTimer::timeout, this, [this, tick] {
                update();
                if (fraction() <= 0) tick->stop();
            });
            tick->start(100);
        }
    }
    double fraction() const
    {
        if (!_active) return 0;
        if (kit::Motion::reduced()) return 1;
        return std::max(0.0, 1.0 - double(_started.elapsed()) / double(kLifeMs));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::fill());
        p.drawRoundedRect(rect(), 1.5, 1.5);
        QColor accent = kit::T::amber();
        accent.setAlphaF(0.7);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(0, 0, width() * fraction(), height()), 1.5, 1.5);
    }

private:
    static constexpr qint64 kLifeMs = 30000;
    bool _active;
    QElapsedTimer _started;
};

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

// A title whose short last word would stand alone on a line ("Secret / Key") keeps it with the
// word before.
QString withoutShortLastLine(const QString &title)
{
    const qsizetype last = title.lastIndexOf(QLatin1Char(' '));
    if (last <= 0 || title.size() - last - 1 > 4 || title.count(QLatin1Char(' ')) < 2) return title;
    QString kept = title;
    kept[last] = QChar(0x00A0);
    return kept;
}

using Phase = DeviceSignInController::Phase;

struct StartOverTexts {
    QString cantSignIn, title, explain, what, kept, emailHint, send, confirm, codeHint, totpHint, newPassword, repeat,
        next, submit, signInText, vaultPassword, signIn, recentTitle, recentText, approveInstead, anyway, google,
        recoverTitle, recoverText, kitHint, kitSaved, recoverSubmit, otherWay, recoverNext, codeTitle, codeSentStart,
        codeSentKit;
};

// clang-format off
constexpr l10n::TextRow startOverRows[] = {
    l10n::rowOf("cantSignIn", l10n::shared::cantSignIn),
    {"title", "Start over with a new vault", "Empezar de nuevo con una bóveda nueva", "Repartir de zéro avec un nouveau coffre", "Ricomincia con una nuova cassaforte"},
    {"explain", "Without the Secret Key, the recovery kit or a signed-in device, your data cannot be opened, and we cannot recover it.", "Sin la clave secreta, el kit de recuperación o un dispositivo conectado, tus datos no se pueden abrir y no podemos recuperarlos.", "Sans la clé secrète, le kit de récupération ou un appareil connecté, vos données ne peuvent pas être ouvertes, et nous ne pouvons pas les récupérer.", "Senza la chiave segreta, il kit di recupero o un dispositivo collegato, i tuoi dati non possono essere aperti e non possiamo recuperarli."},
    {"what", "You can start over with a new, empty vault. Your account, plan and invoices stay. Saved servers, keys and other data are deleted and every device is signed out. You also leave shared vaults: their owners need to give you access again.", "Puedes empezar de nuevo con una bóveda nueva y vacía. Tu cuenta, plan y facturas se quedan. Los servidores, claves y demás datos guardados se borran y se cierra la sesión en todos los dispositivos. También sales de las bóvedas compartidas: sus propietarios deben darte acceso de nuevo.", "Vous pouvez repartir de zéro avec un nouveau coffre vide. Votre compte, votre offre et vos factures restent. Les serveurs, clés et autres données enregistrés sont supprimés et tous les appareils sont déconnectés. Vous quittez aussi les coffres partagés : leurs propriétaires doivent vous redonner l'accès.", "Puoi ricominciare con una nuova cassaforte vuota. Account, piano e fatture restano. Server, chiavi e altri dati salvati vengono eliminati e tutti i dispositivi vengono disconnessi. Esci anche dalle casseforti condivise: i proprietari devono darti di nuovo l'accesso."},
    {"kept", "We keep the previous vault for 72 hours, in case this was not you. Then it is deleted.", "Guardamos la bóveda anterior 72 horas, por si no fuiste tú. Después se borra.", "Nous gardons l'ancien coffre 72 heures, au cas où ce ne serait pas vous. Il est ensuite supprimé.", "Teniamo la cassaforte precedente per 72 ore, nel caso non fossi stato tu. Poi viene eliminata."},
    {"emailHint", "Email", "Correo", "E-mail", "Email"},
    {"send", "Send code", "Enviar código", "Envoyer le code", "Invia codice"},
    {"confirm", "We sent a code to %1. Enter it and choose a new vault password.", "Enviamos un código a %1. Escríbelo y elige una nueva contraseña de bóveda.", "Nous avons envoyé un code à %1. Saisissez-le et choisissez un nouveau mot de passe de coffre.", "Abbiamo inviato un codice a %1. Inseriscilo e scegli una nuova password della cassaforte."},
    {"codeHint", "Code", "Código", "Code", "Codice"},
    {"totpHint", "2FA code", "Código 2FA", "Code 2FA", "Codice 2FA"},
    l10n::rowOf("newPassword", l10n::shared::newPassword),
    l10n::rowOf("repeat", l10n::shared::repeatPassword),
    {"next", "Continue", "Continuar", "Continuer", "Continua"},
    l10n::rowOf("submit", l10n::shared::wipeButton),
    {"signInText", "Your new vault is ready. Enter a new code from your authenticator app to sign in.", "Tu nueva bóveda está lista. Escribe un código nuevo de tu app de autenticación para iniciar sesión.", "Votre nouveau coffre est prêt. Saisissez un nouveau code de votre application d'authentification pour vous connecter.", "La nuova cassaforte è pronta. Inserisci un nuovo codice della tua app di autenticazione per accedere."},
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    {"signIn", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    {"recentTitle", "%1 is still signed in", "%1 sigue conectado", "%1 est toujours connecté", "%1 è ancora collegato"},
    {"recentText", "Approve this device from %1 and you keep all your data. You can still start over.", "Aprueba este dispositivo desde %1 y conservas todos tus datos. Aún puedes empezar de nuevo.", "Approuvez cet appareil depuis %1 et vous gardez toutes vos données. Vous pouvez toujours repartir de zéro.", "Approva questo dispositivo da %1 e conservi tutti i dati. Puoi comunque ricominciare."},
    {"approveInstead", "Approve from %1", "Aprobar desde %1", "Approuver depuis %1", "Approva da %1"},
    {"anyway", "Start over anyway", "Empezar de nuevo igualmente", "Repartir de zéro quand même", "Ricomincia comunque"},
    {"google", "Continue with Google", "Continuar con Google", "Continuer avec Google", "Continua con Google"},
    l10n::rowOf("recoverTitle", l10n::shared::recoverTitle),
    l10n::rowOf("recoverText", l10n::shared::recoverText),
    l10n::rowOf("kitHint", l10n::shared::recoveryKit),
    l10n::rowOf("kitSaved", l10n::shared::kitSavedAccount),
    l10n::rowOf("recoverSubmit", l10n::shared::setNewPassword),
    l10n::rowOf("otherWay", l10n::shared::tryOtherWay),
    l10n::rowOf("recoverNext", l10n::shared::recoverNext),
    l10n::rowOf("codeTitle", l10n::shared::codeTitle),
    l10n::rowOf("codeSentStart", l10n::shared::codeSentStart),
    l10n::rowOf("codeSentKit", l10n::shared::codeSentKit),
};
// clang-format on

StartOverTexts filled(const QString &language)
{
    static const l10n::TextTable table(startOverRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    StartOverTexts t;
    t.cantSignIn = text("cantSignIn");
    t.title = text("title");
    t.explain = text("explain");
    t.what = text("what");
    t.kept = text("kept");
    t.emailHint = text("emailHint");
    t.send = text("send");
    t.confirm = text("confirm");
    t.codeHint = text("codeHint");
    t.totpHint = text("totpHint");
    t.newPassword = text("newPassword");
    t.repeat = text("repeat");
    t.next = text("next");
    t.submit = text("submit");
    t.signInText = text("signInText");
    t.vaultPassword = text("vaultPassword");
    t.signIn = text("signIn");
    t.recentTitle = text("recentTitle");
    t.recentText = text("recentText");
    t.approveInstead = text("approveInstead");
    t.anyway = text("anyway");
    t.google = text("google");
    t.recoverTitle = text("recoverTitle");
    t.recoverText = text("recoverText");
    t.kitHint = text("kitHint");
    t.kitSaved = text("kitSaved");
    t.recoverSubmit = text("recoverSubmit");
    t.otherWay = text("otherWay");
    t.recoverNext = text("recoverNext");
    t.codeTitle = text("codeTitle");
    t.codeSentStart = text("codeSentStart");
    t.codeSentKit = text("codeSentKit");
    return t;
}

const StartOverTexts &startOverTexts(const QString &language)
{
    static const std::array<StartOverTexts, 4> all = {filled(QStringLiteral("en")), filled(QStringLiteral("es")),
                                                      filled(QStringLiteral("fr")), filled(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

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
    _c.checkSso();
}

void PhoneFirstOpenView::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), kit::T::paper()); }

QString PhoneFirstOpenView::problemText() const { return firstOpenProblemText(_language, _c).value_or(QString()); }

QString PhoneFirstOpenView::shape() const
{
    // What decides the screen's build; anything else is followed in place.
    if (_recover)
        return QStringLiteral("recover/%1/%2").arg(int(_recover->step())).arg(_recover->kitNotMade() ? 'n' : '-');
    if (_startOver) {
        const StartOverController &s = *_startOver;
        return QStringLiteral("start-over/%1/%2%3%4%5")
            .arg(int(s.step()))
            .arg(s.totpNeeded() ? 't' : '-')
            .arg(s.passwordStage() ? 'p' : '-')
            .arg(s.recentDevice() ? 'r' : '-')
            .arg(s.passwordNeeded() ? 'n' : '-');
    }
    QString key = QString::number(int(_c.step()));
    if (_approving && _c.step() == FirstOpenStep::secretKey) key += QStringLiteral("/approve");
    key += _c.ssoAvailable() ? QLatin1Char('g') : QLatin1Char('-');
    key += _c.ssoWaiting() ? QLatin1Char('w') : QLatin1Char('-');
    key += _c.ssoConfirmed() ? QLatin1Char('c') : QLatin1Char('-');
    key += _c.totpNeeded() ? QLatin1Char('t') : QLatin1Char('-');
    key += _c.keyKept() ? QLatin1Char('k') : QLatin1Char('-');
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
    if (_recover) page = recoverStep();
    else if (_startOver) page = startOverStep();
    else switch (_c.step()) {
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
    if (_recover) {
        const QString problem = accountRecoverProblemText(_language, *_recover).value_or(QString());
        if (_parts.problem) {
            _parts.problem->setText(problem);
            _parts.problem->setVisible(!problem.isEmpty());
        }
        if (_parts.kitProblem) {
            const RecoveryKitInput &kit = _recover->kitField();
            const std::optional<QString> kitProblem = kit.shownProblem() ? kitProblemText(_language, kit.problem())
                                                                         : std::nullopt;
            _parts.kitProblem->setText(kitProblem.value_or(QString()));
            _parts.kitProblem->setVisible(kitProblem.has_value());
            if (_parts.kitHelp) _parts.kitHelp->setVisible(!kitProblem);
        }
        const bool busy = _recover->busy();
        if (_parts.main) _parts.main->setBusy(busy);
        if (_parts.note) _parts.note->setVisible(!busy);
        if (_parts.main && _recover->step() == AccountRecoverStep::form && !_recover->kitNotMade()) {
            _parts.main->setLabel(
                codeButtonLabel(_language, _recover->holdWait(), startOverTexts(_language).recoverSubmit),
                std::nullopt);
        }
        for (const auto &widget : _parts.busyOff)
            if (widget) widget->setEnabled(!busy);
        if (_parts.main && _recover->step() == AccountRecoverStep::form && !_recover->kitNotMade())
            _parts.main->setEnabled(!busy && _recover->holdWait().left() == 0);
        if (_parts.resend) {
            _parts.resend->setLabel(newCodeLabel(_language, _recover->resendWait()), std::nullopt);
            _parts.resend->setEnabled(!_recover->busy() && _recover->resendWait().left() == 0);
        }
        return;
    }
    if (_startOver) {
        updateStartOver();
        return;
    }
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
        // Its line is kept while empty, so that the form does not move when the score appears.
        // A password too short to be taken is weak whatever its score.
        const bool weak = _c.password().size() < FirstOpenController::kLeastLength ||
            s < FirstOpenController::kLeastScore;
        _parts.meter->setText(_c.password().isEmpty() ? QString() : weak ? _t.weak : s >= 4 ? _t.strong : _t.good);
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
    auto *heading = text(withoutShortLastLine(title), 24, 700, &kit::T::text, QStringLiteral("first-open-title"));
    heading->setAccessibleName(title);
    layout->addWidget(heading);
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
    auto *icon = new kit::AppIconImage(96, false);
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
    QWidget *google = googleButton();
    auto *problem = problemLine();
    return frame(QStringLiteral("welcome"), _t.welcomeTitle, _t.welcomeText, {},
                 {iconRow, nullptr, create, signIn, google, problem, nullptr, local, note});
}

kit::Field *PhoneFirstOpenView::serverField()
{
    if (!_c.asksServer()) return nullptr;
    kit::Field::Options options;
    options.label = _t.serverLabel;
    options.hint = _t.serverHint;
    options.value = _c.serverText();
    auto *f = new kit::Field(options);
    f->setObjectName(QStringLiteral("sync-server"));
    f->editor()->setAccessibleName(_t.serverLabel);
    f->editor()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(f, &kit::Field::changed, this, [this](const QString &t) { _c.setServerText(t); });
    _parts.busyOff.push_back(f);
    return f;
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
    kit::Field *server = serverField();
    if (server) connect(server, &kit::Field::submitted, this, [this] { _c.sendCode(); });
    return frame(QStringLiteral("create-email-step"), _t.emailTitle, _t.emailText, [this] { _c.back(); },
                 {email, server, problem, next, signIn});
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
    if (_c.existingVault()) {
        // An account for the vault already here: its own password, checked by the core.
        connect(password, &kit::Field::submitted, this, [this] { _c.submitPassword(); });
        auto *problem = problemLine();
        auto *create = primary(QStringLiteral("lock-submit"), _t.createAccount, [this] { _c.submitPassword(); });
        return frame(QStringLiteral("password-step"), _t.existingTitle, _t.existingText, [this] { _c.back(); },
                     {password, problem, create});
    }
    auto *meter = text(QString(), 12, 600, &kit::T::textMuted, QStringLiteral("password-strength"));
    meter->setAlignment(Qt::AlignLeft);
    meter->setWordWrap(false);
    meter->setFixedHeight(meter->fontMetrics().height());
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
    // In the app the open vault stays until the account's replaces it: no device sign-in, no
    // recovery or start-over from here.
    const bool inApp = _c.inApp().has_value();
    kit::ButtonFrame *device = nullptr;
    if (!inApp) device = secondary(QStringLiteral("lock-other-device"), _t.withDevice, [this] { _c.withDevice(); });
    auto *create = link(
        QStringLiteral("login-create-account"), inApp ? _t.createLinkInApp : _t.createLink.arg(siteHost()),
        [this] { _c.switchToCreate(); }, true);
    kit::ButtonFrame *cantSignInLink = nullptr;
    if (!inApp) {
        cantSignInLink = link(
            QStringLiteral("login-cant-sign-in"), startOverTexts(_language).cantSignIn, [this] { cantSignIn(); }, true);
        _parts.busyOff.push_back(cantSignInLink);
    }
    QWidget *google = googleButton();
    kit::Field *server = serverField();
    if (server) connect(server, &kit::Field::submitted, this, [this] { _c.submitSignIn(); });
    kit::ButtonFrame *retype = nullptr;
    if (_c.keyKept())
        retype = link(
            QStringLiteral("login-retype-key"), _t.keyRetype, [this] { _c.retypeKey(); }, true);
    const QString about = _c.ssoConfirmed()
        ? _t.ssoConfirmedText.arg(QStringLiteral("Google"), core::shownFromServer(_c.email()))
        : _t.signInText;
    auto *page = frame(
        QStringLiteral("sign-in-step"), _t.signInTitle, about, [this] { _c.back(); },
        {email, password, totp, server, problem, nullptr, main, retype, device, google, create, cantSignInLink});
    if (!_c.email().isEmpty()) QTimer::singleShot(0, password, [password] { password->editor()->setFocus(); });
    return page;
}

QWidget *PhoneFirstOpenView::keyStep()
{
    if (_approving) {
        // A device that is signed in sends the key over; its failures come back to the form.
        PhoneNewDeviceView::Inputs inputs;
        inputs.request.server = _c.server().isEmpty() ? vault::SyncService::defaultServer() : _c.server();
        inputs.request.email = _c.email();
        inputs.request.deviceName = vault::SyncService::deviceName();
        inputs.request.password = _c.password();
        QPointer<PhoneFirstOpenView> self(this);
        inputs.onKey = [self](QString key) -> QCoro::Task<void> {
            if (!self) co_return;
            self->_approving = false;
            QCoro::Task<void> signingIn = self->_c.keyArrived(key);
            co_await std::move(signingIn);
            if (self) self->follow();
        };
        inputs.onBack = [self] {
            if (self)
                QTimer::singleShot(0, self, [self] {
                    if (!self) return;
                    self->_approving = false;
                    self->_shape.clear();
                    self->follow();
                });
        };
        inputs.allowTyping = false;
        inputs.language = _language;
        if (const QString problem = problemText(); !problem.isEmpty()) inputs.problem = problem;
        // Under the approval: typing the key instead, then the Secret Key screens' own links.
        inputs.extras = [self]() -> std::vector<QWidget *> {
            if (!self) return {};
            std::vector<QWidget *> extras{self->link(QStringLiteral("secret-key-type"), self->_t.typeKey, [self] {
                if (!self) return;
                QTimer::singleShot(0, self, [self] {
                    if (!self) return;
                    self->_approving = false;
                    self->_shape.clear();
                    self->follow();
                });
            })};
            for (QWidget *part : self->secretKeyLinks()) {
                part->setProperty("centred", true);
                extras.push_back(part);
            }
            return extras;
        };
        auto *view = new PhoneNewDeviceView(std::move(inputs));
        view->setObjectName(QStringLiteral("secret-key-approve-step"));
        return view;
    }
    auto *key = field(QStringLiteral("secret-key-field"), QStringLiteral("Q1-"), _c.typedKey(), false, true);
    // Its hint is only the prefix: a screen reader names it as the kit does.
    key->editor()->setAccessibleName(KitTexts::of(_language).secretKey);
    connect(key, &kit::Field::changed, this, [this](const QString &t) { _c.setTypedKey(t); });
    connect(key, &kit::Field::submitted, this, [this] { _c.submitSecretKey(); });
    auto *problem = problemLine();
    auto *next = primary(QStringLiteral("secret-key-submit"), _t.keyContinue, [this] { _c.submitSecretKey(); });
    auto *approve = link(QStringLiteral("secret-key-approve"), _t.keyApprove, [this] {
        _approving = true;
        _shape.clear();
        QTimer::singleShot(0, this, [this] { follow(); });
    });
    std::vector<QWidget *> content{key, problem, nullptr, next, approve};
    for (QWidget *part : secretKeyLinks()) content.push_back(part);
    return frame(
        QStringLiteral("secret-key-step"), _t.keyTitle, _t.keyText, [this] { _c.back(); }, content);
}

std::vector<QWidget *> PhoneFirstOpenView::secretKeyLinks()
{
    std::vector<QWidget *> links;
    links.push_back(link(QStringLiteral("secret-key-cant-sign-in"), startOverTexts(_language).cantSignIn,
                         [this] { cantSignInKey(); }));
    // Signed up on the web site (with Google, say) and never chose a vault password: it is chosen
    // here, which makes the account's vault.
    if (!_c.inApp() && _c.path() == FirstOpenPath::signIn && !_c.ssoConfirmed()) {
        links.push_back(text(_t.keyCreateVault.arg(siteHost()), 13, 400, &kit::T::textMuted,
                             QStringLiteral("secret-key-signed-up")));
        links.push_back(
            link(QStringLiteral("secret-key-create-vault"), _t.keyChooseNow, [this] { _c.switchToCreate(); }));
    }
    return links;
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
        // The signed-in device is most likely of this device's kind.
        body = _t.deviceScan.arg(appdata::NavSections::deviceSignInPath(
            _language, mobile::FormFactor::isPhoneDevice() ? appdata::NavLayout::phone : appdata::NavLayout::desktop));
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
        auto *qrColumn = new QVBoxLayout(qrRow);
        qrColumn->setContentsMargins(0, 0, 0, 0);
        qrColumn->setSpacing(8);
        qrColumn->addWidget(qr, 0, Qt::AlignHCenter);
        auto *renew = new RenewBar(phase == Phase::showing);
        renew->setFixedWidth(224);
        qrColumn->addWidget(renew, 0, Qt::AlignHCenter);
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

QCoro::Task<void> PhoneFirstOpenView::cantSignIn()
{
    if (_c.busy()) co_return;
    QPointer<PhoneFirstOpenView> self(this);
    CantSignInChoices choices;
    choices.device = true;
    QCoro::Task<std::optional<CantSignInWay>> chosen = askCantSignIn(this, _language, choices);
    const std::optional<CantSignInWay> way = co_await std::move(chosen);
    if (!self || !way) co_return;
    if (*way == CantSignInWay::device) _c.withDevice();
    else if (*way == CantSignInWay::kit) beginRecover();
    else beginStartOver();
}

QCoro::Task<void> PhoneFirstOpenView::cantSignInKey()
{
    if (_c.busy()) co_return;
    QPointer<PhoneFirstOpenView> self(this);
    CantSignInChoices choices;
    choices.device = true;
    choices.sendsSecretKey = true;
    choices.neither = !_c.inApp().has_value();
    QCoro::Task<std::optional<CantSignInWay>> chosen = askCantSignIn(this, _language, choices);
    const std::optional<CantSignInWay> way = co_await std::move(chosen);
    if (!self || !way || _c.step() != FirstOpenStep::secretKey) co_return;
    if (*way == CantSignInWay::neither) {
        beginStartOver();
        co_return;
    }
    // The kit holds the key to type here; a signed-in device sends it over.
    _approving = *way == CantSignInWay::device;
    _shape.clear();
    follow();
}

void PhoneFirstOpenView::beginStartOver()
{
    _startOver = _c.startOver();
    connect(_startOver.get(), &StartOverController::changed, this, &PhoneFirstOpenView::startOverChanged);
    follow();
}

void PhoneFirstOpenView::startOverFromLock(std::function<void()> left, std::function<void()> approveInstead)
{
    _leftToLock = std::move(left);
    _approveToLock = std::move(approveInstead);
    beginStartOver();
}

void PhoneFirstOpenView::startOverChanged()
{
    if (!_startOver) return;
    if (_startOver->takeDone()) {
        std::optional<KitInfo> kit = _startOver->kit();
        // Not deleted under the notice that ended it.
        _startOver.release()->deleteLater();
        _c.startedOver(std::move(kit));
        follow();
        return;
    }
    follow();
}

void PhoneFirstOpenView::endStartOver()
{
    if (!_startOver || _startOver->busy()) return;
    const bool signInLeft = _startOver->step() == StartOverStep::signIn;
    const QString email = _startOver->email();
    _startOver.release()->deleteLater();
    // Started over already: an ordinary sign-in to the new vault remains.
    if (signInLeft) _c.signInAfterStartOver(email);
    else if (auto left = std::exchange(_leftToLock, nullptr)) {
        // Back to the lock screen, which drops this view.
        QTimer::singleShot(0, this, std::move(left));
        return;
    }
    _leftToLock = nullptr;
    follow();
}

QWidget *PhoneFirstOpenView::startOverStep()
{
    StartOverController &s = *_startOver;
    const StartOverTexts &t = startOverTexts(_language);
    const auto back = [this] { endStartOver(); };
    std::vector<QWidget *> content;
    QString description;
    if (s.step() == StartOverStep::explain) {
        description = t.explain;
        content.push_back(text(t.what, 14, 400, &kit::T::text, QStringLiteral("start-over-what")));
        content.push_back(text(t.kept, 13, 400, &kit::T::textMuted, QStringLiteral("start-over-kept")));
        if (s.emailKnown()) {
            content.push_back(text(s.email(), 14, 600, &kit::T::text, QStringLiteral("start-over-email-known")));
        } else {
            auto *email = field(QStringLiteral("start-over-email"), t.emailHint, s.email(), false);
            connect(email, &kit::Field::changed, this, [this](const QString &v) { _startOver->setEmail(v); });
            connect(email, &kit::Field::submitted, this, [this] { _startOver->send(); });
            content.push_back(email);
        }
        content.push_back(problemLine());
        content.push_back(primary(QStringLiteral("start-over-send"), t.send, [this] { _startOver->send(); }));
        _parts.sendButton = true;
    } else if (s.step() == StartOverStep::confirm) {
        description = t.confirm.arg(s.email());
        auto *code = field(QStringLiteral("start-over-code"), t.codeHint, s.code(), false, true);
        code->editor()->setMaxLength(7);
        code->editor()->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(code, &kit::Field::changed, this, [this](const QString &v) { _startOver->codeChanged(v); });
        _parts.busyOff.push_back(code);
        content.push_back(code);
        if (s.totpNeeded()) {
            auto *totp = field(QStringLiteral("start-over-totp"), t.totpHint, QString(), false, true);
            connect(totp, &kit::Field::changed, this, [this](const QString &v) { _startOver->setTotp(v); });
            connect(totp, &kit::Field::submitted, this, [this] {
                if (_startOver->passwordStage()) _startOver->submit();
                else _startOver->checkCode();
            });
            content.push_back(totp);
        }
        if (s.passwordStage()) {
            auto *password = field(QStringLiteral("start-over-password"), t.newPassword, s.password(), true);
            connect(password, &kit::Field::changed, this, [this](const QString &v) { _startOver->setPassword(v); });
            auto *repeat = field(QStringLiteral("start-over-repeat"), t.repeat, QString(), true);
            connect(repeat, &kit::Field::changed, this, [this](const QString &v) { _startOver->setRepeat(v); });
            connect(repeat, &kit::Field::submitted, this, [this] { _startOver->submit(); });
            content.push_back(password);
            content.push_back(repeat);
        }
        content.push_back(problemLine());
        if (s.recentDevice()) {
            const QString name = *s.recentDevice();
            auto *box = new QWidget;
            box->setObjectName(QStringLiteral("start-over-recent"));
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(
                text(t.recentTitle.arg(name), 16, 700, &kit::T::text, QStringLiteral("start-over-recent-title")));
            column->addWidget(
                text(t.recentText.arg(name), 13, 400, &kit::T::textMuted, QStringLiteral("start-over-recent-text")));
            column->addWidget(
                secondary(QStringLiteral("start-over-recent-approve"), t.approveInstead.arg(name), [this] {
                    const bool fromLock = bool(_leftToLock);
                    std::function<void()> approve = fromLock ? std::exchange(_approveToLock, nullptr) : nullptr;
                    endStartOver();
                    // The lock screen's own ways in follow there.
                    if (!fromLock) _c.withDevice();
                    else if (approve) approve();
                }));
            column->addWidget(
                link(QStringLiteral("start-over-recent-continue"), t.anyway, [this] { _startOver->continueAnyway(); }));
            content.push_back(box);
        } else {
            // A whole code is checked as it is typed; a two-factor code needs its own "Continue".
            if (!s.passwordStage()) {
                auto *checking = text(QStringLiteral("\u25CC"), 16, 400, &kit::T::textMuted,
                                      QStringLiteral("start-over-checking"));
                _parts.checking = checking;
                content.push_back(checking);
                if (s.totpNeeded())
                    content.push_back(
                        primary(QStringLiteral("start-over-check"), t.next, [this] { _startOver->checkCode(); }));
            }
            auto *resend = link(QStringLiteral("start-over-resend"), newCodeLabel(_language, s.sendWait()),
                                [this] { _startOver->send(); });
            _parts.resend = resend;
            content.push_back(resend);
            if (s.passwordStage()) {
                auto *submit = new kit::PrimaryButton(
                    t.submit, [this] { _startOver->submit(); }, kit::T::danger(), std::nullopt, 40, true);
                submit->setExpand(true);
                submit->setObjectName(QStringLiteral("start-over-submit"));
                _parts.main = submit;
                content.push_back(nullptr);
                content.push_back(submit);
            }
        }
    } else {
        description = t.signInText;
        if (s.passwordNeeded()) {
            auto *password = field(QStringLiteral("start-over-sign-in-password"), t.vaultPassword, QString(), true);
            connect(password, &kit::Field::changed, this, [this](const QString &v) { _startOver->setPassword(v); });
            content.push_back(password);
        }
        auto *totp = field(QStringLiteral("start-over-totp"), t.totpHint, QString(), false, true);
        connect(totp, &kit::Field::changed, this, [this](const QString &v) { _startOver->setTotp(v); });
        connect(totp, &kit::Field::submitted, this, [this] { _startOver->submit(); });
        content.push_back(totp);
        content.push_back(problemLine());
        content.push_back(primary(QStringLiteral("start-over-sign-in"), t.signIn, [this] { _startOver->submit(); }));
    }
    QWidget *page = frame(QStringLiteral("start-over-panel"), t.title, description, back, content);
    return page;
}

void PhoneFirstOpenView::updateStartOver()
{
    StartOverController &s = *_startOver;
    const bool busy = s.busy();
    if (_parts.problem) {
        const QString problem = startOverProblemText(_language, s).value_or(QString());
        _parts.problem->setText(problem);
        _parts.problem->setVisible(!problem.isEmpty());
    }
    if (_parts.main) {
        // The explain step's button waits out the resend; the others the server's hold.
        const CodeWait &wait = _parts.sendButton ? s.sendWait() : s.wait();
        const StartOverTexts &t = startOverTexts(_language);
        QString label;
        if (_parts.sendButton) label = wait.left() > 0 ? newCodeLabel(_language, wait) : t.send;
        else if (s.step() == StartOverStep::signIn) label = codeButtonLabel(_language, wait, t.signIn);
        else if (s.passwordStage()) label = codeButtonLabel(_language, wait, t.submit);
        else label = codeButtonLabel(_language, wait, t.next);
        _parts.main->setLabel(label, std::nullopt);
        _parts.main->setBusy(busy);
        _parts.main->setEnabled(!busy && wait.left() == 0);
        // The code stage's "Continue" gives way to the spinner while the code is checked.
        if (s.step() == StartOverStep::confirm && !s.passwordStage()) _parts.main->setVisible(!busy);
    }
    if (_parts.checking) _parts.checking->setVisible(busy);
    for (const auto &widget : _parts.busyOff)
        if (widget) widget->setEnabled(!busy);
    if (_parts.resend) {
        _parts.resend->setLabel(newCodeLabel(_language, s.sendWait()), std::nullopt);
        _parts.resend->setEnabled(!busy && s.sendWait().left() == 0);
    }
}

QString PhoneFirstOpenView::siteHost() const
{
    // The sync server serves the web site too.
    const QString address = _c.server().isEmpty() ? vault::SyncService::defaultServer() : _c.server();
    const QString host = QUrl(address).host();
    return host.isEmpty() ? address : host;
}

QWidget *PhoneFirstOpenView::googleButton()
{
    // Once the provider confirmed the e-mail, the vault password is all that is left to type.
    if (!_c.ssoAvailable() || _c.ssoConfirmed()) return nullptr;
    account::SsoButtons::Options options;
    options.googleLabel = startOverTexts(_language).google;
    options.onGoogle = [this] { _c.continueWithGoogle(); };
    options.height = 44;
    auto *buttons = new account::SsoButtons(options);
    buttons->setObjectName(QStringLiteral("first-open-sso"));
    _parts.busyOff.push_back(buttons);
    if (!_c.ssoWaiting()) return buttons;
    // A run waiting on the browser can always be ended here, busy as the wizard is.
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buttons);
    kit::FlatButton::Options cancelOptions;
    cancelOptions.height = 44;
    cancelOptions.tone = kit::ButtonTone::secondary;
    auto *cancel = new kit::FlatButton(
        _t.ssoCancel, [this] { _c.cancelSso(); }, cancelOptions);
    cancel->setExpand(true);
    cancel->setObjectName(QStringLiteral("sso-cancel"));
    column->addWidget(cancel);
    return block;
}

void PhoneFirstOpenView::beginRecover()
{
    _recover = _c.accountRecover();
    connect(_recover.get(), &AccountRecoverController::changed, this, &PhoneFirstOpenView::recoverChanged);
    follow();
}

void PhoneFirstOpenView::recoverChanged()
{
    if (!_recover) return;
    if (_recover->takeDone()) {
        std::optional<KitInfo> kit = _recover->newKit();
        // Not deleted under the notice that ended it.
        _recover.release()->deleteLater();
        _c.startedOver(std::move(kit));
        follow();
        return;
    }
    follow();
}

void PhoneFirstOpenView::recoverOtherWay()
{
    if (!_recover || _recover->busy() || _recover->kitNotMade()) return;
    const QString email = _recover->email();
    _recover.release()->deleteLater();
    if (!email.isEmpty()) _c.setEmail(email);
    follow();
    cantSignIn();
}

void PhoneFirstOpenView::endRecover()
{
    if (!_recover) return;
    if (_recover->back()) return;
    const QString email = _recover->email();
    _recover.release()->deleteLater();
    _c.setEmail(email);
    follow();
}

QWidget *PhoneFirstOpenView::recoverStep()
{
    AccountRecoverController &r = *_recover;
    const StartOverTexts &t = startOverTexts(_language);
    std::vector<QWidget *> content;
    QString title = t.recoverTitle;
    QString description = t.recoverText;
    if (r.step() == AccountRecoverStep::form) {
        auto *email = field(QStringLiteral("recover-email"), t.emailHint, r.email(), false);
        connect(email, &kit::Field::changed, this, [this](const QString &v) { _recover->setEmail(v); });
        kit::Field::Options options;
        options.hint = t.kitHint;
        options.monospace = true;
        options.maxLines = 4;
        auto *kitField = new kit::Field(options);
        kitField->setObjectName(QStringLiteral("recover-kit"));
        {
            // Back from the code step: the text the kit was read from, as it was read.
            const QSignalBlocker quiet(kitField);
            kitField->setText(r.kitField().text());
        }
        connect(kitField, &kit::Field::changed, this, [this](const QString &v) { _recover->kitField().setText(v); });
        _parts.busyOff.push_back(kitField);
        _parts.kitHelp = text(t.kitSaved, 13, 400, &kit::T::textMuted, QStringLiteral("recover-kit-help"));
        _parts.kitProblem = text(QString(), 13, 500, &kit::T::danger, QStringLiteral("recover-kit-problem"));
        _parts.kitProblem->hide();
        auto *password = field(QStringLiteral("recover-password"), t.newPassword, QString(), true);
        connect(password, &kit::Field::changed, this, [this](const QString &v) { _recover->setPassword(v); });
        auto *repeat = field(QStringLiteral("recover-repeat"), t.repeat, QString(), true);
        connect(repeat, &kit::Field::changed, this, [this](const QString &v) { _recover->setRepeat(v); });
        connect(repeat, &kit::Field::submitted, this, [this] { _recover->submit(); });
        auto *problem = problemLine();
        // Once the new password is set without a new kit, the note tells what is left to do.
        if (r.kitNotMade()) kit::followTokens(problem, {{QPalette::WindowText, &kit::T::textMuted}});
        auto *otherWay = link(
            QStringLiteral("recover-other-way"), t.otherWay, [this] { recoverOtherWay(); }, true);
        if (r.kitNotMade()) {
            std::erase(_parts.busyOff, QPointer<QWidget>(otherWay));
            otherWay->setEnabled(false);
        }
        QWidget *note = nullptr;
        kit::ButtonFrame *main = nullptr;
        if (r.kitNotMade()) {
            main = primary(QStringLiteral("recover-continue"), t.next, [this] { _recover->continueWithoutKit(); });
        } else {
            // Centred, as every line of the first-open texts.
            note = text(t.recoverNext, 13, 400, &kit::T::textMuted, QStringLiteral("recover-next"));
            _parts.note = note;
            main = primary(QStringLiteral("recover-submit"), t.recoverSubmit, [this] { _recover->submit(); });
        }
        content = {email, kitField, _parts.kitHelp, _parts.kitProblem, nullptr, password, repeat, problem, otherWay,
                   note,  main};
    } else {
        title = t.codeTitle;
        description = t.codeSentStart + r.email() + t.codeSentKit;
        auto *code = field(QStringLiteral("recover-code"), t.codeHint, QString(), false, true);
        code->editor()->setMaxLength(7);
        connect(code, &kit::Field::changed, this, [this](const QString &v) { _recover->codeChanged(v); });
        _parts.busyOff.push_back(code);
        auto *problem = problemLine();
        auto *next = primary(QStringLiteral("recover-code-submit"), t.next, [this] { _recover->submit(); });
        auto *resend = link(QStringLiteral("recover-resend"), newCodeLabel(_language, r.resendWait()),
                            [this] { _recover->resendCode(); });
        _parts.resend = resend;
        content = {code, problem, next, resend};
    }
    return frame(
        QStringLiteral("account-recover-step"), title, description, [this] { endRecover(); }, content);
}

} // namespace enrolment
