#include "app/shell/RootTexts.h"

#include "data/LanguageSettings.h"
#include "l10n/Language.h"

#include <QLocale>

namespace shell {

namespace {

RootTexts english()
{
    return {
        .welcomeTitle = QStringLiteral("Welcome to Quorvane"),
        .tagline = QStringLiteral("Servers, keys and commands, encrypted and synced across your devices."),
        .createLocal = QStringLiteral("Create a vault on this device"),
        .noAccount = QStringLiteral("Accounts, sign-in and sync across devices are not in this version yet. Your "
                                    "vault stays on this device."),
        .createTitle = QStringLiteral("Create your vault"),
        .createText = QStringLiteral("The password opens your vault on this device. It cannot be reset: keep it, and "
                                     "keep the recovery kit shown next."),
        .passwordHint = QStringLiteral("Vault password"),
        .repeatHint = QStringLiteral("Repeat the password"),
        .createVault = QStringLiteral("Create vault"),
        .back = QStringLiteral("Back"),
        .choosePassword = QStringLiteral("Choose a password for the vault."),
        .passwordsDiffer = QStringLiteral("The two passwords differ."),
        .tooWeak = QStringLiteral("This password is too weak. Use a longer one or a few unrelated words."),
        .unlockTitle = QStringLiteral("Unlock your vault"),
        .unlockText = QStringLiteral("Enter the password of the vault on this device."),
        .unlock = QStringLiteral("Unlock"),
        .enterPassword = QStringLiteral("Enter the vault password."),
        .lockedTitle = QStringLiteral("Quorvane is locked"),
        .lockedText = QStringLiteral("Your sessions keep running and stay hidden until you unlock."),
        .accountDeleted = QStringLiteral("Account deleted"),
        .accountDeletedText = QStringLiteral(
            "Your vault stays on this device. To go on, create an account or sign in."),
        .ok = QStringLiteral("OK"),
        .notWrittenTitle = QStringLiteral("Changes not written"),
        .notWrittenText = QStringLiteral(
            "The last changes could not be written to the vault. Quit anyway and lose them?"),
        .quitAnyway = QStringLiteral("Quit anyway"),
        .startWaiting = QStringLiteral("Waiting for the system keyring…"),
        .startWaitingText = QStringLiteral("If your desktop asks for the keyring’s password, enter it there to go on."),
    };
}

RootTexts spanish()
{
    return {
        .welcomeTitle = QStringLiteral("Bienvenido a Quorvane"),
        .tagline = QStringLiteral("Servidores, claves y comandos, cifrados y sincronizados en todos tus dispositivos."),
        .createLocal = QStringLiteral("Crear una bóveda en este dispositivo"),
        .noAccount = QStringLiteral("Las cuentas, el inicio de sesión y la sincronización entre dispositivos aún no "
                                    "están en esta versión. Tu bóveda se queda en este dispositivo."),
        .createTitle = QStringLiteral("Crea tu bóveda"),
        .createText = QStringLiteral("La contraseña abre tu bóveda en este dispositivo. No se puede restablecer: "
                                     "guárdala, y guarda el kit de recuperación que se muestra a continuación."),
        .passwordHint = QStringLiteral("Contraseña de la bóveda"),
        .repeatHint = QStringLiteral("Repite la contraseña"),
        .createVault = QStringLiteral("Crear bóveda"),
        .back = QStringLiteral("Atrás"),
        .choosePassword = QStringLiteral("Elige una contraseña para la bóveda."),
        .passwordsDiffer = QStringLiteral("Las dos contraseñas no coinciden."),
        .tooWeak = QStringLiteral(
            "Esta contraseña es demasiado débil. Usa una más larga o varias palabras sin relación."),
        .unlockTitle = QStringLiteral("Desbloquea tu bóveda"),
        .unlockText = QStringLiteral("Introduce la contraseña de la bóveda de este dispositivo."),
        .unlock = QStringLiteral("Desbloquear"),
        .enterPassword = QStringLiteral("Introduce la contraseña de la bóveda."),
        .lockedTitle = QStringLiteral("Quorvane está bloqueado"),
        .lockedText = QStringLiteral("Tus sesiones siguen en marcha y permanecen ocultas hasta que desbloquees."),
        .accountDeleted = QStringLiteral("Cuenta eliminada"),
        .accountDeletedText = QStringLiteral(
            "Tu bóveda se queda en este dispositivo. Para continuar, crea una cuenta o inicia sesión."),
        .ok = QStringLiteral("OK"),
        .notWrittenTitle = QStringLiteral("Cambios no guardados"),
        .notWrittenText = QStringLiteral(
            "Los últimos cambios no se pudieron escribir en la bóveda. ¿Salir de todos modos y perderlos?"),
        .quitAnyway = QStringLiteral("Salir de todos modos"),
        .startWaiting = QStringLiteral("Esperando al llavero del sistema…"),
        .startWaitingText = QStringLiteral(
            "Si tu escritorio pide la contraseña del llavero, escríbela allí para continuar."),
    };
}

RootTexts french()
{
    return {
        .welcomeTitle = QStringLiteral("Bienvenue dans Quorvane"),
        .tagline = QStringLiteral("Serveurs, clés et commandes, chiffrés et synchronisés sur tous vos appareils."),
        .createLocal = QStringLiteral("Créer un coffre sur cet appareil"),
        .noAccount = QStringLiteral("Les comptes, la connexion et la synchronisation entre appareils ne sont pas "
                                    "encore dans cette version. Votre coffre reste sur cet appareil."),
        .createTitle = QStringLiteral("Créez votre coffre"),
        .createText = QStringLiteral("Le mot de passe ouvre votre coffre sur cet appareil. Il ne peut pas être "
                                     "réinitialisé : conservez-le, ainsi que le kit de récupération affiché ensuite."),
        .passwordHint = QStringLiteral("Mot de passe du coffre"),
        .repeatHint = QStringLiteral("Répétez le mot de passe"),
        .createVault = QStringLiteral("Créer le coffre"),
        .back = QStringLiteral("Retour"),
        .choosePassword = QStringLiteral("Choisissez un mot de passe pour le coffre."),
        .passwordsDiffer = QStringLiteral("Les deux mots de passe diffèrent."),
        .tooWeak = QStringLiteral(
            "Ce mot de passe est trop faible. Utilisez-en un plus long ou quelques mots sans rapport."),
        .unlockTitle = QStringLiteral("Déverrouillez votre coffre"),
        .unlockText = QStringLiteral("Saisissez le mot de passe du coffre de cet appareil."),
        .unlock = QStringLiteral("Déverrouiller"),
        .enterPassword = QStringLiteral("Saisissez le mot de passe du coffre."),
        .lockedTitle = QStringLiteral("Quorvane est verrouillé"),
        .lockedText = QStringLiteral("Vos sessions continuent et restent masquées jusqu'au déverrouillage."),
        .accountDeleted = QStringLiteral("Compte supprimé"),
        .accountDeletedText = QStringLiteral(
            "Votre coffre reste sur cet appareil. Pour continuer, créez un compte ou connectez-vous."),
        .ok = QStringLiteral("OK"),
        .notWrittenTitle = QStringLiteral("Modifications non enregistrées"),
        .notWrittenText = QStringLiteral(
            "Les dernières modifications n'ont pas pu être écrites dans le coffre. Quitter quand même et les perdre ?"),
        .quitAnyway = QStringLiteral("Quitter quand même"),
        .startWaiting = QStringLiteral("En attente du trousseau du système…"),
        .startWaitingText = QStringLiteral(
            "Si votre bureau demande le mot de passe du trousseau, saisissez-le pour continuer."),
    };
}

RootTexts italian()
{
    return {
        .welcomeTitle = QStringLiteral("Benvenuto in Quorvane"),
        .tagline = QStringLiteral("Server, chiavi e comandi, cifrati e sincronizzati su tutti i tuoi dispositivi."),
        .createLocal = QStringLiteral("Crea un vault su questo dispositivo"),
        .noAccount = QStringLiteral("Account, accesso e sincronizzazione tra dispositivi non sono ancora in questa "
                                    "versione. Il tuo vault resta su questo dispositivo."),
        .createTitle = QStringLiteral("Crea il tuo vault"),
        .createText = QStringLiteral("La password apre il tuo vault su questo dispositivo. Non può essere "
                                     "reimpostata: conservala, insieme al kit di recupero mostrato dopo."),
        .passwordHint = QStringLiteral("Password del vault"),
        .repeatHint = QStringLiteral("Ripeti la password"),
        .createVault = QStringLiteral("Crea vault"),
        .back = QStringLiteral("Indietro"),
        .choosePassword = QStringLiteral("Scegli una password per il vault."),
        .passwordsDiffer = QStringLiteral("Le due password non coincidono."),
        .tooWeak = QStringLiteral(
            "Questa password è troppo debole. Usane una più lunga o alcune parole non correlate."),
        .unlockTitle = QStringLiteral("Sblocca il tuo vault"),
        .unlockText = QStringLiteral("Inserisci la password del vault su questo dispositivo."),
        .unlock = QStringLiteral("Sblocca"),
        .enterPassword = QStringLiteral("Inserisci la password del vault."),
        .lockedTitle = QStringLiteral("Quorvane è bloccato"),
        .lockedText = QStringLiteral("Le tue sessioni continuano e restano nascoste finché non sblocchi."),
        .accountDeleted = QStringLiteral("Account eliminato"),
        .accountDeletedText = QStringLiteral(
            "Il tuo vault resta su questo dispositivo. Per continuare, crea un account o accedi."),
        .ok = QStringLiteral("OK"),
        .notWrittenTitle = QStringLiteral("Modifiche non scritte"),
        .notWrittenText = QStringLiteral(
            "Le ultime modifiche non sono state scritte nel vault. Uscire comunque e perderle?"),
        .quitAnyway = QStringLiteral("Esci comunque"),
        .startWaiting = QStringLiteral("In attesa del portachiavi di sistema…"),
        .startWaitingText = QStringLiteral(
            "Se il desktop chiede la password del portachiavi, inseriscila lì per continuare."),
    };
}

} // namespace

const RootTexts &RootTexts::of(const QString &language)
{
    static const RootTexts en = english(), es = spanish(), fr = french(), it = italian();
    if (language == QLatin1String("es")) return es;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("it")) return it;
    return en;
}

QString RootTexts::language()
{
    if (const auto &code = l10n::LanguageSettings::instance().code()) return *code;
    return l10n::resolveLanguage(QLocale::system().uiLanguages());
}

} // namespace shell
