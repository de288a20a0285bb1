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

} // namespace mobile::files
