#pragma once

#include "host/NearbyScan.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace channels {
class BinaryMessenger;
}
class QDBusMessage;

namespace host {

class HostTimers;

// Serves "quorvane/nearby": for a few seconds browses Avahi (org.freedesktop.Avahi over D-Bus)
// for _ssh._tcp and _sftp-ssh._tcp in "local", resolves what it sees to host and port, and
// answers the merged entries.
class NearbyBridge final : public QObject {
    Q_OBJECT
public:
    NearbyBridge(QDBusConnection systemBus, HostTimers &timers, QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);
    void scan(double seconds, NearbyScan::Completion done);
    // The length of a scan asked for by a call's arguments: 4 unless a number is given, that
    // number kept within 1 to 15, and not a number taken as 1.
    static double scanSeconds(const QVariant &arguments);

Q_SIGNALS:
    // One announcement's resolution answered, taken or not.
    void resolutionDone();

private Q_SLOTS:
    void itemNew(const QDBusMessage &message);

private:
    void stopEverything();
    void browse(const QString &type);

    QDBusConnection _bus;
    HostTimers &_timers;
    NearbyScan _scan;
    QStringList _browsers;
};

} // namespace host
