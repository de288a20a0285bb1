// The desktop's appearance read from a portal on a private D-Bus session: a small settings
// service of the test's own answers ReadOne (or only the older Read) and sends SettingChanged.
#include "app/kit/SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kit;

namespace {

class FakePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QHash<QString, QVariant> values;
    bool oldPortal = false;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &ns, const QString &key)
    {
        if (oldPortal) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
            return {};
        }
        return lookup(ns, key);
    }
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        // The older method wraps the value in a second variant.
        const QDBusVariant inner = lookup(ns, key);
        if (calledFromDBus() && isDelayedReply()) return {};
        return QDBusVariant(QVariant::fromValue(inner));
    }

Q_SIGNALS:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    QDBusVariant lookup(const QString &ns, const QString &key)
    {
        const auto found = values.constFind(ns + QLatin1Char('/') + key);
        if (found == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
            return {};
        }
        return QDBusVariant(*found);
    }
};

// A private session bus for one test, and two connections to it: the portal's and the app's.
struct PrivateBus : testing::Test {
    QProcess daemon;
    QString address;
    static inline int serial = 0;
    QString portalName, clientName;

    void SetUp() override
    {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted());
        while (!daemon.canReadLine()) ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ++serial;
        portalName = QStringLiteral("portal-%1").arg(serial);
        clientName = QStringLiteral("client-%1").arg(serial);
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(portalName);
        QDBusConnection::disconnectFromBus(clientName);
        daemon.kill();
        daemon.waitForFinished();
    }
    QDBusConnection portalBus() { return QDBusConnection::connectToBus(address, portalName); }
    QDBusConnection clientBus() { return QDBusConnection::connectToBus(address, clientName); }

    void serve(FakePortal &portal)
    {
        QDBusConnection bus = portalBus();
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(QString::fromLatin1(SystemAppearance::path), &portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus.registerService(QString::fromLatin1(SystemAppearance::service)));
    }
    static void waitReady(SystemAppearance &appearance)
    {
        if (appearance.ready()) return;
        QSignalSpy ready(&appearance, &SystemAppearance::readyChanged);
        ASSERT_TRUE(ready.wait(5000));
    }
};

} // namespace

TEST(KitAppearance, SchemeValues)
{
    EXPECT_EQ(SystemAppearance::brightnessOf(QVariant(uint(1))), Brightness::dark);
    EXPECT_EQ(SystemAppearance::brightnessOf(QVariant(uint(2))), Brightness::light);
    EXPECT_EQ(SystemAppearance::brightnessOf(QVariant(uint(0))), Brightness::light);
    EXPECT_EQ(SystemAppearance::brightnessOf(QVariant()), Brightness::light);
}

TEST_F(PrivateBus, WithoutAPortalTheSchemeIsLight)
{
    SystemAppearance appearance(clientBus());
    waitReady(appearance);
    EXPECT_EQ(appearance.brightness(), Brightness::light);
    EXPECT_FALSE(appearance.reducedMotion());
}

TEST_F(PrivateBus, FollowsThePortalLive)
{
    FakePortal portal;
    portal.values.insert(QStringLiteral("org.freedesktop.appearance/color-scheme"), QVariant(uint(1)));
    portal.values.insert(QStringLiteral("org.gnome.desktop.interface/enable-animations"), QVariant(false));
    serve(portal);
    SystemAppearance appearance(clientBus());
    QSignalSpy brightness(&appearance, &SystemAppearance::brightnessChanged);
    waitReady(appearance);
    EXPECT_EQ(appearance.brightness(), Brightness::dark);
    EXPECT_TRUE(appearance.reducedMotion());
    ASSERT_EQ(brightness.count(), 1);

    // The user picks light: the portal signals, the reader follows.
    Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                 QDBusVariant(QVariant(uint(2))));
    ASSERT_TRUE(brightness.wait(5000));
    EXPECT_EQ(appearance.brightness(), Brightness::light);
    QSignalSpy motion(&appearance, &SystemAppearance::reducedMotionChanged);
    Q_EMIT portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                 QDBusVariant(QVariant(true)));
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_FALSE(appearance.reducedMotion());
    // Other settings change nothing.
    Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                                 QDBusVariant(QVariant(uint(1))));
    Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                 QDBusVariant(QVariant(uint(1))));
    ASSERT_TRUE(brightness.wait(5000));
    EXPECT_EQ(brightness.count(), 3);
    EXPECT_EQ(appearance.brightness(), Brightness::dark);
}

TEST_F(PrivateBus, OlderPortalsAnswerThroughRead)
{
    FakePortal portal;
    portal.oldPortal = true;
    portal.values.insert(QStringLiteral("org.freedesktop.appearance/color-scheme"), QVariant(uint(1)));
    serve(portal);
    SystemAppearance appearance(clientBus());
    waitReady(appearance);
    EXPECT_EQ(appearance.brightness(), Brightness::dark);
    EXPECT_FALSE(appearance.reducedMotion()) << "a setting the portal lacks leaves motion on";
}

#include "KitPortalTest.moc"
