#include "data/keys/KeyTexts.h"

#include "l10n/Plural.h"
#include "l10n/gen/Shared.h"

namespace keys {

namespace {

const l10n::TextRow rows[] = {
    // Key notes (the core's key audit codes).
    {"key.dsa", "DSA key", "Clave DSA", "Clé DSA", "Chiave DSA"},
    l10n::rowOf("key.rsa-under-2048", l10n::shared::rsaKeyOfN),
    l10n::rowOf("key.rsa-under-3072", l10n::shared::rsaKeyOfN),
    l10n::rowOf("key.rsa-size-unknown", l10n::shared::rsaKeyOfUnknown),
    l10n::rowOf("key.type-unknown", l10n::shared::unknownKeyType),
    l10n::rowOf("key.old", l10n::shared::keyIsNDays),
    l10n::rowOf("key.age-unknown", l10n::shared::ageNotKnown),
    l10n::rowOf("key.many-hosts", l10n::shared::sameKeyOnN),
    // Kinds.
    {"kindDevice", "Device key", "Clave del dispositivo", "Clé de l’appareil", "Chiave del dispositivo"},
    l10n::rowOf("kindSecurity", l10n::shared::kindSecurity),
    {"kindCertificate", "Key with certificate", "Clave con certificado", "Clé avec certificat",
     "Chiave con certificato"},
    {"kindKey", "Key", "Clave", "Clé", "Chiave"},
    {"login", "Login", "Acceso", "Connexion", "Accesso"},
    {"general", "General", "General", "Général", "Generale"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"unnamedKey", "Unnamed key", "Clave sin nombre", "Clé sans nom", "Chiave senza nome"},
    {"newLogin", "New login", "Nuevo acceso", "Nouvelle connexion", "Nuovo accesso"},
    l10n::rowOf("serialConsole", l10n::shared::serialConsole),
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
    // Inspection.
    {"needsPassphrase", "This key needs its passphrase", "Esta clave necesita su frase de contraseña",
     "Cette clé demande sa phrase secrète", "Questa chiave richiede la sua passphrase"},
    {"incorrectFormat", "Incorrect format", "Formato incorrecto", "Format incorrect", "Formato non corretto"},
    {"tooManyRounds", "This key asks for more rounds of its passphrase derivation than Quorvane runs (at most 512)",
     "Esta clave pide más rondas de derivación de su frase de contraseña de las que Quorvane ejecuta (512 como máximo)",
     "Cette clé demande plus de tours de dérivation de sa phrase secrète que Quorvane n’en exécute (512 au plus)",
     "Questa chiave chiede più cicli di derivazione della passphrase di quanti Quorvane ne esegua (al massimo 512)"},
    {"checkingKey", "Checking the key…", "Comprobando la clave…", "Vérification de la clé…", "Verifica della chiave…"},
    // The page.
    {"keys", "Keys", "Claves", "Clés", "Chiavi"},
    {"logins", "Logins", "Accesos", "Connexions", "Accessi"},
    {"keyNew", "New key", "Nueva clave", "Nouvelle clé", "Nuova chiave"},
    {"noKeysTitle", "No keys yet", "Aún no hay claves", "Aucune clé pour l’instant", "Ancora nessuna chiave"},
    {"noKeysText",
     "Generate a key or add one you already have. A login joins a user with a key or password, for use on many servers.",
     "Genera una clave o añade una que ya tengas. Un acceso une un usuario con una clave o contraseña, para usarlo en muchos servidores.",
     "Générez une clé ou ajoutez-en une que vous avez déjà. Une connexion associe un utilisateur à une clé ou un mot de passe, pour de nombreux serveurs.",
     "Genera una chiave o aggiungine una che hai già. Un accesso unisce un utente a una chiave o password, da usare su molti server."},
    {"hName", "Name", "Nombre", "Nom", "Nome"},
    {"hType", "Type", "Tipo", "Type", "Tipo"},
    {"hDetails", "Details", "Detalles", "Détails", "Dettagli"},
    {"hReview", "Review", "Revisión", "À revoir", "Da rivedere"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"notUsed", "Not used", "Sin usar", "Non utilisée", "Non usata"},
    {"usedOn.one", "Used on {n} server", "Usada en {n} servidor", "Utilisée sur {n} serveur", "Usata su {n} server"},
    {"usedOn.other", "Used on {n} servers", "Usada en {n} servidores", "Utilisée sur {n} serveurs",
     "Usata su {n} server"},
    {"servers.one", "{n} server", "{n} servidor", "{n} serveur", "{n} server"},
    {"servers.other", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    // The fingerprint check.
    {"fpInstruction",
     "Ask {email} to read you groups {a}, {b} and {c} of their fingerprint. They find it in Quorvane, under Team or Security.",
     "Pide a {email} que te lea los grupos {a}, {b} y {c} de su huella. La encuentra en Quorvane, en Equipo o Seguridad.",
     "Demandez à {email} de vous lire les groupes {a}, {b} et {c} de son empreinte. Elle se trouve dans Quorvane, sous Équipe ou Sécurité.",
     "Chiedi a {email} di leggerti i gruppi {a}, {b} e {c} della sua impronta. La trova in Quorvane, in Team o Sicurezza."},
    {"fpMismatch",
     "Group {n} is different. Do not continue: ask them to check they are signed in with this email, then try again.",
     "El grupo {n} es distinto. No continúes: pídele que compruebe que ha iniciado sesión con este correo y vuelve a intentarlo.",
     "Le groupe {n} est différent. Ne continuez pas : demandez-lui de vérifier qu’il est connecté avec cette adresse, puis réessayez.",
     "Il gruppo {n} è diverso. Non continuare: chiedi di verificare di aver effettuato l’accesso con questa email, poi riprova."},
    {"fpMatch", "The groups are the same: the key is theirs.", "Los grupos coinciden: la clave es suya.",
     "Les groupes sont identiques : la clé est bien la sienne.", "I gruppi coincidono: la chiave è sua."},
    {"fpGroup", "Group {n}", "Grupo {n}", "Groupe {n}", "Gruppo {n}"},
    // Keys waiting for verification.
    {"waitingTitle", "Keys waiting for verification", "Claves pendientes de verificar",
     "Clés en attente de vérification", "Chiavi in attesa di verifica"},
    // Adding a key to a server.
    {"addToServer", "Add to a server", "Añadir a un servidor", "Ajouter à un serveur", "Aggiungi a un server"},
    {"exportTitle", "Add this key to a server", "Añadir esta clave a un servidor", "Ajouter cette clé à un serveur",
     "Aggiungere questa chiave a un server"},
    {"exportText",
     "Quorvane logs in to the server you choose and adds the public key to ~/.ssh/authorized_keys. The private key does not leave this device.",
     "Quorvane entra en el servidor elegido y añade la clave pública a ~/.ssh/authorized_keys. La clave privada no sale de este dispositivo.",
     "Quorvane se connecte au serveur choisi et ajoute la clé publique à ~/.ssh/authorized_keys. La clé privée ne quitte pas cet appareil.",
     "Quorvane entra nel server scelto e aggiunge la chiave pubblica a ~/.ssh/authorized_keys. La chiave privata non lascia questo dispositivo."},
    l10n::rowOf("exportFilter", l10n::shared::searchHint),
    {"exportNone", "No server with an address in this vault.", "Ningún servidor con dirección en esta bóveda.",
     "Aucun serveur avec une adresse dans ce coffre.", "Nessun server con un indirizzo in questo vault."},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"exportAdding", "Adding the key...", "Añadiendo la clave...", "Ajout de la clé...", "Aggiunta della chiave..."},
    {"exportAdded", "Key added to {host}", "Clave añadida a {host}", "Clé ajoutée à {host}",
     "Chiave aggiunta a {host}"},
    {"exportAlready", "{host} already had this key", "{host} ya tenía esta clave", "{host} avait déjà cette clé",
     "{host} aveva già questa chiave"},
    {"exportFailed", "The key was not added: {error}", "La clave no se añadió: {error}",
     "La clé n’a pas été ajoutée : {error}", "La chiave non è stata aggiunta: {error}"},
    {"useToSignIn", "Use to sign in", "Usar para entrar", "Utiliser pour se connecter", "Usa per accedere"},
    {"nowLogsIn", "{host} now logs in with this key", "{host} ahora entra con esta clave",
     "{host} se connecte désormais avec cette clé", "{host} ora accede con questa chiave"},
    // Device keys.
    l10n::rowOf("deviceKeyBadge", l10n::shared::deviceKeyBadge),
    {"deviceKeyElsewhere", "On {device}", "En {device}", "Sur {device}", "Su {device}"},
    {"deviceKeyPrivate", "The private key is inside the secure hardware of {device} and cannot be shown or copied.",
     "La clave privada está en el hardware seguro de {device} y no se puede mostrar ni copiar.",
     "La clé privée est dans le matériel sécurisé de {device} et ne peut être ni affichée ni copiée.",
     "La chiave privata è nell’hardware sicuro di {device} e non può essere mostrata né copiata."},
    l10n::rowOf("deviceKeyNotHere", l10n::shared::deviceKeyNotHere),
    {"unknownDevice", "another device", "otro dispositivo", "un autre appareil", "un altro dispositivo"},
    l10n::rowOf("onAnotherDevice", l10n::shared::onAnotherDevice),
    // Vaults.
    {"vaultPersonal", "Personal", "Personal", "Personnel", "Personale"},
    {"vaultTeam", "Team", "Equipo", "Équipe", "Team"},
    l10n::rowOf("vaultShared", l10n::shared::vaultShared),
    l10n::rowOf("vaultNotVerified", l10n::shared::notVerified),
    // Keys waiting for verification.
    {"waitVerify",
     "Verify {member} to trust the key of {vault}. Until then you can read its content, and your changes stay on this "
     "device.",
     "Verifica a {member} para confiar en la clave de {vault}. Hasta entonces puedes leer su contenido y tus cambios se "
     "quedan en este dispositivo.",
     "Vérifiez {member} pour faire confiance à la clé de {vault}. D’ici là, vous pouvez lire son contenu et vos "
     "modifications restent sur cet appareil.",
     "Verifica {member} per fidarti della chiave di {vault}. Fino ad allora puoi leggerne il contenuto e le tue "
     "modifiche restano su questo dispositivo."},
    {"waitUnknown", "The key of {vault} is not verified yet. Your changes stay on this device.",
     "La clave de {vault} aún no está verificada. Tus cambios se quedan en este dispositivo.",
     "La clé de {vault} n’est pas encore vérifiée. Vos modifications restent sur cet appareil.",
     "La chiave di {vault} non è ancora verificata. Le tue modifiche restano su questo dispositivo."},
    {"waitVerifyContent",
     "The content of {vault} comes from {member}, not verified yet. Connect to its servers only if you expect them, "
     "and verify {member} to trust it. Your changes stay on this device.",
     "El contenido de {vault} viene de {member}, aún sin verificar. Conéctate a sus servidores solo si los esperas y "
     "verifica a {member} para confiar en él. Tus cambios se quedan en este dispositivo.",
     "Le contenu de {vault} vient de {member}, pas encore vérifié. Connectez-vous à ses serveurs seulement si vous "
     "les attendez, et vérifiez {member} pour lui faire confiance. Vos modifications restent sur cet appareil.",
     "Il contenuto di {vault} viene da {member}, non ancora verificato. Collegati ai suoi server solo se te li "
     "aspetti e verifica {member} per fidarti. Le tue modifiche restano su questo dispositivo."},
    {"waitUnknownContent",
     "The content of {vault} comes from a sender not verified yet. Connect to its servers only if you expect them. "
     "Your changes stay on this device.",
     "El contenido de {vault} viene de un remitente aún sin verificar. Conéctate a sus servidores solo si los "
     "esperas. Tus cambios se quedan en este dispositivo.",
     "Le contenu de {vault} vient d’un expéditeur pas encore vérifié. Connectez-vous à ses serveurs seulement si "
     "vous les attendez. Vos modifications restent sur cet appareil.",
     "Il contenuto di {vault} viene da un mittente non ancora verificato. Collegati ai suoi server solo se te li "
     "aspetti. Le tue modifiche restano su questo dispositivo."},
    {"waitVerifyButton", "Verify", "Verificar", "Vérifier", "Verifica"},
    {"waitVerifyFailed", "The key could not be verified: {error}", "No se pudo verificar la clave: {error}",
     "La clé n’a pas pu être vérifiée : {error}", "Impossibile verificare la chiave: {error}"},
    // Forms.
    {"keyForm", "Key", "Clave", "Clé", "Chiave"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"privateKey", "Private key", "Clave privada", "Clé privée", "Chiave privata"},
    {"publicKey", "Public key", "Clave pública", "Clé publique", "Chiave pubblica"},
    {"passphrase", "Passphrase", "Frase de contraseña", "Phrase secrète", "Passphrase"},
    {"certificate", "Certificate", "Certificado", "Certificat", "Certificato"},
    {"advanced", "Advanced", "Avanzado", "Avancé", "Avanzate"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"loadFile", "Load from file", "Cargar desde archivo", "Charger depuis un fichier", "Carica da file"},
    {"fileLoaded", "Key loaded", "Clave cargada", "Clé chargée", "Chiave caricata"},
    {"fileNeedsPassphrase", "Key loaded. Enter its passphrase.", "Clave cargada. Escribe su frase de contraseña.",
     "Clé chargée. Saisissez sa phrase secrète.", "Chiave caricata. Inserisci la sua passphrase."},
    {"fileNotAKey", "This file is not a private key", "Este archivo no es una clave privada",
     "Ce fichier n’est pas une clé privée", "Questo file non è una chiave privata"},
    {"pickKeyFile", "Choose a private key file", "Elige un archivo de clave privada",
     "Choisissez un fichier de clé privée", "Scegli un file di chiave privata"},
    {"readOnly", "This vault is read-only for you", "Esta bóveda es de solo lectura para ti",
     "Ce coffre est en lecture seule pour vous", "Questa cassetta è di sola lettura per te"},
    {"username", "Username", "Usuario", "Nom d’utilisateur", "Nome utente"},
    {"loginKey", "Key", "Clave", "Clé", "Chiave"},
    {"noKey", "No key", "Sin clave", "Aucune clé", "Nessuna chiave"},
    l10n::rowOf("keyRevealReason", l10n::shared::keyRevealReason),
    {"revealLocked", "Unlock the app to show or copy private keys",
     "Desbloquea la app para mostrar o copiar claves privadas",
     "Déverrouillez l’app pour afficher ou copier les clés privées",
     "Sblocca l’app per mostrare o copiare le chiavi private"},
    {"removeKey", "Remove key", "Quitar clave", "Retirer la clé", "Rimuovi chiave"},
    {"removeKeyTitle", "Remove key", "Quitar clave", "Retirer la clé", "Rimuovi chiave"},
    {"removeKeyText",
     "Move this key to the trash? Servers using it will ask for another way in. You have 30 days to restore it.",
     "¿Mover esta clave a la papelera? Los servidores que la usan pedirán otra forma de entrar. Tienes 30 días "
     "para restaurarla.",
     "Mettre cette clé à la corbeille ? Les serveurs qui l’utilisent demanderont un autre moyen d’entrer. Vous "
     "avez 30 jours pour la restaurer.",
     "Spostare questa chiave nel cestino? I server che la usano chiederanno un altro modo per entrare. Hai 30 "
     "giorni per ripristinarla."},
    {"removeLogin", "Remove login", "Quitar acceso", "Retirer la connexion", "Rimuovi accesso"},
    {"removeLoginTitle", "Remove login", "Quitar acceso", "Retirer la connexion", "Rimuovi accesso"},
    {"removeLoginText", "Remove this login? Servers using it will ask for credentials.",
     "¿Quitar este acceso? Los servidores que lo usan pedirán credenciales.",
     "Retirer cette connexion ? Les serveurs qui l’utilisent demanderont des identifiants.",
     "Rimuovere questo accesso? I server che lo usano chiederanno le credenziali."},
    // Menus and generation.
    {"generateKey", "Generate key", "Generar clave", "Générer une clé", "Genera chiave"},
    {"addExistingKey", "Add existing key", "Añadir clave existente", "Ajouter une clé existante",
     "Aggiungi chiave esistente"},
    {"copyPublicKey", "Copy public key", "Copiar clave pública", "Copier la clé publique", "Copia chiave pubblica"},
    {"keyType", "Type", "Tipo", "Type", "Tipo"},
    {"passphraseOptional", "Passphrase (optional)", "Frase de contraseña (opcional)", "Phrase secrète (facultative)",
     "Passphrase (facoltativa)"},
    {"generate", "Generate", "Generar", "Générer", "Genera"},
    {"generating", "Generating…", "Generando…", "Génération…", "Generazione…"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"generateText", "The new key is kept in the vault. Its public key goes on the servers you sign in to.",
     "La nueva clave se guarda en la bóveda. Su clave pública va en los servidores a los que te conectas.",
     "La nouvelle clé est gardée dans le coffre. Sa clé publique va sur les serveurs où vous vous connectez.",
     "La nuova chiave è conservata nella cassetta. La sua chiave pubblica va sui server a cui accedi."},
    {"generateFailed", "The key could not be generated: {error}", "No se pudo generar la clave: {error}",
     "La clé n’a pas pu être générée : {error}", "Impossibile generare la chiave: {error}"},
    {"noPublicKey", "The public key could not be read from this key.",
     "No se pudo leer la clave pública de esta clave.", "La clé publique n’a pas pu être lue dans cette clé.",
     "Impossibile leggere la chiave pubblica da questa chiave."},
    // The phone's pages.
    l10n::rowOf("savedLogins", l10n::shared::savedLogins),
    {"none", "None", "Ninguna", "Aucune", "Nessuna"},
    {"searchKeys", "Search keys and logins", "Buscar claves y accesos", "Rechercher clés et connexions",
     "Cerca chiavi e accessi"},
    {"noMatch", "Nothing matches", "Nada coincide", "Aucun résultat", "Nessun risultato"},
    l10n::rowOf("viewAndSort", l10n::shared::viewAndSort),
    {"viewTiles", "Tiles", "Mosaico", "Mosaïque", "Riquadri"},
    {"viewList", "List", "Lista", "Liste", "Elenco"},
    {"sortBy", "Sort by", "Ordenar por", "Trier par", "Ordina per"},
    {"sortNameAsc", "Name (A–Z)", "Nombre (A–Z)", "Nom (A–Z)", "Nome (A–Z)"},
    {"sortNameDesc", "Name (Z–A)", "Nombre (Z–A)", "Nom (Z–A)", "Nome (Z–A)"},
    {"sortType", "Type", "Tipo", "Type", "Tipo"},
    {"groupBy", "Group by", "Agrupar por", "Grouper par", "Raggruppa per"},
    {"groupNone", "None", "Nada", "Aucun", "Nessuno"},
    {"groupType", "Type", "Tipo", "Type", "Tipo"},
    l10n::rowOf("shareWithTeam", l10n::shared::shareWithTeam),
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    {"newLoginMenu", "New login", "Nuevo acceso", "Nouvelle connexion", "Nuovo accesso"},
    {"phRemoveKey", "Remove key", "Quitar clave", "Retirer la clé", "Rimuovi chiave"},
    {"phRemoveKeyText",
     "Move this key to the trash? Servers using it will ask for another way in. You have 30 days to restore it.",
     "¿Mover esta clave a la papelera? Los servidores que la usan pedirán otra forma de entrar. Tienes 30 días para "
     "restaurarla.",
     "Mettre cette clé à la corbeille ? Les serveurs qui l’utilisent demanderont un autre moyen d’entrer. Vous avez "
     "30 jours pour la restaurer.",
     "Spostare questa chiave nel cestino? I server che la usano chiederanno un altro modo per entrare. Hai 30 giorni "
     "per ripristinarla."},
    {"phRemoveLogin", "Remove login", "Quitar acceso", "Retirer la connexion", "Rimuovi accesso"},
    {"phRemoveLoginText", "Remove this login? Servers using it will ask for credentials.",
     "¿Quitar este acceso? Los servidores que lo usan pedirán credenciales.",
     "Retirer cette connexion ? Les serveurs qui l’utilisent demanderont des identifiants.",
     "Rimuovere questo accesso? I server che lo usano chiederanno le credenziali."},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"optional", "Optional", "Opcional", "Facultatif", "Facoltativo"},
    l10n::rowOf("elsewhereKey", l10n::shared::elsewhereKey),
    l10n::rowOf("deviceOnlyKeyNote", l10n::shared::deviceOnlyKeyNote),
    l10n::rowOf("elsewherePassword", l10n::shared::elsewherePassword),
    l10n::rowOf("deviceOnlyPasswordNote", l10n::shared::deviceOnlyPasswordNote),
    {"pastePrivateKey", "Paste the private key", "Pega la clave privada", "Collez la clé privée",
     "Incolla la chiave privata"},
    {"showPrivateKey", "Show private key", "Mostrar clave privada", "Afficher la clé privée", "Mostra chiave privata"},
    {"hidePrivateKey", "Hide private key", "Ocultar clave privada", "Masquer la clé privée", "Nascondi chiave privata"},
    {"phFileNotAKey", "This file is not a private key Quorvane can read.",
     "Este archivo no es una clave privada que Quorvane pueda leer.",
     "Ce fichier n’est pas une clé privée que Quorvane sait lire.",
     "Questo file non è una chiave privata che Quorvane sa leggere."},
    {"phGenerateFooter", "The private key stays in your encrypted vault. Ed25519 suits almost every server.",
     "La clave privada se queda en tu bóveda cifrada. Ed25519 sirve para casi todos los servidores.",
     "La clé privée reste dans votre coffre chiffré. Ed25519 convient à presque tous les serveurs.",
     "La chiave privata resta nel tuo vault cifrato. Ed25519 va bene per quasi tutti i server."},
    l10n::rowOf("deviceKeyRemovedHere", l10n::shared::deviceKeyRemovedHere),
    {"user", "User", "Usuario", "Utilisateur", "Utente"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

} // namespace

QString KeyTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromLatin1(key), values);
}

QString KeyTexts::text(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

bool KeyTexts::hasIn(const QString &key) const { return table().has(key); }

QString KeyTexts::count(const char *key, qint64 n) const
{
    const char *form = l10n::pluralCategory(_language, n) == l10n::PluralCategory::One ? ".one" : ".other";
    return table().text(_language, QString::fromLatin1(key) + QString::fromLatin1(form),
                        {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace keys
