#include "data/account/AccountTexts.h"

#include "data/account/AccountErrors.h"
#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <QUrl>

namespace account {

namespace {

constexpr l10n::TextRow accountPageRows[] = {
    // The page.
    {"title", "Account", "Cuenta", "Compte", "Account"},
    {"back", "Profile", "Perfil", "Profil", "Profilo"},
    {"email", "Email", "Correo", "E-mail", "Email"},
    {"sync", "Sync", "Sincronización", "Synchronisation", "Sincronizzazione"},
    {"status", "Status", "Estado", "État", "Stato"},
    {"syncNow", "Sync now", "Sincronizar ahora", "Synchroniser", "Sincronizza ora"},
    l10n::rowOf("openAccountArea", l10n::shared::openAccountArea),
    {"signInRecovery", "Sign-in and recovery", "Inicio de sesión y recuperación", "Connexion et récupération",
     "Accesso e recupero"},
    {"why",
     "Asks for a code from your authenticator app when you sign in to your account on {host}, or on a new device "
     "with your email and password. Your vault is end-to-end encrypted either way.",
     "Pide un código de tu app de autenticación cuando inicias sesión en tu cuenta en {host}, o en un dispositivo "
     "nuevo con tu correo y contraseña. Tu bóveda está cifrada de extremo a extremo en cualquier caso.",
     "Demande un code de votre application d’authentification quand vous vous connectez à votre compte sur {host}, "
     "ou sur un nouvel appareil avec votre e-mail et votre mot de passe. Votre coffre est chiffré de bout en bout "
     "dans tous les cas.",
     "Chiede un codice dalla tua app di autenticazione quando accedi al tuo account su {host}, o su un nuovo "
     "dispositivo con email e password. La tua cassaforte è cifrata end-to-end in ogni caso."},
    l10n::rowOf("changePassword", l10n::shared::changePassword),
    {"twoFactor", "Two-factor authentication", "Verificación en dos pasos", "Double authentification",
     "Autenticazione a due fattori"},
    {"on", "On", "Activada", "Activée", "Attiva"},
    {"off", "Off", "Desactivada", "Désactivée", "Disattiva"},
    {"vaults", "Vaults", "Bóvedas", "Coffres", "Cassaforti"},
    {"vaultsOfAccount", "Vaults of this account", "Bóvedas de esta cuenta", "Coffres de ce compte",
     "Cassaforti di questo account"},
    l10n::rowOf("otherVaults", l10n::shared::otherVaults),
    l10n::rowOf("recentActivity", l10n::shared::recentActivity),
    {"signOut", "Sign out", "Cerrar sesión", "Se déconnecter", "Esci"},
    {"signOutFooter", "Its vault leaves this device until you sign in again.",
     "Su bóveda sale de este dispositivo hasta que vuelvas a iniciar sesión.",
     "Son coffre quitte cet appareil jusqu’à votre prochaine connexion.",
     "La sua cassaforte lascia questo dispositivo finché non accedi di nuovo."},
    {"deleteAccount", "Delete account", "Eliminar cuenta", "Supprimer le compte", "Elimina account"},
    l10n::rowOf("createAccount", l10n::shared::createAccount),
    {"haveAccount", "Already have an account? Sign in", "¿Ya tienes una cuenta? Inicia sesión",
     "Vous avez déjà un compte ? Connectez-vous", "Hai già un account? Accedi"},
    {"entries.zero", "An account keeps your recovery kit, devices and sync.",
     "Una cuenta guarda tu kit de recuperación, tus dispositivos y la sincronización.",
     "Un compte garde votre kit de récupération, vos appareils et la synchronisation.",
     "Un account conserva il kit di recupero, i dispositivi e la sincronizzazione."},
    {"entries.one",
     "An account keeps your recovery kit, devices and sync. The entry of this vault goes into the account.",
     "Una cuenta guarda tu kit de recuperación, tus dispositivos y la sincronización. La entrada de esta bóveda va "
     "a la cuenta.",
     "Un compte garde votre kit de récupération, vos appareils et la synchronisation. L’entrée de ce coffre va dans "
     "le compte.",
     "Un account conserva il kit di recupero, i dispositivi e la sincronizzazione. La voce di questa cassaforte va "
     "nell’account."},
    {"entries.other",
     "An account keeps your recovery kit, devices and sync. The {n} entries of this vault go into the account.",
     "Una cuenta guarda tu kit de recuperación, tus dispositivos y la sincronización. Las {n} entradas de esta "
     "bóveda van a la cuenta.",
     "Un compte garde votre kit de récupération, vos appareils et la synchronisation. Les {n} entrées de ce coffre "
     "vont dans le compte.",
     "Un account conserva il kit di recupero, i dispositivi e la sincronizzazione. Le {n} voci di questa cassaforte "
     "vanno nell’account."},
    // The sync state: its label, the Status row's short text and the footer's detail.
    {"label.off", "Sync is off", "Sincronización desactivada", "Synchronisation désactivée",
     "Sincronizzazione disattivata"},
    {"label.syncing", "Syncing", "Sincronizando", "Synchronisation", "Sincronizzazione"},
    {"label.upToDate", "Up to date", "Al día", "À jour", "Aggiornato"},
    {"label.offline", "Offline", "Sin conexión", "Hors ligne", "Offline"},
    l10n::rowOf("label.teamTwoFactor", l10n::shared::twoFactorRequired),
    {"label.failed", "Sync failed", "La sincronización falló", "Échec de la synchronisation",
     "Sincronizzazione non riuscita"},
    {"label.signedOut", "Signed out", "Sesión cerrada", "Déconnecté", "Disconnesso"},
    {"short.off", "Off", "Desactivada", "Désactivée", "Disattiva"},
    {"short.failed", "Failed", "Falló", "Échec", "Non riuscita"},
    {"detail.offline", "The server cannot be reached. Changes stay on this device and are sent later.",
     "No se puede contactar con el servidor. Los cambios se quedan en este dispositivo y se envían más tarde.",
     "Le serveur est injoignable. Les modifications restent sur cet appareil et partent plus tard.",
     "Il server non è raggiungibile. Le modifiche restano su questo dispositivo e partono più tardi."},
    {"detail.teamTwoFactor",
     "Your team requires two-factor authentication. Turn it on in the account area and sync starts again. Your "
     "data stays on this device.",
     "Tu equipo exige la verificación en dos pasos. Actívala en el área de la cuenta y la sincronización vuelve a "
     "empezar. Tus datos se quedan en este dispositivo.",
     "Votre équipe exige la double authentification. Activez-la dans l’espace du compte et la synchronisation "
     "reprend. Vos données restent sur cet appareil.",
     "Il tuo team richiede l’autenticazione a due fattori. Attivala nell’area dell’account e la sincronizzazione "
     "riparte. I tuoi dati restano su questo dispositivo."},
    {"detail.altered",
     "Some items from the server were changed, out of date or missing. What was already here is intact.",
     "Algunos elementos del servidor estaban modificados, desfasados o ausentes. Lo que ya estaba aquí sigue intacto.",
     "Certains éléments du serveur étaient modifiés, périmés ou absents. Ce qui était déjà ici est intact.",
     "Alcuni elementi del server erano modificati, non aggiornati o mancanti. Quello che c’era già qui è intatto."},
    {"detail.signedOutWipe",
     "This device was signed out. A request to delete its data could not be verified, so nothing was deleted. Sign "
     "in again.",
     "Se cerró la sesión en este dispositivo. No se pudo verificar una petición de borrar sus datos, así que no se "
     "borró nada. Vuelve a iniciar sesión.",
     "Cet appareil a été déconnecté. Une demande d’effacer ses données n’a pas pu être vérifiée : rien n’a été "
     "effacé. Reconnectez-vous.",
     "Questo dispositivo è stato disconnesso. Una richiesta di cancellarne i dati non è stata verificata, quindi "
     "non è stato cancellato nulla. Accedi di nuovo."},
    // Signing in again.
    {"signInAgainAs", "Sign in again as {email}", "Vuelve a iniciar sesión como {email}",
     "Reconnectez-vous en tant que {email}", "Accedi di nuovo come {email}"},
    l10n::rowOf("replacedFooter", l10n::shared::replacedFooter),
    {"signInTo", "Sign in to {email} to sync this vault again.",
     "Inicia sesión en {email} para volver a sincronizar esta bóveda.",
     "Connectez-vous à {email} pour synchroniser de nouveau ce coffre.",
     "Accedi a {email} per sincronizzare di nuovo questa cassaforte."},
    l10n::rowOf("signedOutHere", l10n::shared::unauthorized),
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"totpCode", "2FA code", "Código 2FA", "Code 2FA", "Codice 2FA"},
    {"keyFooter", "Made a new recovery kit on another device? Enter its Secret Key.",
     "¿Creaste un kit de recuperación nuevo en otro dispositivo? Escribe su clave secreta.",
     "Vous avez créé un nouveau kit de récupération sur un autre appareil ? Saisissez sa clé secrète.",
     "Hai creato un nuovo kit di recupero su un altro dispositivo? Inserisci la sua chiave segreta."},
    {"secretKey", "Secret Key", "Clave secreta", "Clé secrète", "Chiave segreta"},
    l10n::rowOf("signInAgain", l10n::shared::signInTitle),
    // Two-factor.
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"setupKey", "Setup key", "Clave de configuración", "Clé de configuration", "Chiave di configurazione"},
    {"setupFooter",
     "Add this setup key to your authenticator app, then enter the code it shows and your vault password.",
     "Añade esta clave de configuración a tu app de autenticación y luego escribe el código que muestra y la "
     "contraseña de tu bóveda.",
     "Ajoutez cette clé de configuration à votre application d’authentification, puis saisissez le code qu’elle "
     "affiche et le mot de passe de votre coffre.",
     "Aggiungi questa chiave di configurazione alla tua app di autenticazione, poi inserisci il codice che mostra e "
     "la password della cassaforte."},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"turnOn", "Turn on two-factor", "Activar la verificación en dos pasos", "Activer la double authentification",
     "Attiva i due fattori"},
    {"turnOff", "Turn off two-factor", "Desactivar la verificación en dos pasos",
     "Désactiver la double authentification", "Disattiva i due fattori"},
    {"turnOffFooter", "Enter a code from your authenticator app and your vault password to turn it off.",
     "Escribe un código de tu app de autenticación y la contraseña de tu bóveda para desactivarla.",
     "Saisissez un code de votre application d’authentification et le mot de passe du coffre pour la désactiver.",
     "Inserisci un codice dalla tua app di autenticazione e la password della cassaforte per disattivarla."},
    {"twoFactorIsOn", "Two-factor authentication is on", "La verificación en dos pasos está activada",
     "La double authentification est activée", "L’autenticazione a due fattori è attiva"},
    {"twoFactorIsOff", "Two-factor authentication is off", "La verificación en dos pasos está desactivada",
     "La double authentification est désactivée", "L’autenticazione a due fattori è disattivata"},
    // Changing the password.
    l10n::rowOf("currentPassword", l10n::shared::currentPassword),
    l10n::rowOf("newPassword", l10n::shared::newPassword),
    l10n::rowOf("repeatPassword", l10n::shared::repeatPassword),
    {"passwordFooter", "From now on, your vault opens with the new password.",
     "A partir de ahora, tu bóveda se abre con la contraseña nueva.",
     "Désormais, votre coffre s’ouvre avec le nouveau mot de passe.",
     "D’ora in poi la cassaforte si apre con la nuova password."},
    l10n::rowOf("passwordsDiffer", l10n::shared::passwordsDiffer),
    {"passwordChanged", "Password changed", "Contraseña cambiada", "Mot de passe changé", "Password cambiata"},
    // Deleting the account.
    {"deleteIntro",
     "Your account closes now. Its data is erased after 30 days. To keep it, sign in again in the app before then.",
     "Tu cuenta se cierra ahora. Sus datos se borran a los 30 días. Para conservarla, vuelve a iniciar sesión en la "
     "app antes.",
     "Votre compte se ferme maintenant. Ses données sont effacées après 30 jours. Pour le garder, reconnectez-vous "
     "dans l’app avant.",
     "Il tuo account si chiude ora. I suoi dati vengono cancellati dopo 30 giorni. Per tenerlo, accedi di nuovo "
     "nell’app prima di allora."},
    {"deleteVaultStays", "Your vault stays on this device, with its password.",
     "Tu bóveda se queda en este dispositivo, con su contraseña.",
     "Votre coffre reste sur cet appareil, avec son mot de passe.",
     "La tua cassaforte resta su questo dispositivo, con la sua password."},
    {"deleteConfirmHeader", "Enter your vault password to confirm.",
     "Escribe la contraseña de tu bóveda para confirmar.", "Saisissez le mot de passe du coffre pour confirmer.",
     "Inserisci la password della cassaforte per confermare."},
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    {"deleteConfirmTitle", "Delete the account {email}?", "¿Eliminar la cuenta {email}?",
     "Supprimer le compte {email} ?", "Eliminare l’account {email}?"},
    // The profile tab.
    {"profileSignIn", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    l10n::rowOf("servers.one", l10n::shared::nServerOnlyOn),
    l10n::rowOf("servers.other", l10n::shared::nServersOnlyOn),
    {"settings", "Settings", "Ajustes", "Réglages", "Impostazioni"},
    // Signing out.
    {"pending.one", "{n} change not sent yet", "{n} cambio aún no enviado", "{n} modification pas encore envoyée",
     "{n} modifica non ancora inviata"},
    {"pending.other", "{n} changes not sent yet", "{n} cambios aún no enviados",
     "{n} modifications pas encore envoyées", "{n} modifiche non ancora inviate"},
    {"pendingMessage", "If you sign out now they are lost. Sync first to keep them.",
     "Si cierras sesión ahora se pierden. Sincroniza antes para conservarlos.",
     "Si vous vous déconnectez maintenant, elles sont perdues. Synchronisez d’abord pour les garder.",
     "Se esci ora vanno perse. Sincronizza prima per tenerle."},
    {"signOutAnyway", "Sign out anyway", "Cerrar sesión igualmente", "Se déconnecter quand même", "Esci comunque"},
    {"signOutQuestion", "Sign out?", "¿Cerrar sesión?", "Se déconnecter ?", "Uscire?"},
    {"signOutMessage", "This account's vault is removed from this device. It comes back when you sign in again.",
     "La bóveda de esta cuenta se quita de este dispositivo. Vuelve cuando inicies sesión otra vez.",
     "Le coffre de ce compte est retiré de cet appareil. Il revient à votre prochaine connexion.",
     "La cassaforte di questo account viene tolta da questo dispositivo. Torna quando accedi di nuovo."},
    {"lossTitle", "Lose the changes?", "¿Perder los cambios?", "Perdre les modifications ?", "Perdere le modifiche?"},
    {"loss.one", "{n} change not sent is lost for good.", "{n} cambio no enviado se pierde para siempre.",
     "{n} modification non envoyée est perdue pour de bon.", "{n} modifica non inviata va persa per sempre."},
    {"loss.other", "{n} changes not sent are lost for good.", "{n} cambios no enviados se pierden para siempre.",
     "{n} modifications non envoyées sont perdues pour de bon.", "{n} modifiche non inviate vanno perse per sempre."},
    {"syncFailed", "Sync did not work. The changes are still here.",
     "La sincronización no ha funcionado. Los cambios siguen aquí.",
     "La synchronisation n’a pas fonctionné. Les modifications sont toujours là.",
     "La sincronizzazione non ha funzionato. Le modifiche sono ancora qui."},
    {"notHeard", "Signed out on this device. The server was not reached: the sign-out is sent at the next connection.",
     "Sesión cerrada en este dispositivo. No se pudo contactar con el servidor: el cierre se envía en la próxima "
     "conexión.",
     "Déconnecté sur cet appareil. Le serveur était injoignable : la déconnexion part à la prochaine connexion.",
     "Disconnesso su questo dispositivo. Il server non era raggiungibile: l’uscita viene inviata alla prossima "
     "connessione."},
};

const l10n::TextTable &pageTable()
{
    static const l10n::TextTable texts(accountPageRows);
    return texts;
}

} // namespace

AccountTexts::AccountTexts(QString language) : _language(l10n::TextTable::language(language)) { }

QString AccountTexts::t(const char *key) const { return pageTable().text(_language, QLatin1String(key)); }

QString AccountTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return pageTable().text(_language, QLatin1String(key), values);
}

QString AccountTexts::plural(const char *key, qint64 n) const
{
    const QString base = QLatin1String(key);
    const QString zero = base + QStringLiteral(".zero");
    if (n == 0 && pageTable().has(zero)) return pageTable().text(_language, zero);
    const QString one = base + QStringLiteral(".one");
    if (l10n::pluralCategory(_language, n) == l10n::PluralCategory::One && pageTable().has(one))
        return pageTable().text(_language, one, {{QStringLiteral("n"), QString::number(n)}});
    return pageTable().text(_language, base + QStringLiteral(".other"), {{QStringLiteral("n"), QString::number(n)}});
}

QString AccountTexts::syncLabel(vault::SyncState state) const
{
    using S = vault::SyncState;
    switch (state) {
    case S::off:
        return t("label.off");
    case S::syncing:
        return t("label.syncing");
    case S::upToDate:
        return t("label.upToDate");
    case S::offline:
        return t("label.offline");
    case S::teamTwoFactor:
        return t("label.teamTwoFactor");
    case S::failed:
    case S::altered:
        return t("label.failed");
    case S::startedOver:
    case S::signedOut:
        return t("label.signedOut");
    }
    return t("label.off");
}

QString AccountTexts::syncShort(vault::SyncState state) const
{
    using S = vault::SyncState;
    if (state == S::off) return t("short.off");
    if (state == S::failed || state == S::altered) return t("short.failed");
    return syncLabel(state);
}

std::optional<QString> AccountTexts::syncDetail(const vault::SyncService &sync) const
{
    using S = vault::SyncState;
    switch (sync.state()) {
    case S::offline:
        return t("detail.offline");
    case S::teamTwoFactor:
        return t("detail.teamTwoFactor");
    case S::failed:
        return sync.failure() ? errorText(_language, *sync.failure())
                              : errorText(_language, core::Failure{{}, core::Refusal(0, "network", "")});
    case S::altered:
        return t("detail.altered");
    case S::startedOver:
        return errorText(_language, core::Failure{{}, core::Refusal(0, "vault_started_over", "")});
    case S::signedOut:
        return sync.wipeRefusedKept() ? t("detail.signedOutWipe") : t("signedOutHere");
    case S::off:
    case S::syncing:
    case S::upToDate:
        break;
    }
    return std::nullopt;
}

QString AccountTexts::vaultEntries(qint64 n) const { return plural("entries", n); }

QString AccountTexts::twoFactorWhy(const QString &host) const { return t("why", {{QStringLiteral("host"), host}}); }

QString webSiteHost(const vault::SyncService &sync)
{
    const QString address = sync.serverUrl().value_or(vault::SyncService::defaultServer());
    const QString host = QUrl(address).host();
    return host.isEmpty() ? address : host;
}

} // namespace account
