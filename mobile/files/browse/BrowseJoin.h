#pragma once

#include "mobile/files/browse/BrowseSession.h"

class QObject;
class QString;
class QWidget;

namespace mobile::files {

// Joins the file browser to the servers page's "Files" of a host. Called once by the composition
// root.
void joinBrowseScreens();

// The phone shell's folder hook: the split pane's folder pane while the pane holds the session,
// else (the window stopped being split) the session's root page as a page of its own, where the
// pane left it. `title` is the back title the pane was opened with.
QWidget *shellFolder(BrowseServices services, QObject *session, const QString &title);

// While the phone shell lives, a file link in a terminal opens the host's files over it, at the
// link's folder with the linked file ready for editing.
void openFileLinksOver(QWidget *phoneShell, BrowseServices services);

} // namespace mobile::files
