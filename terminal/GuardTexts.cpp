#include "terminal/GuardTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <array>

namespace terminal {

namespace {

// clang-format off
constexpr l10n::TextRow guardRows[] = {
    l10n::rowOf("runQuestion", l10n::shared::runOnProduction),
    {"runButton", "Run it", "Ejecutar", "Exécuter", "Esegui"},
    {"pasteQuestion", "Paste this?", "¿Pegar este texto?", "Coller ce texte\u00A0?", "Incollare questo testo?"},
    {"pasteButton", "Paste", "Pegar", "Coller", "Incolla"},
    {"hiddenCharacters", "Hidden characters will be removed.", "Los caracteres ocultos se eliminarán.", "Les caractères cachés seront supprimés.", "I caratteri nascosti saranno rimossi."},
    {"locationPrefix", "On ", "En ", "Sur ", "Su "},
    {"notSent", "Not sent", "No enviado", "Non envoyé", "Non inviato"},
};
// clang-format on

GuardTexts filledGuardTexts(const QString &language)
{
    static const l10n::TextTable table(guardRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    GuardTexts t;
    t.runQuestion = text("runQuestion");
    t.runButton = text("runButton");
    t.pasteQuestion = text("pasteQuestion");
    t.pasteButton = text("pasteButton");
    t.hiddenCharacters = text("hiddenCharacters");
    t.locationPrefix = text("locationPrefix");
    t.notSent = text("notSent");
    return t;
}

} // namespace

const GuardTexts &GuardTexts::of(const QString &language)
{
    static const std::array<GuardTexts, 4> all = {
        filledGuardTexts(QStringLiteral("en")), filledGuardTexts(QStringLiteral("es")),
        filledGuardTexts(QStringLiteral("fr")), filledGuardTexts(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

} // namespace terminal
