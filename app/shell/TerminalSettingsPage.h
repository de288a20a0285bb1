#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {
class TerminalLook;
}

namespace shell {

// The Terminal group: bold text in the bright shade of its colour, stored on this device and
// applied to every open terminal at once. It is built again whenever the device settings change.
class TerminalSettingsPage final : public QWidget {
    Q_OBJECT
public:
    TerminalSettingsPage(app::TerminalLook &look, const QString &language, QWidget *parent = nullptr);
    void rebuild();
    // The sections of hiding sensitive data for the open vault (its lifetime object), from their
    // area; left out while unset. `rebuild` builds the page again.
    using HideSections = std::function<std::vector<QWidget *>(QObject &lifetime, const QString &language,
                                                              std::function<void()> rebuild)>;
    static HideSections &hideSections();

private:
    QWidget *build();

    QPointer<QObject> _lifetime;
    app::TerminalLook &_look;
    QString _language;
    QWidget *_body = nullptr;
};

} // namespace shell
