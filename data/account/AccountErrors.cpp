#include "data/account/AccountErrors.h"

#include "data/vault/SyncService.h"
#include "l10n/TextTable.h"

#include <QRegularExpression>
#include <QStringList>

namespace account {

namespace {

constexpr l10n::TextRow accountErrorRows[] = {
    {"network", "The server cannot be reached.", "No se puede contactar con el servidor.",
     "Le serveur est injoignable.", "Il server non è raggiungibile."},
    {"otp_invalid", "That authenticator code is wrong.", "Ese código del autenticador es incorrecto.",
     "Ce code de l’authentificateur est erroné.", "Questo codice dell’autenticatore è sbagliato."},
    {"wrong_vault_password", "This is not the vault password of this device.",
     "Esta no es la contraseña de la bóveda de este dispositivo.",
     "Ce n’est pas le mot de passe du coffre de cet appareil.",
     "Questa non è la password della cassaforte di questo dispositivo."},
    {"local_database_damaged", "The vault file on this device is damaged.",
     "El archivo de la bóveda de este dispositivo está dañado.", "Le fichier du coffre de cet appareil est endommagé.",
     "Il file della cassaforte di questo dispositivo è danneggiato."},
    {"email_verification_failed",
     "This code is wrong or has expired. Use the code in the latest email, or send a new one.",
     "Este código es incorrecto o ha caducado. Usa el código del último correo o envía uno nuevo.",
     "Ce code est erroné ou a expiré. Utilisez le code du dernier e-mail, ou envoyez-en un nouveau.",
     "Questo codice è sbagliato o scaduto. Usa il codice dell’ultima email o inviane uno nuovo."},
    {"password_changed_elsewhere", "The password was just changed on another device. Use the new password.",
     "La contraseña se acaba de cambiar en otro dispositivo. Usa la nueva contraseña.",
     "Le mot de passe vient d’être changé sur un autre appareil. Utilisez le nouveau.",
     "La password è appena stata cambiata su un altro dispositivo. Usa quella nuova."},
    {"vault_started_over",
     "Your account started over with a new vault on another device, so this device was signed out. The vault "
     "here is the previous one and is no longer synced.",
     "Tu cuenta empezó de nuevo con una bóveda nueva en otro dispositivo, así que se cerró la sesión en este. La "
     "bóveda de aquí es la anterior y ya no se sincroniza.",
     "Votre compte est reparti d’un nouveau coffre sur un autre appareil : cet appareil a donc été déconnecté. Le "
     "coffre d’ici est l’ancien et n’est plus synchronisé.",
     "Il tuo account è ripartito con una nuova cassaforte su un altro dispositivo, quindi questo dispositivo è "
     "stato disconnesso. La cassaforte qui è quella precedente e non è più sincronizzata."},
    {"team_owner_required", "Only the team owner can do this.", "Solo el propietario del equipo puede hacerlo.",
     "Seul le propriétaire de l’équipe peut faire cela.", "Solo il proprietario del team può farlo."},
    {"member_key_unverified",
     "This device has not verified the key of someone in this vault. Verify it, then try again.",
     "Este dispositivo no ha verificado la clave de alguien de esta bóveda. Verifícala y vuelve a intentarlo.",
     "Cet appareil n’a pas vérifié la clé d’une personne de ce coffre. Vérifiez-la, puis réessayez.",
     "Questo dispositivo non ha verificato la chiave di qualcuno in questa cassaforte. Verificala e riprova."},
    {"member_key_changed", "This person's key is not the one you verified before.",
     "La clave de esta persona no es la que verificaste antes.",
     "La clé de cette personne n’est pas celle que vous avez vérifiée.",
     "La chiave di questa persona non è quella che hai verificato prima."},
    {"recovery_code_wrong", "This recovery kit doesn't open this vault. Use the latest kit you saved.",
     "Este kit de recuperación no abre esta bóveda. Usa el último kit que guardaste.",
     "Ce kit de récupération n’ouvre pas ce coffre. Utilisez le dernier kit enregistré.",
     "Questo kit di recupero non apre questa cassaforte. Usa l’ultimo kit salvato."},
    {"recovery_code_invalid", "This recovery code has a typo. It starts with SV1-.",
     "Este código de recuperación tiene una errata. Empieza por SV1-.",
     "Ce code de récupération contient une faute de frappe. Il commence par SV1-.",
     "Questo codice di recupero ha un errore di battitura. Inizia con SV1-."},
    {"rate_limited", "Too many attempts. Try again in {n} seconds.",
     "Demasiados intentos. Vuelve a intentarlo en {n} segundos.", "Trop de tentatives. Réessayez dans {n} secondes.",
     "Troppi tentativi. Riprova tra {n} secondi."},
    {"unauthorized", "This device was signed out. Sign in again.",
     "Se cerró la sesión en este dispositivo. Vuelve a iniciar sesión.",
     "Cet appareil a été déconnecté. Reconnectez-vous.", "Questo dispositivo è stato disconnesso. Accedi di nuovo."},
    {"vault_restored",
     "The previous vault of your account was restored on another device. Sign out and sign in again to get it.",
     "La bóveda anterior de tu cuenta se restauró en otro dispositivo. Cierra sesión y vuelve a entrar para "
     "obtenerla.",
     "L’ancien coffre de votre compte a été restauré sur un autre appareil. Déconnectez-vous et reconnectez-vous "
     "pour le récupérer.",
     "La cassaforte precedente del tuo account è stata ripristinata su un altro dispositivo. Esci e accedi di "
     "nuovo per averla."},
    {"vault_of_other_account", "This vault belongs to another account. Sign out first.",
     "Esta bóveda pertenece a otra cuenta. Cierra sesión primero.",
     "Ce coffre appartient à un autre compte. Déconnectez-vous d’abord.",
     "Questa cassaforte appartiene a un altro account. Esci prima."},
    {"secret_key_required", "This device needs the Secret Key.", "Este dispositivo necesita la clave secreta.",
     "Cet appareil a besoin de la clé secrète.", "Questo dispositivo ha bisogno della chiave segreta."},
    {"secret_key_invalid", "This Secret Key has a typo. Check it against your recovery kit.",
     "Esta clave secreta tiene una errata. Compárala con tu kit de recuperación.",
     "Cette clé secrète contient une faute de frappe. Comparez-la à votre kit de récupération.",
     "Questa chiave segreta ha un errore di battitura. Confrontala con il kit di recupero."},
    {"secret_key_other_account", "This Secret Key is for another account.", "Esta clave secreta es de otra cuenta.",
     "Cette clé secrète est celle d’un autre compte.", "Questa chiave segreta è di un altro account."},
    {"downgrade_refused", "Sign-in stopped because the connection did not look safe. Nothing was sent.",
     "El inicio de sesión se detuvo porque la conexión no parecía segura. No se envió nada.",
     "La connexion s’est arrêtée car le lien ne semblait pas sûr. Rien n’a été envoyé.",
     "L’accesso si è fermato perché la connessione non sembrava sicura. Non è stato inviato nulla."},
    {"kdf_too_heavy",
     "This device can't open your account: its password settings need more memory than this device has. Contact "
     "support.",
     "Este dispositivo no puede abrir tu cuenta: sus ajustes de contraseña necesitan más memoria de la que tiene. "
     "Contacta con soporte.",
     "Cet appareil ne peut pas ouvrir votre compte : ses réglages de mot de passe demandent plus de mémoire qu’il "
     "n’en a. Contactez l’assistance.",
     "Questo dispositivo non può aprire il tuo account: le impostazioni della password richiedono più memoria di "
     "quella disponibile. Contatta l’assistenza."},
    {"enrolment_gone", "The request expired. Ask again.", "La solicitud caducó. Pídela de nuevo.",
     "La demande a expiré. Redemandez.", "La richiesta è scaduta. Chiedi di nuovo."},
    {"weak_password", "Too easy to guess. Try three or four unrelated words.",
     "Demasiado fácil de adivinar. Prueba tres o cuatro palabras sin relación.",
     "Trop facile à deviner. Essayez trois ou quatre mots sans rapport.",
     "Troppo facile da indovinare. Prova tre o quattro parole senza legame."},
    {"current_device", "This is the device you are using.", "Este es el dispositivo que estás usando.",
     "C’est l’appareil que vous utilisez.", "Questo è il dispositivo che stai usando."},
    {"recovery_kit_not_made",
     "The new password is set, but the new recovery kit was not made. When you are online, lock the vault, choose "
     "Forgot your password? and type the same recovery code with a new password: you get a new kit at the end.",
     "La nueva contraseña está puesta, pero no se creó el nuevo kit de recuperación. Cuando tengas conexión, "
     "bloquea la bóveda, elige ¿Olvidaste tu contraseña? y escribe el mismo código de recuperación con una "
     "contraseña nueva: al final obtendrás un kit nuevo.",
     "Le nouveau mot de passe est en place, mais le nouveau kit de récupération n’a pas été créé. Une fois en "
     "ligne, verrouillez le coffre, choisissez Mot de passe oublié ? et saisissez le même code de récupération avec "
     "un nouveau mot de passe : vous obtiendrez un nouveau kit à la fin.",
     "La nuova password è impostata, ma il nuovo kit di recupero non è stato creato. Quando sei online, blocca la "
     "cassaforte, scegli Password dimenticata? e scrivi lo stesso codice di recupero con una nuova password: alla "
     "fine avrai un nuovo kit."},
    {"account_suspended", "This account is suspended.", "Esta cuenta está suspendida.", "Ce compte est suspendu.",
     "Questo account è sospeso."},
    {"deletion_scheduled", "This account is set to be deleted.", "Esta cuenta se va a eliminar.",
     "Ce compte va être supprimé.", "Questo account sta per essere eliminato."},
    {"account_deleted", "This account was deleted.", "Esta cuenta se eliminó.", "Ce compte a été supprimé.",
     "Questo account è stato eliminato."},
    {"invalid_email", "Enter an email address.", "Escribe una dirección de correo.", "Saisissez une adresse e-mail.",
     "Inserisci un indirizzo email."},
    {"update_required", "Update Quorvane to continue", "Actualiza Quorvane para continuar",
     "Mettez Quorvane à jour pour continuer", "Aggiorna Quorvane per continuare"},
    {"member_needs_update", "This person has to update Quorvane first.", "Esta persona debe actualizar Quorvane antes.",
     "Cette personne doit d’abord mettre Quorvane à jour.", "Questa persona deve prima aggiornare Quorvane."},
    {"read_only", "You can only view this vault.", "Solo puedes ver esta bóveda.",
     "Vous pouvez seulement consulter ce coffre.", "Puoi solo visualizzare questa cassaforte."},
    {"name_too_long", "This name cannot be used. Try a shorter one.",
     "Este nombre no se puede usar. Prueba uno más corto.",
     "Ce nom ne peut pas être utilisé. Essayez-en un plus court.",
     "Questo nome non si può usare. Provane uno più corto."},
    {"too_many_invites", "Too many invites at once. Send fewer, then the others.",
     "Demasiadas invitaciones a la vez. Envía menos y luego las demás.",
     "Trop d’invitations à la fois. Envoyez-en moins, puis les autres.",
     "Troppi inviti insieme. Mandane meno, poi gli altri."},
    {"notRecognized", "Email or password not recognized.", "Correo o contraseña no reconocidos.",
     "E-mail ou mot de passe non reconnu.", "Email o password non riconosciuti."},
    {"withRef", "That did not work ({ref}). Try again.", "No ha funcionado ({ref}). Vuelve a intentarlo.",
     "Cela n’a pas fonctionné ({ref}). Réessayez.", "Non ha funzionato ({ref}). Riprova."},
    {"generic", "That did not work. Try again.", "No ha funcionado. Vuelve a intentarlo.",
     "Cela n’a pas fonctionné. Réessayez.", "Non ha funzionato. Riprova."},
};

const l10n::TextTable &errorTable()
{
    static const l10n::TextTable texts(accountErrorRows);
    return texts;
}

// Codes that share the words of another, in the table's order of lookup.
QString tableKeyOf(const QString &code)
{
    if (code == QLatin1String("user_already_exists")) return QStringLiteral("email_verification_failed");
    // The server's word for a wrong authenticator code, which the core passes on as it came.
    if (code == QLatin1String("invalid_totp")) return QStringLiteral("otp_invalid");
    if (code == QLatin1String("vault_name_too_long") || code == QLatin1String("invalid_team_name"))
        return QStringLiteral("name_too_long");
    return code;
}

bool isWordKey(const QString &key)
{
    return key == QLatin1String("network") || key == QLatin1String("notRecognized") ||
        key == QLatin1String("withRef") || key == QLatin1String("generic");
}

} // namespace

std::optional<QString> errorRef(const core::Failure &failure)
{
    static const QRegularExpression good(QStringLiteral("^QV-[0-9]{4}$"));
    if (!failure.refusal) return std::nullopt;
    const QString ref = QString::fromStdString(failure.refusal->ref());
    if (!good.match(ref).hasMatch()) return std::nullopt;
    return ref;
}

bool isLoginNotRecognized(const core::Failure &failure) { return failure.codeIs({"wrong_login", "invalid_proof"}); }

QString errorText(const QString &language, const core::Failure &failure)
{
    const l10n::TextTable &t = errorTable();
    if (const auto code = failure.code()) {
        if (*code == QLatin1String("network")) return t.text(language, QStringLiteral("network"));
        const QString key = tableKeyOf(*code);
        if (key == QLatin1String("rate_limited")) {
            static const QRegularExpression seconds(QStringLiteral("(\\d+) second"));
            const QRegularExpressionMatch match = seconds.match(failure.refusal->detailText());
            bool ok = false;
            const qlonglong n = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
            if (ok) return t.text(language, key, {{QStringLiteral("n"), QString::number(n)}});
        } else if (!key.isEmpty() && !isWordKey(key) && t.has(key)) {
            return t.text(language, key);
        }
    }
    if (isLoginNotRecognized(failure)) return t.text(language, QStringLiteral("notRecognized"));
    if (const auto ref = errorRef(failure))
        return t.text(language, QStringLiteral("withRef"), {{QStringLiteral("ref"), *ref}});
    if (!vault::SyncService::safeServerText(failure.detailOrText())) return t.text(language, QStringLiteral("network"));
    if (failure.refusal) {
        const int status = failure.refusal->status();
        if (status >= 100 && status <= 599)
            return t.text(language, QStringLiteral("withRef"),
                          {{QStringLiteral("ref"), QStringLiteral("QV-5") + QString::number(status)}});
    }
    return t.text(language, QStringLiteral("generic"));
}

QString errorText(const QString &language, const std::exception &error)
{
    return errorText(language, core::Failure::of(error));
}

QString deleteAccountProblem(const QString &language, const core::Failure &failure)
{
    if (failure.codeIs({"wrong_login"})) return errorTable().text(language, QStringLiteral("wrong_vault_password"));
    return errorText(language, failure);
}

} // namespace account
