#include "mobile/account/PhoneDeviceSignInSection.h"

#include "app/enrolment/service/FirstOpenTexts.h"
#include "data/enrolment/DeviceSignIn.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace mobile::accountpage {

namespace {

struct Texts {
    QString title, detail, passwordTitle, passwordHint, turnOn, cancel, reason;
};

const Texts &textsOf(const QString &language)
{
    static const Texts en{
        QStringLiteral("Sign in with another device"),
        QStringLiteral("A new device can sign in without a password when one of your devices approves it. Applies to "
                       "all your devices."),
        QStringLiteral("Enter your vault password to turn it on"),
        QStringLiteral("Vault password"),
        QStringLiteral("Turn on"),
        QStringLiteral("Cancel"),
        QStringLiteral("change how new devices sign in")};
    static const Texts es{
        QStringLiteral("Iniciar sesión con otro dispositivo"),
        QStringLiteral("Un dispositivo nuevo puede iniciar sesión sin contraseña cuando uno de tus dispositivos lo "
                       "aprueba. Se aplica a todos tus dispositivos."),
        QStringLiteral("Escribe la contraseña de tu bóveda para activarlo"),
        QStringLiteral("Contraseña de la bóveda"),
        QStringLiteral("Activar"),
        QStringLiteral("Cancelar"),
        QStringLiteral("cambiar cómo inician sesión los dispositivos nuevos")};
    static const Texts fr{
        QStringLiteral("Se connecter avec un autre appareil"),
        QStringLiteral("Un nouvel appareil peut se connecter sans mot de passe quand l’un de vos appareils "
                       "l’approuve. S’applique à tous vos appareils."),
        QStringLiteral("Saisissez le mot de passe de votre coffre pour l’activer"),
        QStringLiteral("Mot de passe du coffre"),
        QStringLiteral("Activer"),
        QStringLiteral("Annuler"),
        QStringLiteral("changer la connexion des nouveaux appareils")};
    static const Texts it{
        QStringLiteral("Accedi con un altro dispositivo"),
        QStringLiteral("Un nuovo dispositivo può accedere senza password quando uno dei tuoi dispositivi lo approva. "
                       "Vale per tutti i tuoi dispositivi."),
        QStringLiteral("Inserisci la password della cassaforte per attivarlo"),
        QStringLiteral("Password della cassaforte"),
        QStringLiteral("Attiva"),
        QStringLiteral("Annulla"),
        QStringLiteral("cambiare come accedono i nuovi dispositivi")};
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

} // namespace

QCoro::Task<std::optional<QString>> askVaultPassword(QWidget *context, QString language)
{
    const Texts &t = textsOf(language);
    auto *alert = new TextAlert(t.passwordTitle, t.passwordHint, QString(), t.turnOn);
    alert->setObjectName(QStringLiteral("device-sign-in-password"));
    QPointer<QLineEdit> field = alert->field();
    field->setObjectName(QStringLiteral("device-sign-in-password-field"));
    field->setAccessibleName(t.passwordHint);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // A stray tap beside the field must not throw the typed password away.
    QPointer<PhoneOverlay> overlay = PhoneOverlay::open(context, alert, PhoneOverlay::Placement::centre, false, true);
    if (!overlay) co_return std::nullopt;
    overlay->setEnterAction([alert] { alert->submit(); });
    field->setFocus(Qt::OtherFocusReason);
    QVariant value;
    if (!overlay->isFinished()) value = co_await qCoro(overlay.data(), &PhoneOverlay::finished);
    if (field) field->clear();
    if (!value.isValid()) co_return std::nullopt;
    QString typed = value.toString();
    co_return typed;
}

PhoneDeviceSignInSection::PhoneDeviceSignInSection(QString language,
                                                   std::shared_ptr<enrolment::DeviceSignInSetting> setting,
                                                   enrolment::OwnerAsk owner, QWidget *parent)
    : QWidget(parent), _language(std::move(language)), _setting(std::move(setting)), _owner(std::move(owner))
{
    setObjectName(QStringLiteral("device-sign-in-section"));
    if (!_setting) _setting = std::make_shared<enrolment::DeviceSignInSetting>();
    if (auto *checks = ownerChecks().get(); !_owner && checks) _owner = checks->over(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(_setting.get(), &enrolment::DeviceSignInSetting::changed, this, [this] { rebuild(); });
    rebuild();
    _setting->load();
}

PhoneDeviceSignInSection::~PhoneDeviceSignInSection() = default;

QString PhoneDeviceSignInSection::errorText() const
{
    return _setting->error().isEmpty() ? QString() : enrolment::signInErrorText(_language, _setting->error());
}

void PhoneDeviceSignInSection::rebuild()
{
    const Texts &t = textsOf(_language);
    const std::optional<bool> value = _setting->value();
    const bool usable = value.has_value() && !_setting->busy();
    if (_section) {
        layout()->removeWidget(_section);
        _section->deleteLater();
    }
    QPointer<PhoneDeviceSignInSection> self(this);
    // Shown on (and still) while the value is loading or could not be read.
    auto *toggle = new HapticSwitch(
        value.value_or(true),
        [self](bool on) {
            if (self) self->toggled(on);
        },
        Ws::switchOn.resolve(nullptr), QStringLiteral("device-sign-in-switch"));
    toggle->setAccessibleName(t.title);
    toggle->setEnabled(usable);
    _switch = toggle;
    ValueRow::Options row;
    row.subtitle = t.detail;
    row.chevron = false;
    row.trailing = toggle;
    row.key = QStringLiteral("device-sign-in-row");
    Section::Options look;
    look.footer = errorText();
    look.footerIsError = true;
    _section = new Section({new ValueRow(t.title, row)}, look);
    layout()->addWidget(_section);
}

QCoro::Task<void> PhoneDeviceSignInSection::toggled(bool on)
{
    const Texts &t = textsOf(_language);
    QPointer<PhoneDeviceSignInSection> self(this);
    const QString language = _language;
    const auto password = [self, language]() -> QCoro::Task<std::optional<QString>> {
        if (!self) co_return std::nullopt;
        QCoro::Task<std::optional<QString>> asking = askVaultPassword(self, language);
        co_return co_await std::move(asking);
    };
    const std::shared_ptr<enrolment::DeviceSignInSetting> setting = _setting;
    const QString cancel = t.cancel, reason = t.reason;
    QCoro::Task<bool> changing = setting->change(on, password, _owner, cancel, reason);
    co_await std::move(changing);
    if (self) self->rebuild();
}

} // namespace mobile::accountpage
