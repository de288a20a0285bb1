#include "app/cloud/service/CloudTexts.h"

#include "data/ServerText.h"
#include "data/cloud/CloudSync.h"
#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace cloud {

namespace {

// clang-format off
constexpr l10n::TextRow cloudRows[] = {
    {"connectTitle", "Connect {name}", "Conectar {name}", "Connecter {name}", "Collega {name}"},
    l10n::rowOf("settingsTitle", l10n::shared::settingsTitle),
    {"connect", "Connect", "Conectar", "Connecter", "Collega"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"apiKey", "API key", "Clave de API", "Clé d’API", "Chiave API"},
    {"secretKey", "Secret key", "Clave secreta", "Clé secrète", "Chiave segreta"},
    {"accessKeyId", "Access key ID", "ID de clave de acceso", "ID de clé d’accès", "ID della chiave di accesso"},
    {"secretAccessKey", "Secret access key", "Clave de acceso secreta", "Clé d’accès secrète", "Chiave di accesso segreta"},
    {"regions", "Regions", "Regiones", "Régions", "Regioni"},
    {"tenant", "Tenant ID", "ID de inquilino", "ID de locataire", "ID tenant"},
    {"clientId", "Client ID", "ID de cliente", "ID client", "ID client"},
    {"clientSecret", "Client secret", "Secreto de cliente", "Secret client", "Segreto client"},
    {"jsonKey", "JSON key", "Clave JSON", "Clé JSON", "Chiave JSON"},
    {"readOnlyToken", "Read-only token", "Token de solo lectura", "Jeton en lecture seule", "Token di sola lettura"},
    {"allRegions", "All enabled regions", "Todas las regiones activas", "Toutes les régions activées", "Tutte le regioni attive"},
    {"openTokens", "Open the tokens page", "Abrir la página de tokens", "Ouvrir la page des jetons", "Apri la pagina dei token"},
    {"openConsole", "Open the {name} console", "Abrir la consola de {name}", "Ouvrir la console {name}", "Apri la console di {name}"},
    {"usePrivate", "Use private addresses", "Usar direcciones privadas", "Utiliser les adresses privées", "Usa indirizzi privati"},
    {"usePrivateDetail", "For servers you reach through a VPN or a jump server.", "Para servidores a los que llegas por una VPN o un servidor de salto.", "Pour les serveurs joints par un VPN ou un serveur de rebond.", "Per i server raggiunti tramite VPN o un server di salto."},
    {"defaultUser", "Default user", "Usuario predeterminado", "Utilisateur par défaut", "Utente predefinito"},
    {"onlyTag", "Only servers with tag", "Solo servidores con la etiqueta", "Seulement les serveurs avec l’étiquette", "Solo server con il tag"},
    {"allServers", "All servers", "Todos los servidores", "Tous les serveurs", "Tutti i server"},
    {"moreHintRegions", "Regions, private addresses, default user, tag", "Regiones, direcciones privadas, usuario, etiqueta", "Régions, adresses privées, utilisateur, étiquette", "Regioni, indirizzi privati, utente, tag"},
    {"moreHint", "Private addresses, default user, tag", "Direcciones privadas, usuario, etiqueta", "Adresses privées, utilisateur, étiquette", "Indirizzi privati, utente, tag"},
    {"sharedNote", "Everyone in this shared vault can use this credential to list the account's servers.", "Todos en esta bóveda compartida pueden usar esta credencial para listar los servidores de la cuenta.", "Tous les membres de ce coffre partagé peuvent utiliser cet identifiant pour lister les serveurs du compte.", "Tutti in questo vault condiviso possono usare questa credenziale per elencare i server dell’account."},
    {"badToken", "{name} did not accept the token. Check it, or make a new one.", "{name} no aceptó el token. Revísalo o crea uno nuevo.", "{name} n’a pas accepté le jeton. Vérifiez-le ou créez-en un nouveau.", "{name} non ha accettato il token. Controllalo o creane uno nuovo."},
    {"noPermission", "This token cannot read the servers. Make a read-only token.", "Este token no puede leer los servidores. Crea un token de solo lectura.", "Ce jeton ne peut pas lire les serveurs. Créez un jeton en lecture seule.", "Questo token non può leggere i server. Crea un token di sola lettura."},
    {"rateLimited", "Too many requests to {name}. Try again in a minute.", "Demasiadas solicitudes a {name}. Inténtalo de nuevo en un minuto.", "Trop de requêtes vers {name}. Réessayez dans une minute.", "Troppe richieste a {name}. Riprova tra un minuto."},
    {"network", "Could not reach {name}. Check the connection and try again.", "No se pudo contactar con {name}. Revisa la conexión e inténtalo de nuevo.", "Impossible de joindre {name}. Vérifiez la connexion et réessayez.", "Impossibile raggiungere {name}. Controlla la connessione e riprova."},
    {"server", "{name} sent an answer the app cannot read. Try again later.", "{name} envió una respuesta que la app no puede leer. Inténtalo más tarde.", "{name} a envoyé une réponse que l’app ne peut pas lire. Réessayez plus tard.", "{name} ha inviato una risposta che l’app non sa leggere. Riprova più tardi."},
    {"update", "Up to date: {added} new, {changed} changed, {removed} removed", "Al día: {added} nuevos, {changed} cambiados, {removed} quitados", "À jour : {added} nouveaux, {changed} modifiés, {removed} retirés", "Aggiornato: {added} nuovi, {changed} modificati, {removed} rimossi"},
    l10n::rowOf("imported.one", l10n::shared::nServerImported),
    l10n::rowOf("imported.other", l10n::shared::nServersImported),
    {"drasticTitle", "Remove servers?", "¿Quitar servidores?", "Retirer des serveurs ?", "Rimuovere i server?"},
    {"drasticText", "{name} no longer lists {leaving} of the {live} servers of this account. They go to the trash, where you can restore them.", "{name} ya no lista {leaving} de los {live} servidores de esta cuenta. Irán a la papelera, donde puedes restaurarlos.", "{name} ne liste plus {leaving} des {live} serveurs de ce compte. Ils vont à la corbeille, d’où vous pouvez les restaurer.", "{name} non elenca più {leaving} dei {live} server di questo account. Finiranno nel cestino, da cui puoi ripristinarli."},
    {"drasticGo", "Move to trash", "Mover a la papelera", "Mettre à la corbeille", "Sposta nel cestino"},
    {"helpHetzner", "In the Hetzner Console, open your project, then Security and API tokens. Generate a token with the Read permission and paste it here.", "En la consola de Hetzner, abre tu proyecto y luego Seguridad y tokens de API. Genera un token con permiso de lectura y pégalo aquí.", "Dans la console Hetzner, ouvrez votre projet, puis Sécurité et jetons d’API. Générez un jeton avec la permission Lecture et collez-le ici.", "Nella console Hetzner apri il progetto, poi Sicurezza e token API. Genera un token con il permesso di lettura e incollalo qui."},
    {"helpLinode", "In Cloud Manager, open your profile, then API Tokens and Create a Personal Access Token. Set Linodes to Read Only and everything else to No Access, then paste the token here.", "En Cloud Manager, abre tu perfil, luego API Tokens y crea un token de acceso personal. Pon Linodes en solo lectura y todo lo demás sin acceso, y pega el token aquí.", "Dans Cloud Manager, ouvrez votre profil, puis API Tokens et créez un jeton d’accès personnel. Mettez Linodes en lecture seule et le reste sans accès, puis collez le jeton ici.", "In Cloud Manager apri il profilo, poi API Tokens e crea un token di accesso personale. Imposta Linodes in sola lettura e il resto senza accesso, poi incolla il token qui."},
    {"helpVultr", "In Vultr, open Manage Organization and add a Service User with a policy that allows only compute.instance.List, then paste its API key here. A personal API key also works: it can change the account, so limit it to your IP addresses in Account, API, Access Control.", "En Vultr, abre Manage Organization y añade un usuario de servicio con una política que solo permita compute.instance.List, y pega aquí su clave de API. Una clave personal también sirve: puede cambiar la cuenta, así que limítala a tus direcciones IP en Account, API, Access Control.", "Dans Vultr, ouvrez Manage Organization et ajoutez un utilisateur de service avec une politique qui n’autorise que compute.instance.List, puis collez sa clé d’API ici. Une clé personnelle fonctionne aussi : elle peut modifier le compte, limitez-la donc à vos adresses IP dans Account, API, Access Control.", "In Vultr apri Manage Organization e aggiungi un utente di servizio con una policy che consenta solo compute.instance.List, poi incolla qui la sua chiave API. Anche una chiave personale funziona: può modificare l’account, quindi limitala ai tuoi indirizzi IP in Account, API, Access Control."},
    {"helpAws", "In the AWS console, open IAM and create a user with only the AmazonEC2ReadOnlyAccess policy. In its Security credentials, create an access key and paste both parts here.", "En la consola de AWS, abre IAM y crea un usuario solo con la política AmazonEC2ReadOnlyAccess. En sus credenciales de seguridad, crea una clave de acceso y pega aquí las dos partes.", "Dans la console AWS, ouvrez IAM et créez un utilisateur avec la seule stratégie AmazonEC2ReadOnlyAccess. Dans ses identifiants de sécurité, créez une clé d’accès et collez ici les deux parties.", "Nella console AWS apri IAM e crea un utente con la sola policy AmazonEC2ReadOnlyAccess. Nelle sue credenziali di sicurezza crea una chiave di accesso e incolla qui entrambe le parti."},
    {"helpAzure", "In the Azure portal, add an App registration and a client secret. In your subscription's Access control (IAM), give the app the Reader role, then paste the tenant ID, client ID and secret here.", "En el portal de Azure, añade un registro de aplicación y un secreto de cliente. En el control de acceso (IAM) de tu suscripción, da a la aplicación el rol Lector y pega aquí el ID de inquilino, el ID de cliente y el secreto.", "Dans le portail Azure, ajoutez une inscription d’application et un secret client. Dans le contrôle d’accès (IAM) de votre abonnement, donnez à l’application le rôle Lecteur, puis collez ici l’ID de locataire, l’ID client et le secret.", "Nel portale Azure aggiungi una registrazione app e un segreto client. Nel controllo di accesso (IAM) della sottoscrizione assegna all’app il ruolo Lettore, poi incolla qui l’ID tenant, l’ID client e il segreto."},
    {"helpGoogle", "In the Google Cloud console, open IAM and Service accounts, and create one with the Compute Viewer role. Under Keys, add a JSON key and paste the whole file here.", "En la consola de Google Cloud, abre IAM y cuentas de servicio, y crea una con el rol Compute Viewer. En Claves, añade una clave JSON y pega aquí el archivo entero.", "Dans la console Google Cloud, ouvrez IAM et Comptes de service, et créez-en un avec le rôle Compute Viewer. Sous Clés, ajoutez une clé JSON et collez ici le fichier entier.", "Nella console Google Cloud apri IAM e Account di servizio e creane uno con il ruolo Compute Viewer. In Chiavi aggiungi una chiave JSON e incolla qui l’intero file."},
    {"helpScaleway", "In the Scaleway console, open IAM and create an application with a policy that gives it InstancesReadOnly. Generate an API key for the application and paste its secret key here.", "En la consola de Scaleway, abre IAM y crea una aplicación con una política que le dé InstancesReadOnly. Genera una clave de API para la aplicación y pega aquí su clave secreta.", "Dans la console Scaleway, ouvrez IAM et créez une application avec une politique qui lui donne InstancesReadOnly. Générez une clé d’API pour l’application et collez ici sa clé secrète.", "Nella console Scaleway apri IAM e crea un’applicazione con una policy che le dia InstancesReadOnly. Genera una chiave API per l’applicazione e incolla qui la sua chiave segreta."},
    {"helpDigitalOcean", "In DigitalOcean, open API, then Generate New Token. Choose Read Only, or Custom Scopes with droplet:read, and paste the token here.", "En DigitalOcean, abre API y luego Generate New Token. Elige solo lectura, o permisos personalizados con droplet:read, y pega el token aquí.", "Dans DigitalOcean, ouvrez API, puis Generate New Token. Choisissez lecture seule, ou des droits personnalisés avec droplet:read, et collez le jeton ici.", "In DigitalOcean apri API, poi Generate New Token. Scegli sola lettura, o permessi personalizzati con droplet:read, e incolla qui il token."},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(cloudRows);
    return texts;
}

} // namespace

CloudTexts::CloudTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString CloudTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

QString CloudTexts::count(const QString &key, qint64 n) const
{
    const bool one = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One;
    return table().text(_language, key + (one ? QStringLiteral(".one") : QStringLiteral(".other")),
                        {{QStringLiteral("n"), QString::number(n)}});
}

QString CloudTexts::fieldLabel(const CloudProvider &provider, const CloudField &field) const
{
    const QString &f = field.name;
    if (provider.id == QLatin1String("vultr") && f == QLatin1String("token")) return t(QStringLiteral("apiKey"));
    if (provider.id == QLatin1String("scaleway") && f == QLatin1String("token")) return t(QStringLiteral("secretKey"));
    for (const char *name : {"accessKeyId", "secretAccessKey", "regions", "tenant", "clientId", "clientSecret"})
        if (f == QLatin1String(name)) return t(QString::fromLatin1(name));
    if (provider.id == QLatin1String("google") && f == QLatin1String("key")) return t(QStringLiteral("jsonKey"));
    return t(QStringLiteral("readOnlyToken"));
}

QString CloudTexts::fieldHint(const CloudField &field, bool connecting) const
{
    if (field.secret && !connecting) return QStringLiteral("••••••••");
    if (field.name == QLatin1String("regions")) return t(QStringLiteral("allRegions"));
    return {};
}

QString cloudFieldKey(const CloudField &field)
{
    return field.name == QLatin1String("token") ? QStringLiteral("cloud-token")
                                                : QStringLiteral("cloud-field-") + field.name;
}

QString CloudTexts::tokenHelp(const CloudProvider &provider) const
{
    static const QMap<QString, QString> keys{{QStringLiteral("hetzner"), QStringLiteral("helpHetzner")},
                                             {QStringLiteral("linode"), QStringLiteral("helpLinode")},
                                             {QStringLiteral("vultr"), QStringLiteral("helpVultr")},
                                             {QStringLiteral("aws"), QStringLiteral("helpAws")},
                                             {QStringLiteral("azure"), QStringLiteral("helpAzure")},
                                             {QStringLiteral("google"), QStringLiteral("helpGoogle")},
                                             {QStringLiteral("scaleway"), QStringLiteral("helpScaleway")}};
    return t(keys.value(provider.id, QStringLiteral("helpDigitalOcean")));
}

QString CloudTexts::linkLabel(const CloudProvider &provider) const
{
    if (provider.fields.size() == 1 &&
        CloudTexts(QStringLiteral("en")).fieldLabel(provider, provider.fields[0]) == QLatin1String("Read-only token"))
        return t(QStringLiteral("openTokens"));
    return t(QStringLiteral("openConsole"), {{QStringLiteral("name"), provider.name}});
}

QStringList CloudTexts::changes(const CloudProvider &provider, const CloudChoices &choices) const
{
    QStringList list;
    for (const CloudField &f : provider.fields)
        if (f.extra && !choices.values.value(f.name).trimmed().isEmpty()) list << fieldLabel(provider, f);
    if (choices.usePrivate) list << t(QStringLiteral("usePrivate"));
    if (choices.user.trimmed() != QLatin1String("root")) list << t(QStringLiteral("defaultUser"));
    if (!choices.tag.trimmed().isEmpty()) list << t(QStringLiteral("onlyTag"));
    return list;
}

QString CloudTexts::moreHint(const CloudProvider &provider) const
{
    for (const CloudField &f : provider.fields)
        if (f.name == QLatin1String("regions")) return t(QStringLiteral("moreHintRegions"));
    return t(QStringLiteral("moreHint"));
}

QString CloudTexts::errorText(const std::exception *error, const CloudProvider &provider) const
{
    const auto *cloud = dynamic_cast<const CloudError *>(error);
    const CloudErrorKind kind = cloud ? cloud->kind : CloudErrorKind::server;
    return t(CloudError::kindName(kind), {{QStringLiteral("name"), provider.name}});
}

QString CloudTexts::updateText(const CloudUpdate &update) const
{
    return t(QStringLiteral("update"),
             {{QStringLiteral("added"), QString::number(update.added)},
              {QStringLiteral("changed"), QString::number(update.changed)},
              {QStringLiteral("removed"), QString::number(update.removed)}});
}

} // namespace cloud
