#include "app/sessions/service/KeptText.h"

#include "app/sessions/service/AlertTexts.h"
#include "data/ServerText.h"
#include "data/ShellQuote.h"
#include "l10n/KeptTexts.h"

#include <QRegularExpression>

namespace app {

QString tmuxMissingLead(const QString &language, bool hasInstallCommand, bool askAdmin)
{
    if (hasInstallCommand) return appdata::KeptTexts(language).t(QStringLiteral("missingText"));
    if (askAdmin) return AlertTexts(language).t(QStringLiteral("tmuxAskAdmin"));
    return appdata::KeptTexts(language).t(QStringLiteral("missingUnknown"));
}

QString tmuxMissingOs(const QString &osId)
{
    const QString shown = appdata::shownFromServer(osId).trimmed();
    return shown.isEmpty() ? QString() : kept::osDisplayName(shown);
}

namespace kept {

QString agoText(const appdata::KeptTexts &texts, int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    if (seconds < 60) return texts.t(QStringLiteral("justNow"));
    if (seconds < 3600)
        return texts.t(QStringLiteral("minutesAgo"), {{QStringLiteral("n"), QString::number(seconds / 60)}});
    if (seconds >= 86400)
        return texts.t(QStringLiteral("daysAgo"), {{QStringLiteral("n"), QString::number(seconds / 86400)}});
    return texts.t(QStringLiteral("hoursAgo"), {{QStringLiteral("n"), QString::number(seconds / 3600)}});
}

QString durationText(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    if (seconds < 60) return QString::number(seconds) + QStringLiteral("s");
    const int64_t minutes = seconds / 60;
    if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min");
    const int64_t hours = minutes / 60;
    if (hours < 24) return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 d %2 h").arg(hours / 24).arg(hours % 24);
}

QString osDisplayName(const QString &osId)
{
    static const QHash<QString, QString> names{{QStringLiteral("debian"), QStringLiteral("Debian")},
                                               {QStringLiteral("ubuntu"), QStringLiteral("Ubuntu")},
                                               {QStringLiteral("fedora"), QStringLiteral("Fedora")},
                                               {QStringLiteral("rhel"), QStringLiteral("Red Hat Enterprise Linux")},
                                               {QStringLiteral("centos"), QStringLiteral("CentOS")},
                                               {QStringLiteral("rocky"), QStringLiteral("Rocky Linux")},
                                               {QStringLiteral("almalinux"), QStringLiteral("AlmaLinux")},
                                               {QStringLiteral("amzn"), QStringLiteral("Amazon Linux")},
                                               {QStringLiteral("alpine"), QStringLiteral("Alpine Linux")},
                                               {QStringLiteral("arch"), QStringLiteral("Arch Linux")},
                                               {QStringLiteral("manjaro"), QStringLiteral("Manjaro")},
                                               {QStringLiteral("sles"), QStringLiteral("SUSE Linux Enterprise")},
                                               {QStringLiteral("darwin"), QStringLiteral("macOS")},
                                               {QStringLiteral("freebsd"), QStringLiteral("FreeBSD")}};
    const QString id = osId.toLower();
    if (const auto name = names.constFind(id); name != names.constEnd()) return *name;
    if (id.startsWith(QLatin1String("opensuse"))) return QStringLiteral("openSUSE");
    return osId;
}

std::optional<std::pair<QString, bool>> keepMenuLine(const AlertTexts &texts, KeepChoice choice)
{
    switch (choice) {
    case KeepChoice::none:
        return std::nullopt;
    case KeepChoice::offer:
        return std::pair{texts.t(QStringLiteral("keepThis")), true};
    case KeepChoice::moving:
        return std::pair{texts.t(QStringLiteral("keeping")), false};
    case KeepChoice::kept:
        return std::pair{texts.t(QStringLiteral("keptShort")), false};
    case KeepChoice::ownTmux:
        return std::pair{texts.t(QStringLiteral("ownTmuxShort")), false};
    }
    return std::nullopt;
}

bool looksLikeShellPrompt(const QString &line)
{
    QString text = line;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    static const QRegularExpression promptEnd(QStringLiteral("[$#%>❯➜]$"));
    if (!promptEnd.match(text).hasMatch()) return false;
    const QString word = text.section(QRegularExpression(QStringLiteral("\\s+")), -1);
    // psql: "postgres=#", "db=>", "db-#", "db(#": a client, also when it ends in # or >.
    static const QRegularExpression sqlClient(QStringLiteral(R"(^\S*[=\-(\^'"][#>]$)"));
    if (sqlClient.match(word).hasMatch()) return false;
    if (word.endsWith(QLatin1Char('>'))) {
        // Shells that end their prompt in > show a folder or a login before it (fish "~/src>",
        // "user@host ~>"); a bare word, > alone or >>> is a program's prompt or a continuation.
        static const QRegularExpression shellish(QStringLiteral(R"([~/\\@$])"));
        if (!shellish.match(word.chopped(1)).hasMatch()) return false;
    }
    return true;
}

std::optional<QString> typeableText(const QString &serverText)
{
    const QString text = serverText.trimmed();
    if (text.isEmpty()) return std::nullopt;
    for (const char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || category == QChar::Other_Surrogate ||
            category == QChar::Other_NotAssigned)
            return std::nullopt;
    }
    return text;
}

QString killSessionCommand(const QString &sessionName)
{
    return QStringLiteral("tmux kill-session -t ") +
        appdata::ShellQuote::quote(QStringLiteral("=") + sessionName, appdata::ShellQuote::Mode::always);
}

} // namespace kept

} // namespace app
