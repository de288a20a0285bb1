#include "app/sessions/service/ShellSetup.h"

#include "core_api/ShownText.h"
#include "core_api/modules/Shell.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include <QPointer>

#include <cmath>

namespace app {

namespace {

constexpr l10n::TextRow shellRows[] = {
    {"running", "Running", "En curso", "En cours", "In corso"},
    {"exitCode", "Exit code {n}", "Código de salida {n}", "Code de sortie {n}", "Codice di uscita {n}"},
    {"took", "Took {duration}", "Tardó {duration}", "A pris {duration}", "Ha impiegato {duration}"},
    {"noCommand", "No command ran here", "Aquí no se ejecutó ningún comando", "Aucune commande ici",
     "Qui non è stato eseguito alcun comando"},
    {"added", "Added to {file}. Open a new session to use it.", "Añadido a {file}. Abre una sesión nueva para usarlo.",
     "Ajouté à {file}. Ouvrez une nouvelle session pour l'utiliser.",
     "Aggiunto a {file}. Apri una nuova sessione per usarlo."},
    {"already", "{file} already has it.", "{file} ya lo tiene.", "{file} l'a déjà.", "{file} lo contiene già."},
    {"removed", "Removed from {file}. New sessions start without it.",
     "Quitado de {file}. Las sesiones nuevas empiezan sin ello.",
     "Retiré de {file}. Les nouvelles sessions démarrent sans.", "Rimosso da {file}. Le nuove sessioni partono senza."},
    {"notThere", "{file} does not have it.", "{file} no lo tiene.", "{file} ne l'a pas.", "{file} non lo contiene."},
    {"sshOnly", "Shell integration is set up over SSH. Connect with SSH to add it.",
     "La integración con la shell se configura por SSH. Conéctate por SSH para añadirla.",
     "L'intégration du shell se configure par SSH. Connectez-vous en SSH pour l'ajouter.",
     "L'integrazione della shell si configura via SSH. Collegati via SSH per aggiungerla."},
    {"undo",
     "Open {file} on the server and delete the lines from \">>> Quorvane\" to \"<<< Quorvane\", or come back here and "
     "choose Remove. The copy of the file before the change is {file}.quorvane-backup.",
     "Abre {file} en el servidor y borra las líneas de \">>> Quorvane\" a \"<<< Quorvane\", o vuelve aquí y elige "
     "Quitar. La copia del archivo antes del cambio es {file}.quorvane-backup.",
     "Ouvrez {file} sur le serveur et supprimez les lignes de \">>> Quorvane\" à \"<<< Quorvane\", ou revenez ici et "
     "choisissez Retirer. La copie du fichier avant la modification est {file}.quorvane-backup.",
     "Apri {file} sul server ed elimina le righe da \">>> Quorvane\" a \"<<< Quorvane\", oppure torna qui e scegli "
     "Rimuovi. La copia del file prima della modifica è {file}.quorvane-backup."},
    {"historyOff", "Turn on command history in Settings to import.",
     "Activa el historial de comandos en Ajustes para importar.",
     "Activez l'historique des commandes dans les Réglages pour importer.",
     "Attiva la cronologia dei comandi nelle Impostazioni per importare."},
    l10n::rowOf("imported", l10n::shared::imported),
    l10n::rowOf("importTitle", l10n::shared::importShellHistory),
    {"importText",
     "Quorvane reads the bash, zsh and fish history on this server over SFTP and adds it to your history on this "
     "device. Commands that look like they hold a password or a token are left out.",
     "Quorvane lee el historial de bash, zsh y fish de este servidor por SFTP y lo añade a tu historial en este "
     "dispositivo. Se omiten los comandos que parecen contener una contraseña o un token.",
     "Quorvane lit l'historique bash, zsh et fish de ce serveur par SFTP et l'ajoute à votre historique sur cet "
     "appareil. Les commandes qui semblent contenir un mot de passe ou un jeton sont écartées.",
     "Quorvane legge la cronologia di bash, zsh e fish su questo server via SFTP e la aggiunge alla tua cronologia su "
     "questo dispositivo. I comandi che sembrano contenere una password o un token vengono esclusi."},
    l10n::rowOf("setupTitle", l10n::shared::setupTitle),
    {"setupAlready",
     "This session already marks its commands: a bar left of each prompt, green or red once the command ends.",
     "Esta sesión ya marca sus comandos: una barra a la izquierda de cada prompt, verde o roja al terminar el comando.",
     "Cette session marque déjà ses commandes : une barre à gauche de chaque invite, verte ou rouge à la fin de la commande.",
     "Questa sessione segna già i suoi comandi: una barra a sinistra di ogni prompt, verde o rossa alla fine del comando."},
    {"setupShell", "Shell", "Shell", "Shell", "Shell"},
    {"setupExplain",
     "Quorvane will add these lines at the end of {file} on this server, for {shell}. They mark each prompt and "
     "command, so Quorvane can show exit codes, jump between commands and copy a command's output. They work in new "
     "sessions. A copy of the file is saved first.",
     "Quorvane añadirá estas líneas al final de {file} en este servidor, para {shell}. Marcan cada prompt y comando, "
     "para que Quorvane muestre códigos de salida, salte entre comandos y copie la salida de un comando. Funcionan en "
     "sesiones nuevas. Antes se guarda una copia del archivo.",
     "Quorvane ajoutera ces lignes à la fin de {file} sur ce serveur, pour {shell}. Elles marquent chaque invite et "
     "chaque commande, pour que Quorvane affiche les codes de sortie, passe d'une commande à l'autre et copie la sortie "
     "d'une commande. Elles agissent dans les nouvelles sessions. Une copie du fichier est d'abord enregistrée.",
     "Quorvane aggiungerà queste righe alla fine di {file} su questo server, per {shell}. Segnano ogni prompt e "
     "comando, così Quorvane può mostrare i codici di uscita, saltare tra i comandi e copiare l'output di un comando. "
     "Funzionano nelle nuove sessioni. Prima viene salvata una copia del file."},
    {"setupFish", "fish 4 and later mark prompts by themselves: these lines do nothing there.",
     "fish 4 y posteriores marcan los prompts por sí mismos: estas líneas no hacen nada allí.",
     "fish 4 et suivants marquent les invites d'eux-mêmes : ces lignes n'y font rien.",
     "fish 4 e successivi segnano i prompt da soli: queste righe lì non fanno nulla."},
    l10n::rowOf("sheetTitle", l10n::shared::sheetTitle),
    {"setupUndo", "To undo", "Para deshacer", "Pour annuler", "Per annullare"},
    {"setupClose", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"setupRemove", "Remove", "Quitar", "Retirer", "Rimuovi"},
    {"setupAdd", "Add to {file}", "Añadir a {file}", "Ajouter à {file}", "Aggiungi a {file}"},
    {"copyCommand", "Copy command", "Copiar comando", "Copier la commande", "Copia comando"},
    {"pasteCommand", "Paste command", "Pegar comando", "Coller la commande", "Incolla comando"},
    {"copyOutput", "Copy output", "Copiar salida", "Copier la sortie", "Copia output"},
    {"selectOutput", "Select output", "Seleccionar salida", "Sélectionner la sortie", "Seleziona output"},
    {"noOutput", "No output", "Sin salida", "Aucune sortie", "Nessun output"},
    {"copied", "Copied", "Copiado", "Copié", "Copiato"},
    {"importGo", "Import", "Importar", "Importer", "Importa"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"noHistory", "No shell history found on this server.", "No se encontró historial de shell en este servidor.",
     "Aucun historique de shell sur ce serveur.", "Nessuna cronologia della shell su questo server."},
};

const l10n::TextTable &shellTable()
{
    static const l10n::TextTable texts(shellRows);
    return texts;
}

} // namespace

QString shellText(const QString &language, const QString &key, const QHash<QString, QString> &values)
{
    return shellTable().text(language, key, values);
}

QString formatCommandDuration(uint64_t ms)
{
    if (ms < 1000) return QStringLiteral("%1 ms").arg(ms);
    if (ms < 60000) {
        const double seconds = double(ms) / 1000.0;
        if (seconds < 10) {
            const double tenths = std::round(seconds * 10) / 10;
            if (tenths < 10) return QStringLiteral("%1 s").arg(tenths, 0, 'f', 1);
        }
        return QStringLiteral("%1 s").arg(std::llround(seconds));
    }
    const uint64_t seconds = ms / 1000;
    if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60);
}

QString commandSummary(const QString &language, const wire::ShellCommand &command)
{
    if (command.running) return shellText(language, QStringLiteral("running"));
    QStringList parts;
    if (command.exitCode)
        parts << shellText(language, QStringLiteral("exitCode"),
                           {{QStringLiteral("n"), QString::number(*command.exitCode)}});
    if (command.extra)
        parts << shellText(language, QStringLiteral("took"),
                           {{QStringLiteral("duration"), formatCommandDuration(*command.extra)}});
    if (parts.isEmpty()) return shellText(language, QStringLiteral("noCommand"));
    return parts.join(QStringLiteral(", "));
}

QStringList shellChoices(const std::optional<QString> &serverShell)
{
    QStringList shells{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};
    if (serverShell && shells.contains(*serverShell)) shells.move(shells.indexOf(*serverShell), 0);
    return shells;
}

ShellSetup::ShellSetup(uint64_t sessionId, const std::optional<QString> &serverShell, QString language, Apply apply,
                       Plan plan, QObject *parent)
    : QObject(parent), _sessionId(sessionId), _language(std::move(language)), _apply(std::move(apply)),
      _plan(std::move(plan)), _shells(shellChoices(serverShell)), _shell(_shells.front())
{
    if (!_apply)
        _apply = [](uint64_t id, std::string shell, bool remove) -> QCoro::Task<wire::ShellSetupResult> {
            if (remove) co_return co_await core::shell::shellSetupRemove(id, shell);
            co_return co_await core::shell::shellSetupInstall(id, shell);
        };
    if (!_plan) _plan = [](const std::string &shell) { return core::shell::shellSetupPlan(shell); };
}

void ShellSetup::choose(const QString &shell)
{
    if (_busy || shell == _shell || !_shells.contains(shell)) return;
    _shell = shell;
    Q_EMIT changed();
}

QString ShellSetup::undoText() const
{
    const auto p = plan();
    return shellText(_language, QStringLiteral("undo"),
                     {{QStringLiteral("file"), p ? QString::fromStdString(p->file) : QString()}});
}

QCoro::Task<void> ShellSetup::apply(bool remove)
{
    if (_busy) co_return;
    _busy = true;
    _result.reset();
    Q_EMIT changed();
    QPointer<ShellSetup> self(this);
    std::optional<QString> text;
    bool failed = false;
    try {
        const wire::ShellSetupResult result = co_await _apply(_sessionId, _shell.toStdString(), remove);
        const QString key = result.outcome == "added" ? QStringLiteral("added")
            : result.outcome == "already"             ? QStringLiteral("already")
            : result.outcome == "removed"             ? QStringLiteral("removed")
                                                      : QStringLiteral("notThere");
        text = shellText(_language, key, {{QStringLiteral("file"), QString::fromStdString(result.file)}});
    } catch (const std::exception &error) {
        failed = true;
        text = core::shownError(error);
    }
    if (!self) co_return;
    _failed = failed;
    _result = text;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<ShellHistoryResult> importShellHistory(HistoryAdd add, const QString &hostId, const QString &hostTitle,
                                                   std::optional<uint64_t> connectionId, HistoryRead read)
{
    wire::ShellHistoryImport imported;
    if (read) imported = co_await read(connectionId);
    else imported = co_await core::shell::shellHistoryImport(connectionId);
    HistoryLines entries;
    entries.reserve(imported.items.size());
    for (const wire::ImportedHistoryItem &item : imported.items) {
        std::optional<QDateTime> at;
        if (item.time) at = QDateTime::fromMSecsSinceEpoch(*item.time).toLocalTime();
        entries.emplace_back(QString::fromStdString(item.text), at);
    }
    ShellHistoryResult result;
    if (add) {
        auto adding = add(std::move(entries), hostId, hostTitle);
        result.added = co_await adding;
    }
    result.leftOut = imported.leftOut;
    result.found = !imported.files.empty();
    co_return result;
}

QString importReport(const QString &language, const ShellHistoryResult &result)
{
    if (!result.found) return shellText(language, QStringLiteral("noHistory"));
    return shellText(
        language, QStringLiteral("imported"),
        {{QStringLiteral("n"), QString::number(result.added)}, {QStringLiteral("m"), QString::number(result.leftOut)}});
}

} // namespace app
