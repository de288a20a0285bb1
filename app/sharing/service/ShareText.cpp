#include "app/sharing/service/ShareText.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QStringList>

namespace sharing {
namespace {

constexpr l10n::TextRow shareRows[] = {
    l10n::rowOf("sharedNobody", l10n::shared::sharedNobody),
    l10n::rowOf("sharedWithOne", l10n::shared::sharedWithOne),
    l10n::rowOf("sharedWithMany", l10n::shared::sharedWithMany),
    {"sharedTipNone", "Shared, no guests", "Compartida, sin invitados", "Partagée, aucun invité",
     "Condivisa, nessun ospite"},
    {"sharedTipOne", "Shared, 1 guest", "Compartida, 1 invitado", "Partagée, 1 invité", "Condivisa, 1 ospite"},
    {"sharedTipMany", "Shared, {n} guests", "Compartida, {n} invitados", "Partagée, {n} invités",
     "Condivisa, {n} ospiti"},
    l10n::rowOf("shareSession", l10n::shared::shareSession),
    l10n::rowOf("stopSharing", l10n::shared::stopSharing),
    {"sharedSession", "Shared session", "Sesión compartida", "Session partagée", "Sessione condivisa"},
    l10n::rowOf("joinShared", l10n::shared::joinShared),
    {"shareTitle", "Share this session", "Compartir esta sesión", "Partager cette session",
     "Condividi questa sessione"},
    {"shareIntro",
     "Send the link or the code to the person you want to let in. Each works once, for 10 minutes, and you let every "
     "guest in yourself.",
     "Envía el enlace o el código a la persona que quieras dejar entrar. Cada uno sirve una vez, durante 10 minutos, "
     "y tú dejas entrar a cada invitado.",
     "Envoyez le lien ou le code à la personne que vous voulez faire entrer. Chacun sert une fois, pendant 10 minutes, "
     "et vous faites entrer chaque invité vous-même.",
     "Invia il link o il codice alla persona che vuoi far entrare. Ognuno vale una volta, per 10 minuti, e fai entrare "
     "tu ogni ospite."},
    {"inviteLink", "Link", "Enlace", "Lien", "Link"},
    {"copyLink", "Copy link", "Copiar enlace", "Copier le lien", "Copia link"},
    {"linkCopied", "Link copied", "Enlace copiado", "Lien copié", "Link copiato"},
    {"newLink", "New invite", "Nueva invitación", "Nouvelle invitation", "Nuovo invito"},
    {"shareLink", "Send link", "Enviar enlace", "Envoyer le lien", "Invia link"},
    {"signInToShare", "Sign in to your Quorvane account to share a session.",
     "Inicia sesión en tu cuenta de Quorvane para compartir una sesión.",
     "Connectez-vous à votre compte Quorvane pour partager une session.",
     "Accedi al tuo account Quorvane per condividere una sessione."},
    {"knockTitle", "{name} asks to join", "{name} pide entrar", "{name} demande à entrer", "{name} chiede di entrare"},
    {"knockBody", "They have your link or code. Let them in only if you are expecting them.",
     "Tiene tu enlace o tu código. Déjale entrar solo si lo esperas.",
     "Cette personne a votre lien ou votre code. Faites-la entrer seulement si vous l’attendez.",
     "Ha il tuo link o il tuo codice. Fallo entrare solo se lo aspetti."},
    {"letIn", "Let in", "Dejar entrar", "Faire entrer", "Fai entrare"},
    {"turnAway", "Decline", "Rechazar", "Refuser", "Rifiuta"},
    {"code", "Code", "Código", "Code", "Codice"},
    {"watching", "Watching: {names}", "Mirando: {names}", "Regardent : {names}", "Guardano: {names}"},
    {"nobodyYet", "Nobody has joined yet", "Nadie se ha unido todavía", "Personne n’a encore rejoint",
     "Nessuno è ancora entrato"},
    {"typingYou", "You are typing", "Estás escribiendo", "Vous tapez", "Stai scrivendo"},
    {"typingName", "{name} is typing", "{name} está escribiendo", "{name} tape", "{name} sta scrivendo"},
    {"takeBack", "Take back control", "Recuperar el control", "Reprendre la main", "Riprendi il controllo"},
    {"asksControl", "{name} asks to type", "{name} pide escribir", "{name} demande à taper",
     "{name} chiede di scrivere"},
    {"giveControl", "Give control", "Dar el control", "Donner la main", "Cedi il controllo"},
    {"notNow", "Not now", "Ahora no", "Pas maintenant", "Non ora"},
    {"confirmGuest", "Confirm each guest command", "Confirmar cada comando de un invitado",
     "Confirmer chaque commande d’un invité", "Conferma ogni comando degli ospiti"},
    {"confirmGuestHint",
     "Every Return from a guest waits for you. On a production server, dangerous commands always ask.",
     "Cada Intro de un invitado espera tu respuesta. En un servidor de producción, los comandos peligrosos siempre "
     "preguntan.",
     "Chaque Entrée d’un invité attend votre accord. Sur un serveur de production, les commandes dangereuses "
     "demandent toujours.",
     "Ogni Invio di un ospite aspetta te. Su un server di produzione i comandi pericolosi chiedono sempre."},
    {"guestWantsToRun", "{name} wants to run this", "{name} quiere ejecutar esto", "{name} veut exécuter ceci",
     "{name} vuole eseguire questo"},
    {"guestCommandDetail", "Typed by a guest in your session.", "Escrito por un invitado en tu sesión.",
     "Tapé par un invité dans votre session.", "Scritto da un ospite nella tua sessione."},
    {"guestRowDetail", "No prompt is known here: this is the line the cursor is on.",
     "Aquí no se conoce ningún prompt: esta es la línea del cursor.",
     "Aucune invite n’est connue ici : voici la ligne du curseur.",
     "Qui non si conosce alcun prompt: questa è la riga del cursore."},
    {"lineKept", "{name}'s refused line could not be erased, so you have control again.",
     "No se pudo borrar la línea rechazada de {name}, así que vuelves a tener el control.",
     "La ligne refusée de {name} n’a pas pu être effacée : vous reprenez la main.",
     "Non è stato possibile cancellare la riga rifiutata di {name}, quindi hai di nuovo il controllo."},
    {"runIt", "Run it", "Ejecutar", "L’exécuter", "Eseguilo"},
    {"remove", "Remove", "Quitar", "Retirer", "Rimuovi"},
    {"encrypted", "Encrypted end to end", "Cifrado de extremo a extremo", "Chiffré de bout en bout",
     "Crittografato end-to-end"},
    {"guests", "Guests", "Invitados", "Invités", "Ospiti"},
    {"waitingToJoin", "Asks to join", "Pide entrar", "Demande à entrer", "Chiede di entrare"},
    {"offline", "Offline", "Sin conexión", "Hors ligne", "Offline"},
    {"relayOffline", "Connection to the relay lost. Trying again.", "Se perdió la conexión con el relé. Reintentando.",
     "Connexion au relais perdue. Nouvel essai.", "Connessione al relay persa. Nuovo tentativo."},
    {"shared", "Shared", "Compartida", "Partagée", "Condivisa"},
    {"manage", "Manage", "Gestionar", "Gérer", "Gestisci"},
    {"ended_stopped", "The session has ended.", "La sesión ha terminado.", "La session est terminée.",
     "La sessione è terminata."},
    {"ended_host_left", "The host left. The session has ended.", "El anfitrión se fue. La sesión ha terminado.",
     "L’hôte est parti. La session est terminée.", "L’host è uscito. La sessione è terminata."},
    {"ended_time_limit", "The session reached its 8 hour limit.", "La sesión alcanzó su límite de 8 horas.",
     "La session a atteint sa limite de 8 heures.", "La sessione ha raggiunto il limite di 8 ore."},
    {"ended_data_limit", "The session reached its data limit.", "La sesión alcanzó su límite de datos.",
     "La session a atteint sa limite de données.", "La sessione ha raggiunto il limite di dati."},
    {"ended_removed", "The host removed you from the session.", "El anfitrión te quitó de la sesión.",
     "L’hôte vous a retiré de la session.", "L’host ti ha rimosso dalla sessione."},
    {"ended_refused", "The host did not let you in.", "El anfitrión no te dejó entrar.",
     "L’hôte ne vous a pas fait entrer.", "L’host non ti ha fatto entrare."},
    {"ended_session_closed", "The host closed the session.", "El anfitrión cerró la sesión.",
     "L’hôte a fermé la session.", "L’host ha chiuso la sessione."},
    {"ended_fell_behind", "The connection fell too far behind. The session has ended.",
     "La conexión se quedó demasiado atrás. La sesión ha terminado.",
     "La connexion a pris trop de retard. La session est terminée.",
     "La connessione è rimasta troppo indietro. La sessione è terminata."},
    {"ended_other", "The session is no longer available.", "La sesión ya no está disponible.",
     "La session n’est plus disponible.", "La sessione non è più disponibile."},
    {"guestTitle", "Shared by {name}", "Compartida por {name}", "Partagée par {name}", "Condivisa da {name}"},
    {"guestTitlePlain", "Shared session", "Sesión compartida", "Session partagée", "Sessione condivisa"},
    {"leave", "Leave", "Salir", "Quitter", "Esci"},
    {"askControl", "Ask for control", "Pedir el control", "Demander la main", "Chiedi il controllo"},
    {"asked", "Asked. Waiting for {name}.", "Pedido. Esperando a {name}.", "Demandé. En attente de {name}.",
     "Chiesto. In attesa di {name}."},
    {"releaseControl", "Give back control", "Devolver el control", "Rendre la main", "Restituisci il controllo"},
    {"youHaveControl", "You have control", "Tienes el control", "Vous avez la main", "Hai il controllo"},
    {"pending", "Waiting for {name} to confirm", "Esperando a que {name} confirme",
     "En attente de la confirmation de {name}", "In attesa della conferma di {name}"},
    {"rejected", "Not run: {command}", "No ejecutado: {command}", "Non exécuté : {command}", "Non eseguito: {command}"},
    {"recordedByHost", "Recorded by the host", "Grabada por el anfitrión", "Enregistrée par l’hôte",
     "Registrata dall’host"},
    {"hostAway", "The host's connection dropped. Waiting for them.", "Se cayó la conexión del anfitrión. Esperándolo.",
     "La connexion de l’hôte est tombée. En attente.", "La connessione dell’host è caduta. In attesa."},
    {"reconnecting", "Reconnecting", "Reconectando", "Reconnexion", "Riconnessione"},
    {"production", "Production server", "Servidor de producción", "Serveur de production", "Server di produzione"},
    l10n::rowOf("pasteLink", l10n::shared::pasteLink),
    {"yourName", "Your name", "Tu nombre", "Votre nom", "Il tuo nome"},
    {"join", "Join", "Unirse", "Rejoindre", "Partecipa"},
    {"joining", "Joining", "Uniéndose", "Connexion", "Ingresso"},
    {"invalidLink", "This is not a Quorvane link or code.", "Esto no es un enlace ni un código de Quorvane.",
     "Ce n’est pas un lien ou un code Quorvane.", "Questo non è un link o un codice Quorvane."},
    {"joinFailed", "Could not join. Check the connection and try again.",
     "No se pudo unir. Comprueba la conexión e inténtalo de nuevo.",
     "Impossible de rejoindre. Vérifiez la connexion et réessayez.",
     "Impossibile partecipare. Controlla la connessione e riprova."},
    {"alreadyShared", "This session is already shared.", "Esta sesión ya está compartida.",
     "Cette session est déjà partagée.", "Questa sessione è già condivisa."},
    {"notShared", "This session is not shared.", "Esta sesión no está compartida.", "Cette session n’est pas partagée.",
     "Questa sessione non è condivisa."},
    {"shareFailed", "Sharing did not work. Try again.", "No se pudo compartir. Inténtalo de nuevo.",
     "Le partage n’a pas fonctionné. Réessayez.", "La condivisione non è riuscita. Riprova."},
    {"fit", "Fit", "Ajustar", "Ajuster", "Adatta"},
    {"actualSize", "Actual size", "Tamaño real", "Taille réelle", "Dimensioni reali"},
    {"joinHint", "Type the code you were given, or paste the link.",
     "Escribe el código que te dieron o pega el enlace.", "Tapez le code reçu ou collez le lien.",
     "Scrivi il codice che hai ricevuto o incolla il link."},
    {"onlySsh", "Only SSH sessions can be shared.", "Solo se pueden compartir sesiones SSH.",
     "Seules les sessions SSH peuvent être partagées.", "Si possono condividere solo sessioni SSH."},
    {"askToType", "Ask for control to type.", "Pide el control para escribir.", "Demandez la main pour taper.",
     "Chiedi il controllo per scrivere."},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"hostHere", "Host", "Anfitrión", "Hôte", "Host"},
    {"shareCode", "Code", "Código", "Code", "Codice"},
    {"copyCode", "Copy code", "Copiar código", "Copier le code", "Copia codice"},
    {"codeCopied", "Code copied", "Código copiado", "Code copié", "Codice copiato"},
    {"details", "Details", "Detalles", "Détails", "Dettagli"},
    {"checkCode", "Check code {code}. {name} sees the same one: it proves nobody sits in between.",
     "Código de verificación {code}. {name} ve el mismo: demuestra que nadie está en medio.",
     "Code de vérification {code}. {name} voit le même : cela prouve que personne ne s’interpose.",
     "Codice di verifica {code}. {name} vede lo stesso: dimostra che nessuno si è messo in mezzo."},
    {"guestCheckCode", "Check code {code}. The host sees the same one.",
     "Código de verificación {code}. El anfitrión ve el mismo.", "Code de vérification {code}. L’hôte voit le même.",
     "Codice di verifica {code}. L’host vede lo stesso."},
    {"compareCode", "If they joined with the code, compare the check code with them before you let them in.",
     "Si entró con el código, compara con esa persona el código de verificación antes de dejarla entrar.",
     "Si elle a rejoint avec le code, comparez le code de vérification avec elle avant de la faire entrer.",
     "Se è entrato con il codice, confronta con lui il codice di verifica prima di farlo entrare."},
    {"guestCompareCode", "You joined with a code: compare the check code with the host.",
     "Te uniste con un código: compara el código de verificación con el anfitrión.",
     "Vous avez rejoint avec un code : comparez le code de vérification avec l’hôte.",
     "Sei entrato con un codice: confronta il codice di verifica con l’host."},
    {"waitingFor", "Waiting for {name} to let you in", "Esperando a que {name} te deje entrar",
     "En attente que {name} vous fasse entrer", "In attesa che {name} ti faccia entrare"},
    {"waitingForHost", "Waiting for the host to let you in", "Esperando a que el anfitrión te deje entrar",
     "En attente que l’hôte vous fasse entrer", "In attesa che l’host ti faccia entrare"},
    {"letInBy", "{name} let you in", "{name} te dejó entrar", "{name} vous a fait entrer",
     "{name} ti ha fatto entrare"},
    {"controlGranted", "You have control: you can type now.", "Tienes el control: ya puedes escribir.",
     "Vous avez la main : vous pouvez taper.", "Hai il controllo: ora puoi scrivere."},
    {"giveControlText", "They will type in your session. You can take it back at any time.",
     "Escribirá en tu sesión. Puedes recuperar el control en cualquier momento.",
     "Cette personne tapera dans votre session. Vous pouvez reprendre la main à tout moment.",
     "Scriverà nella tua sessione. Puoi riprendere il controllo in qualsiasi momento."},
    {"controlTaken", "{name} took back control.", "{name} recuperó el control.", "{name} a repris la main.",
     "{name} ha ripreso il controllo."},
    {"controlDeclined", "{name} did not give you control.", "{name} no te dio el control.",
     "{name} ne vous a pas donné la main.", "{name} non ti ha ceduto il controllo."},
    {"connecting", "Connecting", "Conectando", "Connexion", "Connessione"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"ended_invite_gone", "This link is no longer valid. Ask for a new one.",
     "Este enlace ya no es válido. Pide uno nuevo.", "Ce lien n’est plus valide. Demandez-en un nouveau.",
     "Questo link non è più valido. Chiedine uno nuovo."},
    {"ended_code_gone", "This code is wrong or no longer valid. Ask for a new one.",
     "Este código es incorrecto o ya no es válido. Pide uno nuevo.",
     "Ce code est faux ou n’est plus valide. Demandez-en un nouveau.",
     "Questo codice è errato o non è più valido. Chiedine uno nuovo."},
    {"ended_invalid_link", "This is not a Quorvane link or code.", "Esto no es un enlace ni un código de Quorvane.",
     "Ce n’est pas un lien ou un code Quorvane.", "Questo non è un link o un codice Quorvane."},
    {"ended_full", "The session is full.", "La sesión está llena.", "La session est complète.", "La sessione è piena."},
    {"ended_slow_down", "Too many tries. Wait a little and try again.",
     "Demasiados intentos. Espera un poco e inténtalo de nuevo.", "Trop d’essais. Attendez un peu et réessayez.",
     "Troppi tentativi. Aspetta un po’ e riprova."},
    {"ended_error", "Could not join. Check the connection and try again.",
     "No se pudo unir. Comprueba la conexión e inténtalo de nuevo.",
     "Impossible de rejoindre. Vérifiez la connexion et réessayez.",
     "Impossibile partecipare. Controlla la connessione e riprova."},
    {"ended_left", "You left the session.", "Saliste de la sesión.", "Vous avez quitté la session.",
     "Sei uscito dalla sessione."},
    {"entryPlaceholder", "ABCD-EFGH", "ABCD-EFGH", "ABCD-EFGH", "ABCD-EFGH"},
    {"yourNameHint", "The host sees it when you ask to join.", "El anfitrión lo ve cuando pides entrar.",
     "L’hôte le voit quand vous demandez à entrer.", "L’host lo vede quando chiedi di entrare."},
    {"invalidEntry", "Type the 8 character code or paste the whole link.",
     "Escribe el código de 8 caracteres o pega el enlace completo.",
     "Tapez le code de 8 caractères ou collez le lien entier.",
     "Scrivi il codice di 8 caratteri o incolla il link completo."},
    {"closeWatchedOne", "1 person is watching this session. Close it?",
     "1 persona está mirando esta sesión. ¿Cerrarla?", "1 personne regarde cette session. La fermer ?",
     "1 persona sta guardando questa sessione. Chiuderla?"},
    {"closeWatchedMany", "{n} people are watching this session. Close it?",
     "{n} personas están mirando esta sesión. ¿Cerrarla?", "{n} personnes regardent cette session. La fermer ?",
     "{n} persone stanno guardando questa sessione. Chiuderla?"},
    {"closeWatchedText", "Sharing ends for them too.", "El uso compartido también termina para ellas.",
     "Le partage se termine aussi pour elles.", "La condivisione termina anche per loro."},
    {"ended_host_locked", "The host locked the app. The session has ended.",
     "El anfitrión bloqueó la app. La sesión ha terminado.", "L’hôte a verrouillé l’app. La session est terminée.",
     "L’host ha bloccato l’app. La sessione è terminata."},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"guestDefault", "Guest", "Invitado", "Invité", "Ospite"},
    {"linkCopiedHidden", "Link copied. It is hidden from clipboard viewers and cleared in 90 seconds.",
     "Enlace copiado. Queda oculto a los visores del portapapeles y se borra en 90 segundos.",
     "Lien copié. Il est caché des visionneuses du presse-papiers et effacé dans 90 secondes.",
     "Link copiato. È nascosto ai visualizzatori degli appunti e cancellato tra 90 secondi."},
    l10n::rowOf("guestHidden", l10n::shared::guestHidden),
    l10n::rowOf("guestNoCopy", l10n::shared::guestNoCopy),
    l10n::rowOf("shareHidden", l10n::shared::shareHidden),
    l10n::rowOf("shareHiddenHint", l10n::shared::shareHiddenHint),
    l10n::rowOf("shareCopy", l10n::shared::shareCopy),
    l10n::rowOf("shareCopyHint", l10n::shared::shareCopyHint),
};

const l10n::TextTable &shareTable()
{
    static const l10n::TextTable table(shareRows);
    return table;
}

} // namespace

ShareText::ShareText(QString language) : _language(std::move(language)) { }

QString ShareText::t(const QString &key, Pairs values) const { return shareTable().text(_language, key, values); }

QString ShareText::sharedWith(int n) const
{
    if (n == 0) return t(QStringLiteral("sharedNobody"));
    if (n == 1) return t(QStringLiteral("sharedWithOne"));
    return t(QStringLiteral("sharedWithMany"), {{"n", QString::number(n)}});
}

QString ShareText::sharedTip(int n) const
{
    if (n == 0) return t(QStringLiteral("sharedTipNone"));
    if (n == 1) return t(QStringLiteral("sharedTipOne"));
    return t(QStringLiteral("sharedTipMany"), {{"n", QString::number(n)}});
}

QString ShareText::closeWatchedTitle(int n) const
{
    if (n == 1) return t(QStringLiteral("closeWatchedOne"));
    return t(QStringLiteral("closeWatchedMany"), {{"n", QString::number(n)}});
}

QString ShareText::orHost(const QString &name) const { return name.isEmpty() ? t(QStringLiteral("hostHere")) : name; }

QString ShareText::controlDeclined(const QString &name) const
{
    return t(QStringLiteral("controlDeclined"), {{"name", orHost(name)}});
}

QString ShareText::controlTaken(const QString &name) const
{
    return t(QStringLiteral("controlTaken"), {{"name", orHost(name)}});
}

QString ShareText::letInBy(const QString &name) const { return t(QStringLiteral("letInBy"), {{"name", orHost(name)}}); }

QString ShareText::waitingFor(const QString &name) const
{
    return name.isEmpty() ? t(QStringLiteral("waitingForHost")) : t(QStringLiteral("waitingFor"), {{"name", name}});
}

QString ShareText::guestTitle(const QString &name) const
{
    return name.isEmpty() ? t(QStringLiteral("guestTitlePlain")) : t(QStringLiteral("guestTitle"), {{"name", name}});
}

QString ShareText::ended(const QString &reason) const
{
    const QString key = QStringLiteral("ended_") + reason;
    const QString text = t(key);
    return text == key ? t(QStringLiteral("ended_other")) : text;
}

QString ShareText::refusal(const std::optional<core::Failure> &error) const
{
    const QString code = error ? error->code().value_or(QString()) : QString();
    if (code == QLatin1String("sign_in_required")) return t(QStringLiteral("signInToShare"));
    if (code == QLatin1String("invalid_link")) return t(QStringLiteral("invalidLink"));
    if (code == QLatin1String("invite_gone")) return t(QStringLiteral("ended_invite_gone"));
    if (code == QLatin1String("code_gone")) return t(QStringLiteral("ended_code_gone"));
    if (code == QLatin1String("share_active")) return t(QStringLiteral("alreadyShared"));
    if (code == QLatin1String("share_gone")) return t(QStringLiteral("notShared"));
    if (code.isEmpty() || code == QLatin1String("network")) return t(QStringLiteral("joinFailed"));
    return t(QStringLiteral("shareFailed"));
}

QString ShareText::controlNotice(const QString &kind, const QString &name) const
{
    if (kind == QLatin1String("granted")) return t(QStringLiteral("controlGranted"));
    if (kind == QLatin1String("taken")) return controlTaken(name);
    return controlDeclined(name);
}

} // namespace sharing
