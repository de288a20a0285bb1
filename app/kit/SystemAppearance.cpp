#include "app/kit/SystemAppearance.h"

#include "app/kit/Motion.h"
#include "app/kit/Theme.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QWidget>

namespace kit {

namespace {
const QString appearanceNs = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
const QString interfaceNs = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal's older Read wraps the value in a second variant; ReadOne does not.
QVariant unwrap(QVariant value)
{
    for (int depth = 0;
         depth < 4 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

SystemAppearance::SystemAppearance(QObject *parent) : SystemAppearance(QDBusConnection::sessionBus(), parent) { }

SystemAppearance::SystemAppearance(const QDBusConnection &bus, QObject *parent) : QObject(parent), _bus(bus)
{
    start();
}

SystemAppearance::~SystemAppearance() = default;

Brightness SystemAppearance::brightnessOf(const QVariant &colorScheme)
{
    bool ok = false;
    const uint value = unwrap(colorScheme).toUInt(&ok);
    return ok && value == 1 ? Brightness::dark : Brightness::light;
}

void SystemAppearance::start()
{
    if (!_bus.isConnected()) return;
    _bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                 QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(appearanceNs, schemeKey);
    read(interfaceNs, animationsKey);
}

void SystemAppearance::read(const QString &ns, const QString &key)
{
    ++_pending;
    // ReadOne is the current method (portal version 2); older portals only have Read.
    auto ask = [this, ns, key](const QString &method, auto &&self) -> void {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                           QString::fromLatin1(interface), method);
        call << ns << key;
        auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, ns, key, method, self](QDBusPendingCallWatcher *w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                        take(ns, key, reply.arguments().constFirst());
                    } else if (method == QLatin1String("ReadOne") &&
                               reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                        self(QStringLiteral("Read"), self);
                        return;
                    }
                    finishOne();
                });
    };
    ask(QStringLiteral("ReadOne"), ask);
}

void SystemAppearance::finishOne()
{
    if (_pending > 0 && --_pending == 0) Q_EMIT readyChanged();
}

void SystemAppearance::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    take(ns, key, value.variant());
}

void SystemAppearance::take(const QString &ns, const QString &key, const QVariant &value)
{
    const QVariant plain = unwrap(value);
    if (ns == appearanceNs && key == schemeKey) {
        const Brightness next = brightnessOf(plain);
        if (next == _brightness) return;
        _brightness = next;
        Q_EMIT brightnessChanged(next);
    } else if (ns == interfaceNs && key == animationsKey) {
        const bool reduced = plain.isValid() && !plain.toBool();
        if (reduced == _reducedMotion) return;
        _reducedMotion = reduced;
        Q_EMIT reducedMotionChanged(reduced);
    }
}

void applyAppearance(Brightness brightness)
{
    T::usePalette(brightness);
    buildTheme();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        window->setPalette(QApplication::palette());
        window->update();
        for (QWidget *child : window->findChildren<QWidget *>()) child->update();
    }
    Q_EMIT Appearance::instance()->changed();
}

} // namespace kit

namespace kit {

SystemAppearance *followSystemAppearance(QObject *owner)
{
    auto *appearance = new SystemAppearance(owner);
    applyAppearance(appearance->brightness());
    QObject::connect(appearance, &SystemAppearance::brightnessChanged, appearance, &applyAppearance);
    QObject::connect(appearance, &SystemAppearance::reducedMotionChanged, appearance, &Motion::setReduced);
    return appearance;
}

} // namespace kit
