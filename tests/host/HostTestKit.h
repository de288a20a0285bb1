#pragma once

// The app's side of the host's channels for tests: a paired messenger, calls that wait for
// their answer, and a recorder of the events the host sends.

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "tests/support/AwaitTask.h"

#include <QVariant>

#include <functional>
#include <optional>

namespace host_test {

struct Event {
    QString method;
    QVariant arguments;
};

class AppEnd {
public:
    AppEnd() { channels::BinaryMessenger::pair(host, app); }

    QVariant call(const QString &channel, const QString &method, const QVariant &arguments = {})
    {
        return testing_support::awaitTask(channels::MethodChannel(&app, channel).invokeMethod(method, arguments));
    }
    // The error code of a call that must fail; "not implemented" for a missing method.
    QString failure(const QString &channel, const QString &method, const QVariant &arguments = {})
    {
        try {
            call(channel, method, arguments);
        } catch (const channels::PlatformException &e) {
            return e.code();
        } catch (const channels::MissingPluginException &) {
            return QStringLiteral("not implemented");
        }
        return QStringLiteral("answered");
    }
    // Records what the host sends on `channel`; `reply` gives the answer to each event.
    void listen(const QString &channel, std::function<QVariant(const Event &)> reply = {})
    {
        channels::MethodChannel(&app, channel)
            .setMethodCallHandler([this, reply](const channels::MethodCall &call, channels::MethodResult result) {
                const Event event{call.method, call.arguments};
                events.append(event);
                result.success(reply ? reply(event) : QVariant());
            });
    }
    bool waitForEvents(qsizetype count)
    {
        return testing_support::spinUntil([&] { return events.size() >= count; });
    }

    channels::BinaryMessenger host;
    channels::BinaryMessenger app;
    QList<Event> events;
};

} // namespace host_test
