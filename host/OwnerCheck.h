#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace host {

// Asks the device owner to confirm an action through polkit: the action
// "com.quorvane.owner-check" (assets/polkit) demands the user's own password (auth_self), and
// the desktop's polkit agent asks for it. Without polkit, or with the action not installed, the
// answer is "unavailable": never a yes that nobody checked.
class OwnerCheck final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Confirmed, Refused, Unavailable };
    static constexpr const char *kAction = "com.quorvane.owner-check";

    // `bus` is where polkit's authority lives: the system bus, or a test's private bus.
    explicit OwnerCheck(QDBusConnection bus, QObject *parent = nullptr);

    void ask(const QString &reason, std::function<void(Outcome)> done);

private:
    QDBusConnection _bus;
};

} // namespace host
