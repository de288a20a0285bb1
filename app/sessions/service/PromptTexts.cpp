#include "app/sessions/service/PromptTexts.h"

#include "l10n/gen/Texts.h"

namespace app {

namespace {

// clang-format off
constexpr l10n::TextRow promptRows[] = {
    // The card.
    {"refused", "The saved password was not accepted: update it?", "La contraseña guardada no se aceptó: ¿actualizarla?", "Le mot de passe enregistré n'a pas été accepté : le mettre à jour ?", "La password salvata non è stata accettata: aggiornarla?"},
    {"update", "Update password", "Actualizar contraseña", "Mettre à jour le mot de passe", "Aggiorna password"},
    {"ask", "Enter password", "Introducir contraseña", "Saisir le mot de passe", "Inserisci password"},
    {"saved", "{host} password", "Contraseña de {host}", "Mot de passe de {host}", "Password di {host}"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"gone", "The question is gone: nothing was typed.", "La pregunta ya no está: no se escribió nada.", "La question a disparu : rien n'a été saisi.", "La domanda non c'è più: non è stato scritto niente."},
    // The dialog.
    {"titleOf", "Password of {user} on {host}", "Contraseña de {user} en {host}", "Mot de passe de {user} sur {host}", "Password di {user} su {host}"},
    {"titleOn", "Password on {host}", "Contraseña en {host}", "Mot de passe sur {host}", "Password su {host}"},
    {"hint", "Password", "Contraseña", "Mot de passe", "Password"},
    {"remember", "Remember it for next time", "Recordarla para la próxima vez", "La mémoriser pour la prochaine fois", "Ricordala per la prossima volta"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"enter", "Enter", "Introducir", "Saisir", "Inserisci"},
    {"empty", "Enter the password.", "Introduce la contraseña.", "Saisissez le mot de passe.", "Inserisci la password."},
    // The phone's second question, when the password may be kept.
    {"saveAsk", "Save the password?", "¿Guardar la contraseña?", "Enregistrer le mot de passe ?", "Salvare la password?"},
    {"typeOnly", "Type only", "Solo escribir", "Saisir seulement", "Solo scrivere"},
    {"save", "Save", "Guardar", "Enregistrer", "Salva"},
    {"noteOther", "Typed only. Quorvane saves only a server's login and root passwords.", "Solo se escribe. Quorvane guarda solo las contraseñas de inicio de sesión y de root de un servidor.", "Saisi seulement. Quorvane n'enregistre que les mots de passe de connexion et root d'un serveur.", "Solo scritta. Quorvane salva solo le password di accesso e di root di un server."},
    {"noteViewOnly", "This server is in a vault you can only view: the password is typed, not saved.", "Este servidor está en una bóveda que solo puedes ver: la contraseña se escribe, no se guarda.", "Ce serveur est dans un coffre que vous pouvez seulement consulter : le mot de passe est saisi, pas enregistré.", "Questo server è in una cassaforte che puoi solo vedere: la password viene scritta, non salvata."},
    {"noteRoot", "Kept encrypted in your vault as this server's root password.", "Se guarda cifrada en tu bóveda como contraseña de root de este servidor.", "Conservé chiffré dans votre coffre comme mot de passe root de ce serveur.", "Conservata cifrata nella tua cassaforte come password di root di questo server."},
    {"noteLogin", "Kept encrypted in your vault as this server's login password.", "Se guarda cifrada en tu bóveda como contraseña de inicio de sesión de este servidor.", "Conservé chiffré dans votre coffre comme mot de passe de connexion de ce serveur.", "Conservata cifrata nella tua cassaforte come password di accesso di questo server."},
};
// clang-format on

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(promptRows);
    return texts;
}

} // namespace

PromptTexts::PromptTexts(const QString &language) : _language(l10n::TextTable::languageOfTag(language)) { }

QString PromptTexts::t(const QString &key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, key, values);
}

QString PromptTexts::passwordAsked() const { return l10n::PT(_language).passwordAsked(); }

} // namespace app
