#pragma once

#include "app/kit/T.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace kit {

// The desktop's appearance as the XDG desktop portal reports it (org.freedesktop.portal.Settings
// on the session bus): the colour scheme of org.freedesktop.appearance ("color-scheme": 0 no
// preference, 1 prefer dark, 2 prefer light) and whether animations are on
// (org.gnome.desktop.interface "enable-animations"). Both are read once at start and followed
// through the portal's SettingChanged signal. Without a portal, or without a preference, the
// scheme is light and motion is not reduced. The desktop shell and the native host's window
// channel both read it.
class SystemAppearance final : public QObject {
    Q_OBJECT

public:
    explicit SystemAppearance(QObject *parent = nullptr);
    // Reads the portal on another bus (tests run a private one).
    explicit SystemAppearance(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SystemAppearance() override;

    Brightness brightness() const { return _brightness; }
    bool dark() const { return _brightness == Brightness::dark; }
    bool reducedMotion() const { return _reducedMotion; }
    // True once the first answers (or their failures) have come in.
    bool ready() const { return _pending == 0; }

    // The brightness for a portal colour-scheme value: dark only for 1.
    static Brightness brightnessOf(const QVariant &colorScheme);

    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.Settings";

Q_SIGNALS:
    void brightnessChanged(kit::Brightness brightness);
    void reducedMotionChanged(bool reduced);
    void readyChanged();

private Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void start();
    void read(const QString &ns, const QString &key);
    void take(const QString &ns, const QString &key, const QVariant &value);
    void finishOne();

    QDBusConnection _bus;
    Brightness _brightness = Brightness::light;
    bool _reducedMotion = false;
    int _pending = 0;
};

// Follows the desktop's appearance for the life of the owner: the palette (through
// applyAppearance) and reduced motion. The appearance setting of the settings pages takes over
// from it where the user picks a fixed palette.
SystemAppearance *followSystemAppearance(QObject *owner);

// Makes the palette current, restyles the application (palette, style, font) and repaints every
// window. Views that paint from T follow at once.
void applyAppearance(Brightness brightness);

} // namespace kit
