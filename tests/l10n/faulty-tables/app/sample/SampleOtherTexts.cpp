#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace {

const l10n::TextRow otherRows[] = {
    {"open", "Open the sample folder", "Abrir la carpeta de ejemplo", "Ouvrir le dossier d’exemple",
     "Apri la cartella di esempio"},
    l10n::rowOf("shared", l10n::shared::sampleShared),
    l10n::rowOf("gone", l10n::shared::sampleGone),
};

} // namespace
