#pragma once

#include <QString>

#include <optional>

// The five steps of a connection shown as a progress line, the kind of a failure, where it
// stopped, and the help page that explains it. The core reports its stages and errors as the
// English texts these functions match, whatever the interface language.
namespace terminal {

enum class ConnectStep { find, connect, verify, login, open };
enum class ConnectProblem { refused, timeout, notFound, hostKey, login, network, moshMissing, other };

QString toString(ConnectStep step);
QString toString(ConnectProblem problem);

namespace connect_steps {

std::optional<ConnectStep> stepOfStage(const QString &stage);
ConnectProblem problemOf(const QString &error);
ConnectStep stoppedAt(const QString &lastStage, ConnectProblem problem);
// Whether a login failure is about a key: the error says so, or the identity has a key and no
// password.
bool loginByKey(const QString &error, bool hasKey, bool hasPassword);
// "/docs/troubleshooting/" and the page's slug with "/", or the bare folder without one.
QString connectHelpPath(ConnectProblem problem, const QString &error, ConnectStep step, bool byKey = false);

// The product's web site, a setting; QUORVANE_SITE overrides the built-in address.
QString siteAddress();
void setSiteAddress(const QString &address);
// The site, "/" and the language unless English, then the path.
QString helpUrl(const QString &language, const QString &path);
QString serverKeyHelpUrl(const QString &language);

} // namespace connect_steps
} // namespace terminal
