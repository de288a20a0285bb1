#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

namespace {

const l10n::TextRow otherRows[] = {
    {"open", "Open the sample folder", "Abrir la carpeta de ejemplo", "Ouvrir le dossier d’exemple",
     "Apri la cartella di esempio"},
    // The card's struct of texts has it too.
    {"opens", "It opens the sample folder %1.", "Abre la carpeta de ejemplo %1.", "Il ouvre le dossier d’exemple %1.",
     "Apre la cartella di esempio %1."},
    l10n::rowOf("shared", l10n::shared::sampleShared),
    l10n::rowOf("gone", l10n::shared::sampleGone),
};

} // namespace
