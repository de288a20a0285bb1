#include "terminal/CT.h"

#include <QHash>
#include <QLocale>

namespace terminal {
namespace {

struct Row {
    const char *key, *en, *es, *fr, *it;
};

// One row per key: English, Spanish, French, Italian.
constexpr Row rows[] = {
    {"deviceKeyNew", "Key on this device", "Clave en este dispositivo", "Clé sur cet appareil", "Chiave su questo dispositivo"},
    {"keyNew", "New key", "Nueva clave", "Nouvelle clé", "Nuova chiave"},
    {"keyShow", "Show", "Mostrar", "Afficher", "Mostra"},
    {"keyHide", "Hide", "Ocultar", "Masquer", "Nascondi"},
    {"keyHidden", "Hidden. Show it to read or change it.", "Oculta. Muéstrala para leerla o cambiarla.",
     "Masquée. Affichez-la pour la lire ou la modifier.", "Nascosta. Mostrala per leggerla o cambiarla."},
    {"keyRevealReason", "show the private key", "mostrar la clave privada", "afficher la clé privée", "mostrare la chiave privata"},
    {"keyNewGenerateHint", "A new Ed25519 or RSA key, made here", "Una clave Ed25519 o RSA nueva, creada aquí",
     "Une nouvelle clé Ed25519 ou RSA, créée ici", "Una nuova chiave Ed25519 o RSA, creata qui"},
    {"keyNewImportHint", "Paste a private key or open its file", "Pega una clave privada o abre su archivo",
     "Collez une clé privée ou ouvrez son fichier", "Incolla una chiave privata o apri il suo file"},
    {"keyNewDeviceHint", "Kept in this device's Secure Enclave, it never leaves it",
     "Guardada en el Secure Enclave de este dispositivo, nunca sale de él",
     "Conservée dans la Secure Enclave de cet appareil, elle n'en sort jamais",
     "Conservata nella Secure Enclave di questo dispositivo, non ne esce mai"},
    {"keyNewLoginHint", "A user name with a password or a key, for several servers",
     "Un nombre de usuario con una contraseña o una clave, para varios servidores",
     "Un nom d'utilisateur avec un mot de passe ou une clé, pour plusieurs serveurs",
     "Un nome utente con una password o una chiave, per più server"},
    {"deviceKeyTitle", "New key on this device", "Nueva clave en este dispositivo", "Nouvelle clé sur cet appareil",
     "Nuova chiave su questo dispositivo"},
    {"deviceKeyText",
     "Made inside this device's Secure Enclave. It cannot be copied, exported or synced: other devices see only its public key.",
     "Creada dentro del Secure Enclave de este dispositivo. No se puede copiar, exportar ni sincronizar: los demás dispositivos solo ven su clave pública.",
     "Créée dans la Secure Enclave de cet appareil. Elle ne peut être ni copiée, ni exportée, ni synchronisée : les autres appareils ne voient que sa clé publique.",
     "Creata nella Secure Enclave di questo dispositivo. Non può essere copiata, esportata o sincronizzata: gli altri dispositivi vedono solo la sua chiave pubblica."},
    {"deviceKeyPresence", "Ask for Touch ID or Face ID each time it is used", "Pedir Touch ID o Face ID cada vez que se use",
     "Demander Touch ID ou Face ID à chaque utilisation", "Chiedere Touch ID o Face ID a ogni uso"},
    {"deviceKeyCreate", "Create key", "Crear clave", "Créer la clé", "Crea chiave"},
    {"deviceKeyBadge", "This device only", "Solo este dispositivo", "Cet appareil uniquement", "Solo questo dispositivo"},
    {"deviceKeyElsewhere", "On {device}", "En {device}", "Sur {device}", "Su {device}"},
    {"deviceKeyType", "Device key", "Clave del dispositivo", "Clé de l'appareil", "Chiave del dispositivo"},
    {"deviceKeyPrivate", "The private key is inside the Secure Enclave of {device} and cannot be shown or copied.",
     "La clave privada está dentro del Secure Enclave de {device} y no se puede mostrar ni copiar.",
     "La clé privée se trouve dans la Secure Enclave de {device} et ne peut être ni affichée ni copiée.",
     "La chiave privata è nella Secure Enclave di {device} e non può essere mostrata né copiata."},
    {"deviceKeyNotHere", "This key is on {device}. From this device, Quorvane signs in to the server another way.",
     "Esta clave está en {device}. Desde este dispositivo, Quorvane inicia sesión en el servidor de otra forma.",
     "Cette clé se trouve sur {device}. Depuis cet appareil, Quorvane se connecte au serveur autrement.",
     "Questa chiave è su {device}. Da questo dispositivo, Quorvane accede al server in un altro modo."},
    {"deviceKeyFailed", "The key could not be made: {error}", "No se pudo crear la clave: {error}",
     "La clé n'a pas pu être créée : {error}", "Non è stato possibile creare la chiave: {error}"},
    {"deviceKeyReason", "Sign in to {login}", "Iniciar sesión en {login}", "Se connecter à {login}", "Accedi a {login}"},
    {"deviceKeyPresenceOn", "Touch ID or Face ID each time", "Touch ID o Face ID cada vez", "Touch ID ou Face ID à chaque fois",
     "Touch ID o Face ID ogni volta"},
    {"deviceKeyPresenceOff", "No prompt", "Sin solicitud", "Sans demande", "Nessuna richiesta"},
    {"deviceKeyRemoved", "Removing it here deletes it from this device for good.",
     "Quitarla aquí la elimina de este dispositivo para siempre.", "La retirer ici la supprime définitivement de cet appareil.",
     "Rimuoverla qui la elimina da questo dispositivo per sempre."},
    {"securityKeyType", "Security key", "Llave de seguridad", "Clé de sécurité", "Chiave di sicurezza"},
    {"securityKeyText", "The private key stays on the security key. Plug it in and touch it when connecting.",
     "La clave privada permanece en la llave de seguridad. Conéctala y tócala al conectarte.",
     "La clé privée reste sur la clé de sécurité. Branchez-la et touchez-la lors de la connexion.",
     "La chiave privata resta sulla chiave di sicurezza. Collegala e toccala quando ti connetti."},
    {"securityKeyMacOnly", "Security keys work in the Mac app.", "Las llaves de seguridad funcionan en la app para Mac.",
     "Les clés de sécurité fonctionnent dans l'app Mac.", "Le chiavi di sicurezza funzionano nell'app per Mac."},
    {"securityKeyNew", "Security key", "Llave de seguridad", "Clé de sécurité", "Chiave di sicurezza"},
    {"keyNewSecurityHint", "A YubiKey or another FIDO2 key, plugged in", "Una YubiKey u otra llave FIDO2, conectada",
     "Une YubiKey ou une autre clé FIDO2, branchée", "Una YubiKey o un'altra chiave FIDO2, collegata"},
    {"securityKeyTitle", "New security key", "Nueva llave de seguridad", "Nouvelle clé de sécurité", "Nuova chiave di sicurezza"},
    {"securityKeyIntro", "Plug in your security key. The private key is made on it and never leaves it.",
     "Conecta tu llave de seguridad. La clave privada se crea en ella y nunca sale de ella.",
     "Branchez votre clé de sécurité. La clé privée y est créée et n'en sort jamais.",
     "Collega la tua chiave di sicurezza. La chiave privata viene creata su di essa e non ne esce mai."},
    {"securityKeyCreate", "Create key", "Crear clave", "Créer la clé", "Crea chiave"},
    {"securityKeyAlgorithm", "Type", "Tipo", "Type", "Tipo"},
    {"securityKeyAuto", "Automatic", "Automático", "Automatique", "Automatico"},
    {"securityKeyVerify", "Ask for the PIN every time", "Pedir el PIN cada vez", "Demander le code PIN à chaque fois",
     "Chiedere il PIN ogni volta"},
    {"securityKeyResident", "Store on the key", "Guardar en la llave", "Enregistrer sur la clé", "Salva sulla chiave"},
    {"securityKeyApplication", "Application", "Aplicación", "Application", "Applicazione"},
    {"securityKeyMoreHint", "Type, PIN, storage on the key", "Tipo, PIN, almacenamiento en la llave",
     "Type, code PIN, stockage sur la clé", "Tipo, PIN, salvataggio sulla chiave"},
    {"securityKeyTouch", "Touch your security key", "Toca tu llave de seguridad", "Touchez votre clé de sécurité",
     "Tocca la tua chiave di sicurezza"},
    {"securityKeyTouchText", "When it blinks, touch it to confirm.", "Cuando parpadee, tócala para confirmar.",
     "Quand elle clignote, touchez-la pour confirmer.", "Quando lampeggia, toccala per confermare."},
    {"securityKeyPinTitle", "Security key PIN", "PIN de la llave de seguridad", "Code PIN de la clé de sécurité",
     "PIN della chiave di sicurezza"},
    {"securityKeyPinText", "Enter the PIN of your security key.", "Introduce el PIN de tu llave de seguridad.",
     "Saisissez le code PIN de votre clé de sécurité.", "Inserisci il PIN della tua chiave di sicurezza."},
    {"securityKeyPinWrong", "The PIN was not correct. Try again.", "El PIN no era correcto. Inténtalo de nuevo.",
     "Le code PIN n'était pas correct. Réessayez.", "Il PIN non era corretto. Riprova."},
    {"securityKeyErrNoDevice", "No security key found. Plug it in and try again.",
     "No se encontró ninguna llave de seguridad. Conéctala e inténtalo de nuevo.",
     "Aucune clé de sécurité trouvée. Branchez-la et réessayez.",
     "Nessuna chiave di sicurezza trovata. Collegala e riprova."},
    {"securityKeyErrSeveral", "More than one security key is plugged in. Keep only one.",
     "Hay más de una llave de seguridad conectada. Deja solo una.",
     "Plusieurs clés de sécurité sont branchées. N'en gardez qu'une.",
     "È collegata più di una chiave di sicurezza. Lasciane solo una."},
    {"securityKeyErrNotTouched", "The key was not touched in time.", "La llave no se tocó a tiempo.",
     "La clé n'a pas été touchée à temps.", "La chiave non è stata toccata in tempo."},
    {"securityKeyErrPinNotSet", "Set a PIN on the security key first.", "Primero define un PIN en la llave de seguridad.",
     "Définissez d'abord un code PIN sur la clé de sécurité.", "Imposta prima un PIN sulla chiave di sicurezza."},
    {"securityKeyErrPinBlocked", "The PIN is blocked after too many wrong tries.",
     "El PIN está bloqueado tras demasiados intentos fallidos.",
     "Le code PIN est bloqué après trop d'essais erronés.", "Il PIN è bloccato dopo troppi tentativi errati."},
    {"securityKeyErrAlgorithm", "This security key cannot make this type of key.",
     "Esta llave de seguridad no puede crear este tipo de clave.",
     "Cette clé de sécurité ne peut pas créer ce type de clé.",
     "Questa chiave di sicurezza non può creare questo tipo di chiave."},
    {"securityKeyErrWrongPin", "The PIN was not correct.", "El PIN no era correcto.", "Le code PIN n'était pas correct.",
     "Il PIN non era corretto."},
    {"securityKeyErrOther", "The security key could not make the key: {error}",
     "La llave de seguridad no pudo crear la clave: {error}",
     "La clé de sécurité n'a pas pu créer la clé : {error}",
     "La chiave di sicurezza non è riuscita a creare la chiave: {error}"},
    {"securityKeyAppHint", "Starts with ssh:", "Empieza por ssh:", "Commence par ssh:", "Inizia con ssh:"},
    {"bannerTitle", "Message from {host}", "Mensaje de {host}", "Message de {host}", "Messaggio da {host}"},
    {"bannerHide", "Don't show for this server", "No mostrar para este servidor", "Ne plus afficher pour ce serveur",
     "Non mostrare per questo server"},
    {"bannerHidden", "Messages before login from {host} are hidden on this device.",
     "Los mensajes previos al inicio de sesión de {host} están ocultos en este dispositivo.",
     "Les messages d'avant connexion de {host} sont masqués sur cet appareil.",
     "I messaggi prima dell'accesso da {host} sono nascosti su questo dispositivo."},
    {"bannerShowAgain", "Show again", "Volver a mostrar", "Afficher de nouveau", "Mostra di nuovo"},
    {"linkTitle", "Open {target}?", "¿Abrir {target}?", "Ouvrir {target}\u00a0?", "Aprire {target}?"},
    {"linkText", "A link asks to connect to this server. Nothing is sent until you choose.",
     "Un enlace pide conectarse a este servidor. No se envía nada hasta que elijas.",
     "Un lien demande à se connecter à ce serveur. Rien n'est envoyé tant que vous n'avez pas choisi.",
     "Un link chiede di connettersi a questo server. Non viene inviato nulla finché non scegli."},
    {"linkSaved", "Saved as “{name}”", "Guardado como «{name}»", "Enregistré sous «\u00a0{name}\u00a0»", "Salvato come «{name}»"},
    {"linkConnectOnce", "Connect once", "Conectar una vez", "Se connecter une fois", "Connetti una volta"},
    {"linkSave", "Save and connect", "Guardar y conectar", "Enregistrer et se connecter", "Salva e connetti"},
    {"linkOpenSaved", "Connect", "Conectar", "Se connecter", "Connetti"},
    {"linkBad", "This link is not a server address.", "Este enlace no es la dirección de un servidor.",
     "Ce lien n'est pas l'adresse d'un serveur.", "Questo link non è l'indirizzo di un server."},
    {"linkDefaultTitle", "Open ssh:// links", "Abrir enlaces ssh://", "Ouvrir les liens ssh://", "Apri i link ssh://"},
    {"linkDefaultText", "ssh:// links from the browser and other apps open here and ask before connecting.",
     "Los enlaces ssh:// del navegador y de otras apps se abren aquí y preguntan antes de conectarse.",
     "Les liens ssh:// du navigateur et des autres apps s'ouvrent ici et demandent avant de se connecter.",
     "I link ssh:// del browser e delle altre app si aprono qui e chiedono prima di connettersi."},
    {"linkDefaultUse", "Use Quorvane", "Usar Quorvane", "Utiliser Quorvane", "Usa Quorvane"},
    {"linkCopied", "Link copied", "Enlace copiado", "Lien copié", "Link copiato"},
    {"kindCommand", "command", "comando", "commande", "comando"},
    {"kindOption", "option", "opción", "option", "opzione"},
    {"kindBranch", "branch", "rama", "branche", "branch"},
    {"suggestKeyChoose", "choose", "elegir", "choisir", "scegli"},
    {"suggestKeyAccept", "accept", "aceptar", "accepter", "accetta"},
    {"suggestKeyHide", "hide", "ocultar", "masquer", "nascondi"},
    {"helpSection", "Help while typing", "Ayuda al escribir", "Aide pendant la saisie", "Aiuto durante la digitazione"},
    {"helpSuggestionsNote", "Your history, saved commands and options", "Tu historial, comandos guardados y opciones",
     "Votre historique, vos commandes enregistrées et les options", "La tua cronologia, i comandi salvati e le opzioni"},
    {"helpPaths", "File and folder completion", "Completar archivos y carpetas", "Complétion des fichiers et dossiers",
     "Completamento di file e cartelle"},
    {"helpPathsNote", "Lists a folder when you ask", "Muestra una carpeta cuando lo pides", "Liste un dossier quand vous le demandez",
     "Elenca una cartella quando lo chiedi"},
    {"helpPathsInfo",
     "Show files here lists the folder of the path you are typing, only when you ask. Tab still uses the server's completion.",
     "Mostrar archivos aquí muestra la carpeta de la ruta que escribes, solo cuando lo pides. Tab sigue usando el completado del servidor.",
     "Afficher les fichiers ici liste le dossier du chemin que vous tapez, seulement quand vous le demandez. Tab utilise toujours la complétion du serveur.",
     "Mostra i file qui elenca la cartella del percorso che stai digitando, solo quando lo chiedi. Tab usa ancora il completamento del server."},
    {"predictNext", "Predict next command", "Predecir el siguiente comando", "Prédire la commande suivante",
     "Prevedi il prossimo comando"},
    {"predictNextNote", "Learns from the commands you run on this device to suggest the next one.",
     "Aprende de los comandos que ejecutas en este dispositivo para sugerir el siguiente.",
     "Apprend des commandes que vous exécutez sur cet appareil pour suggérer la suivante.",
     "Impara dai comandi che esegui su questo dispositivo per suggerire il prossimo."},
    {"predictNextInfo",
     "At an empty prompt, suggests the commands you usually run next on this server and in this folder, from your history. A tap writes the command, you press Return.",
     "En un prompt vacío, sugiere los comandos que sueles ejecutar después en este servidor y en esta carpeta, según tu historial. Un toque escribe el comando y tú pulsas Intro.",
     "À une invite vide, suggère les commandes que vous exécutez d'habitude ensuite sur ce serveur et dans ce dossier, d'après votre historique. Un toucher écrit la commande, vous appuyez sur Entrée.",
     "A un prompt vuoto, suggerisce i comandi che esegui di solito dopo su questo server e in questa cartella, dalla tua cronologia. Un tocco scrive il comando, tu premi Invio."},
    {"forgetHabits", "Forget learned habits", "Olvidar los hábitos aprendidos", "Oublier les habitudes apprises",
     "Dimentica le abitudini apprese"},
    {"forgetHabitsText", "Next-command suggestions start over. Your command history stays.",
     "Las sugerencias del siguiente comando empiezan de cero. Tu historial de comandos se conserva.",
     "Les suggestions de commande suivante repartent de zéro. Votre historique de commandes est conservé.",
     "I suggerimenti del prossimo comando ripartono da zero. La cronologia dei comandi resta."},
    {"forgetHabitsDone", "Habits forgotten", "Hábitos olvidados", "Habitudes oubliées", "Abitudini dimenticate"},
    {"suggestionsSession", "Suggestions", "Sugerencias", "Suggestions", "Suggerimenti"},
    {"suggestionsHideSession", "Hide for this session", "Ocultar en esta sesión", "Masquer pour cette session",
     "Nascondi per questa sessione"},
    {"helpAskNote", "Commands from a request in words", "Comandos a partir de una petición en palabras",
     "Des commandes à partir d'une demande en mots", "Comandi da una richiesta a parole"},
    {"suggestionsOff", "Turn off suggestions", "Desactivar las sugerencias", "Désactiver les suggestions",
     "Disattiva i suggerimenti"},
};

using Table = QHash<QString, QString>;

const QHash<QString, Table> &tables()
{
    static const QHash<QString, Table> all = [] {
        QHash<QString, Table> t;
        for (const Row &r : rows) {
            const QString key = QString::fromLatin1(r.key);
            t[QStringLiteral("en")][key] = QString::fromUtf8(r.en);
            t[QStringLiteral("es")][key] = QString::fromUtf8(r.es);
            t[QStringLiteral("fr")][key] = QString::fromUtf8(r.fr);
            t[QStringLiteral("it")][key] = QString::fromUtf8(r.it);
        }
        return t;
    }();
    return all;
}

} // namespace

CT CT::of(const QString &language)
{
    return CT(tables().contains(language) ? language : QStringLiteral("en"));
}

CT CT::of(const QLocale &locale)
{
    const QString name = locale.name();
    return of(name.isEmpty() ? QStringLiteral("en") : name.section(QLatin1Char('_'), 0, 0));
}

QString CT::t(const QString &key, std::initializer_list<std::pair<QString, QString>> values) const
{
    const auto &all = tables();
    QString text = all.value(_language).value(key);
    if (text.isEmpty()) text = all.value(QStringLiteral("en")).value(key, key);
    for (const auto &[name, value] : values) text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

} // namespace terminal
