#include "app/stats/view/StatsTexts.h"

#include "l10n/TextTable.h"

#include <QRegularExpression>

namespace stats {

namespace {

const l10n::TextRow rows[] = {
    {"tab", "Server", "Servidor", "Serveur", "Server"},
    {"reading", "Reading the server", "Leyendo el servidor", "Lecture du serveur", "Lettura del server"},
    {"cpu", "CPU", "CPU", "Processeur", "CPU"},
    {"cores", "{n} cores", "{n} núcleos", "{n} cœurs", "{n} core"},
    {"load", "Load", "Carga", "Charge", "Carico"},
    {"uptime", "Up for {time}", "Activo desde hace {time}", "Allumé depuis {time}", "Attivo da {time}"},
    {"memory", "Memory", "Memoria", "Mémoire", "Memoria"},
    {"usedOf", "{used} of {total}", "{used} de {total}", "{used} sur {total}", "{used} di {total}"},
    {"used", "Used", "En uso", "Utilisée", "In uso"},
    {"cache", "Cache", "Caché", "Cache", "Cache"},
    {"free", "Free", "Libre", "Libre", "Libera"},
    {"available", "Available", "Disponible", "Disponible", "Disponibile"},
    {"buffers", "Buffers", "Búferes", "Tampons", "Buffer"},
    {"swap", "Swap", "Intercambio", "Swap", "Swap"},
    {"disks", "Disks", "Discos", "Disques", "Dischi"},
    {"freeLeft", "{size} free", "{size} libres", "{size} libres", "{size} liberi"},
    {"network", "Network", "Red", "Réseau", "Rete"},
    {"in", "In", "Entrada", "Entrant", "In entrata"},
    {"out", "Out", "Salida", "Sortant", "In uscita"},
    {"showMore", "Show more", "Mostrar más", "Afficher plus", "Mostra altro"},
    {"showLess", "Show less", "Mostrar menos", "Afficher moins", "Mostra meno"},
    {"system", "System", "Sistema", "Système", "Sistema"},
    {"host", "Name", "Nombre", "Nom", "Nome"},
    {"os", "System", "Sistema", "Système", "Sistema"},
    {"kernel", "Kernel", "Kernel", "Noyau", "Kernel"},
    {"arch", "Architecture", "Arquitectura", "Architecture", "Architettura"},
    {"started", "Started", "Iniciado", "Démarré", "Avviato"},
    {"users", "Users logged in", "Usuarios conectados", "Utilisateurs connectés", "Utenti collegati"},
    {"runsIn", "Runs in", "Se ejecuta en", "Fonctionne dans", "In esecuzione su"},
    {"model", "Model", "Modelo", "Modèle", "Modello"},
    {"frequency", "Frequency", "Frecuencia", "Fréquence", "Frequenza"},
    {"iowait", "Waiting for disks", "Esperando a los discos", "Attente des disques", "In attesa dei dischi"},
    {"steal", "Taken by the host", "Tomado por el anfitrión", "Pris par l’hôte", "Preso dall’host"},
    {"temperature", "Temperature", "Temperatura", "Température", "Temperatura"},
    {"reads", "Reads", "Lecturas", "Lectures", "Letture"},
    {"writes", "Writes", "Escrituras", "Écritures", "Scritture"},
    {"inodes", "Almost no inodes left", "Casi sin inodos libres", "Presque plus d’inodes", "Quasi nessun inode libero"},
    {"connections", "TCP connections", "Conexiones TCP", "Connexions TCP", "Connessioni TCP"},
    {"listening", "Listening ports", "Puertos en escucha", "Ports en écoute", "Porte in ascolto"},
    {"local", "local", "local", "local", "locale"},
    {"processes", "Processes", "Procesos", "Processus", "Processi"},
    {"total", "Total", "Total", "Total", "Totale"},
    {"running", "Running", "En ejecución", "En cours", "In esecuzione"},
    {"zombies", "Zombies", "Zombis", "Zombies", "Zombie"},
    {"byCpu", "CPU", "CPU", "Processeur", "CPU"},
    {"byMemory", "Memory", "Memoria", "Mémoire", "Memoria"},
    {"services", "Services", "Servicios", "Services", "Servizi"},
    {"failed", "Failed", "Con errores", "En échec", "Non riusciti"},
    {"noneFailed", "None failed", "Ninguno con errores", "Aucun en échec", "Nessuno non riuscito"},
    {"other", "Other", "Otros", "Autres", "Altro"},
    {"battery", "Battery", "Batería", "Batterie", "Batteria"},
    {"updates", "Updates waiting", "Actualizaciones pendientes", "Mises à jour en attente", "Aggiornamenti in attesa"},
    {"security", "{n} for security", "{n} de seguridad", "{n} de sécurité", "{n} di sicurezza"},
    {"restart", "Restart needed", "Hay que reiniciar", "Redémarrage nécessaire", "Riavvio necessario"},
    {"yes", "Yes", "Sí", "Oui", "Sì"},
    {"gpu", "GPU", "GPU", "GPU", "GPU"},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"tryAgain", "Try again", "Reintentar", "Réessayer", "Riprova"},
    {"unsupported", "Stats are not available for {os}.", "Las estadísticas no están disponibles para {os}.",
     "Les statistiques ne sont pas disponibles pour {os}.", "Le statistiche non sono disponibili per {os}."},
    {"restricted", "The server did not return its stats. Its shell may be restricted.",
     "El servidor no devolvió sus estadísticas. Puede que su shell esté restringido.",
     "Le serveur n’a pas renvoyé ses statistiques. Son shell est peut-être restreint.",
     "Il server non ha restituito le sue statistiche. La sua shell potrebbe essere limitata."},
    {"failedToRead", "Could not connect to the server.", "No se pudo conectar con el servidor.",
     "Impossible de se connecter au serveur.", "Impossibile connettersi al server."},
    {"tooMuch", "The server sent more than expected.", "El servidor envió más de lo esperado.",
     "Le serveur a envoyé plus que prévu.", "Il server ha inviato più del previsto."},
    {"noAnswer", "The server did not answer in time.", "El servidor no respondió a tiempo.",
     "Le serveur n’a pas répondu à temps.", "Il server non ha risposto in tempo."},
    {"hidden", "This account cannot read the server's stats.",
     "Esta cuenta no puede leer las estadísticas del servidor.",
     "Ce compte ne peut pas lire les statistiques du serveur.",
     "Questo account non può leggere le statistiche del server."},
    {"unexpected", "The server's answer could not be read.", "No se pudo leer la respuesta del servidor.",
     "La réponse du serveur n’a pas pu être lue.", "Non è stato possibile leggere la risposta del server."},
    {"noSession", "The server refused another session. It may allow only a few at once.",
     "El servidor rechazó otra sesión. Puede que solo permita unas pocas a la vez.",
     "Le serveur a refusé une autre session. Il n’en permet peut-être que quelques-unes à la fois.",
     "Il server ha rifiutato un’altra sessione. Potrebbe consentirne solo poche alla volta."},
    {"stopped", "Updates stopped.", "Las actualizaciones se detuvieron.", "Les mises à jour se sont arrêtées.",
     "Gli aggiornamenti si sono fermati."},
    {"d", "d", "d", "j", "g"},
    {"h", "h", "h", "h", "h"},
    {"min", "min", "min", "min", "min"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

Sst::Sst(const QString &code)
{
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    const QString part = cut < 0 ? code : code.left(cut);
    _language = l10n::TextTable::languageIndex(part) >= 0 ? part : QStringLiteral("en");
}

Sst Sst::ofLocale(const QString &localeName)
{
    if (localeName.isEmpty()) return Sst(QStringLiteral("en"));
    static const std::pair<const char *, const char *> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    const qsizetype cut = localeName.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    QString language = cut < 0 ? localeName : localeName.left(cut);
    for (const auto &[old, now] : replaced)
        if (language == QLatin1String(old)) language = QLatin1String(now);
    return Sst(language);
}

QString Sst::t(const QString &key, std::initializer_list<std::pair<QString, QString>> params) const
{
    QString text = table().has(key) ? table().text(_language, key) : key;
    for (const auto &[name, value] : params) text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

QString Sst::duration(qint64 seconds) const
{
    if (seconds < 0) seconds = 0;
    const qint64 days = seconds / 86400, hours = seconds / 3600, minutes = seconds / 60;
    const qint64 hourOfDay = hours % 24, minuteOfHour = minutes % 60;
    auto part = [this](qint64 n, const char *unit) {
        return QString::number(n) + QLatin1Char(' ') + t(QLatin1String(unit));
    };
    if (days >= 1) return hourOfDay ? part(days, "d") + QLatin1Char(' ') + part(hourOfDay, "h") : part(days, "d");
    if (hours < 1) return part(minutes, "min");
    return minuteOfHour ? part(hours, "h") + QLatin1Char(' ') + part(minuteOfHour, "min") : part(hours, "h");
}

std::vector<QString> sstKeys()
{
    std::vector<QString> keys;
    for (const l10n::TextRow &row : rows) keys.push_back(QLatin1String(row.key));
    return keys;
}

bool sstHas(const QString &language, const QString &key) { return table().hasIn(language, key); }

} // namespace stats
