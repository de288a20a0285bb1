#include "host/OwnerCheck.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>

namespace host {

namespace {
using StringMap = QMap<QString, QString>;
// A password prompt waits on the person: a long time-out, but not for ever.
constexpr int kPromptTimeoutMs = 10 * 60 * 1000;
constexpr uint kAllowUserInteraction = 1;
} // namespace

OwnerCheck::OwnerCheck(QDBusConnection bus, QObject *parent) : QObject(parent), _bus(std::move(bus))
{
    qDBusRegisterMetaType<StringMap>();
}

void OwnerCheck::ask(const QString &reason, std::function<void(Outcome)> done)
{
    if (!_bus.isConnected()) return done(Outcome::Unavailable);
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    // The subject is this process by its name on the bus polkit listens on.
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name")
            << QVariantMap{{QStringLiteral("name"), QVariant::fromValue(_bus.baseService())}};
    subject.endStructure();
    // polkit lets only privileged callers replace the action's message, so the reason is the
    // action's own text ("Quorvane needs your password to continue").
    Q_UNUSED(reason);
    const StringMap details;
    message << QVariant::fromValue(subject) << QString::fromLatin1(kAction) << QVariant::fromValue(details)
            << kAllowUserInteraction << QString();
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(message, kPromptTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return done(Outcome::Unavailable);
        const auto result = reply.arguments().constFirst().value<QDBusArgument>();
        bool authorized = false;
        bool challenge = false;
        StringMap resultDetails;
        result.beginStructure();
        result >> authorized >> challenge >> resultDetails;
        result.endStructure();
        done(authorized ? Outcome::Confirmed : Outcome::Refused);
    });
}

} // namespace host
