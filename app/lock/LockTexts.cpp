#include "app/lock/LockTexts.h"

#include "app/kit/KitTexts.h"
#include "app/lock/AppLock.h"
#include "l10n/Plural.h"

namespace app {

namespace {

LockTexts english()
{
    LockTexts t;
    t.language = QStringLiteral("en");
    t.promptReason = QStringLiteral("unlock Quorvane");
    t.cancel = QStringLiteral("Cancel");
    t.invalidated = QStringLiteral("{method} changed on this device, so it no longer unlocks Quorvane. Enter the vault "
                                   "password once to turn it back on.");
    t.lockout = QStringLiteral("{method} is paused by the system for now. Use your PIN or the vault password.");
    t.unlockFailed = QStringLiteral("That did not unlock. Try again or use the vault password.");
    t.wrongPassword = QStringLiteral("Wrong password, or the vault cannot be opened.");
    t.secretKeyNeeded = QStringLiteral("This device needs your Secret Key to open with the password. Quit Quorvane and "
                                       "open it again to type it from your recovery kit.");
    t.pinWiped = QStringLiteral("Too many wrong PINs. The PIN and quick unlock are now off on this device. Enter the "
                                "vault password: nothing was deleted.");
    t.wrongPinStart = QStringLiteral("Wrong PIN. ");
    t.tryLeftOne = QStringLiteral("1 try left");
    t.triesLeftOther = QStringLiteral("{n} tries left");
    t.tryAgainIn = QStringLiteral("Try again in ");
    t.secondOne = QStringLiteral("1 second");
    t.secondsOther = QStringLiteral("{n} seconds");
    t.minuteOne = QStringLiteral("1 minute");
    t.minutesOther = QStringLiteral("{n} minutes");
    t.lockedTitle = QStringLiteral("Quorvane is locked");
    t.enterPin = QStringLiteral("Enter your PIN");
    t.sessionsRun = QStringLiteral("Your sessions keep running. They stay hidden until you unlock.");
    t.enterPassword = QStringLiteral("Enter your vault password.");
    t.unlockWith = QStringLiteral("Unlock with ");
    t.vaultPassword = QStringLiteral("Vault password");
    t.required = QStringLiteral("Required");
    t.unlock = QStringLiteral("Unlock");
    t.usePin = QStringLiteral("Use the PIN");
    t.usePassword = QStringLiteral("Use the vault password");
    t.deleteKey = QStringLiteral("Delete");
    t.choosePin = QStringLiteral("Choose a 6 digit PIN");
    t.samePinAgain = QStringLiteral("Enter the same PIN again");
    t.pinNote = QStringLiteral("Kept only on this device. After 10 wrong tries it turns off and the vault password is "
                               "needed.");
    t.pinTooEasy = QStringLiteral("This PIN is easy to guess. Choose another.");
    t.pinsDiffer = QStringLiteral("The two PINs are different. Choose one again.");
    t.appLock = QStringLiteral("App lock");
    t.appLockInfo = QStringLiteral("The vault password always unlocks too. Sessions keep running while locked.");
    t.unlockWithPin = QStringLiteral("Unlock with a PIN");
    t.changePin = QStringLiteral("Change PIN");
    t.turnOff = QStringLiteral("Turn off the lock");
    t.noBiometry = QStringLiteral("This computer has no fingerprint or face unlock for Quorvane. A PIN works.");
    t.lockAutomatically = QStringLiteral("Lock automatically");
    t.lockAutoInfo = QStringLiteral("Time with Quorvane in the background. While locked, every window is covered.");
    t.lockNow = QStringLiteral("Lock now");
    t.security = QStringLiteral("Security");
    t.settingFailed = QStringLiteral("The app lock did not change: ");
    t.immediately = QStringLiteral("Immediately");
    t.afterMinuteOne = QStringLiteral("After 1 minute");
    t.afterMinutesOther = QStringLiteral("After {n} minutes");
    t.afterHour = QStringLiteral("After 1 hour");
    t.whenSystemLocks = QStringLiteral("When the computer sleeps or locks");
    t.never = QStringLiteral("Never");
    t.windowLocked = QStringLiteral("Quorvane is locked. Unlock it in the main window.");
    t.showMainWindow = QStringLiteral("Show main window");
    t.copy = QStringLiteral("Copy");
    return t;
}

LockTexts spanish()
{
    LockTexts t = english();
    t.language = QStringLiteral("es");
    t.promptReason = QStringLiteral("desbloquear Quorvane");
    t.cancel = QStringLiteral("Cancelar");
    t.invalidated = QStringLiteral("{method} cambió en este dispositivo y ya no desbloquea Quorvane. Escribe la "
                                   "contraseña del cofre una vez para activarlo de nuevo.");
    t.lockout = QStringLiteral("El sistema ha pausado {method} por ahora. Usa tu PIN o la contraseña del cofre.");
    t.unlockFailed = QStringLiteral("No se ha desbloqueado. Inténtalo de nuevo o usa la contraseña del cofre.");
    t.wrongPassword = QStringLiteral("Contraseña incorrecta, o el cofre no se puede abrir.");
    t.secretKeyNeeded = QStringLiteral(
        "Este dispositivo necesita tu Clave secreta para abrir con la contraseña. Cierra "
        "Quorvane y ábrelo de nuevo para escribirla desde tu kit de recuperación.");
    t.pinWiped = QStringLiteral("Demasiados PIN incorrectos. El PIN y el desbloqueo rápido están desactivados en este "
                                "dispositivo. Escribe la contraseña del cofre: no se ha borrado nada.");
    t.wrongPinStart = QStringLiteral("PIN incorrecto. ");
    t.tryLeftOne = QStringLiteral("Queda 1 intento");
    t.triesLeftOther = QStringLiteral("Quedan {n} intentos");
    t.tryAgainIn = QStringLiteral("Inténtalo de nuevo en ");
    t.secondOne = QStringLiteral("1 segundo");
    t.secondsOther = QStringLiteral("{n} segundos");
    t.minuteOne = QStringLiteral("1 minuto");
    t.minutesOther = QStringLiteral("{n} minutos");
    t.lockedTitle = QStringLiteral("Quorvane está bloqueado");
    t.enterPin = QStringLiteral("Escribe tu PIN");
    t.sessionsRun = QStringLiteral("Tus sesiones siguen abiertas. Quedan ocultas hasta que desbloquees.");
    t.enterPassword = QStringLiteral("Escribe la contraseña del cofre.");
    t.unlockWith = QStringLiteral("Desbloquear con ");
    t.vaultPassword = QStringLiteral("Contraseña del cofre");
    t.required = QStringLiteral("Obligatoria");
    t.unlock = QStringLiteral("Desbloquear");
    t.usePin = QStringLiteral("Usar el PIN");
    t.usePassword = QStringLiteral("Usar la contraseña del cofre");
    t.deleteKey = QStringLiteral("Borrar");
    t.choosePin = QStringLiteral("Elige un PIN de 6 cifras");
    t.samePinAgain = QStringLiteral("Escribe el mismo PIN otra vez");
    t.pinNote = QStringLiteral(
        "Solo se guarda en este dispositivo. Tras 10 intentos fallidos se desactiva y hace falta "
        "la contraseña del cofre.");
    t.pinTooEasy = QStringLiteral("Este PIN es fácil de adivinar. Elige otro.");
    t.pinsDiffer = QStringLiteral("Los dos PIN son distintos. Elige uno de nuevo.");
    t.appLock = QStringLiteral("Bloqueo de la app");
    t.appLockInfo = QStringLiteral("La contraseña del cofre también desbloquea siempre. Las sesiones siguen abiertas "
                                   "mientras está bloqueada.");
    t.unlockWithPin = QStringLiteral("Desbloquear con un PIN");
    t.changePin = QStringLiteral("Cambiar el PIN");
    t.turnOff = QStringLiteral("Desactivar el bloqueo");
    t.noBiometry = QStringLiteral("Este ordenador no tiene desbloqueo con huella o cara para Quorvane. Un PIN sirve.");
    t.lockAutomatically = QStringLiteral("Bloquear automáticamente");
    t.lockAutoInfo = QStringLiteral("Tiempo con Quorvane en segundo plano. Mientras está bloqueada, cada ventana queda "
                                    "cubierta.");
    t.lockNow = QStringLiteral("Bloquear ahora");
    t.security = QStringLiteral("Seguridad");
    t.settingFailed = QStringLiteral("El bloqueo de la app no ha cambiado: ");
    t.immediately = QStringLiteral("Inmediatamente");
    t.afterMinuteOne = QStringLiteral("Después de 1 minuto");
    t.afterMinutesOther = QStringLiteral("Después de {n} minutos");
    t.afterHour = QStringLiteral("Después de 1 hora");
    t.whenSystemLocks = QStringLiteral("Cuando el ordenador se suspende o se bloquea");
    t.never = QStringLiteral("Nunca");
    t.windowLocked = QStringLiteral("Quorvane está bloqueado. Desbloquéalo en la ventana principal.");
    t.showMainWindow = QStringLiteral("Mostrar la ventana principal");
    t.copy = QStringLiteral("Copiar");
    return t;
}

LockTexts french()
{
    LockTexts t = english();
    t.language = QStringLiteral("fr");
    t.promptReason = QStringLiteral("déverrouiller Quorvane");
    t.cancel = QStringLiteral("Annuler");
    t.invalidated = QStringLiteral("{method} a changé sur cet appareil et ne déverrouille plus Quorvane. Saisissez une "
                                   "fois le mot de passe du coffre pour le réactiver.");
    t.lockout = QStringLiteral("Le système a suspendu {method} pour l'instant. Utilisez votre PIN ou le mot de passe "
                               "du coffre.");
    t.unlockFailed = QStringLiteral("Le déverrouillage a échoué. Réessayez ou utilisez le mot de passe du coffre.");
    t.wrongPassword = QStringLiteral("Mot de passe incorrect, ou le coffre ne peut pas être ouvert.");
    t.secretKeyNeeded = QStringLiteral(
        "Cet appareil a besoin de votre clé secrète pour ouvrir avec le mot de passe. "
        "Quittez Quorvane et rouvrez-le pour la saisir depuis votre kit de récupération.");
    t.pinWiped = QStringLiteral("Trop de PIN erronés. Le PIN et le déverrouillage rapide sont désactivés sur cet "
                                "appareil. Saisissez le mot de passe du coffre : rien n'a été supprimé.");
    t.wrongPinStart = QStringLiteral("PIN erroné. ");
    t.tryLeftOne = QStringLiteral("1 essai restant");
    t.triesLeftOther = QStringLiteral("{n} essais restants");
    t.tryAgainIn = QStringLiteral("Réessayez dans ");
    t.secondOne = QStringLiteral("1 seconde");
    t.secondsOther = QStringLiteral("{n} secondes");
    t.minuteOne = QStringLiteral("1 minute");
    t.minutesOther = QStringLiteral("{n} minutes");
    t.lockedTitle = QStringLiteral("Quorvane est verrouillé");
    t.enterPin = QStringLiteral("Saisissez votre PIN");
    t.sessionsRun = QStringLiteral("Vos sessions continuent. Elles restent masquées jusqu'au déverrouillage.");
    t.enterPassword = QStringLiteral("Saisissez le mot de passe du coffre.");
    t.unlockWith = QStringLiteral("Déverrouiller avec ");
    t.vaultPassword = QStringLiteral("Mot de passe du coffre");
    t.required = QStringLiteral("Obligatoire");
    t.unlock = QStringLiteral("Déverrouiller");
    t.usePin = QStringLiteral("Utiliser le PIN");
    t.usePassword = QStringLiteral("Utiliser le mot de passe du coffre");
    t.deleteKey = QStringLiteral("Effacer");
    t.choosePin = QStringLiteral("Choisissez un PIN à 6 chiffres");
    t.samePinAgain = QStringLiteral("Saisissez à nouveau le même PIN");
    t.pinNote = QStringLiteral(
        "Gardé uniquement sur cet appareil. Après 10 essais erronés il se désactive et le mot de "
        "passe du coffre est nécessaire.");
    t.pinTooEasy = QStringLiteral("Ce PIN est facile à deviner. Choisissez-en un autre.");
    t.pinsDiffer = QStringLiteral("Les deux PIN sont différents. Choisissez-en un à nouveau.");
    t.appLock = QStringLiteral("Verrouillage de l'app");
    t.appLockInfo = QStringLiteral("Le mot de passe du coffre déverrouille toujours aussi. Les sessions continuent "
                                   "pendant le verrouillage.");
    t.unlockWithPin = QStringLiteral("Déverrouiller avec un PIN");
    t.changePin = QStringLiteral("Changer le PIN");
    t.turnOff = QStringLiteral("Désactiver le verrouillage");
    t.noBiometry = QStringLiteral("Cet ordinateur n'a pas de déverrouillage par empreinte ou visage pour Quorvane. Un "
                                  "PIN fonctionne.");
    t.lockAutomatically = QStringLiteral("Verrouiller automatiquement");
    t.lockAutoInfo = QStringLiteral(
        "Temps passé avec Quorvane en arrière-plan. Une fois verrouillé, chaque fenêtre est "
        "masquée.");
    t.lockNow = QStringLiteral("Verrouiller maintenant");
    t.security = QStringLiteral("Sécurité");
    t.settingFailed = QStringLiteral("Le verrouillage de l'app n'a pas changé : ");
    t.immediately = QStringLiteral("Immédiatement");
    t.afterMinuteOne = QStringLiteral("Après 1 minute");
    t.afterMinutesOther = QStringLiteral("Après {n} minutes");
    t.afterHour = QStringLiteral("Après 1 heure");
    t.whenSystemLocks = QStringLiteral("Quand l'ordinateur se met en veille ou se verrouille");
    t.never = QStringLiteral("Jamais");
    t.windowLocked = QStringLiteral("Quorvane est verrouillé. Déverrouillez-le dans la fenêtre principale.");
    t.showMainWindow = QStringLiteral("Afficher la fenêtre principale");
    t.copy = QStringLiteral("Copier");
    return t;
}

LockTexts italian()
{
    LockTexts t = english();
    t.language = QStringLiteral("it");
    t.promptReason = QStringLiteral("sbloccare Quorvane");
    t.cancel = QStringLiteral("Annulla");
    t.invalidated = QStringLiteral(
        "{method} è cambiato su questo dispositivo e non sblocca più Quorvane. Inserisci una "
        "volta la password del vault per riattivarlo.");
    t.lockout = QStringLiteral("Il sistema ha sospeso {method} per ora. Usa il PIN o la password del vault.");
    t.unlockFailed = QStringLiteral("Sblocco non riuscito. Riprova o usa la password del vault.");
    t.wrongPassword = QStringLiteral("Password errata, oppure il vault non si può aprire.");
    t.secretKeyNeeded = QStringLiteral("Questo dispositivo ha bisogno della tua Chiave segreta per aprire con la "
                                       "password. Chiudi Quorvane e riaprilo per inserirla dal kit di recupero.");
    t.pinWiped = QStringLiteral("Troppi PIN errati. Il PIN e lo sblocco rapido ora sono disattivati su questo "
                                "dispositivo. Inserisci la password del vault: non è stato eliminato nulla.");
    t.wrongPinStart = QStringLiteral("PIN errato. ");
    t.tryLeftOne = QStringLiteral("Resta 1 tentativo");
    t.triesLeftOther = QStringLiteral("Restano {n} tentativi");
    t.tryAgainIn = QStringLiteral("Riprova tra ");
    t.secondOne = QStringLiteral("1 secondo");
    t.secondsOther = QStringLiteral("{n} secondi");
    t.minuteOne = QStringLiteral("1 minuto");
    t.minutesOther = QStringLiteral("{n} minuti");
    t.lockedTitle = QStringLiteral("Quorvane è bloccato");
    t.enterPin = QStringLiteral("Inserisci il PIN");
    t.sessionsRun = QStringLiteral("Le sessioni restano attive. Restano nascoste finché non sblocchi.");
    t.enterPassword = QStringLiteral("Inserisci la password del vault.");
    t.unlockWith = QStringLiteral("Sblocca con ");
    t.vaultPassword = QStringLiteral("Password del vault");
    t.required = QStringLiteral("Obbligatoria");
    t.unlock = QStringLiteral("Sblocca");
    t.usePin = QStringLiteral("Usa il PIN");
    t.usePassword = QStringLiteral("Usa la password del vault");
    t.deleteKey = QStringLiteral("Elimina");
    t.choosePin = QStringLiteral("Scegli un PIN di 6 cifre");
    t.samePinAgain = QStringLiteral("Inserisci di nuovo lo stesso PIN");
    t.pinNote = QStringLiteral(
        "Conservato solo su questo dispositivo. Dopo 10 tentativi errati si disattiva e serve la "
        "password del vault.");
    t.pinTooEasy = QStringLiteral("Questo PIN è facile da indovinare. Scegline un altro.");
    t.pinsDiffer = QStringLiteral("I due PIN sono diversi. Scegline uno di nuovo.");
    t.appLock = QStringLiteral("Blocco dell'app");
    t.appLockInfo = QStringLiteral("Anche la password del vault sblocca sempre. Le sessioni restano attive durante il "
                                   "blocco.");
    t.unlockWithPin = QStringLiteral("Sblocca con un PIN");
    t.changePin = QStringLiteral("Cambia PIN");
    t.turnOff = QStringLiteral("Disattiva il blocco");
    t.noBiometry = QStringLiteral("Questo computer non ha sblocco con impronta o volto per Quorvane. Un PIN funziona.");
    t.lockAutomatically = QStringLiteral("Blocca automaticamente");
    t.lockAutoInfo = QStringLiteral("Tempo con Quorvane in background. Durante il blocco ogni finestra è coperta.");
    t.lockNow = QStringLiteral("Blocca ora");
    t.security = QStringLiteral("Sicurezza");
    t.settingFailed = QStringLiteral("Il blocco dell'app non è cambiato: ");
    t.immediately = QStringLiteral("Subito");
    t.afterMinuteOne = QStringLiteral("Dopo 1 minuto");
    t.afterMinutesOther = QStringLiteral("Dopo {n} minuti");
    t.afterHour = QStringLiteral("Dopo 1 ora");
    t.whenSystemLocks = QStringLiteral("Quando il computer va in stop o si blocca");
    t.never = QStringLiteral("Mai");
    t.windowLocked = QStringLiteral("Quorvane è bloccato. Sbloccalo nella finestra principale.");
    t.showMainWindow = QStringLiteral("Mostra la finestra principale");
    t.copy = QStringLiteral("Copia");
    return t;
}

QString counted(const QString &language, int n, const QString &one, const QString &other)
{
    if (l10n::pluralCategory(language, n) == l10n::PluralCategory::One && n == 1) return one;
    return QString(other).replace(QStringLiteral("{n}"), QString::number(n));
}

} // namespace

const LockTexts &LockTexts::of(const QString &language)
{
    static const LockTexts en = english(), es = spanish(), fr = french(), it = italian();
    if (language.startsWith(QLatin1String("es"))) return es;
    if (language.startsWith(QLatin1String("fr"))) return fr;
    if (language.startsWith(QLatin1String("it"))) return it;
    return en;
}

const LockTexts &LockTexts::current() { return of(kit::textLanguageOf(nullptr)); }

QString LockTexts::wrongPin(int triesLeft) const
{
    return wrongPinStart + counted(language, triesLeft, tryLeftOne, triesLeftOther) + QLatin1Char('.');
}

QString LockTexts::waitText(int seconds) const
{
    if (seconds < 120) return tryAgainIn + counted(language, seconds, secondOne, secondsOther) + QLatin1Char('.');
    const int minutes = (seconds + 59) / 60;
    return tryAgainIn + counted(language, minutes, minuteOne, minutesOther) + QLatin1Char('.');
}

std::optional<QString> lockSecurityValue(const AppLock *lock, const QString &language)
{
    if (!lock || !lock->info()) return std::nullopt;
    if (lock->hasBiometric()) return AppLock::methodName(lock->biometry());
    if (lock->info()->pinOn) return LockTexts::of(language).unlockWithPin;
    return std::nullopt;
}

} // namespace app
