#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace host {

// Watches the network path of the machine: the kernel's routing socket (netlink) tells of
// every link and address change, and each one is read again as a signature, the status and
// then the names of the interfaces that are up and running, in the kernel's order. The window
// channel compares signatures and tells the app only when one differs.
class NetworkWatch final : public QObject {
    Q_OBJECT
public:
    explicit NetworkWatch(QObject *parent = nullptr);
    ~NetworkWatch() override;
    NetworkWatch(const NetworkWatch &) = delete;
    NetworkWatch &operator=(const NetworkWatch &) = delete;

    // False when the routing socket could not be opened: no change is ever told then.
    bool watching() const { return _socket >= 0; }
    // The path as it is now: status, "|", the available interfaces' names joined by ",".
    static QString signature();

Q_SIGNALS:
    void pathChanged(const QString &signature);

private:
    void readSocket();

    int _socket = -1;
    QSocketNotifier *_notifier = nullptr;
};

} // namespace host
