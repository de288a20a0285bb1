#include "app/lock/LockTexts.h"

#include "app/kit/KitTexts.h"
#include "app/lock/service/AppLock.h"
#include "l10n/Plural.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <array>

namespace app {

namespace {

// clang-format off
constexpr l10n::TextRow lockRows[] = {
    {"promptReason", "unlock Quorvane", "desbloquear Quorvane", "déverrouiller Quorvane", "sbloccare Quorvane"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"invalidated", "{method} changed on this device, so it no longer unlocks Quorvane. Enter the vault password once to turn it back on.", "{method} cambió en este dispositivo y ya no desbloquea Quorvane. Escribe la contraseña de la bóveda una vez para activarlo de nuevo.", "{method} a changé sur cet appareil et ne déverrouille plus Quorvane. Saisissez une fois le mot de passe du coffre pour le réactiver.", "{method} è cambiato su questo dispositivo e non sblocca più Quorvane. Inserisci una volta la password della cassaforte per riattivarlo."},
    {"lockout", "{method} is paused by the system for now. Use your PIN or the vault password.", "El sistema ha pausado {method} por ahora. Usa tu PIN o la contraseña de la bóveda.", "Le système a suspendu {method} pour l'instant. Utilisez votre PIN ou le mot de passe du coffre.", "Il sistema ha sospeso {method} per ora. Usa il PIN o la password della cassaforte."},
    {"unlockFailed", "That did not unlock. Try again or use the vault password.", "No se ha desbloqueado. Inténtalo de nuevo o usa la contraseña de la bóveda.", "Le déverrouillage a échoué. Réessayez ou utilisez le mot de passe du coffre.", "Sblocco non riuscito. Riprova o usa la password della cassaforte."},
    l10n::rowOf("wrongPassword", l10n::shared::wrongPassword),
    {"secretKeyNeeded", "This device needs your Secret Key to open with the password. Quit Quorvane and open it again to type it from your recovery kit.", "Este dispositivo necesita tu Clave secreta para abrir con la contraseña. Cierra Quorvane y ábrelo de nuevo para escribirla desde tu kit de recuperación.", "Cet appareil a besoin de votre clé secrète pour ouvrir avec le mot de passe. Quittez Quorvane et rouvrez-le pour la saisir depuis votre kit de récupération.", "Questo dispositivo ha bisogno della tua Chiave segreta per aprire con la password. Chiudi Quorvane e riaprilo per inserirla dal kit di recupero."},
    {"pinWiped", "Too many wrong PINs. The PIN and quick unlock are now off on this device. Enter the vault password: nothing was deleted.", "Demasiados PIN incorrectos. El PIN y el desbloqueo rápido están desactivados en este dispositivo. Escribe la contraseña de la bóveda: no se ha borrado nada.", "Trop de PIN erronés. Le PIN et le déverrouillage rapide sont désactivés sur cet appareil. Saisissez le mot de passe du coffre : rien n'a été supprimé.", "Troppi PIN errati. Il PIN e lo sblocco rapido ora sono disattivati su questo dispositivo. Inserisci la password della cassaforte: non è stato eliminato nulla."},
    {"wrongPinStart", "Wrong PIN. ", "PIN incorrecto. ", "PIN erroné. ", "PIN errato. "},
    {"tryLeftOne", "1 try left", "Queda 1 intento", "1 essai restant", "Resta 1 tentativo"},
    {"triesLeftOther", "{n} tries left", "Quedan {n} intentos", "{n} essais restants", "Restano {n} tentativi"},
    {"tryAgainIn", "Try again in ", "Inténtalo de nuevo en ", "Réessayez dans ", "Riprova tra "},
    {"secondOne", "1 second", "1 segundo", "1 seconde", "1 secondo"},
    {"secondsOther", "{n} seconds", "{n} segundos", "{n} secondes", "{n} secondi"},
    {"minuteOne", "1 minute", "1 minuto", "1 minute", "1 minuto"},
    {"minutesOther", "{n} minutes", "{n} minutos", "{n} minutes", "{n} minuti"},
    l10n::rowOf("lockedTitle", l10n::shared::locked),
    {"enterPin", "Enter your PIN", "Escribe tu PIN", "Saisissez votre PIN", "Inserisci il PIN"},
    {"sessionsRun", "Your sessions keep running. They stay hidden until you unlock.", "Tus sesiones siguen abiertas. Quedan ocultas hasta que desbloquees.", "Vos sessions continuent. Elles restent masquées jusqu'au déverrouillage.", "Le sessioni restano attive. Restano nascoste finché non sblocchi."},
    l10n::rowOf("enterPassword", l10n::shared::enterPassword),
    {"unlockWith", "Unlock with ", "Desbloquear con ", "Déverrouiller avec ", "Sblocca con "},
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    {"required", "Required", "Obligatoria", "Obligatoire", "Obbligatoria"},
    {"unlock", "Unlock", "Desbloquear", "Déverrouiller", "Sblocca"},
    {"usePin", "Use the PIN", "Usar el PIN", "Utiliser le PIN", "Usa il PIN"},
    {"usePassword", "Use the vault password", "Usar la contraseña de la bóveda", "Utiliser le mot de passe du coffre", "Usa la password della cassaforte"},
    {"deleteKey", "Delete", "Borrar", "Effacer", "Elimina"},
    {"choosePin", "Choose a 6 digit PIN", "Elige un PIN de 6 cifras", "Choisissez un PIN à 6 chiffres", "Scegli un PIN di 6 cifre"},
    {"samePinAgain", "Enter the same PIN again", "Escribe el mismo PIN otra vez", "Saisissez à nouveau le même PIN", "Inserisci di nuovo lo stesso PIN"},
    {"pinNote", "Kept only on this device. After 10 wrong tries it turns off and the vault password is needed.", "Solo se guarda en este dispositivo. Tras 10 intentos fallidos se desactiva y hace falta la contraseña de la bóveda.", "Gardé uniquement sur cet appareil. Après 10 essais erronés il se désactive et le mot de passe du coffre est nécessaire.", "Conservato solo su questo dispositivo. Dopo 10 tentativi errati si disattiva e serve la password della cassaforte."},
    {"pinTooEasy", "This PIN is easy to guess. Choose another.", "Este PIN es fácil de adivinar. Elige otro.", "Ce PIN est facile à deviner. Choisissez-en un autre.", "Questo PIN è facile da indovinare. Scegline un altro."},
    {"pinsDiffer", "The two PINs are different. Choose one again.", "Los dos PIN son distintos. Elige uno de nuevo.", "Les deux PIN sont différents. Choisissez-en un à nouveau.", "I due PIN sono diversi. Scegline uno di nuovo."},
    {"appLock", "App lock", "Bloqueo de la app", "Verrouillage de l'app", "Blocco dell'app"},
    {"appLockInfo", "The vault password always unlocks too. Sessions keep running while locked.", "La contraseña de la bóveda también desbloquea siempre. Las sesiones siguen abiertas mientras está bloqueada.", "Le mot de passe du coffre déverrouille toujours aussi. Les sessions continuent pendant le verrouillage.", "Anche la password della cassaforte sblocca sempre. Le sessioni restano attive durante il blocco."},
    {"unlockWithPin", "Unlock with a PIN", "Desbloquear con un PIN", "Déverrouiller avec un PIN", "Sblocca con un PIN"},
    {"changePin", "Change PIN", "Cambiar el PIN", "Changer le PIN", "Cambia PIN"},
    {"turnOff", "Turn off the lock", "Desactivar el bloqueo", "Désactiver le verrouillage", "Disattiva il blocco"},
    {"noBiometry", "This computer has no fingerprint or face unlock for Quorvane. A PIN works.", "Este ordenador no tiene desbloqueo con huella o cara para Quorvane. Un PIN sirve.", "Cet ordinateur n'a pas de déverrouillage par empreinte ou visage pour Quorvane. Un PIN fonctionne.", "Questo computer non ha sblocco con impronta o volto per Quorvane. Un PIN funziona."},
    {"lockAutomatically", "Lock automatically", "Bloquear automáticamente", "Verrouiller automatiquement", "Blocca automaticamente"},
    {"lockAutoInfo", "Time with Quorvane in the background. While locked, every window is covered.", "Tiempo con Quorvane en segundo plano. Mientras está bloqueada, cada ventana queda cubierta.", "Temps passé avec Quorvane en arrière-plan. Une fois verrouillé, chaque fenêtre est masquée.", "Tempo con Quorvane in background. Durante il blocco ogni finestra è coperta."},
    {"lockNow", "Lock now", "Bloquear ahora", "Verrouiller maintenant", "Blocca ora"},
    {"security", "Security", "Seguridad", "Sécurité", "Sicurezza"},
    {"settingFailed", "The app lock did not change: ", "El bloqueo de la app no ha cambiado: ", "Le verrouillage de l'app n'a pas changé : ", "Il blocco dell'app non è cambiato: "},
    {"immediately", "Immediately", "Inmediatamente", "Immédiatement", "Subito"},
    {"afterMinuteOne", "After 1 minute", "Después de 1 minuto", "Après 1 minute", "Dopo 1 minuto"},
    {"afterMinutesOther", "After {n} minutes", "Después de {n} minutos", "Après {n} minutes", "Dopo {n} minuti"},
    {"afterHour", "After 1 hour", "Después de 1 hora", "Après 1 heure", "Dopo 1 ora"},
    {"whenSystemLocks", "When the computer sleeps or locks", "Cuando el ordenador se suspende o se bloquea", "Quand l'ordinateur se met en veille ou se verrouille", "Quando il computer va in stop o si blocca"},
    {"never", "Never", "Nunca", "Jamais", "Mai"},
    {"windowLocked", "Quorvane is locked. Unlock it in the main window.", "Quorvane está bloqueado. Desbloquéalo en la ventana principal.", "Quorvane est verrouillé. Déverrouillez-le dans la fenêtre principale.", "Quorvane è bloccato. Sbloccalo nella finestra principale."},
    {"showMainWindow", "Show main window", "Mostrar la ventana principal", "Afficher la fenêtre principale", "Mostra la finestra principale"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(lockRows);
    return texts;
}

LockTexts filled(const QString &language)
{
    const auto text = [&](const char *key) { return table().text(language, QString::fromLatin1(key)); };
    LockTexts t;
    t.language = language;
    t.promptReason = text("promptReason");
    t.cancel = text("cancel");
    t.invalidated = text("invalidated");
    t.lockout = text("lockout");
    t.unlockFailed = text("unlockFailed");
    t.wrongPassword = text("wrongPassword");
    t.secretKeyNeeded = text("secretKeyNeeded");
    t.pinWiped = text("pinWiped");
    t.wrongPinStart = text("wrongPinStart");
    t.tryLeftOne = text("tryLeftOne");
    t.triesLeftOther = text("triesLeftOther");
    t.tryAgainIn = text("tryAgainIn");
    t.secondOne = text("secondOne");
    t.secondsOther = text("secondsOther");
    t.minuteOne = text("minuteOne");
    t.minutesOther = text("minutesOther");
    t.lockedTitle = text("lockedTitle");
    t.enterPin = text("enterPin");
    t.sessionsRun = text("sessionsRun");
    t.enterPassword = text("enterPassword");
    t.unlockWith = text("unlockWith");
    t.vaultPassword = text("vaultPassword");
    t.required = text("required");
    t.unlock = text("unlock");
    t.usePin = text("usePin");
    t.usePassword = text("usePassword");
    t.deleteKey = text("deleteKey");
    t.choosePin = text("choosePin");
    t.samePinAgain = text("samePinAgain");
    t.pinNote = text("pinNote");
    t.pinTooEasy = text("pinTooEasy");
    t.pinsDiffer = text("pinsDiffer");
    t.appLock = text("appLock");
    t.appLockInfo = text("appLockInfo");
    t.unlockWithPin = text("unlockWithPin");
    t.changePin = text("changePin");
    t.turnOff = text("turnOff");
    t.noBiometry = text("noBiometry");
    t.lockAutomatically = text("lockAutomatically");
    t.lockAutoInfo = text("lockAutoInfo");
    t.lockNow = text("lockNow");
    t.security = text("security");
    t.settingFailed = text("settingFailed");
    t.immediately = text("immediately");
    t.afterMinuteOne = text("afterMinuteOne");
    t.afterMinutesOther = text("afterMinutesOther");
    t.afterHour = text("afterHour");
    t.whenSystemLocks = text("whenSystemLocks");
    t.never = text("never");
    t.windowLocked = text("windowLocked");
    t.showMainWindow = text("showMainWindow");
    t.copy = text("copy");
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
    static const std::array<LockTexts, 4> all = {filled(QStringLiteral("en")), filled(QStringLiteral("es")),
                                                 filled(QStringLiteral("fr")), filled(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::languageOfTag(language))];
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
