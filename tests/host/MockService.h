#pragma once

// A python-dbusmock service on the test's private session bus (the test runs under
// tests/support/keyring/with-keyring.sh, which starts that bus), stopped with the object.

#include "tests/support/AwaitTask.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace host_test {

class MockService {
public:
    // `templateName` is one of dbusmock's templates or a file of tests/host/mocks.
    MockService(const QString &busName, const QString &templateName, const QString &parameters = {}) : _busName(busName)
    {
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                              QStringLiteral("-t"), templateName};
        if (!parameters.isEmpty()) arguments << QStringLiteral("-p") << parameters;
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral("/usr/bin/python3"), arguments);
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        _ready = testing_support::spinUntil([&] {
                     return bus->isServiceRegistered(busName).value() || _process.state() == QProcess::NotRunning;
                 }) &&
            _process.state() == QProcess::Running;
    }
    ~MockService()
    {
        _process.terminate();
        _process.waitForFinished(5000);
    }
    bool ready() const { return _ready; }

    // A call on the mock's control interface (org.freedesktop.DBus.Mock).
    QDBusMessage control(const QString &path, const QString &method, const QVariantList &arguments = {}) const
    {
        auto call = QDBusMessage::createMethodCall(_busName, path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call);
    }
    // The names of the methods called on the object so far, oldest first, with their arguments.
    QList<std::pair<QString, QVariantList>> calls(const QString &path) const;

private:
    QString _busName;
    QProcess _process;
    bool _ready = false;
};

} // namespace host_test
