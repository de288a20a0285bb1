#include "app/enrolment/OwnerCheckHost.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "core_api/modules/Team.h"

#include <QPointer>

namespace enrolment {

namespace {

// The messenger goes with the host's window; a guarded pointer never reaches a gone one.
QPointer<channels::BinaryMessenger> &ownerMessenger()
{
    static QPointer<channels::BinaryMessenger> held;
    return held;
}

} // namespace

void OwnerCheckHost::setMessenger(channels::BinaryMessenger *value) { ownerMessenger() = value; }

OwnerAsk OwnerCheckHost::ask(AskPassword askPassword)
{
    return [askPassword](QString reason, QString) -> QCoro::Task<OwnerCheck> {
        const AskPassword prompt = askPassword;
        QString answer = QStringLiteral("unavailable");
        if (channels::BinaryMessenger *host = ownerMessenger().data()) {
            try {
                channels::MethodChannel channel(host, QStringLiteral("quorvane/applock"));
                const QVariantMap arguments{{QStringLiteral("reason"), reason}};
                const QString method = QStringLiteral("ownerCheck");
                const QVariant reply = co_await channel.invokeMethod(method, arguments);
                answer = reply.toString();
            } catch (const std::exception &) {
                answer = QStringLiteral("unavailable");
            }
        }
        if (answer == QLatin1String("ok")) co_return OwnerCheck::ok;
        if (answer == QLatin1String("cancelled")) co_return OwnerCheck::cancelled;
        // No polkit agent: the vault password stands in for the owner's.
        if (!prompt) co_return OwnerCheck::unavailable;
        const std::optional<QString> typed = co_await prompt(reason);
        if (!typed || typed->isEmpty()) co_return OwnerCheck::cancelled;
        const std::string password = typed->toStdString();
        bool opens = false;
        try {
            opens = co_await core::team::vaultVerifyPassword(password);
        } catch (const std::exception &) {
            opens = false;
        }
        co_return opens ? OwnerCheck::ok : OwnerCheck::cancelled;
    };
}

} // namespace enrolment
