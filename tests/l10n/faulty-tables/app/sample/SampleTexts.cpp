#include "app/sample/SampleTexts.h"

namespace {

const l10n::TextRow rows[] = {
    {"greet", "Hello {name}", "Hola {name}", "Bonjour {nom}", "Ciao {name}"},
    {"bye", "Goodbye", "Adiós", "Au revoir", ""},
    {"bye", "Goodbye", "Adiós", "Au revoir", "Arrivederci"},
    // Written out again in SampleOtherTexts.cpp and in the sample's text sources.
    {"open", "Open the sample folder", "Abrir la carpeta de ejemplo", "Ouvrir le dossier d’exemple",
     "Apri la cartella di esempio"},
    // Shown from the shared table, as SampleOtherTexts.cpp does too.
    l10n::rowOf("shared", l10n::shared::sampleShared),
};

} // namespace
