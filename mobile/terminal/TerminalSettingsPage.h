#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app

namespace mobile {

// The settings group "Terminal" on the phone, in the tablet sheet and in the desktop settings
// window: text size, theme and font (the controller's, applied to every pane), then this device's
// terminal choices, each stored through DevicePrefs.change and, where panes take it, given to
// every open pane at once. Rarely changed ones sit in the "more" part. It holds no state: it is
// built again whenever the look, the device settings or the vault data change.
// The sections of hiding sensitive data for the open vault (its lifetime object), of that area's
// join; left out while none is there. `rebuild` builds the page again.
class SensitiveSettings {
public:
    virtual ~SensitiveSettings() = default;
    virtual std::vector<QWidget *> sections(QObject &lifetime, const QString &language,
                                            std::function<void()> rebuild) = 0;
};
kit::ExtensionPoint<SensitiveSettings> &sensitiveSettings();

class TerminalSettingsPage final : public QWidget {
    Q_OBJECT
public:
    using Services = app::Uses<app::OpenVault, app::TerminalLook>;
    TerminalSettingsPage(Services services, const QString &language, QWidget *parent = nullptr);

    // The values the more part reminds of, in order: those advanced settings that differ from
    // their defaults.
    static QStringList changedAdvanced(const QString &language);

private:
    void rebuildSoon();
    void rebuild();
    QWidget *build();
    std::vector<QWidget *> lookSections();
    std::vector<QWidget *> choiceSections();
    std::vector<QWidget *> moreSections();
    void pushPage(QWidget *page);
    void chooseUploadFolder();
    void forgetHabits();

    Services _services;
    QPointer<QObject> _lifetime;
    QString _language;
    QWidget *_body = nullptr;
    bool _queued = false;
    // What the page was made with of the vault (vaultLookText) and of the command history.
    QString _vaultShown;
    bool _habitsShown = false;
};

} // namespace mobile
