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
QString environmentLabelIn(vault::Environment environment, const AppLocalizations &texts);

// "3 servers imported, 1 line skipped" and "2 running, 0 stopped" in the texts' language.
QString serversImportedSkipped(const AppLocalizations &texts, qint64 imported, qint64 skipped);
QString containersCount(const AppLocalizations &texts, qint64 running, qint64 stopped);

} // namespace l10n
