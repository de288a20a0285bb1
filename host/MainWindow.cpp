#include "host/MainWindow.h"

#include "app/kit/SystemAppearance.h"
#include "host/AbsentServices.h"
#include "host/AppLockBridge.h"
#include "host/CrashBridge.h"
#include "host/CrashHandler.h"
#include "host/DictationBridge.h"
#include "host/FilesBridge.h"
#include "host/HostTimers.h"
#include "host/LinksBridge.h"
#include "host/NearbyBridge.h"
#include "host/NotifyBridge.h"
#include "host/OwnerCheck.h"
#include "host/SecretClipboard.h"
#include "host/SshAgentBridge.h"
#include "host/UpdatesBridge.h"
#include "host/WindowBridge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>

namespace host {

namespace {
// The public key that signs the update feed, in base64; set by the release build.
#ifndef QV_UPDATE_PUBLIC_KEY
#define QV_UPDATE_PUBLIC_KEY ""
#endif
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    const QSize size = firstSize(qEnvironmentVariable("SV_TEST_WINDOW"));
    setMinimumSize(kMinimumSize);
    resize(size);
    WindowBridge::applyAppearance(this);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

std::optional<QSize> MainWindow::parseFirstSize(const QString &value)
{
    QList<int> numbers;
    for (const QString &piece : value.split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok) numbers.append(n);
    }
    if (numbers.size() != 2) return std::nullopt;
    return QSize(numbers[0], numbers[1]);
}

QSize MainWindow::firstSize(const QString &value)
{
    const auto parsed = parseFirstSize(value);
    if (!parsed) return kDefaultSize;
    return parsed->expandedTo(kMinimumSize).boundedTo(kMaximumFirstSize);
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // Loading the network information backend (a plugin, and a question over the system bus)
    // took longer than building the app's first screen. Its first state is only remembered, so
    // starting once that screen is painted loses nothing.
    if (event->type() == QEvent::UpdateRequest && centralWidget() && _windowBridge && !_networkWatchQueued) {
        _networkWatchQueued = true;
        QTimer::singleShot(0, this, [this] {
            _windowBridge->watchNetwork();
            _networkWatched = true;
        });
    }
    return handled;
}

void MainWindow::setUpChannels(channels::BinaryMessenger *messenger)
{
    const QDBusConnection session = QDBusConnection::sessionBus();
    const QDBusConnection system = QDBusConnection::systemBus();
    HostTimers &timers = HostTimers::system();

    auto *window = new WindowBridge(this, session, system, timers, this);
    window->setUp(messenger);
    // Network watching starts once the app's first frame is out (see event()).
    _windowBridge = window;
    window->followDesktop(new kit::SystemAppearance(session, this));
    (new FilesBridge(this, this))->setUp(messenger);
    (new SecretClipboard(timers, this))->setUp(messenger);
    auto *ownerCheck = new OwnerCheck(system, this);
    (new AppLockBridge(ownerCheck, session, system, this))->setUp(messenger);
    setUpDeviceKeys(messenger);
    (new SshAgentBridge(ownerCheck, this))->setUp(messenger);
    (new DictationBridge(nullptr, timers, this))->setUp(messenger);
    (new NotifyBridge(session, this))->setUp(messenger);
    (new NearbyBridge(system, timers, this))->setUp(messenger);
    auto *updates = new UpdatesBridge(QByteArray::fromBase64(QV_UPDATE_PUBLIC_KEY),
                                      QCoreApplication::applicationVersion(), this);
    updates->setUp(messenger);
    updates->scheduleChecks();
    _links = new LinksBridge(this);
    _links->setUp(messenger);
    setUpPush(messenger);
    const QString crashFolder = CrashBridge::defaultFolder();
    CrashHandler::install(crashFolder);
    (new CrashBridge(crashFolder, this))->setUp(messenger);
}

} // namespace host
