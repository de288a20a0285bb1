#include "assist/AskTexts.h"

#include "l10n/TextTable.h"

#include <QStringList>

namespace assist {

namespace {

constexpr l10n::TextRow rows[] = {
    {"hint", "Describe what you want to do, in your words", "Describe lo que quieres hacer, con tus palabras",
     "Décrivez ce que vous voulez faire, avec vos mots", "Descrivi cosa vuoi fare, con parole tue"},
    {"notDetected", "System not detected yet: suggestions for Linux",
     "Sistema aún no detectado: sugerencias para Linux", "Système pas encore détecté : suggestions pour Linux",
     "Sistema non ancora rilevato: suggerimenti per Linux"},
    {"for", "For", "Para", "Pour", "Per"},
    {"privacy", "Works on this device.", "Funciona en este dispositivo.", "Fonctionne sur cet appareil.",
     "Funziona su questo dispositivo."},
    {"looking", "Looking for commands...", "Buscando comandos...", "Recherche de commandes...",
     "Ricerca dei comandi..."},
    {"nothing",
     "No good match in the library. Try other words, or name the task: list files, free disk space, running "
     "processes.",
     "Nada adecuado en la biblioteca. Prueba con otras palabras o nombra la tarea: listar archivos, espacio libre, "
     "procesos en marcha.",
     "Rien de pertinent dans la bibliothèque. Essayez d’autres mots, ou nommez la tâche : lister les fichiers, espace "
     "disque libre, processus en cours.",
     "Niente di adatto nella libreria. Prova altre parole, o nomina il compito: elencare i file, spazio libero, "
     "processi in esecuzione."},
    {"suggested", "Suggested", "Sugeridos", "Suggérées", "Suggeriti"},
    {"library", "From the library", "De la biblioteca", "De la bibliothèque", "Dalla libreria"},
    {"noMore", "No more suggestions for this request", "No hay más sugerencias para esta petición",
     "Pas d’autre suggestion pour cette demande", "Nessun altro suggerimento per questa richiesta"},
    {"checkFirst", "Check before running", "Revisa antes de ejecutar", "Vérifiez avant d’exécuter",
     "Controlla prima di eseguire"},
    {"byAi", "Written by the AI on this device", "Escrito por la IA de este dispositivo",
     "Écrit par l’IA de cet appareil", "Scritto dall’IA di questo dispositivo"},
    {"notVerified", "Not verified", "No verificado", "Non vérifiée", "Non verificato"},
    {"notVerifiedTip", "Its options could not all be checked for this system.",
     "No se pudieron comprobar todas sus opciones para este sistema.",
     "Ses options n’ont pas toutes pu être vérifiées pour ce système.",
     "Non è stato possibile controllare tutte le sue opzioni per questo sistema."},
    {"verified", "Verified", "Verificado", "Vérifiée", "Verificato"},
    {"modelFailed", "The AI model did not start on this device.", "El modelo de IA no arrancó en este dispositivo.",
     "Le modèle d’IA n’a pas démarré sur cet appareil.", "Il modello di IA non si è avviato su questo dispositivo."},
    {"needsModel", "Ask needs the AI model on this device. Download it once: your request runs as soon as it is ready.",
     "Preguntar necesita el modelo de IA en este dispositivo. Descárgalo una vez: tu petición se ejecuta en cuanto "
     "esté listo.",
     "Demander a besoin du modèle d’IA sur cet appareil. Téléchargez-le une fois : votre demande s’exécute dès qu’il "
     "est prêt.",
     "Chiedi ha bisogno del modello di IA su questo dispositivo. Scaricalo una volta: la richiesta parte appena è "
     "pronto."},
    {"tryAgain", "Try again", "Reintentar", "Réessayer", "Riprova"},
    {"source.working", "The AI on this device is writing more commands...",
     "La IA de este dispositivo está escribiendo más comandos...", "L’IA de cet appareil écrit d’autres commandes...",
     "L’IA di questo dispositivo sta scrivendo altri comandi..."},
    {"source.mixed", "Suggested by the AI on this device at the top, then examples from the library.",
     "Arriba, sugerencias de la IA de este dispositivo; después, ejemplos de la biblioteca.",
     "En haut, les suggestions de l’IA de cet appareil, puis des exemples de la bibliothèque.",
     "In alto i suggerimenti dell’IA di questo dispositivo, poi esempi dalla libreria."},
    {"source.model", "Written by the AI on this device.", "Escrito por la IA de este dispositivo.",
     "Écrit par l’IA de cet appareil.", "Scritto dall’IA di questo dispositivo."},
    {"source.unavailable",
     "The AI model is not on this device: these come from the command library. Download it in Settings, under Ask.",
     "El modelo de IA no está en este dispositivo: estos vienen de la biblioteca de comandos. Descárgalo en "
     "Ajustes, en Preguntar.",
     "Le modèle d’IA n’est pas sur cet appareil : ces commandes viennent de la bibliothèque. Téléchargez-le dans "
     "Réglages, sous Demander.",
     "Il modello di IA non è su questo dispositivo: questi vengono dalla libreria dei comandi. Scaricalo in "
     "Impostazioni, sotto Chiedi."},
    {"source.platform", "The AI model is not on this device: these come from the command library.",
     "El modelo de IA no está en este dispositivo: estos vienen de la biblioteca de comandos.",
     "Le modèle d’IA n’est pas sur cet appareil : ces commandes viennent de la bibliothèque.",
     "Il modello di IA non è su questo dispositivo: questi vengono dalla libreria dei comandi."},
    {"source.none", "No AI suggestions this time: these come from the command library.",
     "Esta vez no hay sugerencias de la IA: estos vienen de la biblioteca de comandos.",
     "Pas de suggestion de l’IA cette fois : ces commandes viennent de la bibliothèque.",
     "Nessun suggerimento dell’IA questa volta: questi vengono dalla libreria dei comandi."},
    {"dropped.one", "1 command with an option this system does not have was left out.",
     "Se omitió 1 comando con una opción que este sistema no tiene.",
     "1 commande avec une option que ce système n’a pas a été écartée.",
     "È stato escluso 1 comando con un’opzione che questo sistema non ha."},
    {"dropped.other", "{n} commands with options this system does not have were left out.",
     "Se omitieron {n} comandos con opciones que este sistema no tiene.",
     "{n} commandes avec des options que ce système n’a pas ont été écartées.",
     "Sono stati esclusi {n} comandi con opzioni che questo sistema non ha."},
    {"closing", "Choosing one writes it on the line. Nothing runs until you press Return.",
     "Al elegir uno se escribe en la línea. Nada se ejecuta hasta que pulses Intro.",
     "En choisir une l’écrit sur la ligne. Rien ne s’exécute avant que vous appuyiez sur Entrée.",
     "Sceglierne uno lo scrive sulla riga. Non parte nulla finché non premi Invio."},
    {"openTerminal", "Open a terminal first: Ask writes on its line.",
     "Abre primero un terminal: Preguntar escribe en su línea.",
     "Ouvrez d’abord un terminal : Demander écrit sur sa ligne.",
     "Apri prima un terminale: Chiedi scrive sulla sua riga."},
    {"ask", "Ask", "Preguntar", "Demander", "Chiedi"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"modelTitle", "AI model on this device", "Modelo de IA en este dispositivo", "Modèle d’IA sur cet appareil",
     "Modello di IA su questo dispositivo"},
    {"modelReady", "Downloaded ({size}). Ask uses it on this device.",
     "Descargado ({size}). Preguntar lo usa en este dispositivo.",
     "Téléchargé ({size}). Demander l’utilise sur cet appareil.",
     "Scaricato ({size}). Chiedi lo usa su questo dispositivo."},
    {"modelDownloading", "Downloading: {have} of {size}", "Descargando: {have} de {size}",
     "Téléchargement : {have} sur {size}", "Download: {have} di {size}"},
    {"modelNoSpace", "Not enough free space: {size} needed.", "No hay espacio libre suficiente: se necesitan {size}.",
     "Pas assez d’espace libre : {size} nécessaires.", "Spazio libero insufficiente: servono {size}."},
    {"modelPartial", "Stopped at {have} of {size}. It resumes from there.",
     "Detenido en {have} de {size}. Continúa desde ahí.", "Arrêté à {have} sur {size}. Il reprend à partir de là.",
     "Fermato a {have} di {size}. Riprende da lì."},
    {"modelMissing", "Download it once ({size}). It runs on this device.",
     "Descárgalo una vez ({size}). Funciona en este dispositivo.",
     "Téléchargez-le une fois ({size}). Il fonctionne sur cet appareil.",
     "Scaricalo una volta ({size}). Funziona su questo dispositivo."},
    {"modelDownload", "Download", "Descargar", "Télécharger", "Scarica"},
    {"modelResume", "Resume", "Reanudar", "Reprendre", "Riprendi"},
    {"modelStop", "Stop", "Detener", "Arrêter", "Ferma"},
    {"modelDelete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"modelError", "The download did not finish: {text}", "La descarga no terminó: {text}",
     "Le téléchargement n’a pas abouti : {text}", "Il download non è terminato: {text}"},
    {"modelSignIn", "Sign in to your Quorvane account to download the model.",
     "Inicia sesión en tu cuenta de Quorvane para descargar el modelo.",
     "Connectez-vous à votre compte Quorvane pour télécharger le modèle.",
     "Accedi al tuo account Quorvane per scaricare il modello."},
    {"modelDailyLimit", "You reached today’s download limit. Try again tomorrow: it resumes from where it stopped.",
     "Alcanzaste el límite de descargas de hoy. Vuelve a intentarlo mañana: continúa desde donde se detuvo.",
     "Vous avez atteint la limite de téléchargement du jour. Réessayez demain : il reprendra là où il s’est arrêté.",
     "Hai raggiunto il limite di download di oggi. Riprova domani: riprende da dove si era fermato."},
    {"modelRateLimited", "Too many tries. Try again in a few minutes.",
     "Demasiados intentos. Vuelve a intentarlo en unos minutos.",
     "Trop de tentatives. Réessayez dans quelques minutes.", "Troppi tentativi. Riprova tra qualche minuto."},
    {"modelSuspended", "Your account is suspended, so the model cannot be downloaded.",
     "Tu cuenta está suspendida, así que no se puede descargar el modelo.",
     "Votre compte est suspendu : le modèle ne peut pas être téléchargé.",
     "Il tuo account è sospeso, quindi il modello non può essere scaricato."},
    {"modelTeamTwoFactor",
     "Your team requires two-factor authentication. Turn it on in the account area, then download again.",
     "Tu equipo exige la verificación en dos pasos. Actívala en la zona de la cuenta y vuelve a descargar.",
     "Votre équipe exige l’authentification à deux facteurs. Activez-la dans l’espace du compte, puis téléchargez "
     "à nouveau.",
     "Il tuo team richiede l’autenticazione a due fattori. Attivala nell’area dell’account, poi scarica di nuovo."},
    {"modelDeletion", "Your account is set to be deleted, so the model cannot be downloaded.",
     "Tu cuenta se va a eliminar, así que no se puede descargar el modelo.",
     "La suppression de votre compte est programmée : le modèle ne peut pas être téléchargé.",
     "Il tuo account sta per essere eliminato, quindi il modello non può essere scaricato."},
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(rows);
    return texts;
}

} // namespace

AskTexts::AskTexts(QString language) : _language(l10n::TextTable::languageOfTag(language)) { }

QString AskTexts::t(const char *key) const { return table().text(_language, QLatin1String(key)); }

QString AskTexts::t(const char *key, const QString &name, const QString &value) const
{
    return table().text(_language, QLatin1String(key), {{name, value}});
}

QString AskTexts::source(const AssistResult &result) const
{
    switch (result.state) {
    case ModelState::working:
        return t("source.working");
    case ModelState::used:
        for (const auto &s : result.suggestions)
            if (s.source == SuggestionSource::library) return t("source.mixed");
        return t("source.model");
    case ModelState::unavailable:
        // Where the model cannot run there is no row to download it from.
        return t(result.reason == QLatin1String("platform") ? "source.platform" : "source.unavailable");
    case ModelState::needsModel:
        return t("needsModel");
    case ModelState::rejected:
    case ModelState::failed:
    case ModelState::filtered:
        break;
    }
    return t("source.none");
}

QString AskTexts::dropped(int count) const
{
    return count == 1 ? t("dropped.one") : t("dropped.other", QStringLiteral("n"), QString::number(count));
}

QString AskTexts::footer(const AssistResult &result, bool withDropped) const
{
    QStringList parts{source(result)};
    if (withDropped && result.dropped > 0) parts << dropped(result.dropped);
    parts << t("closing");
    return parts.join(QLatin1Char(' '));
}

} // namespace assist
