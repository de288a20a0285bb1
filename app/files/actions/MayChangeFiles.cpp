#include "app/files/actions/FileListActions.h"

#include <QRegularExpression>
#include <QSet>

namespace files {

namespace {

const QSet<QString> &readOnlyPrograms()
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *n :
             {"ls",      "ll",       "la",        "l",         "dir",        "tree",     "cat",      "bat",
              "less",    "more",     "head",      "tail",      "pwd",        "cd",       "pushd",    "popd",
              "echo",    "printf",   "clear",     "reset",     "history",    "man",      "help",     "which",
              "type",    "whereis",  "whoami",    "id",        "groups",     "date",     "cal",      "uptime",
              "df",      "du",       "free",      "ps",        "pgrep",      "top",      "htop",     "stat",
              "file",    "wc",       "diff",      "cmp",       "grep",       "egrep",    "fgrep",    "rg",
              "ag",      "find",     "locate",    "env",       "printenv",   "uname",    "hostname", "exit",
              "logout",  "alias",    "jobs",      "sleep",     "true",       "false",    "ping",     "dig",
              "host",    "nslookup", "ip",        "ifconfig",  "ss",         "netstat",  "w",        "who",
              "last",    "lsof",     "sha256sum", "md5sum",    "sha1sum",    "readlink", "realpath", "basename",
              "dirname", "test",     "[",         "systemctl", "journalctl", "watch",    "nproc",    "lscpu",
              "lsblk",   "mount"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names;
}

const QSet<QString> &gitReads()
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *n : {"status", "log", "diff", "show", "blame", "remote", "config", "describe", "shortlog",
                              "reflog", "ls-files", "grep", "rev-parse", "help"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names;
}

bool wrapper(const QString &word)
{
    return word == QLatin1String("sudo") || word == QLatin1String("command") || word == QLatin1String("builtin") ||
        word == QLatin1String("time") || word.contains(QLatin1Char('='));
}

} // namespace

bool mayChangeFiles(const std::optional<QString> &command)
{
    const QString text = command.value_or(QString()).trimmed();
    if (text.isEmpty()) return true;
    if (text.contains(QLatin1Char('>'))) return true;
    static const QRegularExpression separators(QStringLiteral("&&|\\|\\||;|\\||&|\\n"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &piece : text.split(separators)) {
        QStringList words = piece.trimmed().split(blanks, Qt::SkipEmptyParts);
        while (!words.isEmpty() && wrapper(words.front())) words.removeFirst();
        if (words.isEmpty()) continue;
        const QString program = words.front().mid(words.front().lastIndexOf(QLatin1Char('/')) + 1);
        if (program == QLatin1String("find")) {
            for (const QString &w : std::as_const(words))
                if (w == QLatin1String("-delete") || w == QLatin1String("-exec") || w == QLatin1String("-execdir") ||
                    w == QLatin1String("-ok") || w == QLatin1String("-okdir") || w == QLatin1String("-fprint") ||
                    w == QLatin1String("-fprintf") || w == QLatin1String("-fls"))
                    return true;
        }
        if (program == QLatin1String("git")) {
            if (words.size() >= 2 && !gitReads().contains(words.at(1))) return true;
            continue;
        }
        if (!readOnlyPrograms().contains(program)) return true;
    }
    return false;
}

} // namespace files
