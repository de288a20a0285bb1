#include "app/keys/service/KeyExport.h"

#include "app/connections/tools/ToolConnection.h"
#include "data/vault/Host.h"

#include "core_api/modules/Tools.h"

#include <exception>

namespace keys {

QCoro::Task<bool> exportKey(app::ToolConnections &tools, QString publicKey, std::shared_ptr<vault::Host> host)
{
    auto opening = app::openToolConnection(tools, host, std::nullopt);
    std::shared_ptr<app::ToolConnection> connection = co_await std::move(opening);
    std::string answer;
    std::exception_ptr failure;
    try {
        auto exporting = core::tools::keyExport(connection->id(), publicKey.toStdString());
        answer = co_await std::move(exporting);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto closing = connection->close();
        co_await std::move(closing);
    } catch (const std::exception &) {
        // The export's own outcome is what the user asked about; a connection that failed to
        // close has gone already.
    }
    if (failure) std::rethrow_exception(failure);
    co_return answer == "Added";
}

} // namespace keys
