#pragma once

#include <QPointer>
#include <QWidget>

namespace app {
class AppController;
}

namespace shell {

// The Terminal group: bold text in the bright shade of its colour, stored on this device and
// applied to every open terminal at once. It is built again whenever the device settings change.
class TerminalSettingsPage final : public QWidget {
    Q_OBJECT
public:
    TerminalSettingsPage(app::AppController &controller, const QString &language, QWidget *parent = nullptr);
    void rebuild();

private:
    QWidget *build();

    QPointer<app::AppController> _controller;
    QString _language;
    QWidget *_body = nullptr;
};

} // namespace shell
