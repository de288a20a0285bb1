#include "l10n/TransferTexts.h"
#include "l10n/gen/Shared.h"

#include <QStringList>

namespace files {

namespace {

const l10n::TextRow rows[] = {
    l10n::rowOf("locked", l10n::shared::locked),
    l10n::rowOf("conflictTitle", l10n::shared::fileExists),
    {"applyToAll", "Apply to all", "Aplicar a todos", "Appliquer à tous", "Applica a tutti"},
    {"stop", "Stop", "Detener", "Arrêter", "Interrompi"},
    {"skip", "Skip", "Omitir", "Ignorer", "Salta"},
    {"keepBoth", "Keep both", "Conservar ambos", "Garder les deux", "Mantieni entrambi"},
    {"replace", "Replace", "Reemplazar", "Remplacer", "Sostituisci"},
    {"cancel", "Cancel", "Cancelar", "Annuler", "Annulla"},
    {"close", "Close", "Cerrar", "Fermer", "Chiudi"},
    l10n::rowOf("permissionsFor", l10n::shared::permissionsFor),
};

} // namespace

const l10n::TextTable &TransferTexts::table()
{
    static const l10n::TextTable table{rows};
    return table;
}

TransferTexts::TransferTexts(const QString &language) : _language(l10n::TextTable::languageOfTag(language)) { }

QString TransferTexts::t(const char *key, l10n::TextTable::Pairs values) const
{
    return table().text(_language, QString::fromUtf8(key), values);
}

QString TransferTexts::permissionsTitle(const QStringList &names) const
{
    if (names.size() == 1) return names.front();
    return t("permissionsFor", {{QStringLiteral("n"), QString::number(names.size())}});
}

} // namespace files
