#include "data/enrolment/SecureAccount.h"

#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

#include <algorithm>
#include <exception>

namespace enrolment {

namespace {

class CoreSecureAccountApi final : public SecureAccountApi {
public:
    // A failing question counts as nothing pending: the pages that ask it are being built.
    int pending() override
    {
        try {
            return int(core::vault::vaultSecureAccountPending());
        } catch (const std::exception &) {
            return 0;
        }
    }
    QCoro::Task<wire::SecureAccountResult> secure(QString current, QString replacement) override
    {
        const std::string was = current.toStdString(), now = replacement.toStdString();
        const wire::SecureAccountResult result = co_await core::vault::vaultSecureAccount(was, now);
        co_return result;
    }
    QCoro::Task<uint32_t> finish() override
    {
        const uint32_t left = co_await core::vault::vaultSecureAccountFinish();
        co_return left;
    }
};

constexpr l10n::TextRow secureRows[] = {
    l10n::rowOf("title", l10n::shared::secureMyAccount),
    {"back", "Account", "Cuenta", "Compte", "Account"},
    {"leadAgain", "Securing your account did not finish. Run it again: type the password that opens your vault now.",
     "La protección de tu cuenta no terminó. Vuelve a ejecutarla: escribe la contraseña que abre tu bóveda ahora.",
     "La sécurisation de votre compte n’a pas abouti. Relancez-la : tapez le mot de passe qui ouvre votre coffre "
     "maintenant.",
     "La protezione dell’account non è terminata. Ripetila: digita la password che apre ora la tua cassaforte."},
    {"lead", "Use this if someone else may have got into your account. In one step:",
     "Úsalo si alguien más pudo entrar en tu cuenta. En un solo paso:",
     "À utiliser si quelqu’un d’autre a pu entrer dans votre compte. En une seule étape :",
     "Usalo se qualcun altro potrebbe essere entrato nel tuo account. In un solo passaggio:"},
    {"whatPassword", "Your vault password changes.", "La contraseña de tu bóveda cambia.",
     "Le mot de passe de votre coffre change.", "La password della cassaforte cambia."},
    {"whatDevices",
     "All your other devices will be signed out, and the data on them will be deleted the next time they connect. "
     "You can sign in again on each one and everything downloads again.",
     "Se cerrará la sesión en todos tus otros dispositivos y sus datos se eliminarán la próxima vez que se "
     "conecten. Puedes volver a iniciar sesión en cada uno y todo se descargará de nuevo.",
     "Tous vos autres appareils seront déconnectés et leurs données seront supprimées à leur prochaine connexion. "
     "Vous pourrez vous reconnecter sur chacun et tout sera téléchargé à nouveau.",
     "Tutti gli altri dispositivi verranno disconnessi e i loro dati verranno eliminati alla prossima connessione. "
     "Puoi accedere di nuovo su ciascuno e tutto verrà scaricato di nuovo."},
    {"whatWebsite", "Every session on the website is closed.", "Se cierran todas las sesiones del sitio web.",
     "Toutes les sessions du site web sont fermées.", "Tutte le sessioni sul sito web vengono chiuse."},
    {"whatShared", "Shared vaults you own get a new key.",
     "Las bóvedas compartidas que posees reciben una clave nueva.",
     "Les coffres partagés dont vous êtes propriétaire reçoivent une nouvelle clé.",
     "Le cassaforti condivise di tua proprietà ricevono una nuova chiave."},
    l10n::rowOf("currentPassword", l10n::shared::currentPassword),
    l10n::rowOf("newPassword", l10n::shared::newPassword),
    l10n::rowOf("repeatPassword", l10n::shared::repeatPassword),
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    l10n::rowOf("differ", l10n::shared::passwordsDiffer),
    {"ownerReason", "Secure your account", "Proteger tu cuenta", "Sécuriser votre compte", "Proteggere il tuo account"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"doneTitle", "Your account is secure", "Tu cuenta está protegida", "Votre compte est sécurisé",
     "Il tuo account è protetto"},
    {"done", "Done", "Listo", "OK", "Fine"},
    l10n::rowOf("signedOut.zero", l10n::shared::noOtherDeviceSignedIn),
    {"signedOut.one", "{n} other device signed out. Its data is deleted the next time it connects.",
     "{n} dispositivo más con la sesión cerrada. Sus datos se eliminan la próxima vez que se conecte.",
     "{n} autre appareil déconnecté. Ses données sont supprimées à sa prochaine connexion.",
     "{n} altro dispositivo disconnesso. I suoi dati vengono eliminati alla prossima connessione."},
    {"signedOut.other", "{n} other devices signed out. Their data is deleted the next time they connect.",
     "{n} dispositivos más con la sesión cerrada. Sus datos se eliminan la próxima vez que se conecten.",
     "{n} autres appareils déconnectés. Leurs données sont supprimées à leur prochaine connexion.",
     "{n} altri dispositivi disconnessi. I loro dati vengono eliminati alla prossima connessione."},
    {"websiteClosed", "Website sessions closed.", "Sesiones del sitio web cerradas.", "Sessions du site web fermées.",
     "Sessioni del sito web chiuse."},
    {"opensWithNew", "Your vault now opens with the new password.", "Tu bóveda ahora se abre con la contraseña nueva.",
     "Votre coffre s’ouvre désormais avec le nouveau mot de passe.",
     "La cassaforte ora si apre con la nuova password."},
    {"rekeyed.one", "{n} shared vault has a new key.", "{n} bóveda compartida tiene una clave nueva.",
     "{n} coffre partagé a une nouvelle clé.", "{n} cassaforte condivisa ha una nuova chiave."},
    {"rekeyed.other", "{n} shared vaults have a new key.", "{n} bóvedas compartidas tienen una clave nueva.",
     "{n} coffres partagés ont une nouvelle clé.", "{n} cassaforti condivise hanno una nuova chiave."},
    {"retry", "Try again", "Reintentar", "Réessayer", "Riprova"},
    {"vaultsWaiting", "Some shared vaults did not get their new key yet.",
     "Algunas bóvedas compartidas aún no han recibido su clave nueva.",
     "Certains coffres partagés n’ont pas encore reçu leur nouvelle clé.",
     "Alcune cassaforti condivise non hanno ancora ricevuto la nuova chiave."},
    {"didNotFinish", "Did not finish. Run it again.", "No terminó. Vuelve a ejecutarlo.",
     "N’a pas abouti. Relancez-le.", "Non è terminato. Ripetilo."},
    {"nextSteps", "Recommended next steps", "Próximos pasos recomendados", "Étapes suivantes recommandées",
     "Passi successivi consigliati"},
    {"nextKit", "Make a new recovery kit", "Crear un kit de recuperación nuevo", "Créer un nouveau kit de récupération",
     "Crea un nuovo kit di recupero"},
    {"nextKitDetail", "A new Secret Key and recovery code. Recommended.",
     "Una Clave secreta y un código de recuperación nuevos. Recomendado.",
     "Une nouvelle Clé secrète et un nouveau code de récupération. Recommandé.",
     "Una nuova Chiave segreta e un nuovo codice di recupero. Consigliato."},
    {"nextServers", "Change the passwords and SSH keys of your servers",
     "Cambia las contraseñas y las claves SSH de tus servidores",
     "Changez les mots de passe et les clés SSH de vos serveurs", "Cambia le password e le chiavi SSH dei tuoi server"},
    {"nextServersDetail", "Make a new key and add it to each server, then remove the old one.",
     "Crea una clave nueva y añádela a cada servidor; después elimina la antigua.",
     "Créez une nouvelle clé et ajoutez-la à chaque serveur, puis supprimez l’ancienne.",
     "Crea una nuova chiave e aggiungila a ogni server, poi rimuovi quella vecchia."},
    {"nextEmail", "Change the password of your email", "Cambia la contraseña de tu correo",
     "Changez le mot de passe de votre e-mail", "Cambia la password della tua email"},
    {"nextEmailDetail", "Whoever reads your email can sign in to the website.",
     "Quien lea tu correo puede iniciar sesión en el sitio web.",
     "Quiconque lit votre e-mail peut se connecter au site web.", "Chi legge la tua email può accedere al sito web."},
    {"next2fa", "Turn on two-factor authentication", "Activa la verificación en dos pasos",
     "Activez la double authentification", "Attiva l’autenticazione a due fattori"},
    {"next2faDetail", "A code from your phone at every sign-in.", "Un código de tu teléfono en cada inicio de sesión.",
     "Un code de votre téléphone à chaque connexion.", "Un codice dal telefono a ogni accesso."},
    {"limits", "What cannot be taken back", "Lo que no se puede deshacer", "Ce qui ne peut pas être annulé",
     "Ciò che non si può annullare"},
    {"limitsFooter",
     "A device that never connects again keeps the data it had. What someone already saw or copied cannot be taken "
     "back.",
     "Un dispositivo que no vuelva a conectarse conserva los datos que tenía. Lo que alguien ya vio o copió no se "
     "puede deshacer.",
     "Un appareil qui ne se reconnecte jamais garde les données qu’il avait. Ce que quelqu’un a déjà vu ou copié ne "
     "peut pas être annulé.",
     "Un dispositivo che non si connette più conserva i dati che aveva. Ciò che qualcuno ha già visto o copiato non "
     "si può annullare."},
    l10n::rowOf("recoveryKit", l10n::shared::recoveryKit),
};

const l10n::TextTable &secureTable()
{
    static const l10n::TextTable table(secureRows);
    return table;
}

QString pluralOf(const QString &language, const char *key, qint64 n)
{
    const QString base = QLatin1String(key);
    const QString one = base + QStringLiteral(".one");
    const QString count = QString::number(n);
    if (l10n::pluralCategory(language, n) == l10n::PluralCategory::One)
        return secureTable().text(language, one, {{QStringLiteral("n"), count}});
    return secureTable().text(language, base + QStringLiteral(".other"), {{QStringLiteral("n"), count}});
}

constexpr int kServersListed = 8;

} // namespace

std::shared_ptr<SecureAccountApi> SecureAccountApi::core()
{
    static const auto api = std::make_shared<CoreSecureAccountApi>();
    return api;
}

SecureAccountTexts::SecureAccountTexts(QString language) : _language(l10n::TextTable::language(language)) { }

QString SecureAccountTexts::t(const char *key) const { return secureTable().text(_language, QLatin1String(key)); }

QString SecureAccountTexts::pendingNote(int pending) const
{
    if (pending == SecureAccountApi::didNotFinish) return t("didNotFinish");
    if (pending == SecureAccountApi::vaultsWaiting) return t("vaultsWaiting");
    return {};
}

QStringList SecureAccountTexts::doneLines(const wire::SecureAccountResult &result) const
{
    QStringList lines;
    // Below one is "no other device", whatever the language calls 0.
    lines << (result.signedOut < 1 ? t("signedOut.zero") : pluralOf(_language, "signedOut", result.signedOut));
    lines << t("websiteClosed") << t("opensWithNew");
    if (result.rekeyed > 0) lines << pluralOf(_language, "rekeyed", result.rekeyed);
    return lines;
}

QString SecureAccountTexts::serversDetail(const vault::AppData &data) const
{
    QStringList titles;
    for (const auto &host : data.hosts)
        if (host && !host->address.trimmed().isEmpty()) titles << host->title(_language);
    std::sort(titles.begin(), titles.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QString detail = t("nextServersDetail");
    if (titles.isEmpty()) return detail;
    const bool more = titles.size() > kServersListed;
    QString listed = QStringList(titles.mid(0, kServersListed)).join(QStringLiteral(", "));
    if (more) listed += QStringLiteral(", ...");
    return detail + QLatin1Char('\n') + listed;
}

} // namespace enrolment
