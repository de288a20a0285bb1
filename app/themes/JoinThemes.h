#pragma once

namespace themes {

// The user's terminal themes: each open vault's controller follows them, and a stored theme that
// is none of the built-in ones is applied once it exists.
void joinThemes();

} // namespace themes
