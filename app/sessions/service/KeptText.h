#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace appdata {
class KeptTexts;
}

namespace app {

class AlertTexts;

// The lead of the tmux-missing panel: the install command follows, or the administrator has to
// install tmux, or no command is known for the server.
QString tmuxMissingLead(const QString &language, bool hasInstallCommand, bool askAdmin);
// The display name of the OS id the server's probe gave, cleaned; empty when it gave none.
QString tmuxMissingOs(const QString &osId);

// What can be done to keep a tab's session; the index is what the menus switch on.
enum class KeepChoice { none = 0, offer = 1, moving = 2, kept = 3, ownTmux = 4 };

// Texts and checks around kept (tmux) sessions that need no state.
namespace kept {

// "just now", "{n} min ago", "{n} h ago", "{n} d ago" (negative counts as 0).
QString agoText(const appdata::KeptTexts &texts, int64_t seconds);
// "59s", "5 min", "1 h 00 min", "1 d 1 h": the same in every language.
QString durationText(int64_t seconds);
// "Debian", "Red Hat Enterprise Linux", … for an OS id; other ids unchanged.
QString osDisplayName(const QString &osId);
// The keep line of the session menus (text, enabled), none for KeepChoice::none.
std::optional<std::pair<QString, bool>> keepMenuLine(const AlertTexts &texts, KeepChoice choice);

// Whether an input line (the text before the cursor on the prompt row) looks like an idle shell
// prompt. A line ending in $ # % > ❯ ➜ is one, except a program's own prompt: REPLs and
// clients (">>>", "mysql>", "sqlite>", "irb(main):001:0>", "postgres=#", "redis 127.0.0.1:6379>")
// and the shell's continuation prompt ">", which are not idle.
bool looksLikeShellPrompt(const QString &line);

// Server output that is to be typed into a terminal (an install command): the text when it holds
// no control, format or bidi characters and is one line; none otherwise, so nothing hidden from
// the user is ever typed for them.
std::optional<QString> typeableText(const QString &serverText);

// The command that ends the tmux session with this exact name: the name is matched exactly by
// tmux ("=" target) and quoted for the shell, so a name the server reported cannot run anything.
QString killSessionCommand(const QString &sessionName);

} // namespace kept

} // namespace app
