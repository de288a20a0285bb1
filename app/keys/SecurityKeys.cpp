#include "app/keys/SecurityKeys.h"

#include "core_api/modules/SecurityKey.h"

#include <algorithm>

namespace keys {

namespace {

QCoro::Task<wire::SecurityKeyOutcome> createThroughCore(SecurityKeyRequest request, std::optional<QString> pin)
{
    const std::string label = request.label.toStdString();
    const std::string application = request.application.toStdString();
    const std::string algorithm = request.algorithm.toStdString();
    std::optional<std::string> typed;
    if (pin) typed = pin->toStdString();
    auto creating = core::security_key::securityKeyCreate(label, application, algorithm, request.verifyRequired,
                                                          request.resident, typed);
    if (typed) std::fill(typed->begin(), typed->end(), '\0');
    wire::SecurityKeyOutcome outcome = co_await std::move(creating);
    co_return outcome;
}

} // namespace

std::function<bool()> SecurityKeys::available = [] { return true; };
std::function<QCoro::Task<wire::SecurityKeyOutcome>(SecurityKeyRequest, std::optional<QString>)> SecurityKeys::create =
    createThroughCore;

bool validSecurityKeyApplication(const QString &application)
{
    return application.startsWith(QLatin1String("ssh:")) &&
        std::none_of(application.begin(), application.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace keys
