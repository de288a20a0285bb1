#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace app {
class AppController;
class AppLock;
} // namespace app

namespace enrolment {
struct KitInfo;
}

namespace shell {

using KitInfo = enrolment::KitInfo;

// Makes the desktop shell of an open vault inside `parent`. The root owns what it returns.
using ShellFactory = std::function<QWidget *(app::AppController &, QWidget *parent)>;

// Process-wide values of the start-up, all read and written on the event loop only.
struct StartUpState {
    // True once the app's version was read; the product services run only then.
    static bool &versionKnown();
    // The app lock that guards the app; none before a vault opens.
    static QPointer<app::AppLock> &activeAppLock();
};

// True while the first-launch splash plays; the welcome motion waits until it turns false.
class LaunchHold final : public QObject {
    Q_OBJECT
public:
    static LaunchHold &instance();
    bool held() const { return _held; }
    void set(bool held);
Q_SIGNALS:
    void changed(bool held);

private:
    bool _held = false;
};

} // namespace shell
