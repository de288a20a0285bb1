#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace mobile::term {

class TerminalPage;

// The entries of the session menu and the more menu; the sheets give back the chosen one's id.
enum class SessionCommand {
    shareStop,
    shareCopy,
    shareManage,
    agent,
    reconnect,
    keep,
    search,
    suggestions,
    share,
    more,
    rename,
    tmuxWindow,
    saveWorkgroup,
    broadcast,
    typingAll,
    record,
    hide,
    hideAlways,
    prevPrompt,
    nextPrompt,
    lastCommand,
    shellIntegration,
    importHistory,
    details,
};

// The phone terminal page's "More" menus: the session menu (reconnect, keep the session, search,
// suggestions, share, more) and the more menu (rename, a new tmux window, several sessions,
// recording and hiding sensitive data, the shell's prompts and sheets). Each reads the tab afresh
// when it opens and acts only while the page is still shown.
QCoro::Task<void> showSessionMenu(TerminalPage &page);
QCoro::Task<void> showMoreMenu(TerminalPage &page);
// The suggestion strip's menu: "Hide for this session" turns the pane's suggestions off for this
// session only.
QCoro::Task<void> showStripMenu(TerminalPage &page);
// Runs a chosen entry.
QCoro::Task<void> runSessionEntry(TerminalPage &page, SessionCommand command);

} // namespace mobile::term
