#include "app/sessions/SessionQueries.h"

#include "core_api/modules/Protect.h"
#include "core_api/modules/Terminal.h"

namespace app {

std::optional<wire::ConnectionDetails> SessionQueries::connectionDetails(uint64_t session)
{
    return core::terminal::connectionDetails(session);
}

bool SessionQueries::search(uint64_t session, const QString &query, bool forward)
{
    return core::terminal::terminalSearch(session, query.toStdString(), forward);
}

void SessionQueries::clearSearch(uint64_t session) { core::terminal::terminalSearchClear(session); }

std::optional<wire::Warning> SessionQueries::commandWarning(const QString &command)
{
    return core::protect::checkCommand(command.toStdString());
}

std::optional<wire::Warning> SessionQueries::commandWarningFor(uint64_t session, const QString &command)
{
    return core::protect::checkCommandFor(session, command.toStdString());
}

} // namespace app
