#include "data/enrolment/KitTexts.h"

namespace enrolment {

namespace {

KitTexts english()
{
    return {
        .language = QStringLiteral("en"),
        .saveTitle = QStringLiteral("Save your recovery kit"),
        .saveText = QStringLiteral("You need it if you forget the password or lose all your devices."),
        .cardTitle = QStringLiteral("Quorvane recovery kit"),
        .email = QStringLiteral("Email"),
        .server = QStringLiteral("Sync server"),
        .secretKey = QStringLiteral("Secret Key"),
        .recoveryCode = QStringLiteral("Recovery code"),
        .keepAway = QStringLiteral("Save it or print it. Keep it away from this device."),
        .saveFailed = QStringLiteral("The kit could not be saved. Try again, or copy it."),
        .saveKit = QStringLiteral("Save kit"),
        .continueLabel = QStringLiteral("Continue"),
        .copyInstead = QStringLiteral("Copy instead"),
        .copyKit = QStringLiteral("Copy kit"),
        .copied = QStringLiteral("Copied"),
        .documentTitle = QStringLiteral("Quorvane Recovery Kit"),
        .heading = QStringLiteral("Quorvane recovery kit"),
        .madeOn = QStringLiteral("Made on {date}"),
        .vaultPassword = QStringLiteral("Vault password"),
        .yourVault = QStringLiteral("Your vault"),
        .passwordHint = QStringLiteral("Write it here by hand, or leave it blank."),
        .noteSecretKey = QStringLiteral("With your vault password, the Secret Key opens your vault on a new device."),
        .noteRecovery = QStringLiteral("The recovery code lets you choose a new vault password if you forget it."),
        .warning = QStringLiteral("Print it or keep it somewhere safe, away from your devices. Anyone with this kit "
                                  "and your vault password can open your vault."),
    };
}

KitTexts spanish()
{
    return {
        .language = QStringLiteral("es"),
        .saveTitle = QStringLiteral("Guarda tu kit de recuperación"),
        .saveText = QStringLiteral("Lo necesitas si olvidas la contraseña o pierdes todos tus dispositivos."),
        .cardTitle = QStringLiteral("Kit de recuperación de Quorvane"),
        .email = QStringLiteral("Correo electrónico"),
        .server = QStringLiteral("Servidor de sincronización"),
        .secretKey = QStringLiteral("Clave secreta"),
        .recoveryCode = QStringLiteral("Código de recuperación"),
        .keepAway = QStringLiteral("Guárdalo o imprímelo. Mantenlo lejos de este dispositivo."),
        .saveFailed = QStringLiteral("No se pudo guardar el kit. Inténtalo de nuevo o cópialo."),
        .saveKit = QStringLiteral("Guardar kit"),
        .continueLabel = QStringLiteral("Continuar"),
        .copyInstead = QStringLiteral("Copiar en su lugar"),
        .copyKit = QStringLiteral("Copiar kit"),
        .copied = QStringLiteral("Copiado"),
        .documentTitle = QStringLiteral("Kit de recuperación Quorvane"),
        .heading = QStringLiteral("Kit de recuperación de Quorvane"),
        .madeOn = QStringLiteral("Creado el {date}"),
        .vaultPassword = QStringLiteral("Contraseña de la bóveda"),
        .yourVault = QStringLiteral("Tu bóveda"),
        .passwordHint = QStringLiteral("Escríbela aquí a mano o déjalo en blanco."),
        .noteSecretKey = QStringLiteral(
            "Con la contraseña de tu bóveda, la clave secreta abre tu bóveda en un dispositivo nuevo."),
        .noteRecovery = QStringLiteral(
            "El código de recuperación te permite elegir una nueva contraseña si olvidas la tuya."),
        .warning = QStringLiteral("Imprímelo o guárdalo en un lugar seguro, lejos de tus dispositivos. Cualquiera con "
                                  "este kit y la contraseña de tu bóveda puede abrirla."),
    };
}

KitTexts french()
{
    return {
        .language = QStringLiteral("fr"),
        .saveTitle = QStringLiteral("Enregistrez votre kit de récupération"),
        .saveText = QStringLiteral("Il vous servira si vous oubliez le mot de passe ou perdez tous vos appareils."),
        .cardTitle = QStringLiteral("Kit de récupération Quorvane"),
        .email = QStringLiteral("E-mail"),
        .server = QStringLiteral("Serveur de synchronisation"),
        .secretKey = QStringLiteral("Clé secrète"),
        .recoveryCode = QStringLiteral("Code de récupération"),
        .keepAway = QStringLiteral("Enregistrez-le ou imprimez-le. Gardez-le loin de cet appareil."),
        .saveFailed = QStringLiteral("Le kit n'a pas pu être enregistré. Réessayez, ou copiez-le."),
        .saveKit = QStringLiteral("Enregistrer le kit"),
        .continueLabel = QStringLiteral("Continuer"),
        .copyInstead = QStringLiteral("Copier plutôt"),
        .copyKit = QStringLiteral("Copier le kit"),
        .copied = QStringLiteral("Copié"),
        .documentTitle = QStringLiteral("Kit de Récupération Quorvane"),
        .heading = QStringLiteral("Kit de récupération Quorvane"),
        .madeOn = QStringLiteral("Créé le {date}"),
        .vaultPassword = QStringLiteral("Mot de passe du coffre"),
        .yourVault = QStringLiteral("Votre coffre"),
        .passwordHint = QStringLiteral("Écrivez-le ici à la main, ou laissez vide."),
        .noteSecretKey = QStringLiteral(
            "Avec le mot de passe du coffre, la clé secrète ouvre votre coffre sur un nouvel appareil."),
        .noteRecovery = QStringLiteral(
            "Le code de récupération vous permet de choisir un nouveau mot de passe si vous l'oubliez."),
        .warning = QStringLiteral("Imprimez-le ou gardez-le en lieu sûr, loin de vos appareils. Quiconque a ce kit et "
                                  "le mot de passe du coffre peut ouvrir votre coffre."),
    };
}

KitTexts italian()
{
    return {
        .language = QStringLiteral("it"),
        .saveTitle = QStringLiteral("Salva il tuo kit di recupero"),
        .saveText = QStringLiteral("Ti serve se dimentichi la password o perdi tutti i tuoi dispositivi."),
        .cardTitle = QStringLiteral("Kit di recupero di Quorvane"),
        .email = QStringLiteral("Email"),
        .server = QStringLiteral("Server di sincronizzazione"),
        .secretKey = QStringLiteral("Chiave segreta"),
        .recoveryCode = QStringLiteral("Codice di recupero"),
        .keepAway = QStringLiteral("Salvalo o stampalo. Tienilo lontano da questo dispositivo."),
        .saveFailed = QStringLiteral("Non è stato possibile salvare il kit. Riprova, oppure copialo."),
        .saveKit = QStringLiteral("Salva kit"),
        .continueLabel = QStringLiteral("Continua"),
        .copyInstead = QStringLiteral("Copia invece"),
        .copyKit = QStringLiteral("Copia kit"),
        .copied = QStringLiteral("Copiato"),
        .documentTitle = QStringLiteral("Kit di recupero Quorvane"),
        .heading = QStringLiteral("Kit di recupero di Quorvane"),
        .madeOn = QStringLiteral("Creato il {date}"),
        .vaultPassword = QStringLiteral("Password del vault"),
        .yourVault = QStringLiteral("Il tuo vault"),
        .passwordHint = QStringLiteral("Scrivila qui a mano, o lascia vuoto."),
        .noteSecretKey = QStringLiteral(
            "Con la password del vault, la chiave segreta apre il tuo vault su un nuovo dispositivo."),
        .noteRecovery = QStringLiteral(
            "Il codice di recupero ti permette di scegliere una nuova password se la dimentichi."),
        .warning = QStringLiteral("Stampalo o conservalo in un luogo sicuro, lontano dai tuoi dispositivi. Chiunque "
                                  "abbia questo kit e la password del vault può aprire il tuo vault."),
    };
}

} // namespace

const KitTexts &KitTexts::of(const QString &language)
{
    static const KitTexts en = english(), es = spanish(), fr = french(), it = italian();
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

} // namespace enrolment
