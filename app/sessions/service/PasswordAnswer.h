#pragma once

#include "app/sessions/service/PasswordPromptWatch.h"
#include "terminal/session/SessionDelegate.h"

#include <QString>

namespace app {

// What a password hint offers for the prompt on show.
enum class PasswordHint {
    none,    // nothing: no prompt, no host or no question
    refused, // the saved password was refused: update it
    saved,   // the server's saved password fits: type it
    ask,     // none is saved: ask for it
};
PasswordHint passwordHint(const PasswordPromptWatch &watch);

// Whether the answer may be stored: only a server's own login or root password, in a vault the
// user may write. A password asked by another machine is never stored as this server's.
bool passwordCanSave(const vault::AppData &data, const PasswordPromptWatch &watch);
// The note under the question: where the answer would be kept, or why it is only typed.
QString passwordAskNote(const PasswordPromptWatch &watch, bool canSave, const QString &language = QStringLiteral("en"));
// "Password on {host}" or "Password of {user} on {host}".
QString passwordAskTitle(const PasswordPromptWatch &watch, const QString &language = QStringLiteral("en"));

// Stores a password the user typed as the host's root password or its login's password (a host
// without a login gets one, in its vault, for `user`), and tells the model, which saves it; the
// store keeps it as a secret reference. False, changing nothing, for an empty password, another
// user's password, or a vault the user may not write.
bool rememberPassword(vault::AppData &data, vault::Host &host, PasswordFor kind, const QString &password,
                      const QString &user);

// A login prompt of the server itself that asks for the login's password (one hidden answer to a
// password prompt), which may then be kept as the host's login password.
bool isLoginPasswordQuestion(const terminal::PromptQuestion &question);
// Whether a login password typed for a saved host may be stored: the host and its login are in
// vaults the user may write.
bool canRememberLogin(const vault::AppData &data, const vault::Host &host);

// Types an answer the user gave for the prompt whose key was `key` when asked, storing it first
// when `remember` and allowed. Answers false (typing nothing) when that prompt is gone.
bool typeAskedPassword(vault::AppData &data, PasswordPromptWatch &watch, const std::optional<QString> &key,
                       const QString &answer, bool remember);

} // namespace app
