#include "data/Labels.h"

#include "data/vault/VaultEnums.h"
#include "l10n/gen/Texts.h"

namespace l10n {

QString sessionNameIn(const AppLocalizations &texts, const QString &sessionName)
{
    return sessionName == QLatin1String("Local Terminal") ? texts.localTerminal() : sessionName;
}

QString environmentLabelIn(vault::Environment environment, const AppLocalizations &texts)
{
    switch (environment) {
    case vault::Environment::production:
        return texts.environmentProduction();
    case vault::Environment::staging:
        return texts.environmentStaging();
    case vault::Environment::development:
        return texts.environmentDevelopment();
    case vault::Environment::none:
        break;
    }
    return texts.environmentNone();
}

QString serversImportedSkipped(const AppLocalizations &texts, qint64 imported, qint64 skipped)
{
    return texts.serversImported(imported) + QStringLiteral(", ") + texts.linesSkipped(skipped);
}

QString containersCount(const AppLocalizations &texts, qint64 running, qint64 stopped)
{
    return texts.containersRunning(running) + QStringLiteral(", ") + texts.containersStopped(stopped);
}

} // namespace l10n
