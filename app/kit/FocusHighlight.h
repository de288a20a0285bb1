#pragma once

namespace kit {

// Whether focus rings show: after the keyboard was last used, not after the pointer, as desktop
// toolkits do. Controls ask it when painting; the first call starts watching input.
bool focusHighlightShown();

} // namespace kit
