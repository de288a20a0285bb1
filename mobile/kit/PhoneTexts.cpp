#include "mobile/kit/PhoneTexts.h"

#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QLocale>
#include <QWidget>

#include <array>

namespace mobile {

namespace {

// clang-format off
constexpr l10n::TextRow phoneRows[] = {
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"continueLabel", "Continue", "Continuar", "Continuer", "Continua"},
    {"done", "Done", "Listo", "OK", "Fine"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    {"showMore", "Show more", "Mostrar más", "Afficher plus", "Mostra di più"},
    {"showLess", "Show less", "Mostrar menos", "Afficher moins", "Mostra di meno"},
    l10n::rowOf("oneSettingChanged", l10n::shared::oneSettingChanged),
    {"settingsChanged", " settings changed", " ajustes cambiados", " réglages modifiés", " impostazioni cambiate"},
    {"expandGroup", "Expand group", "Expandir grupo", "Développer le groupe", "Espandi il gruppo"},
    {"collapseGroup", "Collapse group", "Contraer grupo", "Réduire le groupe", "Comprimi il gruppo"},
    {"showMenu", "Show menu", "Mostrar el menú", "Afficher le menu", "Mostra il menu"},
    l10n::rowOf("defaultMoreHint", l10n::shared::moreSummary),
    {"remove", "Remove", "Eliminar", "Supprimer", "Rimuovi"},
};
// clang-format on

PhoneTexts filledPhoneTexts(const QString &language)
{
    static const l10n::TextTable table(phoneRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    PhoneTexts t;
    t.cancel = text("cancel");
    t.continueLabel = text("continueLabel");
    t.done = text("done");
    t.close = text("close");
    t.showMore = text("showMore");
    t.showLess = text("showLess");
    t.oneSettingChanged = text("oneSettingChanged");
    t.settingsChanged = text("settingsChanged");
    t.expandGroup = text("expandGroup");
    t.collapseGroup = text("collapseGroup");
    t.showMenu = text("showMenu");
    t.defaultMoreHint = text("defaultMoreHint");
    t.remove = text("remove");
    return t;
}

} // namespace

const PhoneTexts &PhoneTexts::of(const QString &language)
{
    static const std::array<PhoneTexts, 4> all = {
        filledPhoneTexts(QStringLiteral("en")), filledPhoneTexts(QStringLiteral("es")),
        filledPhoneTexts(QStringLiteral("fr")), filledPhoneTexts(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

const PhoneTexts &PhoneTexts::of(const QWidget *widget)
{
    const QLocale locale = widget ? widget->locale() : QLocale();
    return of(QLocale::languageToCode(locale.language()));
}

QString PhoneTexts::changedCount(int count) const
{
    return count == 1 ? oneSettingChanged : QString::number(count) + settingsChanged;
}

} // namespace mobile
