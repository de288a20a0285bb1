#include "app/sample/SampleTexts.h"

namespace {

const l10n::TextRow rows[] = {
    {"greet", "Hello {name}", "Hola {name}", "Bonjour {nom}", "Ciao {name}"},
    {"bye", "Goodbye", "Adiós", "Au revoir", ""},
    {"bye", "Goodbye", "Adiós", "Au revoir", "Arrivederci"},
};

} // namespace
