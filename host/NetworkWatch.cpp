#include "host/NetworkWatch.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QStringList>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host {

NetworkWatch::NetworkWatch(QObject *parent) : QObject(parent)
{
    _socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (_socket < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(_socket);
        _socket = -1;
        return;
    }
    _notifier = new QSocketNotifier(_socket, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &NetworkWatch::readSocket);
    // The status of a backend that knows more (NetworkManager) changes the signature too.
    if (QNetworkInformation::loadDefaultBackend())
        if (QNetworkInformation *information = QNetworkInformation::instance())
            connect(information, &QNetworkInformation::reachabilityChanged, this,
                    [this] { Q_EMIT pathChanged(signature()); });
}

NetworkWatch::~NetworkWatch()
{
    delete _notifier;
    if (_socket >= 0) ::close(_socket);
}

void NetworkWatch::readSocket()
{
    // The messages only say that something changed; the interfaces are read afresh once the
    // socket is drained, so a burst of them makes one signature.
    char buffer[8192];
    while (::recv(_socket, buffer, sizeof buffer, 0) > 0) { }
    Q_EMIT pathChanged(signature());
}

QString NetworkWatch::signature()
{
    QStringList names;
    bool beyondLoopback = false;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)) continue;
        names.append(interface.name());
        if (!flags.testFlag(QNetworkInterface::IsLoopBack)) beyondLoopback = true;
    }
    QString status = beyondLoopback ? QStringLiteral("satisfied") : QStringLiteral("unsatisfied");
    if (QNetworkInformation *information = QNetworkInformation::instance())
        if (information->reachability() != QNetworkInformation::Reachability::Unknown)
            status = QString::number(int(information->reachability()));
    return status + QLatin1Char('|') + names.join(QLatin1Char(','));
}

} // namespace host
