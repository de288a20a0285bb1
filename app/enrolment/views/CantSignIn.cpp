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
    l10n::rowOf("kitLocal", l10n::shared::kitSavedVault),
    l10n::rowOf("kitAccount", l10n::shared::kitSavedAccount),
    {"neitherBoth", "I don't have either", "No tengo ninguno", "Je n'ai ni l'un ni l'autre", "Non ho nessuno dei due"},
    {"neitherKit", "I don't have my recovery kit", "No tengo mi kit de recuperación", "Je n'ai pas mon kit de récupération", "Non ho il mio kit di recupero"},
    {"neitherLocal", "Delete the vault on this device and start again. Its data can't be opened again.", "Borra la bóveda de este dispositivo y empieza de nuevo. Sus datos no se podrán volver a abrir.", "Supprimez le coffre de cet appareil et recommencez. Ses données ne pourront plus être ouvertes.", "Elimina la cassaforte da questo dispositivo e ricomincia. I suoi dati non si potranno più aprire."},
    {"neitherAccount", "Start over with a new vault. Your saved data can't be opened again.", "Empieza de nuevo con una bóveda nueva. Tus datos guardados no se podrán volver a abrir.", "Repartez avec un nouveau coffre. Vos données enregistrées ne pourront plus être ouvertes.", "Ricomincia con una nuova cassaforte. I dati salvati non si potranno più aprire."},
};
// clang-format on

constexpr char32_t kPhoneIcon = 0xe32c;   // Material Icons "smartphone"
constexpr char32_t kRestartIcon = 0xe5d5; // "refresh", the round arrow of starting again

} // namespace

QCoro::Task<std::optional<CantSignInWay>> askCantSignIn(QWidget *context, QString language, CantSignInChoices choices)
{
    static const l10n::TextTable table(cantRows);
    const auto t = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    std::vector<mobile::SheetAction> actions;
    const auto offer = [&actions](QString label, QString detail, const char *way, kit::AnyIcon::Source icon) {
        mobile::SheetAction action;
        action.label = std::move(label);
        action.detail = std::move(detail);
        action.value = QString::fromLatin1(way);
        action.key = QStringLiteral("cant-sign-in-") + QLatin1String(way);
        action.icon = std::move(icon);
        actions.push_back(std::move(action));
    };
    if (choices.device)
        offer(t("device"), t(choices.sendsSecretKey ? "deviceSends" : "deviceSignsIn"), "device", kPhoneIcon);
    if (choices.kit)
        offer(t("kit"), t(choices.localVault ? "kitLocal" : "kitAccount"), "kit", kit::QvGlyph::recoverykit);
    if (choices.neither) {
        offer(t(choices.device && choices.kit ? "neitherBoth" : "neitherKit"),
              t(choices.localVault ? "neitherLocal" : "neitherAccount"), "neither", kRestartIcon);
        actions.back().danger = true;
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
