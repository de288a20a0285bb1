#include "data/enrolment/EnrolErrors.h"

#include <QStringList>

#include <array>

namespace enrolment {

namespace {

struct Texts {
    QString typo, otherAccount, gone, keyRequired, answered, network, notCode, general;
};

const Texts &textsOf(const QString &language)
{
    static const Texts en{
        QStringLiteral("This Secret Key has a typo. Check it against your recovery kit."),
        QStringLiteral("This Secret Key is for another account."),
        QStringLiteral("The request expired. Ask again."),
        QStringLiteral("To approve, this device needs your Secret Key. Type it from your recovery kit: it stays saved "
                       "here."),
        QStringLiteral("Another device already answered this request."),
        QStringLiteral("The server cannot be reached."),
        QStringLiteral("This is not a Quorvane device code."),
        QStringLiteral("The device could not be added. Try again."),
    };
    static const Texts es{
        QStringLiteral("Esta clave secreta tiene un error. Compárala con tu kit de recuperación."),
        QStringLiteral("Esta clave secreta es de otra cuenta."),
        QStringLiteral("La solicitud ha caducado. Vuelve a pedirla."),
        QStringLiteral("Para aprobar, este dispositivo necesita tu clave secreta. Escríbela desde tu kit de "
                       "recuperación: quedará guardada aquí."),
        QStringLiteral("Otro dispositivo ya ha respondido a esta solicitud."),
        QStringLiteral("No se puede contactar con el servidor."),
        QStringLiteral("Esto no es un código de dispositivo de Quorvane."),
        QStringLiteral("No se pudo añadir el dispositivo. Inténtalo de nuevo."),
    };
    static const Texts fr{
        QStringLiteral("Cette clé secrète contient une faute. Vérifiez-la avec votre kit de récupération."),
        QStringLiteral("Cette clé secrète est celle d'un autre compte."),
        QStringLiteral("La demande a expiré. Refaites-la."),
        QStringLiteral("Pour approuver, cet appareil a besoin de votre clé secrète. Saisissez-la depuis votre kit de "
                       "récupération : elle reste enregistrée ici."),
        QStringLiteral("Un autre appareil a déjà répondu à cette demande."),
        QStringLiteral("Le serveur est injoignable."),
        QStringLiteral("Ce n'est pas un code d'appareil Quorvane."),
        QStringLiteral("L'appareil n'a pas pu être ajouté. Réessayez."),
    };
    static const Texts it{
        QStringLiteral("Questa chiave segreta contiene un errore. Confrontala con il tuo kit di recupero."),
        QStringLiteral("Questa chiave segreta è di un altro account."),
        QStringLiteral("La richiesta è scaduta. Chiedi di nuovo."),
        QStringLiteral("Per approvare, questo dispositivo ha bisogno della tua chiave segreta. Scrivila dal tuo kit di "
                       "recupero: resta salvata qui."),
        QStringLiteral("Un altro dispositivo ha già risposto a questa richiesta."),
        QStringLiteral("Il server non è raggiungibile."),
        QStringLiteral("Questo non è un codice dispositivo di Quorvane."),
        QStringLiteral("Non è stato possibile aggiungere il dispositivo. Riprova."),
    };
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

} // namespace

std::optional<QString> refusalCode(const core::Failure &failure) { return failure.code(); }

std::optional<QString> refusalCode(const std::exception &error) { return core::refusalCode(error); }

std::optional<QString> secretKeyErrorText(const QString &language, const core::Failure &failure)
{
    const Texts &texts = textsOf(language);
    const QString code = refusalCode(failure).value_or(QString());
    if (code == QLatin1String("secret_key_invalid")) return texts.typo;
    if (code == QLatin1String("secret_key_other_account")) return texts.otherAccount;
    if (code == QLatin1String("enrolment_gone")) return texts.gone;
    return std::nullopt;
}

QString enrolErrorText(const QString &language, const core::Failure &failure)
{
    if (auto text = secretKeyErrorText(language, failure)) return *text;
    const Texts &texts = textsOf(language);
    const QString code = refusalCode(failure).value_or(QString());
    if (code == QLatin1String("secret_key_required")) return texts.keyRequired;
    if (code == QLatin1String("enrolment_state")) return texts.answered;
    if (code == QLatin1String("network")) return texts.network;
    if (code == QLatin1String("invalid_input")) return texts.notCode;
    return texts.general;
}

bool needsSecretKey(const core::Failure &failure) { return failure.codeIs({"secret_key_required"}); }

} // namespace enrolment
