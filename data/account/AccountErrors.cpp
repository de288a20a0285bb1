#include "data/account/AccountErrors.h"

#include "data/vault/SyncService.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QRegularExpression>
#include <QStringList>

namespace account {

namespace {

constexpr l10n::TextRow accountErrorRows[] = {
    l10n::rowOf("network", l10n::shared::unreachable),
    l10n::rowOf("otp_invalid", l10n::shared::pTotpWrong),
    l10n::rowOf("wrong_vault_password", l10n::shared::pWrongVault),
    {"local_database_damaged", "The vault file on this device is damaged.",
     "El archivo de la bóveda de este dispositivo está dañado.", "Le fichier du coffre de cet appareil est endommagé.",
     "Il file della cassaforte di questo dispositivo è danneggiato."},
    l10n::rowOf("email_verification_failed", l10n::shared::pCode),
    {"password_changed_elsewhere", "The password was just changed on another device. Use the new password.",
     "La contraseña se acaba de cambiar en otro dispositivo. Usa la nueva contraseña.",
     "Le mot de passe vient d’être changé sur un autre appareil. Utilisez le nouveau.",
     "La password è appena stata cambiata su un altro dispositivo. Usa quella nuova."},
    l10n::rowOf("vault_started_over", l10n::shared::textGone),
    l10n::rowOf("team_owner_required", l10n::shared::ownerOnly),
    {"member_key_unverified",
     "This device has not verified the key of someone in this vault. Verify it, then try again.",
     "Este dispositivo no ha verificado la clave de alguien de esta bóveda. Verifícala y vuelve a intentarlo.",
     "Cet appareil n’a pas vérifié la clé d’une personne de ce coffre. Vérifiez-la, puis réessayez.",
     "Questo dispositivo non ha verificato la chiave di qualcuno in questa cassaforte. Verificala e riprova."},
    {"member_key_changed", "This person's key is not the one you verified before.",
     "La clave de esta persona no es la que verificaste antes.",
     "La clé de cette personne n’est pas celle que vous avez vérifiée.",
     "La chiave di questa persona non è quella che hai verificato prima."},
    l10n::rowOf("recovery_code_wrong", l10n::shared::kitOfOtherVault),
    {"recovery_code_invalid", "This recovery code has a typo. It starts with SV1-.",
     "Este código de recuperación tiene una errata. Empieza por SV1-.",
     "Ce code de récupération contient une faute de frappe. Il commence par SV1-.",
     "Questo codice di recupero ha un errore di battitura. Inizia con SV1-."},
    {"rate_limited", "Too many attempts. Try again in {n} seconds.",
     "Demasiados intentos. Vuelve a intentarlo en {n} segundos.", "Trop de tentatives. Réessayez dans {n} secondes.",
     "Troppi tentativi. Riprova tra {n} secondi."},
    l10n::rowOf("unauthorized", l10n::shared::unauthorized),
    l10n::rowOf("vault_restored", l10n::shared::replacedFooter),
    {"vault_of_other_account", "This vault belongs to another account. Sign out first.",
     "Esta bóveda pertenece a otra cuenta. Cierra sesión primero.",
     "Ce coffre appartient à un autre compte. Déconnectez-vous d’abord.",
     "Questa cassaforte appartiene a un altro account. Esci prima."},
    {"secret_key_required", "This device needs the Secret Key.", "Este dispositivo necesita la clave secreta.",
     "Cet appareil a besoin de la clé secrète.", "Questo dispositivo ha bisogno della chiave segreta."},
    l10n::rowOf("secret_key_invalid", l10n::shared::typo),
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
    l10n::rowOf("weak_password", l10n::shared::pWeak),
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
    l10n::rowOf("invalid_email", l10n::shared::enterEmail),
    l10n::rowOf("update_required", l10n::shared::updateToContinue),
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
    l10n::rowOf("notRecognized", l10n::shared::pNotRecognized),
    {"withRef", "That did not work ({ref}). Try again.", "No ha funcionado ({ref}). Vuelve a intentarlo.",
     "Cela n’a pas fonctionné ({ref}). Réessayez.", "Non ha funzionato ({ref}). Riprova."},
    l10n::rowOf("generic", l10n::shared::generic),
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

const QRegularExpression &refPart()
{
    static const QRegularExpression pattern(QStringLiteral("\\|ref=([^|]*)$"));
    return pattern;
}

} // namespace

QString withoutRef(const QString &line)
{
    QString out = line;
    const QRegularExpressionMatch match = refPart().match(out);
    if (match.hasMatch()) out.remove(match.capturedStart(), match.capturedLength());
    return out;
}

std::optional<QString> errorRef(const QString &line)
{
    static const QRegularExpression good(QStringLiteral("^QV-[0-9]{4}$"));
    const QRegularExpressionMatch match = refPart().match(line);
    if (!match.hasMatch() || !good.match(match.captured(1)).hasMatch()) return std::nullopt;
    return match.captured(1);
}

bool isLoginNotRecognized(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('|'));
    return fields.size() >= 2 &&
        (fields.at(1) == QLatin1String("wrong_login") || fields.at(1) == QLatin1String("invalid_proof"));
}

QString errorText(const QString &language, const QString &line)
{
    const l10n::TextTable &t = errorTable();
    const QStringList fields = withoutRef(line).split(QLatin1Char('|'));
    if (fields.size() >= 2) {
        const QString &code = fields.at(1);
        if (code == QLatin1String("network")) return t.text(language, QStringLiteral("network"));
        const QString key = tableKeyOf(code);
        if (key == QLatin1String("rate_limited")) {
            static const QRegularExpression seconds(QStringLiteral("(\\d+) second"));
            const QRegularExpressionMatch match = seconds.match(fields.mid(2).join(QLatin1Char('|')));
            bool ok = false;
            const qlonglong n = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
            if (ok) return t.text(language, key, {{QStringLiteral("n"), QString::number(n)}});
        } else if (!key.isEmpty() && !isWordKey(key) && t.has(key)) {
            return t.text(language, key);
        }
    }
    if (isLoginNotRecognized(line)) return t.text(language, QStringLiteral("notRecognized"));
    if (const auto ref = errorRef(line))
        return t.text(language, QStringLiteral("withRef"), {{QStringLiteral("ref"), *ref}});
    const QString detail = fields.size() < 3 ? line : fields.mid(2).join(QLatin1Char('|'));
    if (!vault::SyncService::safeServerText(detail)) return t.text(language, QStringLiteral("network"));
    if (fields.size() >= 3) {
        bool ok = false;
        const int status = fields.at(0).trimmed().toInt(&ok);
        if (ok && status >= 100 && status <= 599)
            return t.text(language, QStringLiteral("withRef"),
                          {{QStringLiteral("ref"), QStringLiteral("QV-5") + QString::number(status)}});
    }
    return t.text(language, QStringLiteral("generic"));
}

QString errorLine(const std::exception &error) { return QString::fromUtf8(error.what()); }

QString errorText(const QString &language, const std::exception &error)
{
    return errorText(language, errorLine(error));
}

QString deleteAccountProblem(const QString &language, const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('|'));
    if (fields.size() >= 2 && fields.at(1) == QLatin1String("wrong_login"))
        return errorTable().text(language, QStringLiteral("wrong_vault_password"));
    return errorText(language, line);
}

} // namespace account
