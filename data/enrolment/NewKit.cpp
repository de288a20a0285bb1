#include "data/enrolment/NewKit.h"

#include "core_api/modules/Vault.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QDebug>

namespace enrolment {

namespace {

class CoreNewKitApi final : public NewKitApi {
public:
    QCoro::Task<MadeKit> create(QString password) override
    {
        const std::string typed = password.toStdString();
        const wire::NewKit made = co_await core::vault::vaultNewRecoveryKit(typed);
        co_return MadeKit{QString::fromStdString(made.secretKey), QString::fromStdString(made.recoveryCode)};
    }
    QCoro::Task<void> keep() override
    {
        try {
            co_await core::vault::keychainSecretKeyKeepOpen();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Secret Key not checked in the keychain: ") +
                    QString::fromUtf8(error.what());
        }
    }
    void seen() override
    {
        try {
            core::vault::vaultKitSeen();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Recovery kit not marked seen: ") + QString::fromUtf8(error.what());
        }
    }
};

constexpr l10n::TextRow newKitRows[] = {
    l10n::rowOf("title", l10n::shared::recoveryKit),
    {"back", "Account", "Cuenta", "Compte", "Account"},
    {"newKit", "Create a new kit", "Crear un kit nuevo", "Créer un nouveau kit", "Crea un nuovo kit"},
    {"pageFooter",
     "Your kit holds your Secret Key and your recovery code, and it is shown only when it is made. Lost it, or "
     "someone else saw it? Create a new one: the old kit and the old Secret Key stop working.",
     "Tu kit contiene tu Clave secreta y tu código de recuperación, y solo se muestra cuando se crea. ¿Lo perdiste o "
     "alguien más lo vio? Crea uno nuevo: el kit antiguo y la Clave secreta antigua dejan de funcionar.",
     "Votre kit contient votre Clé secrète et votre code de récupération, et il n’est affiché qu’au moment où il est "
     "créé. Vous l’avez perdu, ou quelqu’un d’autre l’a vu ? Créez-en un nouveau : l’ancien kit et l’ancienne Clé "
     "secrète cessent de fonctionner.",
     "Il kit contiene la tua Chiave segreta e il tuo codice di recupero, e viene mostrato solo quando viene creato. "
     "L’hai perso o qualcun altro l’ha visto? Creane uno nuovo: il vecchio kit e la vecchia Chiave segreta smettono "
     "di funzionare."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"sheetFooter",
     "Your other devices ask once for the new Secret Key: approve them from this device, or type it from the new kit.",
     "Tus otros dispositivos piden una vez la nueva Clave secreta: apruébalos desde este dispositivo o escríbela "
     "desde el kit nuevo.",
     "Vos autres appareils demandent une fois la nouvelle Clé secrète : approuvez-les depuis cet appareil, ou "
     "tapez-la depuis le nouveau kit.",
     "Gli altri dispositivi chiedono una volta la nuova Chiave segreta: approvali da questo dispositivo o digitala "
     "dal nuovo kit."},
    {"ownerReason", "create a new recovery kit", "crear un kit de recuperación nuevo",
     "créer un nouveau kit de récupération", "creare un nuovo kit di recupero"},
};

const l10n::TextTable &newKitTable()
{
    static const l10n::TextTable table(newKitRows);
    return table;
}

} // namespace

std::shared_ptr<NewKitApi> NewKitApi::core()
{
    static const auto api = std::make_shared<CoreNewKitApi>();
    return api;
}

NewKitTexts::NewKitTexts(QString language) : _language(l10n::TextTable::language(language)) { }

QString NewKitTexts::t(const char *key) const { return newKitTable().text(_language, QLatin1String(key)); }

} // namespace enrolment
