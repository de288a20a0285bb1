#pragma once

#include <QString>
#include <QUrl>

namespace shell {

// Opens an address in the user's browser without waiting; a failure goes unnoticed.
void openInBrowser(const QUrl &url);
// The folder above a "/" path; a drive root ("C:" or "C:/") and a top folder give "/".
QString parentPath(const QString &path);
// The text after the last "/": the whole path without one, empty after a trailing "/".
QString lastPathPart(const QString &path);
// Whether a settings section's "more" part is open (the device setting settingsMore).
bool settingsMoreOpen(const QString &id);

// The maker's site, the only host a download address from an update answer may lead to.
QString makerSiteHost();
// A download address that may be opened: https, to the maker's site, no user or password in it.
bool isTrustedDownload(const QUrl &url);

} // namespace shell
