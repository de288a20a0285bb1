#pragma once

#include <QString>

namespace terminal {

// Text as a paste sends it: line ends become CR, and in bracketed-paste mode (xterm, mode 2004)
// the text goes between ESC [ 200 ~ and ESC [ 201 ~ with every end sequence inside it removed,
// so pasted text cannot end the paste early and run as typed input.
QString encodePaste(const QString &text, bool bracketed);

// A snippet without its trailing line ends; empty when nothing else is left.
QString snippetText(const QString &text);

} // namespace terminal
