#include "mobile/terminal/TermSettingsTexts.h"

namespace mobile {

namespace {

// clang-format off
constexpr l10n::TextRow settingsRows[] = {
    // The terminal page.
    {"terminal", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"textSize", "Text size", "Tamaño del texto", "Taille du texte", "Dimensione testo"},
    {"points", "{n} pt", "{n} pt", "{n} pt", "{n} pt"},
    {"smaller", "Smaller text", "Texto más pequeño", "Texte plus petit", "Testo più piccolo"},
    {"larger", "Larger text", "Texto más grande", "Texte plus grand", "Testo più grande"},
    {"allThemes", "All themes", "Todos los temas", "Tous les thèmes", "Tutti i temi"},
    {"font", "Font", "Fuente", "Police", "Carattere"},
    {"bell", "Bell sound", "Sonido de campana", "Son de la cloche", "Suono del campanello"},
    {"keepScreenOn", "Keep screen on", "Pantalla siempre encendida", "Écran toujours allumé", "Schermo sempre acceso"},
    {"keepScreenOnNote", "While a terminal is in front", "Mientras un terminal está en primer plano", "Quand un terminal est au premier plan", "Mentre un terminale è in primo piano"},
    {"helpHeader", "Help while typing", "Ayuda al escribir", "Aide pendant la saisie", "Aiuto durante la digitazione"},
    {"suggestions", "Suggestions while typing", "Sugerencias al escribir", "Suggestions pendant la saisie", "Suggerimenti durante la digitazione"},
    {"suggestionsNote", "Your history, saved commands and options", "Tu historial, comandos guardados y opciones", "Votre historique, vos commandes enregistrées et les options", "La tua cronologia, i comandi salvati e le opzioni"},
    {"suggestionsInfo", "From your history and saved commands. A suggestion only adds to the end of the line and never presses Return.", "De tu historial y tus comandos guardados. Una sugerencia solo añade al final de la línea y nunca pulsa Intro.", "Depuis votre historique et vos commandes enregistrées. Une suggestion ne fait qu’ajouter à la fin de la ligne et n’appuie jamais sur Entrée.", "Dalla cronologia e dai comandi salvati. Un suggerimento aggiunge solo alla fine della riga e non preme mai Invio."},
    {"predictNext", "Predict next command", "Predecir el siguiente comando", "Prédire la commande suivante", "Prevedi il comando successivo"},
    {"predictNextNote", "Learns from the commands you run on this device to suggest the next one.", "Aprende de los comandos que ejecutas en este dispositivo para sugerir el siguiente.", "Apprend des commandes que vous lancez sur cet appareil pour suggérer la suivante.", "Impara dai comandi che esegui su questo dispositivo per suggerire il successivo."},
    {"predictNextInfo", "At an empty prompt, suggests the commands you usually run next on this server and in this folder, from your history. A tap writes the command, you press Return.", "En un prompt vacío, sugiere los comandos que sueles ejecutar después en este servidor y en esta carpeta, según tu historial. Un toque escribe el comando, tú pulsas Intro.", "À une invite vide, suggère les commandes que vous lancez d’habitude ensuite sur ce serveur et dans ce dossier, d’après votre historique. Un toucher écrit la commande, vous appuyez sur Entrée.", "A un prompt vuoto, suggerisce i comandi che di solito esegui dopo su questo server e in questa cartella, dalla cronologia. Un tocco scrive il comando, tu premi Invio."},
    {"ask", "Ask for commands", "Pedir comandos", "Demander des commandes", "Chiedi comandi"},
    {"askNote", "Commands from a request in words", "Comandos a partir de una petición en palabras", "Des commandes à partir d’une demande en mots", "Comandi da una richiesta a parole"},
    {"askInfo", "Ask turns a request in words into commands for the server's system, on this device. The command is only typed: you press Return.", "Pedir convierte una petición en palabras en comandos para el sistema del servidor, en este dispositivo. El comando solo se escribe: tú pulsas Intro.", "Demander transforme une demande en mots en commandes pour le système du serveur, sur cet appareil. La commande est seulement écrite : vous appuyez sur Entrée.", "Chiedi trasforma una richiesta a parole in comandi per il sistema del server, su questo dispositivo. Il comando viene solo scritto: premi tu Invio."},
    {"history", "Keep command history", "Guardar el historial de comandos", "Conserver l’historique des commandes", "Conserva la cronologia dei comandi"},
    {"historyInfo", "Commands stay only on this device, encrypted. A suggestion is typed only when you pick it.", "Los comandos se quedan solo en este dispositivo, cifrados. Una sugerencia solo se escribe cuando la eliges.", "Les commandes restent uniquement sur cet appareil, chiffrées. Une suggestion n’est écrite que lorsque vous la choisissez.", "I comandi restano solo su questo dispositivo, cifrati. Un suggerimento viene scritto solo quando lo scegli."},
    {"terminalMoreHint", "Memory, files and completion", "Memoria, archivos y completado", "Mémoire, fichiers et complétion", "Memoria, file e completamento"},
    {"boldBright", "Bold text in bright colors", "Negrita con colores brillantes", "Gras en couleurs vives", "Grassetto con colori brillanti"},
    {"boldBrightNote", "Bold uses the bright shade of its color", "La negrita usa el tono brillante de su color", "Le gras prend la teinte vive de sa couleur", "Il grassetto usa la tinta brillante del suo colore"},
    {"pathSuggestions", "File and folder completion", "Completado de archivos y carpetas", "Complétion des fichiers et dossiers", "Completamento di file e cartelle"},
    {"pathSuggestionsNote", "Lists a folder when you ask", "Muestra una carpeta cuando lo pides", "Liste un dossier quand vous le demandez", "Elenca una cartella quando lo chiedi"},
    {"pathSuggestionsInfo", "Show files here lists the folder of the path you are typing, only when you ask. Tab still uses the server's completion.", "Mostrar archivos aquí muestra la carpeta de la ruta que escribes, solo cuando lo pides. Tab sigue usando el completado del servidor.", "Afficher les fichiers ici liste le dossier du chemin que vous tapez, seulement quand vous le demandez. Tab utilise toujours la complétion du serveur.", "Mostra i file qui elenca la cartella del percorso che stai scrivendo, solo quando lo chiedi. Tab usa sempre il completamento del server."},
    {"memoryHeader", "Memory and files", "Memoria y archivos", "Mémoire et fichiers", "Memoria e file"},
    {"memoryFooter", "Earlier versions of files saved in the editor: the last 50 per file, for 30 days. Only on this device, encrypted.", "Versiones anteriores de los archivos guardados en el editor: las últimas 50 por archivo, durante 30 días. Solo en este dispositivo, cifradas.", "Versions antérieures des fichiers enregistrés dans l’éditeur : les 50 dernières par fichier, pendant 30 jours. Uniquement sur cet appareil, chiffrées.", "Versioni precedenti dei file salvati nell’editor: le ultime 50 per file, per 30 giorni. Solo su questo dispositivo, cifrate."},
    {"scrollback", "Scrollback", "Historial de desplazamiento", "Historique de défilement", "Cronologia di scorrimento"},
    {"scrollbackInfo", "Lines kept above the screen in each terminal on this device.", "Líneas que se guardan por encima de la pantalla en cada terminal de este dispositivo.", "Lignes conservées au-dessus de l’écran dans chaque terminal de cet appareil.", "Righe conservate sopra lo schermo in ogni terminale di questo dispositivo."},
    {"lines", "{n} lines", "{n} líneas", "{n} lignes", "{n} righe"},
    {"uploadFolder", "Upload folder", "Carpeta de subida", "Dossier d’envoi", "Cartella di caricamento"},
    {"uploadFolderInfo", "Files dropped, pasted or shared into a terminal go to this folder, and their path is typed at the prompt.", "Los archivos soltados, pegados o compartidos en un terminal van a esta carpeta, y su ruta se escribe en el prompt.", "Les fichiers déposés, collés ou partagés dans un terminal vont dans ce dossier, et leur chemin est écrit à l’invite.", "I file trascinati, incollati o condivisi in un terminale vanno in questa cartella, e il loro percorso viene scritto al prompt."},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"forgetHabits", "Forget learned habits", "Olvidar los hábitos aprendidos", "Oublier les habitudes apprises", "Dimentica le abitudini apprese"},
    {"forgetHabitsText", "Next-command suggestions start over. Your command history stays.", "Las sugerencias del siguiente comando empiezan de cero. Tu historial de comandos se queda.", "Les suggestions de la commande suivante repartent de zéro. Votre historique des commandes reste.", "I suggerimenti del comando successivo ripartono da zero. La cronologia dei comandi resta."},
    {"habitsForgotten", "Habits forgotten", "Hábitos olvidados", "Habitudes oubliées", "Abitudini dimenticate"},
    // The font picker.
    {"fontBack", "Terminal", "Terminal", "Terminal", "Terminale"},
    // The sessions page.
    {"sessions", "Sessions", "Sesiones", "Sessions", "Sessioni"},
    {"alerts", "Session alerts", "Avisos de las sesiones", "Alertes des sessions", "Avvisi dalle sessioni"},
    {"alertsNote", "When a long command ends or an AI tool needs you", "Cuando termina un comando largo o una herramienta de IA te necesita", "Quand une longue commande se termine ou qu’un outil d’IA a besoin de vous", "Quando un comando lungo finisce o uno strumento di IA ha bisogno di te"},
    {"connection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"autoReconnect", "Reconnect automatically", "Reconectar automáticamente", "Se reconnecter automatiquement", "Riconnetti automaticamente"},
    {"autoReconnectInfo", "When a connection drops, Quorvane opens a new shell. It stops if the server's key changed or you need to sign in.", "Cuando una conexión se cae, Quorvane abre un nuevo shell. Se detiene si la clave del servidor cambió o necesitas iniciar sesión.", "Quand une connexion tombe, Quorvane ouvre un nouveau shell. Il s’arrête si la clé du serveur a changé ou si vous devez vous connecter.", "Quando una connessione cade, Quorvane apre una nuova shell. Si ferma se la chiave del server è cambiata o se devi accedere."},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    {"keepaliveOff", "Off", "Desactivado", "Désactivé", "Spento"},
    {"keepaliveSecs", "{n} s", "{n} s", "{n} s", "{n} s"},
    {"keepaliveOffFooter", "With keepalive off, a dead connection can look alive until you type.", "Con el keepalive desactivado, una conexión muerta puede parecer viva hasta que escribas.", "Sans keepalive, une connexion morte peut sembler vivante jusqu’à ce que vous tapiez.", "Con il keepalive spento, una connessione morta può sembrare viva finché non scrivi."},
    {"keepaliveFooter", "A connection that stops answering shows as dropped within {n} seconds.", "Una conexión que deja de responder se muestra como caída en {n} segundos.", "Une connexion qui ne répond plus apparaît comme coupée en {n} secondes.", "Una connessione che smette di rispondere risulta caduta entro {n} secondi."},
    {"sessionsBack", "Sessions", "Sesiones", "Sessions", "Sessioni"},
};
// clang-format on

const l10n::TextTable &settingsTable()
{
    static const l10n::TextTable texts(settingsRows);
    return texts;
}

} // namespace

TermSettingsTexts::TermSettingsTexts(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString TermSettingsTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return settingsTable().text(_language, key, values);
}

} // namespace mobile
