#include "mobile/snippets/PhoneSnippetTexts.h"

#include "l10n/Plural.h"

#include <array>

namespace mobile::snippets {

namespace {

// clang-format off
const l10n::TextRow snippetTextRows[] = {
    {"commands", "Commands", "Comandos", "Commandes", "Comandi"},
    {"newCommand", "New command", "Nuevo comando", "Nouvelle commande", "Nuovo comando"},
    {"editCommand", "Edit command", "Editar comando", "Modifier la commande", "Modifica comando"},
    {"searchCommands", "Search commands", "Buscar comandos", "Rechercher des commandes", "Cerca comandi"},
    {"viewAndSort", "View and sort", "Vista y orden", "Affichage et tri", "Vista e ordine"},
    {"emptyTitle", "No commands yet", "Aún no hay comandos", "Aucune commande pour l'instant", "Ancora nessun comando"},
    {"emptyText", "Save a command you use often, then run it from the key bar in any session.", "Guarda un comando que usas a menudo y ejecútalo desde la barra de teclas en cualquier sesión.", "Enregistrez une commande fréquente, puis exécutez-la depuis la barre de touches dans n'importe quelle session.", "Salva un comando che usi spesso, poi eseguilo dalla barra dei tasti in qualsiasi sessione."},
    {"noMatch", "Nothing matches.", "Nada coincide.", "Rien ne correspond.", "Nessuna corrispondenza."},
    {"folders", "Folders", "Carpetas", "Dossiers", "Cartelle"},
    {"count.one", "{n} command", "{n} comando", "{n} commande", "{n} comando"},
    {"count.other", "{n} commands", "{n} comandos", "{n} commandes", "{n} comandi"},
    {"run", "Run…", "Ejecutar…", "Exécuter…", "Esegui…"},
    {"edit", "Edit", "Editar", "Modifier", "Modifica"},
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"share", "Share with team…", "Compartir con el equipo…", "Partager avec l'équipe…", "Condividi con il team…"},
    {"delete", "Delete", "Eliminar", "Supprimer", "Elimina"},
    {"vault", "Vault", "Bóveda", "Coffre", "Vault"},
    {"removeTitle", "Remove command", "Eliminar comando", "Supprimer la commande", "Rimuovi comando"},
    {"removeNamed", "Remove {label}?", "¿Eliminar {label}?", "Supprimer {label}\u00a0?", "Rimuovere {label}?"},
    {"removeTrash", "Move this command to the trash? You have 30 days to restore it.", "¿Mover este comando a la papelera? Tienes 30 días para restaurarlo.", "Mettre cette commande à la corbeille\u00a0? Vous avez 30 jours pour la restaurer.", "Spostare questo comando nel cestino? Hai 30 giorni per ripristinarlo."},
    {"name", "Name", "Nombre", "Nom", "Nome"},
    {"required", "Required", "Obligatorio", "Obligatoire", "Obbligatorio"},
    {"command", "Command", "Comando", "Commande", "Comando"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"chooseServersRun", "Run command", "Ejecutar comando", "Exécuter une commande", "Esegui comando"},
    {"vaultMessage", "Everyone in a shared vault can use what you put there.", "Cualquiera en una bóveda compartida puede usar lo que pongas.", "Toute personne dans un coffre partagé peut utiliser ce que vous y mettez.", "Chiunque sia in un vault condiviso può usare ciò che ci metti."},
    {"newServer", "New server", "Nuevo servidor", "Nouveau serveur", "Nuovo server"},
};
// clang-format on

const l10n::TextTable &snippetTextTable()
{
    static const l10n::TextTable t(snippetTextRows);
    return t;
}

} // namespace

QString PhoneSnippetTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return snippetTextTable().text(_language, QString::fromLatin1(key), values);
}

QString PhoneSnippetTexts::commandCount(int n) const
{
    static constexpr std::array<l10n::PluralForms, 4> forms{
        {{false, true}, {false, true}, {false, true}, {false, true}}};
    return l10n::pluralText(snippetTextTable(), _language, "count", forms, n, {});
}

} // namespace mobile::snippets
