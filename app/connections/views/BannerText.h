#pragma once

#include <QString>

class QPlainTextEdit;

namespace terminal {
class TerminalSession;
}
namespace vault {
class Host;
}

namespace connections {

// The host's name in the banner texts: its title in the language, else the session's label.
QString bannerHostName(const terminal::TerminalSession &session, const vault::Host *host, const QString &language);

// Sizes a server message's box to its lines as wrapped at its width, up to maxHeight; a message
// that fits shows no scroll bar (which would narrow the lines it was measured at), a longer one
// scrolls within maxHeight.
void fitBannerText(QPlainTextEdit &text, int maxHeight);

} // namespace connections
