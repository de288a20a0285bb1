#pragma once

#include <QString>

namespace vault {
class Host;
enum class Environment;
} // namespace vault

namespace l10n {

class AppLocalizations;

// The stored default session name "Local Terminal" in the texts' language; other names as they are.
QString sessionNameIn(const AppLocalizations &texts, const QString &sessionName);
// The host's title (label, else address), or "New server" in the texts' language when it has
// neither, also for a serial host.
QString hostTitleIn(const vault::Host &host, const AppLocalizations &texts);
QString environmentLabelIn(vault::Environment environment, const AppLocalizations &texts);

// "3 servers imported, 1 line skipped" and "2 running, 0 stopped" in the texts' language.
QString serversImportedSkipped(const AppLocalizations &texts, qint64 imported, qint64 skipped);
QString containersCount(const AppLocalizations &texts, qint64 running, qint64 stopped);

} // namespace l10n
