#include "mobile/connections/tab/ConnectionsText.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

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
        l10n::rowOf("noConnections", l10n::shared::noConnections),
        l10n::rowOf("noRecent", l10n::shared::noRecent),
        l10n::rowOf("goToVaults", l10n::shared::goToVaults),
        {"clear", "Clear", "Borrar", "Effacer", "Cancella"},
        {"today", "Today", "Hoy", "Aujourd’hui", "Oggi"},
        {"yesterday", "Yesterday", "Ayer", "Hier", "Ieri"},
        l10n::rowOf("clearTitle", l10n::shared::clearTitle),
        l10n::rowOf("clearText", l10n::shared::clearText),
        l10n::rowOf("clearConfirm", l10n::shared::clearConfirm),
        l10n::rowOf("cleared", l10n::shared::cleared),
        {"newConnection", "New connection", "Nueva conexión", "Nouvelle connexion", "Nuova connessione"},
        {"quickConnect", "Quick connect", "Conexión rápida", "Connexion rapide", "Connessione rapida"},
        {"filesOfServer", "Files of a server", "Archivos de un servidor", "Fichiers d’un serveur", "File di un server"},
        {"startTunnel", "Start a tunnel…", "Iniciar un túnel…", "Démarrer un tunnel…", "Avvia un tunnel…"},
        l10n::rowOf("joinShared", l10n::shared::joinShared),
        {"quickPlaceholder", "ssh user@host", "ssh usuario@host", "ssh utilisateur@hôte", "ssh utente@host"},
        {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
        {"open", "Open", "Abrir", "Ouvrir", "Apri"},
        {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
        {"files", "Files", "Archivos", "Fichiers", "File"},
        {"tunnel", "Tunnel", "Túnel", "Tunnel", "Tunnel"},
        {"connected", "Connected", "Conectado", "Connecté", "Connesso"},
        {"connecting", "Connecting", "Conectando", "Connexion", "Connessione"},
        {"closed", "Closed", "Cerrada", "Fermée", "Chiusa"},
        l10n::rowOf("failed", l10n::shared::failed),
        l10n::rowOf("waiting", l10n::shared::waitingAnswer),
        {"newOutput", "New output", "Salida nueva", "Nouvelle sortie", "Nuovo output"},
        {"serial", "Serial", "Serie", "Série", "Seriale"},
        {"newServer", "New server", "Servidor nuevo", "Nouveau serveur", "Nuovo server"},
        l10n::rowOf("lost", l10n::shared::lost),
        l10n::rowOf("ended", l10n::shared::closed),
        {"recorded", "recorded", "grabada", "enregistrée", "registrata"},
        {"server", "Server", "Servidor", "Serveur", "Server"},
        {"started", "Started", "Inicio", "Début", "Inizio"},
        {"duration", "Duration", "Duración", "Durée", "Durata"},
        {"result", "Result", "Resultado", "Résultat", "Risultato"},
        {"recording", "Recording", "Grabación", "Enregistrement", "Registrazione"},
        {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
        l10n::rowOf("saveAsServer", l10n::shared::saveAsServer),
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
