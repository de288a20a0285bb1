#include "mobile/terminal/TermSettingsTexts.h"
#include "l10n/gen/Shared.h"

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
    l10n::rowOf("keepScreenOn", l10n::shared::keepScreenOn),
    l10n::rowOf("keepScreenOnNote", l10n::shared::keepScreenOnNote),
    l10n::rowOf("helpHeader", l10n::shared::helpHeader),
    l10n::rowOf("suggestions", l10n::shared::suggestions),
    l10n::rowOf("suggestionsNote", l10n::shared::suggestionsNote),
    l10n::rowOf("suggestionsInfo", l10n::shared::suggestionsText),
    l10n::rowOf("predictNext", l10n::shared::predictNext),
    l10n::rowOf("predictNextNote", l10n::shared::predictNextNote),
    l10n::rowOf("predictNextInfo", l10n::shared::predictNextInfo),
    {"ask", "Ask for commands", "Pedir comandos", "Demander des commandes", "Chiedi comandi"},
    l10n::rowOf("askNote", l10n::shared::askNote),
    {"askInfo", "Ask turns a request in words into commands for the server's system, on this device. The command is only typed: you press Return.", "Pedir convierte una petición en palabras en comandos para el sistema del servidor, en este dispositivo. El comando solo se escribe: tú pulsas Intro.", "Demander transforme une demande en mots en commandes pour le système du serveur, sur cet appareil. La commande est seulement écrite : vous appuyez sur Entrée.", "Chiedi trasforma una richiesta a parole in comandi per il sistema del server, su questo dispositivo. Il comando viene solo scritto: premi tu Invio."},
    l10n::rowOf("history", l10n::shared::keepHistory),
    {"historyInfo", "Commands stay only on this device, encrypted. A suggestion is typed only when you pick it.", "Los comandos se quedan solo en este dispositivo, cifrados. Una sugerencia solo se escribe cuando la eliges.", "Les commandes restent uniquement sur cet appareil, chiffrées. Une suggestion n’est écrite que lorsque vous la choisissez.", "I comandi restano solo su questo dispositivo, cifrati. Un suggerimento viene scritto solo quando lo scegli."},
    l10n::rowOf("terminalMoreHint", l10n::shared::terminalMoreHint),
    l10n::rowOf("boldBright", l10n::shared::boldBright),
    l10n::rowOf("boldBrightNote", l10n::shared::boldBrightNote),
    l10n::rowOf("pathSuggestions", l10n::shared::pathSuggestions),
    l10n::rowOf("pathSuggestionsNote", l10n::shared::pathSuggestionsNote),
    l10n::rowOf("pathSuggestionsInfo", l10n::shared::pathSuggestionsInfo),
    {"memoryHeader", "Memory and files", "Memoria y archivos", "Mémoire et fichiers", "Memoria e file"},
    l10n::rowOf("memoryFooter", l10n::shared::settingsFooter),
    {"scrollback", "Scrollback", "Historial de desplazamiento", "Historique de défilement", "Cronologia di scorrimento"},
    {"scrollbackInfo", "Lines kept above the screen in each terminal on this device.", "Líneas que se guardan por encima de la pantalla en cada terminal de este dispositivo.", "Lignes conservées au-dessus de l’écran dans chaque terminal de cet appareil.", "Righe conservate sopra lo schermo in ogni terminale di questo dispositivo."},
    {"lines", "{n} lines", "{n} líneas", "{n} lignes", "{n} righe"},
    l10n::rowOf("uploadFolder", l10n::shared::uploadFolder),
    l10n::rowOf("uploadFolderInfo", l10n::shared::uploadFolderInfo),
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    l10n::rowOf("forgetHabits", l10n::shared::forgetHabits),
    l10n::rowOf("forgetHabitsText", l10n::shared::forgetHabitsText),
    l10n::rowOf("habitsForgotten", l10n::shared::habitsForgotten),
    // The font picker.
    {"fontBack", "Terminal", "Terminal", "Terminal", "Terminale"},
    // The sessions page.
    {"sessions", "Sessions", "Sesiones", "Sessions", "Sessioni"},
    l10n::rowOf("alerts", l10n::shared::alerts),
    l10n::rowOf("alertsNote", l10n::shared::alertsNote),
    {"connection", "Connection", "Conexión", "Connexion", "Connessione"},
    {"autoReconnect", "Reconnect automatically", "Reconectar automáticamente", "Se reconnecter automatiquement", "Riconnetti automaticamente"},
    {"autoReconnectInfo", "When a connection drops, Quorvane opens a new shell. It stops if the server's key changed or you need to sign in.", "Cuando una conexión se cae, Quorvane abre un nuevo shell. Se detiene si la clave del servidor cambió o necesitas iniciar sesión.", "Quand une connexion tombe, Quorvane ouvre un nouveau shell. Il s’arrête si la clé du serveur a changé ou si vous devez vous connecter.", "Quando una connessione cade, Quorvane apre una nuova shell. Si ferma se la chiave del server è cambiata o se devi accedere."},
    {"keepalive", "Keepalive", "Keepalive", "Keepalive", "Keepalive"},
    {"keepaliveOff", "Off", "Desactivado", "Désactivé", "Spento"},
    {"keepaliveSecs", "{n} s", "{n} s", "{n} s", "{n} s"},
    l10n::rowOf("keepaliveOffFooter", l10n::shared::keepaliveNote),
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
