#include "assist/ModelText.h"

#include "data/vault/ServerOs.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <QStringList>

namespace assist::model {

bool isHidden(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

bool hasHidden(const QString &text)
{
    for (char32_t c : text.toUcs4())
        if (isHidden(c)) return true;
    return false;
}

std::optional<CommandSuggestion> parseModelItem(const QString &command, const QString &explanation)
{
    const QString c = command.trimmed();
    const QString e = explanation.trimmed();
    if (c.isEmpty() || c.size() > maxCommand || e.isEmpty() || e.size() > maxExplanation) return std::nullopt;
    if (hasHidden(command) || hasHidden(explanation)) return std::nullopt;
    for (const char *lead : {"```", "`", "$ ", "# ", "> "})
        if (c.startsWith(QLatin1String(lead))) return std::nullopt;
    return CommandSuggestion{c, e, SuggestionSource::model, std::nullopt, std::nullopt, Verification::checked};
}

std::optional<std::vector<CommandSuggestion>> parseModelOutput(const QString &text)
{
    const nlohmann::json answer = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || answer.size() != 1 || !answer.contains("suggestions"))
        return std::nullopt;
    const auto &list = answer["suggestions"];
    if (!list.is_array() || list.empty() || list.size() > size_t(maxItems)) return std::nullopt;
    std::vector<CommandSuggestion> out;
    QSet<QString> seen;
    for (const auto &entry : list) {
        if (!entry.is_object() || entry.size() != 2 || !entry.contains("command") || !entry.contains("explanation"))
            return std::nullopt;
        if (!entry["command"].is_string() || !entry["explanation"].is_string()) return std::nullopt;
        auto item = parseModelItem(QString::fromStdString(entry["command"].get<std::string>()),
                                   QString::fromStdString(entry["explanation"].get<std::string>()));
        if (!item || seen.contains(item->command)) return std::nullopt;
        seen.insert(item->command);
        out.push_back(std::move(*item));
    }
    return out;
}

QString languageName(const QString &code)
{
    if (code == QLatin1String("it")) return QStringLiteral("Italian");
    if (code == QLatin1String("fr")) return QStringLiteral("French");
    if (code == QLatin1String("es")) return QStringLiteral("Spanish");
    return QStringLiteral("English");
}

namespace {

QString familyName(const QString &family)
{
    if (family == QLatin1String("linux")) return QStringLiteral("Linux");
    if (family == QLatin1String("macos")) return QStringLiteral("macOS");
    if (family == QLatin1String("windows")) return QStringLiteral("Windows");
    if (family == QLatin1String("freebsd") || family == QLatin1String("openbsd") || family == QLatin1String("netbsd"))
        return QStringLiteral("BSD");
    return QStringLiteral("Unix");
}

} // namespace

QString describeSystem(const std::optional<vault::ServerOs> &os)
{
    if (!os) return QStringLiteral("an unknown Unix-like system, probably Linux, with a POSIX shell");
    QStringList parts;
    QString first = os->displayName();
    const QString family = familyName(os->family);
    if (!first.toLower().contains(family.toLower())) first += QStringLiteral(" (") + family + QLatin1Char(')');
    parts << first;
    if (!os->shell.isEmpty()) parts << QStringLiteral("shell ") + os->shell;
    if (!os->pm.isEmpty()) parts << QStringLiteral("package manager ") + os->pm;
    return parts.join(QStringLiteral(", "));
}

QString buildInstructions(const QString &language, const std::optional<vault::ServerOs> &os)
{
    QString shell;
    if (os && os->family == QLatin1String("windows"))
        shell = os->shell == QLatin1String("cmd") ? QStringLiteral("Commands run in cmd.exe.")
                                                  : QStringLiteral("Commands run in PowerShell.");
    else
        shell = QStringLiteral("Commands run in ") +
            (os && !os->shell.isEmpty() ? os->shell : QStringLiteral("a POSIX shell")) + QLatin1Char('.');
    return QStringList{
        QStringLiteral("You suggest terminal commands for ") + describeSystem(os) + QStringLiteral(". ") + shell,
        QStringLiteral("The person reads and edits a command before running it. You never run anything."),
        QStringLiteral("Give up to 4 different commands that do what the request asks on this system, best first."),
        QStringLiteral("Each command is one line: no prompt sign, backticks or comments. Values to fill in are "
                       "placeholders like <file>."),
        QStringLiteral("Each explanation is one short sentence in ") + languageName(language) + QLatin1Char('.'),
        QStringLiteral("Prefer simple, common commands that come with the system. The reference commands show correct "
                       "syntax: use one only when it does what the request asks."),
        QStringLiteral("Use only options you are sure exist on this system. When the options of a command are listed, "
                       "use no other option with it: a command with an option that does not exist is thrown away."),
        QStringLiteral("Only suggest commands that delete data, change permissions, stop services or restart the "
                       "system when the request asks for that.")}
        .join(QLatin1Char('\n'));
}

std::pair<QString, QString> buildPrompt(const std::vector<TldrExample> &hits, const QString &language,
                                        const std::vector<std::pair<QString, QString>> &options,
                                        const std::optional<vault::ServerOs> &os, const QString &request)
{
    QStringList sections;
    QStringList reference;
    for (size_t i = 0; i < hits.size() && i < 3; ++i) {
        QString description = hits[i].description;
        if (description.size() > 100) description = description.left(100) + QStringLiteral("...");
        reference << QStringLiteral("- ") + description + QStringLiteral(": ") + hits[i].command.left(120);
    }
    if (!reference.isEmpty())
        sections << QStringLiteral("Reference commands for this system:\n") + reference.join(QLatin1Char('\n'));
    QStringList described;
    for (size_t i = 0; i < options.size() && i < 3; ++i)
        described << QStringLiteral("- ") + options[i].first + QStringLiteral(": ") + options[i].second;
    if (!described.isEmpty())
        sections << QStringLiteral("All the options of these commands on this system:\n") +
                described.join(QLatin1Char('\n'));
    sections << QStringLiteral("Request: ") + request.trimmed().left(500);
    return {buildInstructions(language, os), sections.join(QStringLiteral("\n\n"))};
}

} // namespace assist::model
