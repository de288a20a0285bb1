// The host program: creates the application and the main window, then runs the app library's
// entry point on the event loop.

#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "host/MainWindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setQuitOnLastWindowClosed(true);

    host::MainWindow window;
    channels::BinaryMessenger messenger;
    window.show();

    auto start = [&]() -> QCoro::Task<void> {
        try {
            co_await app::appMain({&window, &messenger});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "quorvane: could not start: %s\n", e.what());
            QApplication::exit(1);
        }
    };
    auto task = start();
    return application.exec();
}
