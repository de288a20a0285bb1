#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace terminal {
class TerminalSession;
}

namespace app {

// Whose password a prompt asks for.
enum class PasswordFor { login, root, other };

struct PasswordQuestion {
    PasswordFor kind = PasswordFor::root;
    QString user;
    bool operator==(const PasswordQuestion &) const = default;
};

// The cursor row split at the cursor, and up to three rows above it, the nearest first.
struct PromptLines {
    QStringList above;
    QString before;
};

namespace passwordprompt {

// `before` is the cursor row up to the cursor (not trimmed), `after` the rest of the row: a bare
// "Password:", sudo's "[sudo] password for alice:" and their German, French, Spanish and
// Italian forms, with nothing after the cursor.
bool isPasswordPrompt(const QString &before, const QString &after);

// Whose password the prompt asks: a user named in the prompt, else the nearest of the lines
// above that shows sudo (the login user) or su (its user, root when none), else some program's
// own (`other`, no user).
PasswordQuestion passwordQuestion(const QString &before, const QStringList &above, const QString &loginUser);

// Whether the nearest line above that shows a command shows one that signs in to another
// machine (ssh, scp, sftp, mosh, telnet, ftp, rsync, a database client with a host, su or
// sudo towards another machine): a prompt under it belongs to that machine, never to this
// server, so this server's saved passwords must not be offered.
bool reachesAnotherHost(const QStringList &above);

// Whether a command line the user entered signs in to another machine: in any of its pieces
// (split at "||", "&&", ";", "|", "&" and line ends), after leading sudo, env, exec and the like,
// their options and NAME=value assignments, the program is a remote login (ssh, mosh, telnet …)
// with at least one word after it, or a container or cloud tool with a later exec, ssh, shell,
// run, start-session or attach.
bool commandReachesAnotherHost(const QString &line);

// The key of the prompt now on the session's screen ("scrollback:row:text before the cursor"), or
// none: only while connected, not in the mode where the engine stops looking for prompts (4),
// not scrolled back, and when the cursor row holds a password prompt.
std::optional<QString> promptNow(terminal::TerminalSession &session);
PromptLines promptLines(terminal::TerminalSession &session);

} // namespace passwordprompt

// The kind of the saved password the watch typed last, to notice that the server refused it.
class PasswordTries final {
public:
    void sent(PasswordFor kind, bool saved) { _last = saved ? std::optional(kind) : std::nullopt; }
    void typedByHand() { _last.reset(); }
    // True when a saved password of this kind (not `other`) was typed last and a line above shows
    // a refusal; forgets the last kind either way.
    bool refused(const PasswordQuestion &question, const QStringList &above);

private:
    std::optional<PasswordFor> _last;
};

} // namespace app
