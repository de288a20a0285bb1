#include "data/sending/SendTexts.h"
#include "l10n/gen/Shared.h"

#include <QDateTime>
#include <QLocale>

namespace sending {

namespace {

constexpr l10n::TextRow sendRows[] = {
    l10n::rowOf("menu", l10n::shared::sendCopy),
    {"title", "Send a copy", "Enviar una copia", "Envoyer une copie", "Invia una copia"},
    {"email", "Their email", "Su correo", "Son e-mail", "La sua email"},
    {"emailHint", "name@example.com", "nombre@example.com", "nom@example.com", "nome@example.com"},
    {"emailBad", "Write a full email address.", "Escribe una dirección de correo completa.",
     "Écrivez une adresse e-mail complète.", "Scrivi un indirizzo email completo."},
    {"how", "In your vault", "En tu bóveda", "Dans votre coffre", "Nella tua cassaforte"},
    {"copy", "Keep them", "Conservarlos", "Les garder", "Tienili"},
    {"move", "Remove them", "Quitarlos", "Les retirer", "Rimuovili"},
    {"moveNote", "They leave your vault once they accept.", "Salen de tu bóveda cuando la otra persona acepte.",
     "Ils quittent votre coffre dès que la personne accepte.",
     "Lasciano la tua cassaforte appena l’altra persona accetta."},
    {"secrets", "Include passwords and keys", "Incluir contraseñas y claves", "Inclure mots de passe et clés",
     "Includi password e chiavi"},
    {"secretsOff", "Addresses, users and settings only. Passwords and private keys stay with you.",
     "Solo direcciones, usuarios y ajustes. Las contraseñas y las claves privadas se quedan contigo.",
     "Adresses, utilisateurs et réglages seulement. Les mots de passe et les clés privées restent chez vous.",
     "Solo indirizzi, utenti e impostazioni. Le password e le chiavi private restano a te."},
    {"secretsOn", "They will be able to sign in to these servers with your passwords and keys.",
     "Podrá iniciar sesión en estos servidores con tus contraseñas y claves.",
     "Cette personne pourra se connecter à ces serveurs avec vos mots de passe et vos clés.",
     "Potrà accedere a questi server con le tue password e chiavi."},
    {"what", "Sending {what}", "Se envía {what}", "Envoi de {what}", "Invio di {what}"},
    {"go", "Send", "Enviar", "Envoyer", "Invia"},
    {"done", "Copy ready", "Copia lista", "Copie prête", "Copia pronta"},
    {"doneText", "{email} sees it in Quorvane. Without an account, they get an email to create one. Open until {date}.",
     "{email} la verá en Quorvane. Sin cuenta, recibirá un correo para crear una. Disponible hasta el {date}.",
     "{email} la verra dans Quorvane. Sans compte, la personne reçoit un e-mail pour en créer un. Ouverte jusqu’au "
     "{date}.",
     "{email} la vedrà in Quorvane. Senza account, riceverà un’email per crearne uno. Aperta fino al {date}."},
    {"failed", "Copy not sent. Try again.", "La copia no se envió. Inténtalo de nuevo.",
     "Copie non envoyée. Réessayez.", "Copia non inviata. Riprova."},
    {"keyChanged", "The key of this person changed since your last copy. Nothing was sent.",
     "La clave de esta persona cambió desde tu última copia. No se envió nada.",
     "La clé de cette personne a changé depuis votre dernière copie. Rien n’a été envoyé.",
     "La chiave di questa persona è cambiata dall’ultima copia. Non è stato inviato nulla."},
    {"dailyLimit", "Too many copies sent today. Try again tomorrow.",
     "Demasiadas copias enviadas hoy. Inténtalo mañana.", "Trop de copies envoyées aujourd’hui. Réessayez demain.",
     "Troppe copie inviate oggi. Riprova domani."},
    {"pendingLimit", "Too many copies are waiting. Wait for answers or withdraw some.",
     "Hay demasiadas copias en espera. Espera respuestas o retira alguna.",
     "Trop de copies sont en attente. Attendez des réponses ou retirez-en.",
     "Troppe copie in attesa. Aspetta le risposte o ritirane qualcuna."},
    {"self", "That is your own email.", "Ese es tu propio correo.", "C’est votre propre e-mail.",
     "Questa è la tua email."},
    {"senderKeyChanged",
     "The key of {name} changed since their last copy, so this one does not open. Ask them if they started over "
     "with a new vault.",
     "La clave de {name} cambió desde su última copia, así que esta no se abre. Pregúntale si empezó de nuevo con "
     "otra bóveda.",
     "La clé de {name} a changé depuis sa dernière copie, celle-ci ne s’ouvre donc pas. Demandez-lui si elle est "
     "repartie avec un nouveau coffre.",
     "La chiave di {name} è cambiata dall’ultima copia, quindi questa non si apre. Chiedi se ha ricominciato con una "
     "nuova cassaforte."},
    {"cannotOpen", "This copy cannot be opened. Ask for it again.", "Esta copia no se puede abrir. Pídela de nuevo.",
     "Cette copie ne peut pas être ouverte. Demandez-la à nouveau.", "Questa copia non si può aprire. Richiedila."},
    l10n::rowOf("inbox", l10n::shared::inbox),
    {"received", "Received", "Recibidas", "Reçues", "Ricevute"},
    {"sent", "Sent", "Enviadas", "Envoyées", "Inviate"},
    {"blocked", "Blocked", "Bloqueados", "Bloqués", "Bloccati"},
    {"offer", "{name} sent you {what}", "{name} te envió {what}", "{name} vous a envoyé {what}",
     "{name} ti ha inviato {what}"},
    {"banner", "{name} sent you {what}", "{name} te envió {what}", "{name} vous a envoyé {what}",
     "{name} ti ha inviato {what}"},
    {"bannerMany", "{n} copies are waiting for you", "{n} copias te esperan", "{n} copies vous attendent",
     "{n} copie ti aspettano"},
    {"open", "Open", "Abrir", "Ouvrir", "Apri"},
    {"until", "Until {date}", "Hasta el {date}", "Jusqu’au {date}", "Fino al {date}"},
    {"notReady", "Arrives when {name} opens Quorvane.", "Llega cuando {name} abra Quorvane.",
     "Arrive quand {name} ouvre Quorvane.", "Arriva quando {name} apre Quorvane."},
    {"decline", "Decline", "Rechazar", "Refuser", "Rifiuta"},
    {"block", "Decline and block", "Rechazar y bloquear", "Refuser et bloquer", "Rifiuta e blocca"},
    {"blockText", "{email} will not be able to send you anything. You can unblock later.",
     "{email} no podrá enviarte nada. Puedes desbloquearlo más tarde.",
     "{email} ne pourra plus rien vous envoyer. Vous pourrez débloquer plus tard.",
     "{email} non potrà inviarti nulla. Puoi sbloccare in seguito."},
    {"to", "To {email}", "Para {email}", "À {email}", "A {email}"},
    {"withdraw", "Withdraw", "Retirar", "Retirer", "Ritira"},
    {"withdrawn", "Withdrawn. Nothing reached them.", "Retirada. No le llegó nada.",
     "Retirée. Rien ne lui est parvenu.", "Ritirata. Non gli è arrivato nulla."},
    {"moved", "Moved", "Movida", "Déplacée", "Spostata"},
    {"unblock", "Unblock", "Desbloquear", "Débloquer", "Sblocca"},
    {"empty", "No copies sent or received yet.", "Aún no hay copias enviadas ni recibidas.",
     "Aucune copie envoyée ou reçue pour l’instant.", "Ancora nessuna copia inviata o ricevuta."},
    {"emptyHint", "Use Send a Copy in the menu of a server or a group.",
     "Usa Enviar una copia en el menú de un servidor o de un grupo.",
     "Utilisez Envoyer une copie dans le menu d’un serveur ou d’un groupe.",
     "Usa Invia una copia nel menu di un server o di un gruppo."},
    {"accept", "Add to vault", "Añadir a la bóveda", "Ajouter au coffre", "Aggiungi alla cassaforte"},
    {"acceptTitle", "Add {what}", "Añadir {what}", "Ajouter {what}", "Aggiungi {what}"},
    {"vault", "Vault", "Bóveda", "Coffre", "Cassaforte"},
    {"group", "Group", "Grupo", "Groupe", "Gruppo"},
    {"noGroup", "No group", "Sin grupo", "Aucun groupe", "Nessun gruppo"},
    {"newGroup", "New group", "Grupo nuevo", "Nouveau groupe", "Nuovo gruppo"},
    {"groupName", "Group name", "Nombre del grupo", "Nom du groupe", "Nome del gruppo"},
    {"fromName", "From {name}", "De {name}", "De {name}", "Da {name}"},
    {"withSecrets", "Passwords and keys included.", "Incluye contraseñas y claves.", "Mots de passe et clés inclus.",
     "Password e chiavi incluse."},
    {"withoutSecrets", "Without passwords and keys.", "Sin contraseñas ni claves.", "Sans mots de passe ni clés.",
     "Senza password e chiavi."},
    {"accepted", "Copy added to your vault.", "Copia añadida a tu bóveda.", "Copie ajoutée à votre coffre.",
     "Copia aggiunta alla tua cassaforte."},
    {"statusPending", "Waiting", "En espera", "En attente", "In attesa"},
    {"statusAccepted", "Accepted", "Aceptada", "Acceptée", "Accettata"},
    {"statusDeclined", "Declined", "Rechazada", "Refusée", "Rifiutata"},
    {"statusWithdrawn", "Withdrawn", "Retirada", "Retirée", "Ritirata"},
    {"statusExpired", "Expired", "Caducada", "Expirée", "Scaduta"},
    {"oneServer", "1 server", "1 servidor", "1 serveur", "1 server"},
    {"servers", "{n} servers", "{n} servidores", "{n} serveurs", "{n} server"},
    {"oneGroup", "1 group", "1 grupo", "1 groupe", "1 gruppo"},
    {"groups", "{n} groups", "{n} grupos", "{n} groupes", "{n} gruppi"},
    {"dataOf", "a copy of {what}", "una copia de {what}", "une copie de {what}", "una copia di {what}"},
    {"dataOne", "a copy of a server", "una copia de un servidor", "une copie d’un serveur", "una copia di un server"},
    {"actCreated", "Copy sent to a person", "Copia enviada a una persona", "Copie envoyée à une personne",
     "Copia inviata a una persona"},
    {"actAccepted", "Copy accepted", "Copia aceptada", "Copie acceptée", "Copia accettata"},
    {"actDeclined", "Copy declined", "Copia rechazada", "Copie refusée", "Copia rifiutata"},
    {"actWithdrawn", "Copy withdrawn", "Copia retirada", "Copie retirée", "Copia ritirata"},
    {"actExpired", "Copy expired", "Copia caducada", "Copie expirée", "Copia scaduta"},
    {"actBlocked", "Sender blocked", "Remitente bloqueado", "Expéditeur bloqué", "Mittente bloccato"},
    // What an import turns off, said on the accept screens before the copy is added.
    {"offIntro", "For your safety, these settings of the copy are turned off:",
     "Por tu seguridad, se desactivan estos ajustes de la copia:",
     "Pour votre sécurité, ces réglages de la copie sont désactivés :",
     "Per la tua sicurezza, queste impostazioni della copia vengono disattivate:"},
    {"offAgent", "agent forwarding", "el reenvío del agente", "le transfert de l’agent", "l’inoltro dell’agente"},
    {"offSignIn", "commands run at sign-in", "los comandos al iniciar sesión", "les commandes à la connexion",
     "i comandi all’accesso"},
    {"offStartup", "start-up snippets", "los fragmentos de inicio", "les extraits de démarrage",
     "gli snippet di avvio"},
    {"offCodeAgent", "code agents", "los agentes de código", "les agents de code", "gli agenti di codice"},
    {"offMosh", "custom mosh commands", "los comandos de mosh propios", "les commandes mosh personnalisées",
     "i comandi mosh personalizzati"},
    {"offBinds", "forwards listening beyond this device (held to 127.0.0.1)",
     "redirecciones que escuchan fuera de este dispositivo (limitadas a 127.0.0.1)",
     "redirections à l’écoute hors de cet appareil (limitées à 127.0.0.1)",
     "inoltri in ascolto oltre questo dispositivo (limitati a 127.0.0.1)"},
    {"offRemote", "remote forwards (left out)", "redirecciones remotas (no se añaden)",
     "redirections distantes (non ajoutées)", "inoltri remoti (non aggiunti)"},
};

const l10n::TextTable &sendTable()
{
    static const l10n::TextTable table(sendRows);
    return table;
}

constexpr l10n::TextRow verifyRows[] = {
    {"changedTitle", "Key changed", "La clave cambió", "Clé modifiée", "Chiave cambiata"},
    {"changedText",
     "The key of {name} changed. This happens if they started their account over. Before sending, check their "
     "fingerprint with them.",
     "La clave de {name} cambió. Pasa si empezó su cuenta de nuevo. Antes de enviar, comprueba su huella con esa "
     "persona.",
     "La clé de {name} a changé. Cela arrive si la personne a recommencé son compte. Avant d’envoyer, vérifiez son "
     "empreinte avec elle.",
     "La chiave di {name} è cambiata. Succede se ha ricominciato il suo account. Prima di inviare, controlla la sua "
     "impronta con lei."},
    {"held", "The copy waits and does not leave.", "La copia espera y no sale.", "La copie attend et ne part pas.",
     "La copia aspetta e non parte."},
    {"continue", "Continue", "Continuar", "Continuer", "Continua"},
    {"cancelSend", "Cancel send", "Cancelar el envío", "Annuler l’envoi", "Annulla l’invio"},
    {"cancelled", "Send cancelled.", "Envío cancelado.", "Envoi annulé.", "Invio annullato."},
    {"continued", "Key verified. The copy is on its way.", "Clave verificada. La copia va en camino.",
     "Clé vérifiée. La copie est en route.", "Chiave verificata. La copia è in viaggio."},
    {"compare", "Check fingerprint", "Comprobar la huella", "Vérifier l’empreinte", "Controlla l’impronta"},
    {"compareTitle", "Check it is really {name}", "Comprueba que es realmente {name}", "Vérifiez que c’est bien {name}",
     "Controlla che sia davvero {name}"},
    {"compareText", "Before the first copy, check that this key is really theirs.",
     "Antes de la primera copia, comprueba que esta clave es realmente suya.",
     "Avant la première copie, vérifiez que cette clé est bien la sienne.",
     "Prima della prima copia, controlla che questa chiave sia davvero sua."},
    {"verifiedButton", "Mark verified", "Marcar como verificada", "Marquer comme vérifiée", "Segna come verificata"},
    {"verifiedNow", "Key of {email} verified.", "Clave de {email} verificada.", "Clé de {email} vérifiée.",
     "Chiave di {email} verificata."},
    {"verified", "Verified", "Verificada", "Vérifiée", "Verificata"},
    {"notVerified", "Not verified", "No verificada", "Non vérifiée", "Non verificata"},
    {"changed", "Key changed", "La clave cambió", "Clé modifiée", "Chiave cambiata"},
    {"rowChanged", "Key changed. Check the fingerprint to send.", "La clave cambió. Comprueba la huella para enviar.",
     "Clé modifiée. Vérifiez l’empreinte pour envoyer.", "Chiave cambiata. Controlla l’impronta per inviare."},
    {"rowCheck", "Check the fingerprint to send.", "Comprueba la huella para enviar.",
     "Vérifiez l’empreinte pour envoyer.", "Controlla l’impronta per inviare."},
    {"firstText",
     "Nothing leaves until you check that this key is really theirs. If they do not use Quorvane yet, the copy waits "
     "for them.",
     "Nada sale hasta que compruebes que esta clave es realmente suya. Si aún no usa Quorvane, la copia le espera.",
     "Rien ne part tant que vous n’avez pas vérifié que cette clé est bien la sienne. Si la personne n’utilise pas "
     "encore Quorvane, la copie l’attend.",
     "Non parte nulla finché non controlli che questa chiave sia davvero sua. Se non usa ancora Quorvane, la copia "
     "la aspetta."},
    {"later", "Later", "Más tarde", "Plus tard", "Più tardi"},
    {"waits", "The copy waits until you check their fingerprint.", "La copia espera hasta que compruebes su huella.",
     "La copie attend que vous vérifiiez son empreinte.", "La copia aspetta finché non controlli la sua impronta."},
    {"check", "Check fingerprint", "Comprobar la huella", "Vérifier l’empreinte", "Controlla l’impronta"},
    {"heldIn",
     "{name} has to check your fingerprint first: they will ask you for some of its groups. You find it under "
     "Security.",
     "{name} tiene que comprobar antes tu huella: te pedirá algunos de sus grupos. La encuentras en Seguridad.",
     "{name} doit d’abord vérifier votre empreinte : on vous demandera certains de ses groupes. Vous la trouvez sous "
     "Sécurité.",
     "{name} deve prima controllare la tua impronta: ti chiederà alcuni dei suoi gruppi. La trovi in Sicurezza."},
    {"senderTitle", "Key of {name} changed", "La clave de {name} cambió", "La clé de {name} a changé",
     "La chiave di {name} è cambiata"},
    {"senderText",
     "This happens if they started their account over. Before opening, check their fingerprint with them.",
     "Pasa si empezó su cuenta de nuevo. Antes de abrir, comprueba su huella con esa persona.",
     "Cela arrive si la personne a recommencé son compte. Avant d’ouvrir, vérifiez son empreinte avec elle.",
     "Succede se ha ricominciato il suo account. Prima di aprire, controlla la sua impronta con lei."},
    {"myCode", "My fingerprint", "Mi huella", "Mon empreinte", "La mia impronta"},
    {"myCodeText",
     "Whoever checks your key asks you for some groups by number. Read them by voice or in a chat you trust. It is "
     "the same on all your devices.",
     "Quien compruebe tu clave te pedirá algunos grupos por número. Léelos de viva voz o en un chat de confianza. Es "
     "la misma en todos tus dispositivos.",
     "La personne qui vérifie votre clé vous demande certains groupes par leur numéro. Lisez-les à voix haute ou "
     "dans une discussion de confiance. Elle est la même sur tous vos appareils.",
     "Chi controlla la tua chiave ti chiede alcuni gruppi per numero. Leggili a voce o in una chat di cui ti fidi. È "
     "la stessa su tutti i tuoi dispositivi."},
    {"people", "People you sent copies to", "Personas a las que enviaste copias",
     "Personnes à qui vous avez envoyé des copies", "Persone a cui hai inviato copie"},
    {"peopleTitle", "People", "Personas", "Personnes", "Persone"},
    {"peopleText", "Quorvane remembers their key. If it changes, sends wait until you check their fingerprint.",
     "Quorvane recuerda su clave. Si cambia, los envíos esperan hasta que compruebes su huella.",
     "Quorvane retient leur clé. Si elle change, les envois attendent que vous vérifiiez leur empreinte.",
     "Quorvane ricorda la loro chiave. Se cambia, gli invii aspettano finché non controlli la loro impronta."},
    {"peopleEmpty", "No one yet.", "Nadie todavía.", "Personne pour l’instant.", "Ancora nessuno."},
    {"forget", "Forget", "Olvidar", "Oublier", "Dimentica"},
    {"forgetText", "The next key of {email} will count as new.", "La próxima clave de {email} contará como nueva.",
     "La prochaine clé de {email} comptera comme nouvelle.", "La prossima chiave di {email} conterà come nuova."},
    {"section", "Copies sent to a person", "Copias enviadas a una persona", "Copies envoyées à une personne",
     "Copie inviate a una persona"},
};

const l10n::TextTable &verifyTable()
{
    static const l10n::TextTable table(verifyRows);
    return table;
}

} // namespace

ST::ST(const QString &code) : _language(l10n::TextTable::language(code)) { }

QString ST::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return sendTable().text(_language, key, values);
}

QString ST::servers(int n) const
{
    return n == 1 ? t(QStringLiteral("oneServer")) : t(QStringLiteral("servers"), {{"n", QString::number(n)}});
}

QString ST::groups(int n) const
{
    return n == 1 ? t(QStringLiteral("oneGroup")) : t(QStringLiteral("groups"), {{"n", QString::number(n)}});
}

QString ST::data(int serverCount, int groupCount) const
{
    if (serverCount == 1 && groupCount == 0) return t(QStringLiteral("dataOne"));
    QString what = servers(serverCount);
    if (groupCount != 0) what += QStringLiteral(", ") + groups(groupCount);
    return t(QStringLiteral("dataOf"), {{"what", what}});
}

QString ST::date(qint64 ms) const
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    const int index = l10n::TextTable::languageIndex(_language);
    static const char *const formats[] = {"MMMM d", "d 'de' MMMM", "d MMMM", "d MMMM"};
    return QLocale(_language).toString(day, QString::fromLatin1(formats[index < 0 ? 0 : index]));
}

QString ST::status(const QString &status) const
{
    static const std::pair<const char *, const char *> keys[] = {{"pending", "statusPending"},
                                                                 {"accepted", "statusAccepted"},
                                                                 {"declined", "statusDeclined"},
                                                                 {"withdrawn", "statusWithdrawn"},
                                                                 {"expired", "statusExpired"}};
    for (const auto &[name, key] : keys)
        if (status == QLatin1String(name)) return t(QString::fromLatin1(key));
    return status;
}

std::optional<QString> ST::activity(const QString &kind, std::optional<int> serverCount) const
{
    static const std::pair<const char *, const char *> keys[] = {
        {"send.created", "actCreated"},     {"send.accepted", "actAccepted"}, {"send.declined", "actDeclined"},
        {"send.withdrawn", "actWithdrawn"}, {"send.expired", "actExpired"},   {"send.blocked", "actBlocked"}};
    for (const auto &[name, key] : keys) {
        if (kind != QLatin1String(name)) continue;
        QString text = t(QString::fromLatin1(key));
        if (serverCount && kind != QStringLiteral("send.blocked"))
            text += QStringLiteral(" (") + servers(*serverCount) + QLatin1Char(')');
        return text;
    }
    return std::nullopt;
}

QString ST::turnedOff(TurnedOff what) const
{
    switch (what) {
    case TurnedOff::agentForwarding:
        return t(QStringLiteral("offAgent"));
    case TurnedOff::signInCommands:
        return t(QStringLiteral("offSignIn"));
    case TurnedOff::startupSnippet:
        return t(QStringLiteral("offStartup"));
    case TurnedOff::codeAgent:
        return t(QStringLiteral("offCodeAgent"));
    case TurnedOff::moshCommand:
        return t(QStringLiteral("offMosh"));
    case TurnedOff::bindsHeld:
        return t(QStringLiteral("offBinds"));
    case TurnedOff::remoteForwards:
        return t(QStringLiteral("offRemote"));
    }
    return {};
}

VT::VT(const QString &code) : _language(l10n::TextTable::language(code)) { }

QString VT::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return verifyTable().text(_language, key, values);
}

} // namespace sending
