#include "data/teams/TeamTexts.h"
#include "l10n/gen/Shared.h"

namespace teams {

namespace {

constexpr l10n::TextRow teamRows[] = {
    {"title", "Team", "Team", "Team", "Team"},
    {"needsAccountTitle", "A team needs an account", "Un equipo necesita una cuenta", "Une équipe a besoin d’un compte",
     "Un team ha bisogno di un account"},
    {"needsAccountText", "Connect this vault to an account to share it with a team.",
     "Conecta esta bóveda a una cuenta para compartirla con un equipo.",
     "Reliez ce coffre à un compte pour le partager avec une équipe.",
     "Collega questa cassaforte a un account per condividerla con un team."},
    l10n::rowOf("accountAndSync", l10n::shared::accountAndSync),
    {"syncFailed", "Sync failed", "La sincronización falló", "La synchronisation a échoué",
     "Sincronizzazione non riuscita"},
    {"noTeamText", "A team shares servers, keys and commands in encrypted vaults. Everyone keeps their personal vault.",
     "Un equipo comparte servidores, claves y comandos en bóvedas cifradas. Cada uno conserva su bóveda personal.",
     "Une équipe partage serveurs, clés et commandes dans des coffres chiffrés. Chacun garde son coffre personnel.",
     "Un team condivide server, chiavi e comandi in casseforti cifrate. Ognuno tiene la propria cassaforte "
     "personale."},
    {"invitedTo", "You are invited to join {team}.", "Te han invitado a unirte a {team}.",
     "Vous êtes invité à rejoindre {team}.", "Sei invitato a unirti a {team}."},
    {"invitation", "Invitation", "Invitación", "Invitation", "Invito"},
    {"accept", "Accept", "Aceptar", "Accepter", "Accetta"},
    {"decline", "Decline", "Rechazar", "Refuser", "Rifiuta"},
    {"teamName", "Name of the team", "Nombre del equipo", "Nom de l’équipe", "Nome del team"},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"createTeam", "Create team", "Crear equipo", "Créer l’équipe", "Crea il team"},
    {"twoFactorBlocked",
     "Your team requires two-factor authentication. Turn it on in the account area: until then this device does not "
     "sync.",
     "Tu equipo exige la autenticación en dos pasos. Actívala en el área de la cuenta: hasta entonces este "
     "dispositivo no se sincroniza.",
     "Votre équipe exige la double authentification. Activez-la dans l’espace du compte : d’ici là, cet appareil ne "
     "se synchronise pas.",
     "Il tuo team richiede l’autenticazione a due fattori. Attivala nell’area dell’account: fino ad allora questo "
     "dispositivo non si sincronizza."},
    l10n::rowOf("twoFactorRequired", l10n::shared::twoFactorRequired),
    l10n::rowOf("openAccountArea", l10n::shared::openAccountArea),
    l10n::rowOf("waitingTitle", l10n::shared::waitingTitle),
    {"waitingText",
     "You joined. You see nothing shared until {owner} grants access. Read them this fingerprint, by phone or in "
     "person.",
     "Te has unido. No verás nada compartido hasta que {owner} te dé acceso. Léele esta huella, por teléfono o en "
     "persona.",
     "Vous avez rejoint l’équipe. Vous ne voyez rien de partagé tant que {owner} ne vous donne pas accès. Lisez-lui "
     "cette empreinte, par téléphone ou en personne.",
     "Ti sei unito. Non vedi nulla di condiviso finché {owner} non ti dà accesso. Leggigli questa impronta, al "
     "telefono o di persona."},
    {"yourFingerprint", "Your key fingerprint", "La huella de tu clave", "L’empreinte de votre clé",
     "L’impronta della tua chiave"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    l10n::rowOf("peopleWaiting.one", l10n::shared::onePersonIsWaiting),
    l10n::rowOf("peopleWaiting.other", l10n::shared::nPeopleAreWaiting),
    {"transferWaiting", "Waiting for {email} to accept, until {day}.",
     "Esperando a que {email} acepte, hasta el {day}.", "En attente de l’accord de {email}, jusqu’au {day}.",
     "In attesa che {email} accetti, fino al {day}."},
    l10n::rowOf("cancelTransfer", l10n::shared::cancelTransfer),
    {"ownership", "Ownership", "Propiedad", "Propriété", "Proprietà"},
    {"becomeOwner", "Become the team owner?", "¿Ser el propietario del equipo?", "Devenir propriétaire de l’équipe ?",
     "Diventare il proprietario del team?"},
    {"becomeOwnerText", "{from} wants to make you the owner of {team}.", "{from} quiere hacerte propietario de {team}.",
     "{from} veut faire de vous le propriétaire de {team}.", "{from} vuole renderti proprietario di {team}."},
    {"youOwnTeam", "You own the team now.", "Ahora eres el propietario del equipo.",
     "Vous êtes désormais propriétaire de l’équipe.", "Ora sei il proprietario del team."},
    {"rename", "Rename", "Renombrar", "Renommer", "Rinomina"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"create", "Create", "Crear", "Créer", "Crea"},
    {"requireTwoFactor", "Require two-factor for everyone", "Exigir la verificación en dos pasos a todos",
     "Exiger la double authentification pour tous", "Richiedi l’autenticazione a due fattori a tutti"},
    {"requireTwoFactorText", "Members without it cannot sync or see the team until they turn it on.",
     "Los miembros que no la tengan no pueden sincronizar ni ver el equipo hasta activarla.",
     "Les membres qui ne l’ont pas ne peuvent ni synchroniser ni voir l’équipe avant de l’activer.",
     "I membri senza di essa non possono sincronizzare né vedere il team finché non la attivano."},
    {"leaveTeam", "Leave team", "Salir del equipo", "Quitter l’équipe", "Lascia il team"},
    {"leaveText", "Shared vaults disappear from this device. Your personal vault stays.",
     "Las bóvedas compartidas desaparecen de este dispositivo. Tu bóveda personal se queda.",
     "Les coffres partagés disparaissent de cet appareil. Votre coffre personnel reste.",
     "Le casseforti condivise spariscono da questo dispositivo. La tua cassaforte personale resta."},
    {"twoFactorFirstTitle", "Turn on two-factor first", "Activa primero la verificación en dos pasos",
     "Activez d’abord la double authentification", "Attiva prima l’autenticazione a due fattori"},
    {"twoFactorFirstText", "To require it for the team, your account needs it too. Turn it on in the account area.",
     "Para exigirla al equipo, tu cuenta también la necesita. Actívala en el área de la cuenta.",
     "Pour l’exiger de l’équipe, votre compte en a besoin aussi. Activez-la dans l’espace du compte.",
     "Per richiederla al team, serve anche al tuo account. Attivala nell’area dell’account."},
    // The guide.
    {"guideTitle", "Getting each person in", "Cómo entra cada persona", "Faire entrer chaque personne",
     "Far entrare ogni persona"},
    {"guideText", "Each person goes through four steps. You do the third one here, in the app.",
     "Cada persona pasa por cuatro pasos. Tú haces el tercero aquí, en la app.",
     "Chaque personne passe par quatre étapes. Vous faites la troisième ici, dans l’app.",
     "Ogni persona passa per quattro passaggi. Il terzo lo fai tu qui, nell’app."},
    {"step1", "Invite sent", "Invitación enviada", "Invitation envoyée", "Invito inviato"},
    {"step2", "Accepts in the app", "Acepta en la app", "Accepte dans l’app", "Accetta nell’app"},
    {"step3", "You confirm the fingerprint", "Confirmas la huella", "Vous confirmez l’empreinte",
     "Confermi l’impronta"},
    {"step4", "Active", "Activo", "Actif", "Attivo"},
    {"guideInvited", "{label} must open Quorvane and sign in with this same email address to accept.",
     "{label} debe abrir Quorvane e iniciar sesión con esta misma dirección de correo para aceptar.",
     "{label} doit ouvrir Quorvane et se connecter avec cette même adresse e-mail pour accepter.",
     "{label} deve aprire Quorvane e accedere con questo stesso indirizzo email per accettare."},
    {"guideActive", "{label} is active and sees the Team vault.", "{label} está activo y ve la bóveda Team.",
     "{label} est actif et voit le coffre Team.", "{label} è attivo e vede la cassaforte Team."},
    {"guideJoined", "{label} joined. Once they open Quorvane signed in, you can compare their fingerprint.",
     "{label} se ha unido. Cuando abra Quorvane con la sesión iniciada, podrás comparar su huella.",
     "{label} a rejoint l’équipe. Dès qu’il ouvre Quorvane connecté, vous pouvez comparer son empreinte.",
     "{label} si è unito. Quando apre Quorvane con l’accesso fatto, puoi confrontare la sua impronta."},
    {"guideCompare", "Compare the fingerprint of {label} with them by call or chat, then mark it verified.",
     "Compara la huella de {label} con esa persona por llamada o chat y márcala como verificada.",
     "Comparez l’empreinte de {label} avec cette personne par appel ou messagerie, puis marquez-la vérifiée.",
     "Confronta l’impronta di {label} con questa persona per chiamata o chat, poi segnala come verificata."},
    {"guideEmpty", "Invite the first person. Their steps appear here.",
     "Invita a la primera persona. Sus pasos aparecen aquí.",
     "Invitez la première personne. Ses étapes apparaissent ici.",
     "Invita la prima persona. I suoi passaggi compaiono qui."},
    {"guideNext", "Next: add servers to the Team vault, so everyone gets them.",
     "Siguiente: añade servidores a la bóveda Team para que todos los tengan.",
     "Ensuite : ajoutez des serveurs au coffre Team pour que tout le monde les ait.",
     "Poi: aggiungi server alla cassaforte Team, così li hanno tutti."},
    {"addServersTeam", "Add servers to the Team vault", "Añadir servidores a la bóveda Team",
     "Ajouter des serveurs au coffre Team", "Aggiungi server alla cassaforte Team"},
    {"compareFingerprint", "Compare fingerprint", "Comparar la huella", "Comparer l’empreinte", "Confronta l’impronta"},
    // Members and vaults.
    {"members", "Members", "Miembros", "Membres", "Membri"},
    {"invite", "Invite", "Invitar", "Inviter", "Invita"},
    {"email", "Email", "Correo", "E-mail", "Email"},
    {"permission", "Permission", "Permiso", "Autorisation", "Permesso"},
    {"status", "Status", "Estado", "Statut", "Stato"},
    {"statusActive", "Active", "Activo", "Actif", "Attivo"},
    l10n::rowOf("statusWaiting", l10n::shared::waitingTitle),
    {"statusInvited", "Invited", "Invitado", "Invité", "Invitato"},
    {"noTwoFactor", "No two-factor", "Sin verificación en dos pasos", "Sans double authentification",
     "Senza autenticazione a due fattori"},
    {"grantAccess", "Grant access", "Dar acceso", "Donner l’accès", "Concedi l’accesso"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"makeOwner", "Make owner", "Hacer propietario", "Nommer propriétaire", "Rendi proprietario"},
    {"removeFromTeam", "Remove from team", "Quitar del equipo", "Retirer de l’équipe", "Rimuovi dal team"},
    {"removeTitle", "Remove {email}?", "¿Quitar a {email}?", "Retirer {email} ?", "Rimuovere {email}?"},
    {"removeText",
     "They lose access right away. What they already saw cannot be taken back: change the shared passwords and keys "
     "on your servers.",
     "Pierde el acceso de inmediato. Lo que ya vio no se puede retirar: cambia las contraseñas y claves compartidas "
     "en tus servidores.",
     "Cette personne perd l’accès tout de suite. Ce qu’elle a déjà vu ne peut pas être repris : changez les mots de "
     "passe et les clés partagés sur vos serveurs.",
     "Perde subito l’accesso. Ciò che ha già visto non si può riprendere: cambia le password e le chiavi condivise "
     "sui tuoi server."},
    {"resend", "Resend", "Reenviar", "Renvoyer", "Invia di nuovo"},
    {"cancelInvite", "Cancel invite", "Cancelar la invitación", "Annuler l’invitation", "Annulla l’invito"},
    {"vaults", "Vaults", "Bóvedas", "Coffres", "Casseforti"},
    {"newVault", "New vault", "Nueva bóveda", "Nouveau coffre", "Nuova cassaforte"},
    {"vaultPlaceholder", "Production", "Producción", "Production", "Produzione"},
    {"you", "You", "Tú", "Vous", "Tu"},
    {"noSharedVaults", "No shared vaults on this device yet.", "Aún no hay bóvedas compartidas en este dispositivo.",
     "Aucun coffre partagé sur cet appareil pour l’instant.",
     "Ancora nessuna cassaforte condivisa su questo dispositivo."},
    // Labels.
    {"roleOwner", "Owner", "Propietario", "Propriétaire", "Proprietario"},
    {"roleEditor", "Can edit", "Puede editar", "Peut modifier", "Può modificare"},
    {"roleViewer", "Can view", "Puede ver", "Peut consulter", "Può vedere"},
    {"vaultPersonal", "Personal", "Personal", "Personnel", "Personale"},
    {"vaultTeam", "Team", "Team", "Team", "Team"},
    l10n::rowOf("vaultShared", l10n::shared::vaultShared),
    l10n::rowOf("notVerified", l10n::shared::notVerified),
    {"group", "Group ", "Grupo ", "Groupe ", "Gruppo "},
    {"transferSummary", "Servers: {hosts}, groups: {groups}, logins: {identities}, keys: {keys}, commands: {snippets}",
     "Servidores: {hosts}, grupos: {groups}, inicios de sesión: {identities}, claves: {keys}, comandos: {snippets}",
     "Serveurs : {hosts}, groupes : {groups}, identifiants : {identities}, clés : {keys}, commandes : {snippets}",
     "Server: {hosts}, gruppi: {groups}, accessi: {identities}, chiavi: {keys}, comandi: {snippets}"},
    // Hand-over and key questions.
    l10n::rowOf("wrongPassword", l10n::shared::wrongPassword),
    {"needs2fa", "This person must turn on 2FA first.", "Esta persona debe activar primero la 2FA.",
     "Cette personne doit d’abord activer la 2FA.", "Questa persona deve prima attivare la 2FA."},
    {"notEligible", "This person cannot own the team right now.",
     "Esta persona no puede ser propietaria del equipo ahora.",
     "Cette personne ne peut pas être propriétaire de l’équipe pour l’instant.",
     "Questa persona non può essere proprietaria del team in questo momento."},
    {"transferPending", "A transfer is already waiting for an answer.", "Ya hay una transferencia esperando respuesta.",
     "Un transfert attend déjà une réponse.", "Un trasferimento attende già una risposta."},
    {"keyChangedTitle", "Key changed", "La clave ha cambiado", "Clé modifiée", "Chiave cambiata"},
    {"keyChangedText",
     "The key of {name} is not the one you verified before. This happens when someone starts over. Use the new key "
     "only if the fingerprint you just compared is the one on their device.",
     "La clave de {name} no es la que verificaste antes. Pasa cuando alguien empieza de nuevo. Usa la clave nueva "
     "solo si la huella que acabas de comparar es la de su dispositivo.",
     "La clé de {name} n’est pas celle que vous avez vérifiée. Cela arrive quand quelqu’un recommence à zéro. "
     "Utilisez la nouvelle clé seulement si l’empreinte que vous venez de comparer est celle de son appareil.",
     "La chiave di {name} non è quella che hai verificato prima. Succede quando qualcuno ricomincia da capo. Usa la "
     "nuova chiave solo se l’impronta appena confrontata è quella del suo dispositivo."},
    {"useNewKey", "Use new key", "Usar la clave nueva", "Utiliser la nouvelle clé", "Usa la nuova chiave"},
    // Inviting and granting.
    {"invitePlaceholder", "alex@acme.com", "lucia@acme.es", "camille@acme.fr", "giulia@acme.it"},
    {"inviteNote", "They get an email and accept in the app. They see nothing shared until you grant access.",
     "Reciben un correo y aceptan en la app. No ven nada compartido hasta que des acceso.",
     "La personne reçoit un e-mail et accepte dans l’app. Elle ne voit rien de partagé tant que vous ne donnez pas "
     "l’accès.",
     "Riceve un’email e accetta nell’app. Non vede nulla di condiviso finché non concedi l’accesso."},
    l10n::rowOf("enterEmail", l10n::shared::enterEmail),
    {"send", "Send", "Enviar", "Envoyer", "Invia"},
    {"grantTitle", "Check it is really {email}", "Comprueba que es realmente {email}",
     "Vérifiez que c’est bien {email}", "Verifica che sia davvero {email}"},
    {"grantWhy", "Their fingerprint shows the key is theirs and that nobody swapped it on the way.",
     "Su huella demuestra que la clave es suya y que nadie la cambió por el camino.",
     "Son empreinte montre que la clé est la sienne et que personne ne l’a échangée en route.",
     "La sua impronta mostra che la chiave è sua e che nessuno l’ha scambiata lungo la strada."},
    {"grantDifferent",
     "Nothing was shared: the key may have been changed on the way. Ask them to sign out and in again, then compare "
     "once more.",
     "No se ha compartido nada: puede que la clave se cambiara por el camino. Pídele que cierre sesión y vuelva a "
     "entrar, y comparad de nuevo.",
     "Rien n’a été partagé : la clé a peut-être été changée en route. Demandez-lui de se déconnecter puis de se "
     "reconnecter, et comparez à nouveau.",
     "Non è stato condiviso nulla: la chiave potrebbe essere stata cambiata lungo la strada. Chiedile di uscire e "
     "rientrare, poi confrontate di nuovo."},
    {"permissionOnTeam", "Permission on Team", "Permiso en Team", "Autorisation sur Team", "Permesso su Team"},
    {"noAccess", "No access", "Sin acceso", "Aucun accès", "Nessun accesso"},
    {"otherVaults", "Other vaults", "Otras bóvedas", "Autres coffres", "Altre casseforti"},
    l10n::rowOf("vaultPassword", l10n::shared::vaultPassword),
    {"staysHere", "It stays on this device.", "Se queda en este dispositivo.", "Il reste sur cet appareil.",
     "Resta su questo dispositivo."},
    l10n::rowOf("theyAreDifferent", l10n::shared::theyAreDifferent),
    {"markVerifiedGrant", "Mark verified and grant access", "Marcar como verificada y dar acceso",
     "Marquer comme vérifiée et donner l’accès", "Segna come verificata e concedi l’accesso"},
    // Handing over and verifying a key.
    {"handOverTitle", "Make {email} the owner?", "¿Hacer propietario a {email}?", "Nommer {email} propriétaire ?",
     "Rendere {email} proprietario?"},
    {"handOverText",
     "The new owner manages people and vaults. You stay in the team and can edit. They have 7 days to accept.",
     "El nuevo propietario gestiona personas y bóvedas. Tú sigues en el equipo y puedes editar. Tiene 7 días para "
     "aceptar.",
     "Le nouveau propriétaire gère les personnes et les coffres. Vous restez dans l’équipe et pouvez modifier. Il a "
     "7 jours pour accepter.",
     "Il nuovo proprietario gestisce persone e casseforti. Tu resti nel team e puoi modificare. Ha 7 giorni per "
     "accettare."},
    {"verifyTitle", "Verify the key of {name}", "Verifica la clave de {name}", "Vérifiez la clé de {name}",
     "Verifica la chiave di {name}"},
    {"verifyNever", "This device has never verified this person's key.",
     "Este dispositivo nunca ha verificado la clave de esta persona.",
     "Cet appareil n’a jamais vérifié la clé de cette personne.",
     "Questo dispositivo non ha mai verificato la chiave di questa persona."},
    {"markVerifiedContinue", "Mark verified and continue", "Marcar como verificada y continuar",
     "Marquer comme vérifiée et continuer", "Segna come verificata e continua"},
    // The hosts page's bar.
    l10n::rowOf("invitationWaiting", l10n::shared::invitationWaiting),
    {"removedFromTeam", "You are no longer in {team}. Its shared vaults left this device.",
     "Ya no estás en {team}. Sus bóvedas compartidas salieron de este dispositivo.",
     "Vous ne faites plus partie de {team}. Ses coffres partagés ont quitté cet appareil.",
     "Non fai più parte di {team}. I suoi vault condivisi hanno lasciato questo dispositivo."},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"peopleIn", "People in {vault}", "Personas en {vault}", "Personnes dans {vault}", "Persone in {vault}"},
    {"addPerson", "Add person", "Añadir persona", "Ajouter une personne", "Aggiungi persona"},
    {"deleteVault", "Delete vault", "Eliminar bóveda", "Supprimer le coffre", "Elimina cassaforte"},
    {"teamVaultNote", "Everyone granted access to the team is here. This vault cannot be renamed or deleted.",
     "Aquí está todo aquel con acceso al equipo. Esta bóveda no se puede renombrar ni eliminar.",
     "Toute personne ayant accès à l’équipe est ici. Ce coffre ne peut être ni renommé ni supprimé.",
     "Qui c’è chiunque abbia accesso al team. Questa cassaforte non si può rinominare né eliminare."},
    {"ownerManagesVault", "Only the team owner adds or removes people and deletes this vault.",
     "Solo el propietario del equipo añade o quita personas y elimina esta bóveda.",
     "Seul le propriétaire de l’équipe ajoute ou retire des personnes et supprime ce coffre.",
     "Solo il proprietario del team aggiunge o rimuove persone ed elimina questa cassaforte."},
    {"remove", "Remove", "Quitar", "Retirer", "Rimuovi"},
    {"unverifiedVault",
     "This vault comes from a sender you have not verified. Connect to its servers only if you expect them.",
     "Esta bóveda viene de un remitente que no has verificado. Conéctate a sus servidores solo si los esperas.",
     "Ce coffre vient d’un expéditeur que vous n’avez pas vérifié. Connectez-vous à ses serveurs seulement si vous "
     "les attendez.",
     "Questa cassaforte viene da un mittente che non hai verificato. Collegati ai suoi server solo se te li "
     "aspetti."},
    {"peopleWithAccess", "People with access", "Personas con acceso", "Personnes ayant accès", "Persone con accesso"},
    {"removeFromVaultTitle", "Remove {email} from this vault?", "¿Quitar a {email} de esta bóveda?",
     "Retirer {email} de ce coffre ?", "Rimuovere {email} da questa cassaforte?"},
    {"removeFromVaultText",
     "They lose access to this vault right away. What they already saw cannot be taken back: change the shared "
     "passwords and keys on your servers.",
     "Pierde el acceso a esta bóveda de inmediato. Lo que ya vio no se puede recuperar: cambia las contraseñas y "
     "claves compartidas en tus servidores.",
     "Cette personne perd l’accès à ce coffre tout de suite. Ce qu’elle a déjà vu ne peut être repris : changez les "
     "mots de passe et clés partagés sur vos serveurs.",
     "Perde subito l’accesso a questa cassaforte. Ciò che ha già visto non si può riprendere: cambia le password e "
     "le chiavi condivise sui tuoi server."},
    {"deleteVaultTitle", "Delete {vault}?", "¿Eliminar {vault}?", "Supprimer {vault} ?", "Eliminare {vault}?"},
    {"deleteVaultText", "Everything in this vault is deleted for everyone in it. This cannot be undone.",
     "Todo lo que hay en esta bóveda se elimina para todos los que están en ella. No se puede deshacer.",
     "Tout ce que contient ce coffre est supprimé pour tous ceux qui y sont. C’est irréversible.",
     "Tutto ciò che è in questa cassaforte viene eliminato per tutti quelli che ci sono. Non si può annullare."},
    {"everyoneInVault", "Everyone with access to the team is already in this vault.",
     "Todos los que tienen acceso al equipo ya están en esta bóveda.",
     "Toutes les personnes ayant accès à l’équipe sont déjà dans ce coffre.",
     "Tutti quelli con accesso al team sono già in questa cassaforte."},
    {"addMemberTitle", "Add a person to {vault}", "Añadir una persona a {vault}", "Ajouter une personne à {vault}",
     "Aggiungi una persona a {vault}"},
    {"add", "Add", "Añadir", "Ajouter", "Aggiungi"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"addServersText", "The people in the Team vault can use these servers and any passwords or keys they need.",
     "Las personas de la bóveda del equipo pueden usar estos servidores y las contraseñas o claves que necesiten.",
     "Les personnes du coffre de l’équipe peuvent utiliser ces serveurs et les mots de passe ou clés nécessaires.",
     "Le persone nella cassaforte del team possono usare questi server e le password o chiavi che servono."},
    {"noPersonalServers", "No servers in your personal vault yet.", "Aún no hay servidores en tu bóveda personal.",
     "Pas encore de serveurs dans votre coffre personnel.", "Ancora nessun server nella tua cassaforte personale."},
    {"next", "Next", "Siguiente", "Suivant", "Avanti"},
    l10n::rowOf("pickVaultNote", l10n::shared::vaultMessage),
    {"grant", "Grant", "Conceder", "Accorder", "Concedi"},
    {"password", "Password", "Contraseña", "Mot de passe", "Password"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"verify", "Verify", "Verificar", "Vérifier", "Verifica"},
};

const l10n::TextTable &teamTable()
{
    static const l10n::TextTable table(teamRows);
    return table;
}

} // namespace

QString TeamTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return teamTable().text(_language, QString::fromLatin1(key), values);
}

QString TeamTexts::count(const char *key, int n) const
{
    const QString base = QString::fromLatin1(key);
    if (n == 1) return teamTable().text(_language, base + QStringLiteral(".one"));
    return teamTable().text(_language, base + QStringLiteral(".other"), {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace teams
