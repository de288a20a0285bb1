#include "mobile/connections/tab/ConnectionsText.h"

#include "l10n/TextTable.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace mobile::conntab {

QString said(const QString &language, const char *key)
{
    static const l10n::TextRow rows[] = {
        {"agents", "Agents", "Agentes", "Agents", "Agenti"},
        {"active", "Active", "Activas", "Actives", "Attive"},
        {"closeAll", "Close all", "Cerrar todo", "Tout fermer", "Chiudi tutto"},
        {"closeAllTitle", "Close all connections?", "¿Cerrar todas las conexiones?", "Fermer toutes les connexions ?",
         "Chiudere tutte le connessioni?"},
        {"noConnections", "No connections yet", "Aún no hay conexiones", "Aucune connexion pour l’instant",
         "Ancora nessuna connessione"},
        {"noRecent", "Servers you connect to show up here.", "Los servidores a los que te conectas aparecen aquí.",
         "Les serveurs auxquels vous vous connectez apparaissent ici.", "I server a cui ti connetti compaiono qui."},
        {"goToVaults", "Go to Vaults", "Ir a Bóvedas", "Aller aux coffres", "Vai alle casseforti"},
        {"clear", "Clear", "Borrar", "Effacer", "Cancella"},
        {"today", "Today", "Hoy", "Aujourd’hui", "Oggi"},
        {"yesterday", "Yesterday", "Ayer", "Hier", "Ieri"},
        {"clearTitle", "Clear recent connections?", "¿Borrar las conexiones recientes?",
         "Effacer les connexions récentes ?", "Cancellare le connessioni recenti?"},
        {"clearText", "The list on this device is deleted. Servers, command history and recordings stay.",
         "Se elimina la lista de este dispositivo. Los servidores, el historial de comandos y las grabaciones se "
         "conservan.",
         "La liste de cet appareil est supprimée. Les serveurs, l’historique des commandes et les enregistrements "
         "restent.",
         "L’elenco su questo dispositivo viene eliminato. Server, cronologia dei comandi e registrazioni restano."},
        {"clearConfirm", "Clear recent connections", "Borrar conexiones recientes", "Effacer les connexions récentes",
         "Cancella connessioni recenti"},
        {"cleared", "Recent connections cleared", "Conexiones recientes borradas", "Connexions récentes effacées",
         "Connessioni recenti cancellate"},
        {"newConnection", "New connection", "Nueva conexión", "Nouvelle connexion", "Nuova connessione"},
        {"quickConnect", "Quick connect", "Conexión rápida", "Connexion rapide", "Connessione rapida"},
        {"filesOfServer", "Files of a server", "Archivos de un servidor", "Fichiers d’un serveur", "File di un server"},
        {"startTunnel", "Start a tunnel…", "Iniciar un túnel…", "Démarrer un tunnel…", "Avvia un tunnel…"},
        {"joinShared", "Join a shared session", "Unirse a una sesión compartida", "Rejoindre une session partagée",
         "Partecipa a una sessione condivisa"},
        {"quickPlaceholder", "ssh user@host", "ssh usuario@host", "ssh utilisateur@hôte", "ssh utente@host"},
        {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
        {"open", "Open", "Abrir", "Ouvrir", "Apri"},
        {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
        {"files", "Files", "Archivos", "Fichiers", "File"},
        {"tunnel", "Tunnel", "Túnel", "Tunnel", "Tunnel"},
        {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
        {"connecting", "Connecting", "Conectando", "Connexion", "Connessione"},
        {"closed", "Closed", "Cerrada", "Fermée", "Chiusa"},
        {"failed", "Connection failed", "La conexión falló", "Échec de la connexion", "Connessione non riuscita"},
        {"waiting", "Waiting for your answer", "Esperando tu respuesta", "En attente de votre réponse",
         "In attesa della tua risposta"},
        {"newOutput", "New output", "Salida nueva", "Nouvelle sortie", "Nuovo output"},
        {"serial", "Serial", "Serie", "Série", "Seriale"},
        {"newServer", "New server", "Servidor nuevo", "Nouveau serveur", "Nuovo server"},
        {"lost", "Connection lost", "Conexión perdida", "Connexion perdue", "Connessione persa"},
        {"ended", "Connection closed", "Conexión cerrada", "Connexion fermée", "Connessione chiusa"},
        {"recorded", "recorded", "grabada", "enregistrée", "registrata"},
        {"server", "Server", "Servidor", "Serveur", "Server"},
        {"started", "Started", "Inicio", "Début", "Inizio"},
        {"duration", "Duration", "Duración", "Durée", "Durata"},
        {"result", "Result", "Resultado", "Résultat", "Risultato"},
        {"recording", "Recording", "Grabación", "Enregistrement", "Registrazione"},
        {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
        {"saveAsServer", "Save as server", "Guardar como servidor", "Enregistrer comme serveur", "Salva come server"},
    };
    static const l10n::TextTable table(rows);
    return table.text(language, QString::fromLatin1(key));
}

namespace {

// One formatter per language and skeleton, made on first use: the generator reads the locale's
// data, which is far slower than formatting.
icu::SimpleDateFormat *formatterFor(const QString &language, const char *skeleton)
{
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> made;
    const QString key = language + QLatin1Char('|') + QLatin1String(skeleton);
    if (auto found = made.find(key); found != made.end()) return found->get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(l10n::TextTable::language(language).toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    std::shared_ptr<icu::SimpleDateFormat> format;
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_SUCCESS(status)) {
            format = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_FAILURE(status)) format.reset();
            // The fields are given as UTC: the local date and time are formatted as they stand.
            else format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        }
    }
    made.insert(key, format);
    return format.get();
}

QString upperFirst(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    if (end <= 0) return text;
    return text.left(end).toUpper() + text.mid(end);
}

} // namespace

QString skeletonText(const QString &language, const QDateTime &when, const char *skeleton)
{
    const QDateTime local = when.toLocalTime();
    icu::SimpleDateFormat *format = formatterFor(language, skeleton);
    if (!format) return QLocale(language).toString(local, QLocale::ShortFormat);
    const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
    icu::UnicodeString out;
    format->format(UDate(asUtc.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString dayLabel(const QString &language, const QDate &day, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    if (day == today) return said(language, "today");
    if (day == today.addDays(-1)) return said(language, "yesterday");
    const QDateTime noon(day, QTime(12, 0));
    return upperFirst(skeletonText(language, noon, day.year() == today.year() ? "MMMMEEEEd" : "yMMMMEEEEd"));
}

} // namespace mobile::conntab
