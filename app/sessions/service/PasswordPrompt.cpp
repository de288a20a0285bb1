#include "app/sessions/service/PasswordPrompt.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QRegularExpression>

namespace app {

namespace passwordprompt {

namespace {

QStringList wordsOf(const QString &line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return line.split(blanks, Qt::SkipEmptyParts);
}

QString baseName(const QString &word)
{
    QString w = word;
    while (!w.isEmpty() &&
           (w.front() == QLatin1Char('"') || w.front() == QLatin1Char('\'') || w.front() == QLatin1Char('(')))
        w.remove(0, 1);
    return w.section(QLatin1Char('/'), -1);
}

bool isLocal(const QString &host)
{
    const QString h = host.section(QLatin1Char(':'), 0, 0).toLower();
    return h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") ||
        h.startsWith(QLatin1String("/"));
}

// The value of an option given as "-h host", "-hhost", "--host host" or "--host=host".
std::optional<QString> optionValue(const QStringList &words, int from, const QStringList &shortNames,
                                   const QStringList &longNames)
{
    for (int i = from; i < words.size(); ++i) {
        const QString &w = words[i];
        for (const QString &l : longNames) {
            if (w == l && i + 1 < words.size()) return words[i + 1];
            if (w.startsWith(l + QLatin1Char('='))) return w.mid(l.size() + 1);
        }
        for (const QString &s : shortNames) {
            if (w == s && i + 1 < words.size()) return words[i + 1];
            if (w.startsWith(s) && w.size() > s.size() && !w.startsWith(QLatin1String("--"))) return w.mid(s.size());
        }
    }
    return std::nullopt;
}

// Whether the words from `at` on run a program that signs in to another machine.
bool reachesFrom(const QStringList &words, int at)
{
    static const QStringList remote{QStringLiteral("ssh"),    QStringLiteral("scp"),     QStringLiteral("sftp"),
                                    QStringLiteral("slogin"), QStringLiteral("mosh"),    QStringLiteral("telnet"),
                                    QStringLiteral("ftp"),    QStringLiteral("lftp"),    QStringLiteral("rlogin"),
                                    QStringLiteral("rsh"),    QStringLiteral("autossh"), QStringLiteral("smbclient")};
    static const QStringList hostClients{QStringLiteral("mysql"),     QStringLiteral("mariadb"),
                                         QStringLiteral("mysqldump"), QStringLiteral("mysqladmin"),
                                         QStringLiteral("psql"),      QStringLiteral("pg_dump"),
                                         QStringLiteral("redis-cli"), QStringLiteral("mongo"),
                                         QStringLiteral("mongosh"),   QStringLiteral("ldapsearch")};
    for (int i = at; i < words.size(); ++i) {
        const QString name = baseName(words[i]);
        if (remote.contains(name)) return true;
        if (name == QLatin1String("rsync")) {
            for (int j = i + 1; j < words.size(); ++j)
                if (!words[j].startsWith(QLatin1Char('-')) && words[j].contains(QLatin1Char(':'))) return true;
        }
        if (hostClients.contains(name)) {
            const auto host = optionValue(words, i + 1, {QStringLiteral("-h"), QStringLiteral("-H")},
                                          {QStringLiteral("--host"), QStringLiteral("--hostname")});
            if (host && !isLocal(*host)) return true;
        }
        // su and sudo towards another machine: "su - user@host" (machinectl-style) and "sudo -h host".
        if (name == QLatin1String("su") || name == QLatin1String("machinectl")) {
            for (int j = i + 1; j < words.size(); ++j)
                if (!words[j].startsWith(QLatin1Char('-')) && words[j].contains(QLatin1Char('@')) &&
                    !words[j].endsWith(QLatin1Char('@')))
                    return true;
        }
        if (name == QLatin1String("sudo")) {
            const auto host = optionValue(words, i + 1, {QStringLiteral("-h")}, {QStringLiteral("--host")});
            if (host && !host->isEmpty() && !isLocal(*host)) return true;
        }
    }
    return false;
}

int indexOfWord(const QStringList &words, const QString &name)
{
    for (int i = 0; i < words.size(); ++i)
        if (baseName(words[i]) == name) return i;
    return -1;
}

// The user su switches to: its first word that is not an option (root when none).
QString suUser(const QStringList &words, int suAt)
{
    static const QStringList withValue{QStringLiteral("-c"),     QStringLiteral("-s"),        QStringLiteral("-g"),
                                       QStringLiteral("-G"),     QStringLiteral("--command"), QStringLiteral("--shell"),
                                       QStringLiteral("--group")};
    for (int i = suAt + 1; i < words.size(); ++i) {
        const QString &w = words[i];
        if (withValue.contains(w)) {
            ++i;
            continue;
        }
        if (w.startsWith(QLatin1Char('-'))) continue;
        if (w == QLatin1String(";") || w == QLatin1String("&&")) break;
        return w;
    }
    return QStringLiteral("root");
}

} // namespace

bool isPasswordPrompt(const QString &before, const QString &after)
{
    if (!after.trimmed().isEmpty()) return false;
    static const QRegularExpression prompt(
        QStringLiteral(
            R"(^(?:\[sudo\]\s+)?(?:password|passwort|kennwort|mot de passe|contraseña|clave|parola d'ordine))"
            R"((?:\s+(?:for|per|di|pour|de|para|für|von)\s+[^\s@:'"/]+)?\s?:\s?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return prompt.match(before).hasMatch();
}

PasswordQuestion passwordQuestion(const QString &before, const QStringList &above, const QString &loginUser)
{
    // The user stands after the prompt's own word: in French "mot de passe :" alone, "de passe"
    // names nobody.
    static const QRegularExpression named(
        QStringLiteral(R"((?:password|passwort|kennwort|mot de passe|contraseña|clave|parola d'ordine))"
                       R"(\s+(?:for|per|di|pour|de|para|für|von)\s+([^\s@:'"/]+)\s?:\s?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString user;
    bool decided = false;
    if (const auto m = named.match(before); m.hasMatch()) {
        user = m.captured(1);
        decided = true;
    }
    for (int i = 0; !decided && i < std::min<qsizetype>(above.size(), 3); ++i) {
        const QStringList words = wordsOf(above[i]);
        // sudo asks for the caller's own password, also when what it runs is su.
        if (indexOfWord(words, QStringLiteral("sudo")) >= 0) {
            user = loginUser;
            decided = true;
        } else if (const int su = indexOfWord(words, QStringLiteral("su")); su >= 0) {
            user = suUser(words, su);
            decided = true;
        }
    }
    // A bare prompt under no sudo or su line is some program's of its own (a database client, an
    // archive, a remote login): not this server's root password, which is never offered to it.
    if (!decided) return {PasswordFor::other, QString()};
    if (user == QLatin1String("root")) return {PasswordFor::root, user};
    if (!loginUser.isEmpty() && user != loginUser) return {PasswordFor::other, user};
    return {PasswordFor::login, user};
}

bool reachesAnotherHost(const QStringList &above)
{
    static const QStringList commandWords{QStringLiteral("sudo"), QStringLiteral("su")};
    for (int i = 0; i < std::min<qsizetype>(above.size(), 3); ++i) {
        const QStringList words = wordsOf(above[i]);
        if (reachesFrom(words, 0)) return true;
        // The nearest sudo or su line is what asks; older lines no longer matter.
        for (const QString &w : words)
            if (commandWords.contains(baseName(w))) return false;
    }
    return false;
}

bool commandReachesAnotherHost(const QString &line)
{
    static const QRegularExpression pieces(QStringLiteral(R"(\|\||&&|;|\||&|\r|\n)"));
    static const QStringList leading{QStringLiteral("sudo"), QStringLiteral("doas"),   QStringLiteral("command"),
                                     QStringLiteral("exec"), QStringLiteral("nohup"),  QStringLiteral("time"),
                                     QStringLiteral("env"),  QStringLiteral("builtin")};
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    static const QStringList logins{QStringLiteral("ssh"),    QStringLiteral("autossh"),     QStringLiteral("sshpass"),
                                    QStringLiteral("mosh"),   QStringLiteral("mosh-client"), QStringLiteral("telnet"),
                                    QStringLiteral("rlogin"), QStringLiteral("rsh"),         QStringLiteral("et"),
                                    QStringLiteral("tsh"),    QStringLiteral("teleport"),    QStringLiteral("kitten"),
                                    QStringLiteral("kitty")};
    static const QStringList tools{QStringLiteral("docker"),  QStringLiteral("podman"),    QStringLiteral("kubectl"),
                                   QStringLiteral("oc"),      QStringLiteral("lxc"),       QStringLiteral("incus"),
                                   QStringLiteral("gcloud"),  QStringLiteral("az"),        QStringLiteral("aws"),
                                   QStringLiteral("vagrant"), QStringLiteral("multipass"), QStringLiteral("gh")};
    static const QStringList entering{QStringLiteral("exec"),          QStringLiteral("ssh"),
                                      QStringLiteral("shell"),         QStringLiteral("run"),
                                      QStringLiteral("start-session"), QStringLiteral("attach")};
    for (const QString &piece : line.split(pieces)) {
        const QStringList words = wordsOf(piece);
        int at = 0;
        while (at < words.size() &&
               (leading.contains(words[at]) || (at > 0 && words[at].startsWith(QLatin1Char('-'))) ||
                assignment.match(words[at]).hasMatch()))
            ++at;
        if (at >= words.size()) continue;
        const QString program = words[at].section(QLatin1Char('/'), -1);
        if (logins.contains(program) && at + 1 < words.size()) return true;
        if (tools.contains(program))
            for (int i = at + 1; i < words.size(); ++i)
                if (entering.contains(words[i])) return true;
    }
    return false;
}

std::optional<QString> promptNow(terminal::TerminalSession &session)
{
    if (session.disposed() || session.state() != terminal::SessionState::connected) return std::nullopt;
    const terminal::TerminalRenderer &r = session.renderer();
    if ((r.modes() & 4u) != 0 || r.scrollOffset() != 0 || r.cursorRow() < 0 || r.cursorRow() >= r.rows())
        return std::nullopt;
    const QString before = r.rowText(r.cursorRow(), 0, r.cursorCol());
    const QString after = r.rowText(r.cursorRow(), r.cursorCol());
    if (!isPasswordPrompt(before, after)) return std::nullopt;
    return QStringLiteral("%1:%2:%3").arg(r.scrollback()).arg(r.cursorRow()).arg(before);
}

PromptLines promptLines(terminal::TerminalSession &session)
{
    const terminal::TerminalRenderer &r = session.renderer();
    PromptLines lines;
    const int row = r.cursorRow();
    if (row < 0 || row >= r.rows()) return lines;
    lines.before = r.rowText(row, 0, r.cursorCol());
    for (int above = row - 1; above >= std::max(row - 3, 0); --above) lines.above << r.rowText(above);
    return lines;
}

} // namespace passwordprompt

bool PasswordTries::refused(const PasswordQuestion &question, const QStringList &above)
{
    const std::optional<PasswordFor> last = std::exchange(_last, std::nullopt);
    if (!last || *last != question.kind || question.kind == PasswordFor::other) return false;
    // Beside the usual wordings, what sudo and PAM really print in German, French and Italian:
    // sudo's "Das hat nicht funktioniert", PAM's "Fehler bei Authentifizierung", "Échec de
    // l’authentification" and "Autenticazione non riuscita".
    static const QRegularExpression refusal(
        QStringLiteral("sorry, try again|authentication failure|incorrect password|wrong password|"
                       "password incorrect|spiacenti|riprovare|errore di autenticazione|désolé|"
                       "échec d.authentification|lo siento|fallo de autenticación|falsches passwort|"
                       "authentifizierungsfehler|das hat nicht funktioniert|fehler bei authentifizierung|"
                       "échec de l.authentification|autenticazione non riuscita"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    for (int i = 0; i < std::min<qsizetype>(above.size(), 3); ++i)
        if (refusal.match(above[i]).hasMatch()) return true;
    return false;
}

} // namespace app
