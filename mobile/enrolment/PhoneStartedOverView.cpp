#include "mobile/enrolment/PhoneStartedOverView.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneOverlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <array>

namespace enrolment {

namespace {

struct StartedOverTexts {
    QString title, textRestorable, until, textGone, restore, itWasMe, later, signIn;
    QString pwText, pwHint, cancel;
    QString restoreAsk, restoreAskText, leaveAsk, leaveAskText, leaveOk;
    QString errPassword, errNetwork, errUnauthorized, errRate, errOther;
    QString toast, reason, loading;
};

namespace {

// clang-format off
constexpr l10n::TextRow startedOverRows[] = {
    {"title", "Your account has a new vault", "Tu cuenta tiene una bóveda nueva", "Votre compte a un nouveau coffre", "Il tuo account ha una nuova cassaforte"},
    {"textRestorable", "Your account started over with a new vault on %1. If it was not you, restore your vault.", "Tu cuenta empezó de nuevo con una bóveda nueva el %1. Si no fuiste tú, restaura tu bóveda.", "Votre compte est reparti de zéro avec un nouveau coffre le %1. Si ce n'était pas vous, restaurez votre coffre.", "Il tuo account è ripartito da zero con una nuova cassaforte il %1. Se non sei stato tu, ripristina la tua cassaforte."},
    {"until", "You can restore it until %1.", "Puedes restaurarla hasta el %1.", "Vous pouvez le restaurer jusqu'au %1.", "Puoi ripristinarla fino al %1."},
    l10n::rowOf("textGone", l10n::shared::textGone),
    {"restore", "Restore my vault", "Restaurar mi bóveda", "Restaurer mon coffre", "Ripristina la mia cassaforte"},
    {"itWasMe", "It was me", "Fui yo", "C'était moi", "Sono stato io"},
    {"later", "Not now", "Ahora no", "Pas maintenant", "Non ora"},
    l10n::rowOf("signIn", l10n::shared::signInTitle),
    l10n::rowOf("pwText", l10n::shared::existingText),
    l10n::rowOf("pwHint", l10n::shared::vaultPassword),
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"restoreAsk", "Restore your previous vault?", "¿Restaurar tu bóveda anterior?", "Restaurer votre ancien coffre ?", "Ripristinare la cassaforte precedente?"},
    {"restoreAskText", "Your vault comes back as it was, on all your devices. The new vault and the devices signed in to it are removed.", "Tu bóveda vuelve tal como estaba, en todos tus dispositivos. Se eliminan la bóveda nueva y los dispositivos conectados a ella.", "Votre coffre revient tel qu'il était, sur tous vos appareils. Le nouveau coffre et les appareils qui y sont connectés sont supprimés.", "La cassaforte torna com'era, su tutti i tuoi dispositivi. La nuova cassaforte e i dispositivi collegati a essa vengono rimossi."},
    {"leaveAsk", "Remove the previous vault from this device?", "¿Quitar la bóveda anterior de este dispositivo?", "Retirer l'ancien coffre de cet appareil ?", "Rimuovere la cassaforte precedente da questo dispositivo?"},
    {"leaveAskText", "The previous vault is deleted from this device, then you sign in to the new one. Copy anything you still need from it first.", "La bóveda anterior se borra de este dispositivo y luego inicias sesión en la nueva. Copia antes lo que aún necesites de ella.", "L'ancien coffre est supprimé de cet appareil, puis vous vous connectez au nouveau. Copiez d'abord ce dont vous avez encore besoin.", "La cassaforte precedente viene eliminata da questo dispositivo, poi accedi a quella nuova. Copia prima ciò che ti serve ancora."},
    {"leaveOk", "Remove and sign in", "Quitar e iniciar sesión", "Retirer et se connecter", "Rimuovi e accedi"},
    l10n::rowOf("errPassword", l10n::shared::pWrongVault),
    l10n::rowOf("errNetwork", l10n::shared::unreachable),
    l10n::rowOf("errUnauthorized", l10n::shared::unauthorized),
    {"errRate", "Too many attempts. Try again later.", "Demasiados intentos. Inténtalo más tarde.", "Trop de tentatives. Réessayez plus tard.", "Troppi tentativi. Riprova più tardi."},
    l10n::rowOf("errOther", l10n::shared::generic),
    {"toast", "Your vault is back. Change your email password and turn on two-factor authentication.", "Tu bóveda ha vuelto. Cambia la contraseña de tu correo y activa la verificación en dos pasos.", "Votre coffre est de retour. Changez le mot de passe de votre messagerie et activez la double authentification.", "La tua cassaforte è tornata. Cambia la password della tua email e attiva l'autenticazione a due fattori."},
    {"reason", "restore your previous vault", "restaurar tu bóveda anterior", "restaurer votre ancien coffre", "ripristinare la cassaforte precedente"},
    {"loading", "Loading…", "Cargando…", "Chargement…", "Caricamento…"},
};
// clang-format on

StartedOverTexts filledStartedOverTexts(const QString &language)
{
    static const l10n::TextTable table(startedOverRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    StartedOverTexts t;
    t.title = text("title");
    t.textRestorable = text("textRestorable");
    t.until = text("until");
    t.textGone = text("textGone");
    t.restore = text("restore");
    t.itWasMe = text("itWasMe");
    t.later = text("later");
    t.signIn = text("signIn");
    t.pwText = text("pwText");
    t.pwHint = text("pwHint");
    t.cancel = text("cancel");
    t.restoreAsk = text("restoreAsk");
    t.restoreAskText = text("restoreAskText");
    t.leaveAsk = text("leaveAsk");
    t.leaveAskText = text("leaveAskText");
    t.leaveOk = text("leaveOk");
    t.errPassword = text("errPassword");
    t.errNetwork = text("errNetwork");
    t.errUnauthorized = text("errUnauthorized");
    t.errRate = text("errRate");
    t.errOther = text("errOther");
    t.toast = text("toast");
    t.reason = text("reason");
    t.loading = text("loading");
    return t;
}

} // namespace

const StartedOverTexts &startedOverTextsOf(const QString &language)
{
    static const std::array<StartedOverTexts, 4> all = {
        filledStartedOverTexts(QStringLiteral("en")), filledStartedOverTexts(QStringLiteral("es")),
        filledStartedOverTexts(QStringLiteral("fr")), filledStartedOverTexts(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

QLabel *startedOverLabel(int pixelSize, int weight, kit::ColourRole colour, const QString &key)
{
    auto *label = new QLabel;
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setObjectName(key);
    kit::followTokens(label, {{QPalette::WindowText, colour}});
    return label;
}

// The locale's short date and its own clock.
QString startedOverTime(const QDateTime &at, const QString &language)
{
    const QLocale locale(language);
    return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
        locale.toString(at.time(), QLocale::ShortFormat);
}

// The two questions, made outside the coroutines that ask them.
mobile::AlertBox *restoreAlert(const StartedOverTexts &t)
{
    auto *alert = new mobile::AlertBox(
        t.restoreAsk, t.restoreAskText,
        {mobile::AlertAction::closingWith(t.cancel, false, QStringLiteral("started-over-restore-cancel")),
         mobile::AlertAction::closingWith(t.restore, true, QStringLiteral("started-over-restore-ok"), true)});
    alert->setObjectName(QStringLiteral("started-over-restore-confirm"));
    return alert;
}

mobile::AlertBox *leaveAlert(const StartedOverTexts &t)
{
    auto *alert = new mobile::AlertBox(
        t.leaveAsk, t.leaveAskText,
        {mobile::AlertAction::closingWith(t.cancel, false, QStringLiteral("started-over-leave-cancel"), true),
         mobile::AlertAction::closingWith(t.leaveOk, true, QStringLiteral("started-over-leave-ok"), false, true)});
    alert->setObjectName(QStringLiteral("started-over-leave-confirm"));
    return alert;
}

} // namespace

QString startedOverRestoredToast(const QString &language) { return startedOverTextsOf(language).toast; }

PhoneStartedOverView::PhoneStartedOverView(std::unique_ptr<StartedOverController> controller, OwnerAsk owner,
                                           QString language, QWidget *parent)
    : QWidget(parent), _c(std::move(controller)), _owner(std::move(owner)), _language(std::move(language))
{
    setObjectName(QStringLiteral("started-over"));
    const StartedOverTexts &t = startedOverTextsOf(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(10);
    _loading = startedOverLabel(14, 400, &kit::T::textMuted, QStringLiteral("started-over-loading"));
    _loading->setText(t.loading);
    column->addWidget(_loading);
    _icon = startedOverLabel(44, 400, &kit::T::amber, QStringLiteral("started-over-icon"));
    column->addWidget(_icon);
    _title = startedOverLabel(20, 700, &kit::T::text, QStringLiteral("started-over-title"));
    column->addWidget(_title);
    _text = startedOverLabel(14, 400, &kit::T::textMuted, QStringLiteral("started-over-text"));
    column->addWidget(_text);
    _until = startedOverLabel(13, 500, &kit::T::text, QStringLiteral("started-over-until"));
    column->addWidget(_until);
    kit::Field::Options options;
    options.hint = t.pwHint;
    options.secret = true;
    _password = new kit::Field(options);
    _password->setObjectName(QStringLiteral("started-over-password"));
    connect(_password, &kit::Field::submitted, this, [this] { restoreWithPassword(); });
    column->addWidget(_password);
    _error = startedOverLabel(13, 500, &kit::T::danger, QStringLiteral("started-over-error"));
    column->addWidget(_error);
    const auto wide = [column](kit::ButtonFrame *button, const char *key) {
        button->setObjectName(QString::fromLatin1(key));
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(button);
    };
    _restore = new kit::PrimaryButton(t.restore, [this] { askRestore(); });
    wide(_restore, "started-over-restore");
    _itWasMe = new kit::FlatButton(
        t.itWasMe, [this] { askLeave(); }, kit::FlatButton::tinted(&kit::T::amber));
    wide(_itWasMe, "started-over-it-was-me");
    _signIn = new kit::PrimaryButton(t.signIn, [this] { askLeave(); });
    wide(_signIn, "started-over-sign-in");
    _passwordSubmit = new kit::PrimaryButton(t.restore, [this] { restoreWithPassword(); });
    wide(_passwordSubmit, "started-over-password-submit");
    _passwordCancel = new kit::FlatButton(t.cancel, [this] {
        _password->setText(QString());
        _c->backToNotice();
    });
    _passwordCancel->setObjectName(QStringLiteral("started-over-password-cancel"));
    column->addWidget(_passwordCancel, 0, Qt::AlignHCenter);
    _later = new kit::FlatButton(t.later, [this] { Q_EMIT closeWith(false); });
    _later->setObjectName(QStringLiteral("started-over-later"));
    column->addWidget(_later, 0, Qt::AlignHCenter);
    connect(_c.get(), &StartedOverController::changed, this, &PhoneStartedOverView::refresh);
    refresh();
}

PhoneStartedOverView::~PhoneStartedOverView() { _password->setText(QString()); }

void PhoneStartedOverView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loaded) return;
    _loaded = true;
    _c->load();
}

void PhoneStartedOverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(path, kit::T::sheet());
}

QString PhoneStartedOverView::errorText() const { return _error->text(); }

void PhoneStartedOverView::refresh()
{
    const StartedOverTexts &t = startedOverTextsOf(_language);
    const StartedOverController &c = *_c;
    const bool loading = c.loading();
    const StartedOverStep step = c.step();
    const bool notice = !loading && step == StartedOverStep::notice;
    const bool restorable = notice && c.restorable();
    const bool password = !loading && step == StartedOverStep::password;
    const bool restored = step == StartedOverStep::restored;
    _loading->setVisible(loading && !restored);
    _icon->setVisible(!loading || restored);
    _icon->setText(restored       ? QString::fromUtf8("\u2714")
                       : password ? QString::fromUtf8("\U0001F512")
                                  : QString::fromUtf8("\u26A0"));
    _title->setVisible(notice || password);
    _title->setText(password ? t.restore : t.title);
    _text->setVisible(notice || password);
    if (password) _text->setText(t.pwText);
    else if (restorable && c.startedAt())
        _text->setText(t.textRestorable.arg(startedOverTime(*c.startedAt(), _language)));
    else _text->setText(t.textGone);
    _until->setVisible(restorable && c.restoreUntil());
    if (c.restoreUntil()) _until->setText(t.until.arg(startedOverTime(*c.restoreUntil(), _language)));
    _password->setVisible(password);
    QString error;
    if (c.error() && *c.error() != QLatin1String("start_over_not_restorable")) {
        const QString &code = *c.error();
        if (code == QLatin1String("password")) error = t.errPassword;
        else if (code == QLatin1String("network")) error = t.errNetwork;
        else if (code == QLatin1String("unauthorized")) error = t.errUnauthorized;
        else if (code == QLatin1String("rate_limited")) error = t.errRate;
        else error = t.errOther;
    }
    _error->setText(error);
    _error->setVisible(!error.isEmpty() && (notice || password));
    _password->setError(password && !error.isEmpty() ? QStringLiteral(" ") : QString());
    const bool busy = c.busy();
    _restore->setVisible(restorable);
    _restore->setBusy(busy);
    _restore->setEnabled(!busy);
    _itWasMe->setVisible(restorable);
    _itWasMe->setEnabled(!busy);
    _signIn->setVisible(notice && !restorable);
    _signIn->setBusy(busy);
    _signIn->setEnabled(!busy);
    _passwordSubmit->setVisible(password);
    _passwordSubmit->setBusy(busy);
    _passwordSubmit->setEnabled(!busy);
    _passwordCancel->setVisible(password);
    _passwordCancel->setEnabled(!busy);
    _later->setVisible(notice);
    _later->setEnabled(!busy);
    if (password && !_password->editor()->hasFocus()) _password->editor()->setFocus();
    if (auto *overlay = mobile::PhoneOverlay::of(this)) overlay->refit();
    if (restored && !_closing) {
        _closing = true;
        QPointer<PhoneStartedOverView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) Q_EMIT self->closeWith(true);
        });
    }
}

QCoro::Task<void> PhoneStartedOverView::askRestore()
{
    QPointer<PhoneStartedOverView> self(this);
    const StartedOverTexts &t = startedOverTextsOf(_language);
    QCoro::Task<QVariant> asked = mobile::PhoneDialogs::openAlert(this, restoreAlert(t));
    const QVariant answer = co_await std::move(asked);
    if (!self || !answer.toBool()) co_return;
    QCoro::Task<void> restoring = _c->restore(_owner, t.cancel, t.reason);
    co_await std::move(restoring);
}

QCoro::Task<void> PhoneStartedOverView::restoreWithPassword()
{
    const QString typed = _password->text();
    QCoro::Task<void> restoring = _c->restoreWithPassword(typed);
    co_await std::move(restoring);
}

QCoro::Task<void> PhoneStartedOverView::askLeave()
{
    QPointer<PhoneStartedOverView> self(this);
    const StartedOverTexts &t = startedOverTextsOf(_language);
    QCoro::Task<QVariant> asked = mobile::PhoneDialogs::openAlert(this, leaveAlert(t));
    const QVariant answer = co_await std::move(asked);
    if (!self || !answer.toBool()) co_return;
    QCoro::Task<void> leaving = _c->signInAgain();
    co_await std::move(leaving);
}

QCoro::Task<bool> showPhoneStartedOverPage(QWidget *context, std::function<QCoro::Task<void>()> signInAgain,
                                           std::function<void()> restartSync, OwnerAsk owner, QString language,
                                           std::shared_ptr<StartedOverApi> api)
{
    auto controller = std::make_unique<StartedOverController>(std::move(restartSync), std::move(signInAgain),
                                                              std::move(api));
    auto *view = new PhoneStartedOverView(std::move(controller), std::move(owner), language);
    QWidget *window = context ? context->window() : nullptr;
    const bool wide = window && window->width() >= 600;
    view->setFixedWidth(wide ? 460 : std::min(460, window ? window->width() : 460));
    mobile::PhoneOverlay *overlay = mobile::PhoneOverlay::open(
        context, view, wide ? mobile::PhoneOverlay::Placement::centre : mobile::PhoneOverlay::Placement::bottom, true);
    if (!overlay) co_return false;
    QPointer<mobile::PhoneOverlay> guard(overlay);
    QObject::connect(view, &PhoneStartedOverView::closeWith, overlay, [guard](bool restored) {
        if (guard) guard->finish(restored);
    });
    const QVariant value = co_await qCoro(overlay, &mobile::PhoneOverlay::finished);
    co_return value.isValid() && value.toBool();
}

} // namespace enrolment
