#include "app/enrolment/views/CantSignIn.h"

#include "app/kit/QvGlyph.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/PhoneDialogs.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace enrolment {

namespace {

// clang-format off
constexpr l10n::TextRow cantRows[] = {
    l10n::rowOf("title", l10n::shared::cantSignIn),
    {"message", "What do you have?", "¿Qué tienes?", "Qu'avez-vous ?", "Che cosa hai?"},
    {"device", "I have another signed-in device", "Tengo otro dispositivo con sesión iniciada", "J'ai un autre appareil connecté", "Ho un altro dispositivo con accesso"},
    {"deviceSends", "Approve this device from there. It sends your Secret Key here.", "Aprueba este dispositivo desde allí. Te envía aquí tu clave secreta.", "Approuvez cet appareil depuis l'autre. Il envoie votre clé secrète ici.", "Approva questo dispositivo da lì. Ti invia qui la chiave segreta."},
    {"deviceSignsIn", "Approve this one from there. No password or code needed.", "Apruébalo desde allí. No hace falta contraseña ni código.", "Approuvez-le depuis l'autre. Ni mot de passe ni code requis.", "Approvalo da lì. Non servono password né codici."},
    l10n::rowOf("kit", l10n::shared::chooseKit),
    {"kitLocal", "You saved it as a PDF when you created this vault.", "La guardaste como PDF al crear esta bóveda.", "Vous l'avez enregistré en PDF en créant ce coffre.", "L'hai salvato come PDF quando hai creato questa cassaforte."},
    {"kitAccount", "You saved it as a PDF when you created your account.", "La guardaste como PDF al crear tu cuenta.", "Vous l'avez enregistré en PDF en créant votre compte.", "L'hai salvato come PDF quando hai creato il tuo account."},
    {"neitherBoth", "I don't have either", "No tengo ninguno", "Je n'ai ni l'un ni l'autre", "Non ho nessuno dei due"},
    {"neitherKit", "I don't have my recovery kit", "No tengo mi kit de recuperación", "Je n'ai pas mon kit de récupération", "Non ho il mio kit di recupero"},
    {"neitherLocal", "Delete the vault on this device and start again. Its data can't be opened again.", "Borra la bóveda de este dispositivo y empieza de nuevo. Sus datos no se podrán volver a abrir.", "Supprimez le coffre de cet appareil et recommencez. Ses données ne pourront plus être ouvertes.", "Elimina la cassaforte da questo dispositivo e ricomincia. I suoi dati non si potranno più aprire."},
    {"neitherAccount", "Start over with a new vault. Your saved data can't be opened again.", "Empieza de nuevo con una bóveda nueva. Tus datos guardados no se podrán volver a abrir.", "Repartez avec un nouveau coffre. Vos données enregistrées ne pourront plus être ouvertes.", "Ricomincia con una nuova cassaforte. I dati salvati non si potranno più aprire."},
};
// clang-format on

constexpr char32_t kPhoneIcon = 0xe32c;   // Material Icons "smartphone"
constexpr char32_t kRestartIcon = 0xe5d5; // "refresh", the round arrow of starting again

} // namespace

QCoro::Task<std::optional<CantSignInWay>> askCantSignIn(QWidget *context, QString language,
                                                         CantSignInChoices choices)
{
    static const l10n::TextTable table(cantRows);
    const auto t = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    std::vector<mobile::SheetAction> actions;
    if (choices.device) {
        mobile::SheetAction device;
        device.label = t("device");
        device.detail = t(choices.sendsSecretKey ? "deviceSends" : "deviceSignsIn");
        device.value = QStringLiteral("device");
        device.key = QStringLiteral("cant-sign-in-device");
        device.icon = kit::AnyIcon::Source(kPhoneIcon);
        actions.push_back(device);
    }
    if (choices.kit) {
        mobile::SheetAction kit;
        kit.label = t("kit");
        kit.detail = t(choices.localVault ? "kitLocal" : "kitAccount");
        kit.value = QStringLiteral("kit");
        kit.key = QStringLiteral("cant-sign-in-kit");
        kit.icon = kit::AnyIcon::Source(kit::QvGlyph::recoverykit);
        actions.push_back(kit);
    }
    if (choices.neither) {
        mobile::SheetAction neither;
        neither.label = t(choices.device && choices.kit ? "neitherBoth" : "neitherKit");
        neither.detail = t(choices.localVault ? "neitherLocal" : "neitherAccount");
        neither.value = QStringLiteral("neither");
        neither.key = QStringLiteral("cant-sign-in-neither");
        neither.icon = kit::AnyIcon::Source(kRestartIcon);
        neither.danger = true;
        actions.push_back(neither);
    }
    QCoro::Task<QVariant> chosen = mobile::PhoneDialogs::chooseAction(context, std::move(actions), t("title"),
                                                                      t("message"));
    const QString answer = (co_await std::move(chosen)).toString();
    if (answer == QLatin1String("device")) co_return CantSignInWay::device;
    if (answer == QLatin1String("kit")) co_return CantSignInWay::kit;
    if (answer == QLatin1String("neither")) co_return CantSignInWay::neither;
    co_return std::nullopt;
}

} // namespace enrolment
