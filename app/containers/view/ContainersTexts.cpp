#include "app/containers/view/ContainersTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <algorithm>

namespace containers {

namespace {

const l10n::TextRow rows[] = {
    {"title", "Containers", "Contenedores", "Conteneurs", "Container"},
    {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"viewOnly", "View only", "Solo lectura", "Lecture seule", "Sola lettura"},
    {"checking", "Looking for containers", "Buscando contenedores", "Recherche des conteneurs",
     "Ricerca dei container"},
    {"none", "No containers on this server yet.", "Aún no hay contenedores en este servidor.",
     "Aucun conteneur sur ce serveur pour l’instant.", "Ancora nessun container su questo server."},
    {"missing", "Docker isn't installed", "Docker no está instalado", "Docker n’est pas installé",
     "Docker non è installato"},
    {"missingText", "This server has neither Docker nor Podman. Once one is installed, its containers show up here.",
     "Este servidor no tiene Docker ni Podman. Cuando se instale uno, sus contenedores aparecerán aquí.",
     "Ce serveur n’a ni Docker ni Podman. Une fois l’un d’eux installé, ses conteneurs s’affichent ici.",
     "Questo server non ha né Docker né Podman. Una volta installato uno dei due, i suoi container compaiono qui."},
    {"denied", "This user can't use Docker", "Este usuario no puede usar Docker",
     "Cet utilisateur ne peut pas utiliser Docker", "Questo utente non può usare Docker"},
    {"deniedSudo", "Use sudo with your password, kept only while this page is open.",
     "Usa sudo con tu contraseña, guardada solo mientras esta página está abierta.",
     "Utilisez sudo avec votre mot de passe, gardé seulement tant que cette page est ouverte.",
     "Usa sudo con la tua password, conservata solo finché questa pagina è aperta."},
    {"deniedNoSudo", "sudo isn't available for this user.", "sudo no está disponible para este usuario.",
     "sudo n’est pas disponible pour cet utilisateur.", "sudo non è disponibile per questo utente."},
    {"useSudo", "Use sudo", "Usar sudo", "Utiliser sudo", "Usa sudo"},
    {"groupHint",
     "Or add the user to the docker group (sudo usermod -aG docker $USER) and sign in again. The group gives root "
     "access to this server.",
     "O añade el usuario al grupo docker (sudo usermod -aG docker $USER) y vuelve a iniciar sesión. El grupo da "
     "acceso root a este servidor.",
     "Ou ajoutez l’utilisateur au groupe docker (sudo usermod -aG docker $USER) et reconnectez-vous. Ce groupe donne "
     "un accès root à ce serveur.",
     "Oppure aggiungi l’utente al gruppo docker (sudo usermod -aG docker $USER) e accedi di nuovo. Il gruppo dà "
     "accesso root a questo server."},
    {"notRunning", "Docker isn't running", "Docker no se está ejecutando", "Docker ne fonctionne pas",
     "Docker non è in esecuzione"},
    {"notRunningText", "Docker is installed but its service doesn't answer. Start it on the server, then refresh.",
     "Docker está instalado pero su servicio no responde. Inícialo en el servidor y actualiza.",
     "Docker est installé mais son service ne répond pas. Démarrez-le sur le serveur, puis actualisez.",
     "Docker è installato ma il suo servizio non risponde. Avvialo sul server, poi aggiorna."},
    {"failed", "Couldn't read the containers", "No se pudieron leer los contenedores",
     "Impossible de lire les conteneurs", "Impossibile leggere i container"},
    {"sudoTitle", "sudo password", "Contraseña de sudo", "Mot de passe sudo", "Password di sudo"},
    {"sudoNote", "Kept in memory while this page is open, at most 15 minutes. Never saved.",
     "Se guarda en memoria mientras esta página está abierta, 15 minutos como máximo. Nunca se almacena.",
     "Gardé en mémoire tant que cette page est ouverte, 15 minutes au plus. Jamais enregistré.",
     "Conservata in memoria finché questa pagina è aperta, al massimo 15 minuti. Mai salvata."},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"sudoRefused", "sudo didn't accept this password.", "sudo no aceptó esta contraseña.",
     "sudo n’a pas accepté ce mot de passe.", "sudo non ha accettato questa password."},
    {"search", "Search", "Buscar", "Rechercher", "Cerca"},
    {"noMatch", "No containers match.", "Ningún contenedor coincide.", "Aucun conteneur ne correspond.",
     "Nessun container corrisponde."},
    {"hideStopped", "Hide stopped", "Ocultar detenidos", "Masquer les arrêtés", "Nascondi i fermi"},
    {"showStopped.one", "Show 1 stopped", "Mostrar 1 detenido", "Afficher 1 arrêté", "Mostra 1 fermo"},
    {"showStopped", "Show {n} stopped", "Mostrar {n} detenidos", "Afficher {n} arrêtés", "Mostra {n} fermi"},
    {"other", "Other containers", "Otros contenedores", "Autres conteneurs", "Altri container"},
    {"projectActions", "Project actions", "Acciones del proyecto", "Actions du projet", "Azioni del progetto"},
    {"logs", "Logs", "Registros", "Journaux", "Log"},
    {"shell", "Shell", "Shell", "Shell", "Shell"},
    {"shellTitle", "{name} on {host}", "{name} en {host}", "{name} sur {host}", "{name} su {host}"},
    {"openCompose", "Open compose file", "Abrir archivo compose", "Ouvrir le fichier compose", "Apri il file compose"},
    {"didntWork", "{label} didn't work: {error}", "{label} no funcionó: {error}",
     "{label} n’a pas fonctionné : {error}", "{label} non ha funzionato: {error}"},
    {"back", "Back", "Atrás", "Retour", "Indietro"},
    {"more", "More", "Más", "Plus", "Altro"},
    {"images", "Images", "Imágenes", "Images", "Immagini"},
    {"volumes", "Volumes", "Volúmenes", "Volumes", "Volumi"},
    {"networks", "Networks", "Redes", "Réseaux", "Reti"},
    {"noneOf", "Nothing here yet.", "Aún no hay nada.", "Rien pour l’instant.", "Ancora niente."},
    {"inUse", "In use", "En uso", "Utilisé", "In uso"},
    {"unused", "Unused", "Sin usar", "Inutilisé", "Non usato"},
    {"removeImageText", "The image is deleted from this server. It can be downloaded again.",
     "La imagen se elimina de este servidor. Se puede volver a descargar.",
     "L’image est supprimée de ce serveur. Elle peut être téléchargée à nouveau.",
     "L’immagine viene eliminata da questo server. Si può scaricare di nuovo."},
    {"removeVolumeText", "The volume and all its data are deleted for good.",
     "El volumen y todos sus datos se eliminan para siempre.",
     "Le volume et toutes ses données sont supprimés définitivement.",
     "Il volume e tutti i suoi dati vengono eliminati per sempre."},
    {"removeNetworkText", "The network is deleted from this server.", "La red se elimina de este servidor.",
     "Le réseau est supprimé de ce serveur.", "La rete viene eliminata da questo server."},
    {"logEmpty", "No log lines yet.", "Aún no hay líneas de registro.", "Aucune ligne de journal pour l’instant.",
     "Ancora nessuna riga di log."},
    {"start", "Start", "Iniciar", "Démarrer", "Avvia"},
    {"stop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"restart", "Restart", "Reiniciar", "Redémarrer", "Riavvia"},
    {"pause", "Pause", "Pausar", "Suspendre", "Sospendi"},
    {"unpause", "Resume", "Reanudar", "Reprendre", "Riprendi"},
    {"remove", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"update", "Update images", "Actualizar imágenes", "Mettre à jour les images", "Aggiorna le immagini"},
    {"running", "Running", "En ejecución", "En cours", "In esecuzione"},
    {"paused", "Paused", "En pausa", "Suspendu", "In pausa"},
    {"restarting", "Restarting", "Reiniciando", "Redémarrage", "Riavvio in corso"},
    {"unhealthy", "Unhealthy", "Con fallos", "Défaillant", "Non integro"},
    {"stopped", "Stopped", "Detenido", "Arrêté", "Fermo"},
    {"stopTitle", "Stop {name}?", "¿Detener {name}?", "Arrêter {name} ?", "Fermare {name}?"},
    {"stopText", "Its programs stop until you start it again.",
     "Sus programas se detienen hasta que lo inicies de nuevo.",
     "Ses programmes s’arrêtent jusqu’à ce que vous le redémarriez.",
     "I suoi programmi si fermano finché non lo avvii di nuovo."},
    {"removeTitle", "Delete {name}?", "¿Eliminar {name}?", "Supprimer {name} ?", "Eliminare {name}?"},
    {"removeText", "The container is stopped and deleted. The data in its volumes stays.",
     "El contenedor se detiene y se elimina. Los datos de sus volúmenes se conservan.",
     "Le conteneur est arrêté et supprimé. Les données de ses volumes restent.",
     "Il container viene fermato ed eliminato. I dati dei suoi volumi restano."},
    {"projectStopText", "All its containers stop until you start them again.",
     "Todos sus contenedores se detienen hasta que los inicies de nuevo.",
     "Tous ses conteneurs s’arrêtent jusqu’à ce que vous les redémarriez.",
     "Tutti i suoi container si fermano finché non li avvii di nuovo."},
    {"restartTitle", "Restart {name}?", "¿Reiniciar {name}?", "Redémarrer {name} ?", "Riavviare {name}?"},
    {"projectRestartText", "Its containers stop and start again.",
     "Sus contenedores se detienen y vuelven a iniciarse.", "Ses conteneurs s’arrêtent et redémarrent.",
     "I suoi container si fermano e ripartono."},
    {"updateTitle", "Update {name}?", "¿Actualizar {name}?", "Mettre à jour {name} ?", "Aggiornare {name}?"},
    {"projectUpdateText",
     "Newer images are downloaded, then the containers that changed are recreated. Data in volumes stays.",
     "Se descargan imágenes más recientes y se recrean los contenedores que cambiaron. Los datos de los volúmenes se "
     "conservan.",
     "Les images plus récentes sont téléchargées, puis les conteneurs modifiés sont recréés. Les données des volumes "
     "restent.",
     "Vengono scaricate immagini più recenti, poi i container cambiati vengono ricreati. I dati nei volumi restano."},
    {"status", "Status", "Estado", "État", "Stato"},
    {"image", "Image", "Imagen", "Image", "Immagine"},
    {"ports", "Ports", "Puertos", "Ports", "Porte"},
    {"cpu", "CPU", "CPU", "CPU", "CPU"},
    {"memory", "Memory", "Memoria", "Mémoire", "Memoria"},
    {"showMore", "Show more", "Mostrar más", "Afficher plus", "Mostra di più"},
    {"showLess", "Show less", "Mostrar menos", "Afficher moins", "Mostra di meno"},
    {"created", "Created", "Creado", "Créé", "Creato"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"restarts", "Restarts", "Reinicios", "Redémarrages", "Riavvii"},
    {"mounts", "Volumes and folders", "Volúmenes y carpetas", "Volumes et dossiers", "Volumi e cartelle"},
    {"environment", "Environment", "Entorno", "Environnement", "Ambiente"},
    {"showValues", "Show values", "Mostrar valores", "Afficher les valeurs", "Mostra i valori"},
    {"hideValues", "Hide values", "Ocultar valores", "Masquer les valeurs", "Nascondi i valori"},
    {"readOnlyMount", "read-only", "solo lectura", "lecture seule", "sola lettura"},
    {"never", "Never", "Nunca", "Jamais", "Mai"},
    {"always", "Always", "Siempre", "Toujours", "Sempre"},
    {"unlessStopped", "Unless stopped", "Salvo si se detiene", "Sauf si arrêté", "Salvo se fermato"},
    {"onFailure", "On failure", "Si falla", "En cas d’échec", "In caso di errore"},
    {"live", "Live", "En vivo", "En direct", "In diretta"},
    {"copy", "Copy", "Copiar", "Copier", "Copia"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"logStopped", "The log stopped.", "El registro se detuvo.", "Le journal s’est arrêté.", "Il log si è fermato."},
    {"cleanup", "Clean up", "Limpiar", "Nettoyer", "Pulisci"},
    {"cleanupSize", "Clean up {size}", "Limpiar {size}", "Nettoyer {size}", "Pulisci {size}"},
    {"cleanupHint", "Choose what to delete.", "Elige qué eliminar.", "Choisissez ce qu’il faut supprimer.",
     "Scegli cosa eliminare."},
    {"prune.containers", "Stopped containers", "Contenedores detenidos", "Conteneurs arrêtés", "Container fermi"},
    {"prune.images", "Unused images", "Imágenes sin usar", "Images inutilisées", "Immagini inutilizzate"},
    {"prune.volumes", "Unused volumes", "Volúmenes sin usar", "Volumes inutilisés", "Volumi inutilizzati"},
    {"prune.networks", "Unused networks", "Redes sin usar", "Réseaux inutilisés", "Reti inutilizzate"},
    {"prune.buildCache", "Build cache", "Caché de compilación", "Cache de build", "Cache di build"},
    {"pruneNote.images", "Includes older images kept for rollbacks.",
     "Incluye imágenes antiguas guardadas para volver atrás.",
     "Comprend les anciennes images gardées pour revenir en arrière.",
     "Include le immagini più vecchie conservate per tornare indietro."},
    {"pruneNote.volumes", "Volumes may hold data.", "Los volúmenes pueden contener datos.",
     "Les volumes peuvent contenir des données.", "I volumi possono contenere dati."},
    {"nothingToClean", "Nothing to clean", "Nada que limpiar", "Rien à nettoyer", "Niente da pulire"},
    {"prunedStopped", "{n} of {t} stopped", "{n} de {t} detenidos", "{n} sur {t} arrêtés", "{n} di {t} fermi"},
    {"prunedUnused", "{n} of {t} not used by a container", "{n} de {t} sin usar por ningún contenedor",
     "{n} sur {t} utilisés par aucun conteneur", "{n} di {t} non usati da alcun container"},
    {"prunedNetworks.one", "{n} not used by a container", "{n} sin usar por ningún contenedor",
     "{n} utilisé par aucun conteneur", "{n} non usata da alcun container"},
    {"prunedNetworks", "{n} not used by a container", "{n} sin usar por ningún contenedor",
     "{n} utilisés par aucun conteneur", "{n} non usate da alcun container"},
    {"prunedCache.one", "{n} unused entry", "{n} entrada sin usar", "{n} entrée inutilisée", "{n} voce inutilizzata"},
    {"prunedCache", "{n} unused entries", "{n} entradas sin usar", "{n} entrées inutilisées", "{n} voci inutilizzate"},
    {"showList", "Show list", "Mostrar lista", "Afficher la liste", "Mostra l’elenco"},
    {"hideList", "Hide list", "Ocultar lista", "Masquer la liste", "Nascondi l’elenco"},
    {"untagged", "Untagged", "Sin etiqueta", "Sans étiquette", "Senza tag"},
    {"freed", "Freed {size}.", "Liberado: {size}.", "{size} libérés.", "Liberati {size}."},
    {"cleanupTitle", "Clean up?", "¿Limpiar?", "Nettoyer ?", "Pulire?"},
    {"cleanupDeletes", "Deletes: {kinds}.", "Elimina: {kinds}.", "Supprime : {kinds}.", "Elimina: {kinds}."},
    {"cleanupFrees", "Frees about {size}.", "Libera unos {size}.", "Libère environ {size}.", "Libera circa {size}."},
    {"cleanupContainersText", "Stopped containers go with their data and logs.",
     "Los contenedores detenidos se van con sus datos y registros.",
     "Les conteneurs arrêtés partent avec leurs données et leurs journaux.",
     "I container fermi se ne vanno con i loro dati e log."},
    {"cleanupImagesText", "Older images kept for rollbacks go too.",
     "También se van las imágenes antiguas guardadas para volver atrás.",
     "Les anciennes images gardées pour revenir en arrière partent aussi.",
     "Se ne vanno anche le immagini più vecchie conservate per tornare indietro."},
    {"cleanupVolumesText", "The data in unused volumes is deleted for good.",
     "Los datos de los volúmenes sin usar se eliminan para siempre.",
     "Les données des volumes inutilisés sont supprimées définitivement.",
     "I dati nei volumi inutilizzati vengono eliminati per sempre."},
    l10n::rowOf("checkUpdates", l10n::shared::checkUpdates),
    {"updateAvailable", "Update available", "Actualización disponible", "Mise à jour disponible",
     "Aggiornamento disponibile"},
    {"upToDate", "Up to date", "Al día", "À jour", "Aggiornata"},
    {"builtHere", "Built here", "Creada aquí", "Construite ici", "Creata qui"},
    {"cantCheck", "Can't check", "No se puede comprobar", "Vérification impossible", "Impossibile verificare"},
    {"updateHint", "Asks each registry, without downloading.", "Pregunta a cada registro, sin descargar nada.",
     "Interroge chaque registre, sans rien télécharger.", "Chiede a ogni registro, senza scaricare nulla."},
    {"updateHintFound", "To update, use Update images on its Compose project.",
     "Para actualizar, usa Actualizar imágenes en su proyecto Compose.",
     "Pour mettre à jour, utilisez Mettre à jour les images sur son projet Compose.",
     "Per aggiornare, usa Aggiorna le immagini sul suo progetto Compose."},
    {"updatesNone", "All images are up to date.", "Todas las imágenes están al día.", "Toutes les images sont à jour.",
     "Tutte le immagini sono aggiornate."},
    {"updates.one", "{n} update available.", "{n} actualización disponible.", "{n} mise à jour disponible.",
     "{n} aggiornamento disponibile."},
    {"updates", "{n} updates available.", "{n} actualizaciones disponibles.", "{n} mises à jour disponibles.",
     "{n} aggiornamenti disponibili."},
    {"readFailed", "Couldn't read from Docker", "No se pudo leer de Docker", "Impossible de lire depuis Docker",
     "Impossibile leggere da Docker"},
    {"builtIn", "Built in", "Integrada", "Intégré", "Integrata"},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

Ct::Ct(const QString &language) : _language(l10n::TextTable::language(language)) { }

QString Ct::t(const QString &key, std::initializer_list<std::pair<QString, QString>> params) const
{
    return table().text(_language, key, params);
}

std::vector<ContainerVerb> containerMenuActions(const DockerContainer &c)
{
    std::vector<ContainerVerb> out;
    if (c.running && !c.paused) out.push_back(ContainerVerb::stop);
    if (!c.running) out.push_back(ContainerVerb::start);
    if (c.running) out.push_back(ContainerVerb::restart);
    if (c.paused) out.push_back(ContainerVerb::unpause);
    else if (c.running && !c.restarting) out.push_back(ContainerVerb::pause);
    out.push_back(ContainerVerb::remove);
    return out;
}

std::vector<ComposeVerb> composeMenuActions(const ComposeProject &project)
{
    std::vector<ComposeVerb> out;
    const auto &list = project.containers;
    if (std::any_of(list.begin(), list.end(), [](const DockerContainer &c) { return !c.running; }))
        out.push_back(ComposeVerb::start);
    if (std::any_of(list.begin(), list.end(), [](const DockerContainer &c) { return c.running; })) {
        out.push_back(ComposeVerb::stop);
        out.push_back(ComposeVerb::restart);
    }
    out.push_back(ComposeVerb::update);
    return out;
}

QString verbName(ContainerVerb verb)
{
    switch (verb) {
    case ContainerVerb::start:
        return QStringLiteral("start");
    case ContainerVerb::stop:
        return QStringLiteral("stop");
    case ContainerVerb::restart:
        return QStringLiteral("restart");
    case ContainerVerb::pause:
        return QStringLiteral("pause");
    case ContainerVerb::unpause:
        return QStringLiteral("unpause");
    case ContainerVerb::remove:
        return QStringLiteral("remove");
    }
    return {};
}

QString verbName(ComposeVerb verb)
{
    switch (verb) {
    case ComposeVerb::start:
        return QStringLiteral("start");
    case ComposeVerb::stop:
        return QStringLiteral("stop");
    case ComposeVerb::restart:
        return QStringLiteral("restart");
    case ComposeVerb::update:
        return QStringLiteral("update");
    }
    return {};
}

QString containerActionLabel(const Ct &texts, ContainerVerb verb) { return texts.t(verbName(verb)); }
QString composeActionLabel(const Ct &texts, ComposeVerb verb) { return texts.t(verbName(verb)); }

std::optional<Confirmation> containerConfirmation(const Ct &texts, ContainerVerb verb, const QString &name)
{
    if (verb == ContainerVerb::stop)
        return Confirmation{texts.t(QStringLiteral("stopTitle"), {{QStringLiteral("name"), name}}),
                            texts.t(QStringLiteral("stopText")), texts.t(QStringLiteral("stop"))};
    if (verb == ContainerVerb::remove)
        return Confirmation{texts.t(QStringLiteral("removeTitle"), {{QStringLiteral("name"), name}}),
                            texts.t(QStringLiteral("removeText")), texts.t(QStringLiteral("remove"))};
    return std::nullopt;
}

std::optional<Confirmation> composeConfirmation(const Ct &texts, ComposeVerb verb, const QString &name)
{
    const std::pair<QString, QString> named{QStringLiteral("name"), name};
    switch (verb) {
    case ComposeVerb::start:
        return std::nullopt;
    case ComposeVerb::stop:
        return Confirmation{texts.t(QStringLiteral("stopTitle"), {named}), texts.t(QStringLiteral("projectStopText")),
                            texts.t(QStringLiteral("stop"))};
    case ComposeVerb::restart:
        return Confirmation{texts.t(QStringLiteral("restartTitle"), {named}),
                            texts.t(QStringLiteral("projectRestartText")), texts.t(QStringLiteral("restart"))};
    case ComposeVerb::update:
        return Confirmation{texts.t(QStringLiteral("updateTitle"), {named}),
                            texts.t(QStringLiteral("projectUpdateText")), texts.t(QStringLiteral("update"))};
    }
    return std::nullopt;
}

QString containerStateLabel(const Ct &texts, ContainerState state)
{
    switch (state) {
    case ContainerState::running:
        return texts.t(QStringLiteral("running"));
    case ContainerState::paused:
        return texts.t(QStringLiteral("paused"));
    case ContainerState::restarting:
        return texts.t(QStringLiteral("restarting"));
    case ContainerState::unhealthy:
        return texts.t(QStringLiteral("unhealthy"));
    case ContainerState::stopped:
        return texts.t(QStringLiteral("stopped"));
    }
    return {};
}

std::vector<QString> ctKeys()
{
    std::vector<QString> keys;
    for (const l10n::TextRow &row : rows) keys.push_back(QString::fromLatin1(row.key));
    return keys;
}

bool ctHas(const QString &language, const QString &key) { return table().hasIn(language, key); }

} // namespace containers
