// The host program: creates the application and the main window, opens the host's channels,
// then runs the app library's entry point on the event loop. A second start hands its links
// to the running program and ends.

#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "host/AccessibleScrollAreas.h"
#include "host/AppLockKey.h"
#include "host/HeapPolicy.h"
#include "host/LaunchEnvironment.h"
#include "host/LinksBridge.h"
#include "host/MainWindow.h"
#include "host/SingleInstance.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Before any thread: the programs this one starts get the user's environment.
    host::restoreLaunchEnvironment();
    host::limitHeapArenas();
    host::takeLargeHeapSteps();
    // Beside the toolkit's start: the start-up's first keyring read waits for this session.
    host::openSecretServiceAhead();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QV_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quorvane"));
    QApplication::setQuitOnLastWindowClosed(true);
    host::boundScrollAreaChildren();

    QStringList links = QApplication::arguments();
    links.removeFirst();
    host::SingleInstance instance(host::SingleInstance::defaultName());
    host::MainWindow *window = nullptr;
    if (!instance.claim(links, [&window](const QString &link) {
            if (window && window->links()) window->links()->deliver(link);
        }))
        return 0;

    host::MainWindow mainWindow;
    window = &mainWindow;
    // The host's end and the app's end of the channels.
    channels::BinaryMessenger hostEnd;
    channels::BinaryMessenger appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    mainWindow.setUpChannels(&hostEnd);
    for (const QString &link : links) mainWindow.links()->deliver(link);
    mainWindow.show();

    auto start = [&]() -> QCoro::Task<void> {
        try {
            // Every shell of an open vault starts with the heap handing freed tops back; the
            // load before it keeps the start-up's heap.
            co_await app::appMain({&mainWindow, &appEnd, &host::giveBackFreedHeapTops});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "quorvane: could not start: %s\n", e.what());
            QApplication::exit(1);
        }
    };
    auto task = start();
    const int status = application.exec();
    app::appEnd();
    return status;
}
