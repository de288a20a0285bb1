#pragma once

#include "terminal/InputGuard.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// Links in the terminal: the core says which link covers a cell; these functions tell web links
// from file links, find the host a link's visible text names, and ask before opening a link
// whose text names another host than the one it leads to.
namespace terminal {

// "http" or "https" (any case) with a host.
bool isWebLink(const QString &text);

// The local path of a "file://[host]/path" link, percent-decoded; nothing for other links, for
// paths that do not decode, and for paths holding NUL, CR or LF.
std::optional<QString> fileLinkPath(const QString &text);

// The dotted host name a text shows (with or without a scheme), in its plain form.
std::optional<QString> shownHost(const QString &text);

// Lower case, without one trailing "." and a leading "www.".
QString plainHost(const QString &host);

// The text names a host, and the link leads elsewhere (or to no host at all).
bool linkTextMisleads(const QString &shown, const QString &link);

// The confirmation's texts: title, detail with {shown}, and the button.
struct LinkTexts {
    QString title = QStringLiteral("Open this link?");
    QString detail = QStringLiteral("The text shows {shown}, but the link opens the address above.");
    QString open = QStringLiteral("Open");
};

// Opens the link, first asking through the hook when its text misleads; without a hook a
// misleading link is not opened.
QCoro::Task<void> openTerminalWebLink(QString link, QString shown, InputGuard::ConfirmHook hook, LinkTexts texts,
                                      std::function<void(const QString &)> openInBrowser);

} // namespace terminal
