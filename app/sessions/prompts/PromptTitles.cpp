#include "app/sessions/prompts/PromptTitles.h"

#include "l10n/TextTable.h"

namespace app {

namespace {

constexpr l10n::TextRow promptRows[] = {
    {"asks", "{origin} asks", "{origin} pregunta", "{origin} demande", "{origin} chiede"},
    {"jumpAsks", "Jump host {origin} asks", "El host de salto {origin} pregunta", "L’hôte de rebond {origin} demande",
     "Il jump host {origin} chiede"},
    {"serverText", "Server text: “{name}”", "Texto del servidor: “{name}”", "Texte du serveur : « {name} »",
     "Testo del server: “{name}”"},
};

const l10n::TextTable &promptTexts()
{
    static const l10n::TextTable table(promptRows);
    return table;
}

} // namespace

QString promptTitle(const QString &language, const QString &fallback, const QString &origin, bool viaJump)
{
    if (origin.isEmpty()) return fallback;
    return promptTexts().text(l10n::TextTable::languageOfTag(language),
                              viaJump ? QStringLiteral("jumpAsks") : QStringLiteral("asks"),
                              {{QStringLiteral("origin"), origin}});
}

QString promptServerText(const QString &language, const QString &name)
{
    if (name.trimmed().isEmpty()) return QString();
    return promptTexts().text(l10n::TextTable::languageOfTag(language), QStringLiteral("serverText"),
                              {{QStringLiteral("name"), name}});
}

} // namespace app
