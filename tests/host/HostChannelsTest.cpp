#include "data/diagnostics/CrashNative.h"
#include "host/AbsentServices.h"
#include "host/Appcast.h"
#include "host/CrashBridge.h"
#include "host/CrashHandler.h"
#include "host/DictationBridge.h"
#include "host/FilesBridge.h"
#include "host/HostStore.h"
#include "host/HostTimers.h"
#include "host/LinksBridge.h"
#include "host/MainWindow.h"
#include "host/NetworkWatch.h"
#include "host/SecretClipboard.h"
#include "host/SingleInstance.h"
#include "host/UpdatesBridge.h"
#include "host/WindowBridge.h"
#include "tests/host/HostTestKit.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>
#include <sodium.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using host_test::AppEnd;
using namespace std::chrono_literals;

namespace {

// Each test's settings and reports in a folder of its own.
class SupportFolder {
public:
    SupportFolder() { qputenv("QUORVANE_APP_SUPPORT", _dir.path().toUtf8()); }
    ~SupportFolder() { qunsetenv("QUORVANE_APP_SUPPORT"); }
    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
};

} // namespace

TEST(WindowChannel, ClampsFramesAndRefusesMethodsItDoesNotKnow)
{
    SupportFolder support;
    AppEnd end;
    host::MainWindow window;
    window.show();
    host::WindowBridge bridge(&window, QDBusConnection(QString()), QDBusConnection(QString()));
    bridge.setUp(&end.host);
    const QString channel = QStringLiteral("quorvane/window");

    end.call(channel, "setFrame", QVariantMap{{"handle", 0}, {"w", 50}, {"x", -200000.0}, {"y", qQNaN()}});
    const QVariantMap frame = end.call(channel, "frame", QVariantMap{{"handle", 0}}).toMap();
    // Where the platform puts the window's frame is its own; the clamped request is near.
    EXPECT_NEAR(frame.value("x").toDouble(), -100000.0, 8.0);
    EXPECT_EQ(frame.value("y").toDouble(), 0.0);
    // The window keeps its own minimum over the channel's floor of 100.
    EXPECT_EQ(frame.value("w").toDouble(), window.frameGeometry().width());
    EXPECT_EQ(frame.value("h").toDouble(), 500.0);
    EXPECT_TRUE(end.call(channel, "frame", QVariantMap{{"handle", 987654}}).isNull());
    EXPECT_TRUE(end.call(channel, "frame").isNull());
    EXPECT_EQ(end.call(channel, "surfaceCacheFix").toMap().value("active"), false);
    const struct {
        QVariant arguments;
        QVariant name;
    } countries[] = {
        {QVariantMap{{"code", "DE"}}, "Germany"},
        {QVariantMap{{"code", "DE"}, {"language", "de"}}, "Deutschland"},
        // Every region in every language, not only where a locale of that pair exists.
        {QVariantMap{{"code", "DE"}, {"language", "fr"}}, "Allemagne"},
        {QVariantMap{{"code", "US"}, {"language", "de"}}, "Vereinigte Staaten"},
        {QVariantMap{{"code", "JP"}, {"language", "es"}}, QString::fromUtf8("Jap\xC3\xB3n")},
        {QVariantMap{{"code", "BR"}, {"language", "it"}}, "Brasile"},
        {QVariantMap{{"code", "CH"}, {"language", "fr"}}, "Suisse"},
        {QVariantMap{{"code", "DEU"}}, QVariant()},
        {QVariantMap{{"code", "XX"}}, QVariant()},
        {QVariantMap{{"code", 12}}, QVariant()},
        // One value that is not a text makes the whole map count as empty.
        {QVariantMap{{"code", "DE"}, {"language", 7}}, QVariant()},
        {"DE", QVariant()},
    };
    for (const auto &c : countries) {
        const QVariant name = end.call(channel, "countryName", c.arguments);
        if (c.name.isNull()) EXPECT_TRUE(name.isNull()) << name.toString().toStdString();
        else EXPECT_EQ(name.toString(), c.name.toString());
    }
    EXPECT_EQ(end.failure(channel, "noSuchMethod"), "not implemented");
}

TEST(WindowChannel, StoresTheAppearanceAndTellsOfNetworkChangesButNotTheFirstPath)
{
    SupportFolder support;
    AppEnd end;
    end.listen("quorvane/window");
    host::MainWindow window;
    host::WindowBridge bridge(&window, QDBusConnection(QString()), QDBusConnection(QString()));
    bridge.setUp(&end.host);

    end.call("quorvane/window", "appearance", false);
    EXPECT_FALSE(host::WindowBridge::savedDark());
    EXPECT_EQ(window.palette().color(QPalette::Window), host::WindowBridge::backgroundOf(false));
    end.call("quorvane/window", "appearance", "not a bool");
    EXPECT_TRUE(host::WindowBridge::savedDark());

    const qsizetype before = end.events.size();
    bridge.networkSeen("first|a");
    bridge.networkSeen("first|a");
    bridge.networkSeen("second|a");
    ASSERT_TRUE(end.waitForEvents(before + 1));
    EXPECT_EQ(end.events.last().method, "networkChanged");
    end.call("quorvane/window", "front"); // a round trip: nothing else was sent meanwhile
    EXPECT_EQ(end.events.size(), before + 1);
}

TEST(WindowChannel, WritesASettingsWindowsFrameOnceItSettlesAndWhenItCloses)
{
    SupportFolder support;
    AppEnd end;
    host::ManualTimers timers;
    host::MainWindow window;
    host::WindowBridge bridge(&window, QDBusConnection(QString()), QDBusConnection(QString()), timers);
    bridge.setUp(&end.host);
    QWidget settings;
    settings.show();
    end.call("quorvane/window", "settingsWindow", QVariantMap{{"handle", qulonglong(settings.winId())}});
    const QString file = support.path() + "/host.ini";
    const auto stored = [&] { return QSettings(file, QSettings::IniFormat).value("QuorvaneSettings").toByteArray(); };
    // Moves the window step by step, as a drag does, each move delivered before the next.
    const auto drag = [&](QPoint from) {
        for (int step = 0; step < 12; ++step) {
            settings.move(from + QPoint(step * 5, step * 3));
            QCoreApplication::processEvents();
        }
    };
    timers.advance(1s);
    const QByteArray first = stored();

    drag({100, 80});
    EXPECT_EQ(stored(), first) << "written while the window still moved";
    timers.advance(400ms);
    EXPECT_EQ(stored(), first) << "written before the frame settled";
    timers.advance(1s);
    EXPECT_EQ(stored(), settings.saveGeometry());
    EXPECT_EQ(timers.waiting(), 0u);

    drag({300, 200});
    const QByteArray dragged = settings.saveGeometry();
    ASSERT_NE(dragged, stored());
    settings.close();
    EXPECT_EQ(stored(), dragged) << "the frame was not written when the window closed";
    // What was written stays: a later run opens the window where it was left.
    QWidget next;
    end.call("quorvane/window", "settingsWindow", QVariantMap{{"handle", qulonglong(next.winId())}});
    EXPECT_EQ(next.pos(), settings.pos());
}

namespace {

// The test thread in a network namespace of its own, whose only interface (loopback) starts
// down: a real interface to bring up and down without touching the machine's.
class OwnNetwork {
public:
    OwnNetwork() : _home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        if (_home >= 0 && ::unshare(CLONE_NEWNET) == 0) _entered = true;
    }
    ~OwnNetwork()
    {
        if (_entered) ::setns(_home, CLONE_NEWNET);
        if (_home >= 0) ::close(_home);
    }
    bool entered() const { return _entered; }
    bool setLoopbackUp(bool up) const
    {
        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool done = socket >= 0 && ::ioctl(socket, SIOCGIFFLAGS, &request) == 0;
        if (done) {
            request.ifr_flags = short(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
            done = ::ioctl(socket, SIOCSIFFLAGS, &request) == 0;
        }
        if (socket >= 0) ::close(socket);
        return done;
    }

private:
    int _home;
    bool _entered = false;
};

} // namespace

TEST(WindowChannel, TellsWhenTheAvailableInterfacesChange)
{
    OwnNetwork network;
    if (!network.entered()) GTEST_SKIP() << "no network namespace of its own may be made here";
    SupportFolder support;
    AppEnd end;
    end.listen("quorvane/window");
    host::MainWindow window;
    host::WindowBridge bridge(&window, QDBusConnection(QString()), QDBusConnection(QString()));
    bridge.setUp(&end.host);
    bridge.watchNetwork();
    EXPECT_TRUE(host::NetworkWatch::signature().endsWith(QLatin1Char('|')));

    // Same status (nothing beyond loopback), another list of interfaces.
    ASSERT_TRUE(network.setLoopbackUp(true));
    ASSERT_TRUE(end.waitForEvents(1));
    EXPECT_EQ(end.events.last().method, "networkChanged");
    EXPECT_TRUE(host::NetworkWatch::signature().endsWith(QLatin1String("|lo")));
    ASSERT_TRUE(network.setLoopbackUp(false));
    ASSERT_TRUE(end.waitForEvents(2));
    end.call("quorvane/window", "front"); // a round trip: nothing else was sent meanwhile
    EXPECT_EQ(end.events.size(), 2);
}

TEST(FilesChannel, OffersSafeFileNames)
{
    const struct {
        QString name;
        QString offered;
    } cases[] = {
        {"a/b:c", "a_b_c"},
        {QString::fromUtf8("\x01\x02\x7f"), "file"},
        {".", "file"},
        {"..", "file"},
        {QString(300, 'a'), QString(255, 'a')},
        {QString::fromUtf8("left\xe2\x80\xaeright"), "leftright"},
        {QString::fromUtf8("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"),
         QString::fromUtf8("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(host::FilesBridge::promiseFileName(c.name), c.offered) << c.name.toStdString();
}

TEST(FilesChannel, ReadsFilesAndImagesFromTheClipboard)
{
    QTemporaryDir temp;
    const QDir dir(temp.path());
    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b.txt");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    files.setText("a.txt\nb.txt");
    EXPECT_EQ(host::FilesBridge::pastedFiles(&files, dir), QStringList({a, b}));
    files.setText("rm -rf /");
    EXPECT_TRUE(host::FilesBridge::pastedFiles(&files, dir).isEmpty());

    QMimeData gnome;
    gnome.setData("x-special/gnome-copied-files", "copy\n" + QUrl::fromLocalFile(a).toEncoded());
    EXPECT_EQ(host::FilesBridge::pastedFiles(&gnome, dir), QStringList({a}));

    QMimeData text;
    text.setText("just words");
    EXPECT_TRUE(host::FilesBridge::pastedFiles(&text, dir).isEmpty());

    QMimeData image;
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    image.setImageData(picture);
    const QStringList pasted = host::FilesBridge::pastedFiles(&image, dir);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_TRUE(pasted[0].endsWith("/pasted-image.png"));
    EXPECT_EQ(QImage(pasted[0]).size(), QSize(4, 3));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
        QFile::ExeOther;
    EXPECT_EQ(QFileInfo(QFileInfo(pasted[0]).path()).permissions() & others, 0);
    host::FilesBridge::removePasteFolders(dir, true);
    EXPECT_FALSE(QFile::exists(pasted[0]));
}

TEST(FilesChannel, SweepsTheLastRunsPasteFoldersAndKeepsTheNewPaste)
{
    QTemporaryDir temp;
    const QDir dir(temp.path());
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    ASSERT_TRUE(dir.mkpath("quorvane-paste-OLD/inner"));
    QFile(dir.filePath("quorvane-paste-OLD/inner/pasted-image.png")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("quorvane-paste-file")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(dir.mkpath("keep-quorvane-paste-1"));

    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(picture);
    AppEnd end;
    host::FilesBridge bridge(nullptr);
    bridge.setUp(&end.host);
    // The paste answers once the start's sweep is done, with a folder the sweep left alone.
    const QStringList pasted = end.call("quorvane/files", "pasteboardFiles").toStringList();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_TRUE(QFile::exists(pasted[0]));
    EXPECT_TRUE(pasted[0].startsWith(dir.filePath("quorvane-paste-")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("quorvane-paste-OLD")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("quorvane-paste-file")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("keep-quorvane-paste-1")));
    QGuiApplication::clipboard()->clear();
    if (tmpBefore.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpBefore);
}

TEST(FilesChannel, TrashesRealPathsOnlyAndWritesDraggedOutFilesWhenAsked)
{
    AppEnd end;
    host::FilesBridge bridge(nullptr);
    bridge.setUp(&end.host);
    QTemporaryDir temp;
    const QString file = QDir(temp.path()).filePath("old.log");
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(end.failure("quorvane/files", "trash", "relative/path"), "trash");
    EXPECT_TRUE(end.call("quorvane/files", "trash", file).isNull());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(end.failure("quorvane/files", "noSuchMethod"), "not implemented");

    // The receiver asks for the files: the app writes each where the host says.
    end.listen("quorvane/files", [](const host_test::Event &event) -> QVariant {
        const QVariantMap request = event.arguments.toMap();
        if (request.value("index").toInt() == 1) return false; // the app could not fetch this one
        QFile out(request.value("target").toString());
        return out.open(QIODevice::WriteOnly) && out.write("data") == 4;
    });
    std::unique_ptr<QMimeData> data(bridge.dragOutData({"a/b.txt", "c.txt"}, {}, 7));
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), "a_b.txt");
    EXPECT_EQ(end.events.size(), 2);
    EXPECT_EQ(end.events[0].arguments.toMap().value("id").toLongLong(), 7);
}

TEST(FilesChannel, TakesFileDropsOnlyWhenAsked)
{
    AppEnd end;
    end.listen("quorvane/files");
    host::MainWindow window;
    host::FilesBridge bridge(&window);
    bridge.setUp(&end.host);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")});
    auto enter = [&] {
        QDragEnterEvent event(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(enter());
    end.call("quorvane/files", "acceptDrops", true);
    EXPECT_TRUE(enter());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(end.waitForEvents(2));
    EXPECT_EQ(end.events[0].method, "dragEntered");
    EXPECT_EQ(end.events[0].arguments.toMap(), QVariantMap({{"x", 100.0}, {"y", 100.0}}));
    EXPECT_EQ(end.events[1].method, "dropped");
    EXPECT_EQ(end.events[1].arguments.toMap().value("paths").toStringList(), QStringList({"/tmp/a.txt", "/tmp/b.txt"}));
}

TEST(SecretClipboard, ClearsTheSecretAfterItsDelayOnlyWhileItIsStillThere)
{
    AppEnd end;
    host::ManualTimers timers;
    host::SecretClipboard clipboard(timers);
    clipboard.setUp(&end.host);
    QClipboard *board = QGuiApplication::clipboard();

    EXPECT_EQ(end.call("quorvane/clipboard", "copySecret", QVariantMap{{"text", "hunter2"}}), true);
    EXPECT_EQ(board->text(), "hunter2");
    EXPECT_EQ(board->mimeData()->data("x-kde-passwordManagerHint"), "secret");
    timers.advance(89s);
    EXPECT_EQ(board->text(), "hunter2");
    timers.advance(1s);
    EXPECT_TRUE(board->text().isEmpty());

    // Someone copies meanwhile: their text stays.
    end.call("quorvane/clipboard", "copySecret", QVariantMap{{"text", "s3cret"}, {"seconds", 3}});
    board->setText("the user's own text");
    timers.advance(10s);
    EXPECT_EQ(board->text(), "the user's own text");

    // The delay is at least 10 seconds; quitting clears a secret still there.
    end.call("quorvane/clipboard", "copySecret", QVariantMap{{"text", "short"}, {"seconds", 3}});
    timers.advance(9s);
    EXPECT_EQ(board->text(), "short");
    clipboard.clearAtQuit();
    EXPECT_TRUE(board->text().isEmpty());

    EXPECT_EQ(end.failure("quorvane/clipboard", "copySecret", QVariantMap{{"seconds", 30}}), "not implemented");
}

TEST(Links, QueuesLinksUntilTheAppTakesThem)
{
    AppEnd end;
    host::LinksBridge links;
    EXPECT_TRUE(links.deliver("ssh://root@example.org"));
    EXPECT_FALSE(links.deliver("javascript:alert(1)"));
    EXPECT_FALSE(links.deliver("https://evil.example/join"));
    links.setUp(&end.host);
    EXPECT_EQ(end.call("quorvane/links", "takeLinks").toStringList(), QStringList({"ssh://root@example.org"}));
    EXPECT_TRUE(end.call("quorvane/links", "takeLinks").toList().isEmpty());

    bool take = false;
    end.listen("quorvane/links", [&take](const host_test::Event &) { return take; });
    links.deliver("quorvane://connect?host=a");
    ASSERT_TRUE(end.waitForEvents(1));
    end.failure("quorvane/links", "noSuchMethod"); // a round trip: the reply has come
    EXPECT_EQ(links.pending(), QStringList({"quorvane://connect?host=a"}));
    take = true;
    links.deliver("quorvane://connect?host=a");
    ASSERT_TRUE(testing_support::spinUntil([&] { return links.pending().isEmpty(); }));
    EXPECT_EQ(host::LinksBridge::notInstalledText("fr-CA"),
              "placez Quorvane dans le dossier Applications et ouvrez-le depuis là.");
    EXPECT_EQ(host::LinksBridge::notInstalledText("pt-BR"),
              "move Quorvane to the Applications folder and open it from there.");
}

TEST(Links, ALaterStartHandsItsLinksToTheRunningOne)
{
    QTemporaryDir dir;
    const QString name = QDir(dir.path()).filePath("instance.sock");
    QStringList received;
    host::SingleInstance first(name);
    ASSERT_TRUE(first.claim({}, [&](const QString &link) { received.append(link); }));
    host::SingleInstance second(name);
    EXPECT_FALSE(second.claim({"ssh://a@b", "quorvane://join?x=1"}, [](const QString &) {}));
    ASSERT_TRUE(testing_support::spinUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, QStringList({"ssh://a@b", "quorvane://join?x=1"}));
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
}

namespace {

// A one-file HTTP server on loopback.
class FeedServer {
public:
    explicit FeedServer(QByteArray body) : _body(std::move(body))
    {
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            QTcpSocket *socket = _server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(_body.size()) + "\r\n\r\n" + _body);
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(_server.serverPort()); }

private:
    QTcpServer _server;
    QByteArray _body;
};

QByteArray signedFeed(const QByteArray &feed, const unsigned char *secretKey)
{
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(feed.constData()),
                         static_cast<unsigned long long>(feed.size()), secretKey);
    return feed + "<!-- sparkle-signatures:\nedSignature: " +
        QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES).toBase64() +
        "\nlength: " + QByteArray::number(feed.size()) + "\n-->\n";
}

} // namespace

TEST(Updates, OffersOnlyWhatASignedFeedHolds)
{
    ASSERT_GE(sodium_init(), 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    const QByteArray key(reinterpret_cast<const char *>(publicKey), crypto_sign_PUBLICKEYBYTES);
    const QByteArray feed =
        "<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
        "<channel><item><sparkle:version>150</sparkle:version>"
        "<sparkle:shortVersionString>1.5</sparkle:shortVersionString></item>"
        "<item><enclosure url=\"https://quorvane.com/q.deb\" sparkle:version=\"200\" "
        "sparkle:shortVersionString=\"2.0\"/></item></channel></rss>\n";
    const QByteArray good = signedFeed(feed, secretKey);
    QByteArray bad = good;
    bad.replace("200", "900");

    for (const auto &[body, offered] : {std::pair{good, true}, std::pair{bad, false}}) {
        SupportFolder support;
        FeedServer server(body);
        qputenv("QUORVANE_UPDATE_FEED", server.url().toUtf8());
        AppEnd end;
        end.listen("quorvane/updates");
        host::UpdatesBridge updates(key, "120");
        updates.setUp(&end.host);
        bool checked = false;
        QObject::connect(&updates, &host::UpdatesBridge::checked, [&] { checked = true; });
        EXPECT_EQ(end.call("quorvane/updates", "check"), true);
        ASSERT_TRUE(testing_support::spinUntil([&] { return checked; }));
        if (offered) {
            ASSERT_TRUE(end.waitForEvents(1));
            EXPECT_EQ(end.events[0].method, "ready");
            EXPECT_EQ(end.events[0].arguments.toString(), "2.0 (200)");
            EXPECT_EQ(end.call("quorvane/updates", "waiting").toString(), "2.0 (200)");
        } else {
            EXPECT_EQ(updates.lastError(), "the update feed's signature is not valid");
            EXPECT_TRUE(end.call("quorvane/updates", "waiting").isNull());
            EXPECT_TRUE(end.events.isEmpty());
        }
        // A check the user asked for answers with what it found once it is done.
        const QVariantMap outcome = end.call("quorvane/updates", "checkNow").toMap();
        if (offered) {
            EXPECT_EQ(outcome.value("ready").toString(), "2.0 (200)");
            EXPECT_EQ(outcome.value("error").toString(), "");
        } else {
            EXPECT_FALSE(outcome.contains("ready"));
            EXPECT_EQ(outcome.value("error").toString(), "the update feed's signature is not valid");
        }
        EXPECT_EQ(end.call("quorvane/updates", "setAutomatic", false), false);
        EXPECT_EQ(end.call("quorvane/updates", "automatic"), false);
        qunsetenv("QUORVANE_UPDATE_FEED");
    }
    const QUrl configured("https://quorvane.com/appcast.xml");
    EXPECT_EQ(host::UpdatesBridge::feedUrl("http://localhost:8080/feed.xml", configured),
              QUrl("http://localhost:8080/feed.xml"));
    EXPECT_EQ(host::UpdatesBridge::feedUrl("http://127.0.0.1.evil.example/feed", configured), configured);
    EXPECT_EQ(host::UpdatesBridge::feedUrl("http://example.org/feed", configured), configured);
    EXPECT_EQ(host::UpdatesBridge::feedUrl("not a url", configured), configured);
}

TEST(Crash, WritesAReportFromTheSignalHandlerOwnerOnlyAndBounded)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("crash_native");
    // Installed here, before forking: the child then does only what a crash would.
    ASSERT_TRUE(host::CrashHandler::install(folder));
    host::CrashHandler::setCollecting(false);
    auto crashChild = [&] {
        const pid_t child = fork();
        if (child == 0) {
            host::CrashHandler::setCollecting(true);
            raise(SIGSEGV);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    };
    const int status = crashChild();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
    const QStringList reports = QDir(folder).entryList({"*.json"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile report(QDir(folder).filePath(reports[0]));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.contains("\"callStackTree\"") && text.contains("SIGSEGV")) << text.constData();
    // The app reads it: the signal, and frames that name their library and the offset in it.
    const auto crash = product::parseMetricKit(QString::fromUtf8(text), [] { return QDateTime::currentDateTime(); });
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->type, QStringLiteral("SIGSEGV"));
    EXPECT_TRUE(std::any_of(crash->frames.begin(), crash->frames.end(), [](const QString &frame) {
        return frame.startsWith(QLatin1String("libc.so.6 + "));
    })) << crash->frames.join(QLatin1Char('\n')).toStdString();
    struct stat info { };
    stat(QFile::encodeName(report.fileName()).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    for (int i = 0; i < host::CrashHandler::kMaxReports; ++i) {
        QFile filler(QDir(folder).filePath(QStringLiteral("crash-0-%1.json").arg(i)));
        filler.open(QIODevice::WriteOnly);
    }
    host::CrashHandler::recount();
    crashChild();
    EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files).size(), host::CrashHandler::kMaxReports + 1);
}

TEST(Crash, TakesReadableReportsAndKeepsTheOthersAside)
{
    SupportFolder support;
    AppEnd end;
    const QString folder = QDir(support.path()).filePath("crash_native");
    host::CrashBridge bridge(folder);
    bridge.setUp(&end.host);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    EXPECT_TRUE(end.call("quorvane/crash", "take").toList().isEmpty());
    end.call("quorvane/crash", "setEnabled", true);
    write("crash-1-1.json", "{\"callStackTree\":1}");
    write("crash-2-1.json", "\xff\xfe not text");
    write("crash-3-1.json", "{\"callStackTree\":3}");
    write("crash-4-1.json.new", "half");
    EXPECT_EQ(end.call("quorvane/crash", "take").toStringList(),
              QStringList({"{\"callStackTree\":1}", "{\"callStackTree\":3}"}));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("unreadable/crash-2-1.json")));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("crash-4-1.json.new")));
    EXPECT_TRUE(end.call("quorvane/crash", "take").toList().isEmpty());

    end.call("quorvane/crash", "setEnabled", "not a bool");
    EXPECT_FALSE(bridge.enabled());
    EXPECT_FALSE(QDir(folder).exists());
}

namespace {

// The permission bits of a path, not followed through a link.
unsigned permissionBitsOf(const QString &path)
{
    struct stat info { };
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

} // namespace

TEST(Crash, ALinkInThePlaceOfTheReportFolderIsNeitherFollowedNorNarrowed)
{
    SupportFolder support;
    AppEnd end;
    QTemporaryDir elsewhere;
    const QString victim = QDir(elsewhere.path()).filePath("shared");
    ASSERT_TRUE(QDir().mkpath(victim));
    ASSERT_EQ(chmod(QFile::encodeName(victim).constData(), 0755), 0);
    QFile kept(QDir(victim).filePath("crash-1-1.json"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("{\"callStackTree\":1}");
    kept.close();
    const QString folder = QDir(support.path()).filePath("crash_native");
    ASSERT_TRUE(QFile::link(victim, folder));

    EXPECT_FALSE(host::CrashHandler::install(folder));
    host::CrashBridge bridge(folder);
    bridge.setUp(&end.host);
    end.call("quorvane/crash", "setEnabled", true);
    EXPECT_TRUE(end.call("quorvane/crash", "take").toList().isEmpty());
    end.call("quorvane/crash", "setEnabled", false);

    EXPECT_EQ(permissionBitsOf(victim), 0755u);
    EXPECT_TRUE(QFile::exists(kept.fileName())) << "nothing is read or removed through the link";
    EXPECT_TRUE(QFileInfo(folder).isSymLink());
}

TEST(HostStore, TheFolderOfItsSettingsIsOwnerOnly)
{
    QTemporaryDir dir;
    const QString support = QDir(dir.path()).filePath("made/quorvane");
    qputenv("QUORVANE_APP_SUPPORT", support.toUtf8());
    host::HostStore::settings()->setValue("probe", true);
    qunsetenv("QUORVANE_APP_SUPPORT");
    EXPECT_EQ(permissionBitsOf(support), 0700u);
    EXPECT_EQ(permissionBitsOf(QDir(dir.path()).filePath("made")), 0700u);
    EXPECT_EQ(permissionBitsOf(QDir(support).filePath("host.ini")), 0600u);
}

TEST(HostStore, ALinkPlantedInPlaceOfItsSettingsIsNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString support = QDir(dir.path()).filePath("quorvane");
    ASSERT_TRUE(QDir().mkpath(support));
    const QString victim = QDir(dir.path()).filePath("victim.txt");
    const QString absent = QDir(dir.path()).filePath("absent.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("VICTIM");
    }
    const QString settings = QDir(support).filePath("host.ini");
    for (const QString &target : {victim, absent}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(settings);
        ASSERT_TRUE(QFile::link(target, settings));
        qputenv("QUORVANE_APP_SUPPORT", support.toUtf8());
        {
            auto written = host::HostStore::settings();
            written->setValue("probe", true);
            written->sync();
        }
        qunsetenv("QUORVANE_APP_SUPPORT");
        EXPECT_FALSE(QFileInfo(settings).isSymLink());
        EXPECT_EQ(permissionBitsOf(settings), 0600u);
        EXPECT_TRUE(QSettings(settings, QSettings::IniFormat).value("probe").toBool());
    }
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("VICTIM"));
    EXPECT_FALSE(QFileInfo::exists(absent)) << "a dangling link's target is not created";
}

namespace {

class FakeSpeech final : public host::SpeechEngine {
public:
    bool available(const QString &) override { return true; }
    bool begin(const QString &, Results results) override
    {
        ++begun;
        this->results = std::move(results);
        return true;
    }
    void endAudio() override { ++ended; }
    void cancel() override { }
    Results results;
    int begun = 0;
    int ended = 0;
};

} // namespace

TEST(Dictation, RefusesASecondStartAndEndsWithOneFinalText)
{
    AppEnd absentEnd;
    host::ManualTimers timers;
    host::DictationBridge absent(nullptr, timers);
    absent.setUp(&absentEnd.host);
    EXPECT_EQ(absentEnd.call("com.quorvane/dictation", "available"), false);
    EXPECT_EQ(absentEnd.call("com.quorvane/dictation", "start"), false);

    AppEnd end;
    end.listen("com.quorvane/dictation");
    auto engine = std::make_unique<FakeSpeech>();
    FakeSpeech *speech = engine.get();
    host::DictationBridge bridge(std::move(engine), timers);
    bridge.setUp(&end.host);
    EXPECT_EQ(end.call("com.quorvane/dictation", "start"), true);
    EXPECT_EQ(end.call("com.quorvane/dictation", "start"), false);
    EXPECT_EQ(speech->begun, 1);
    speech->results("hello", false, {});
    end.call("com.quorvane/dictation", "stop");
    end.call("com.quorvane/dictation", "stop");
    EXPECT_EQ(speech->ended, 1);
    timers.advance(2s);
    ASSERT_TRUE(end.waitForEvents(2));
    EXPECT_EQ(end.events.last().arguments.toMap(), QVariantMap({{"text", "hello"}, {"final", true}}));

    // No speech after some text: no error, only the final text.
    end.events.clear();
    EXPECT_EQ(end.call("com.quorvane/dictation", "start"), true);
    speech->results("words", false, "noSpeech");
    ASSERT_TRUE(end.waitForEvents(2));
    EXPECT_EQ(end.events[0].method, "text");
    EXPECT_EQ(end.events[1].arguments.toMap(), QVariantMap({{"text", "words"}, {"final", true}}));
    timers.advance(60s);
    end.call("com.quorvane/dictation", "available");
    EXPECT_EQ(end.events.size(), 2);

    // An error without a result: the error, then the text recognised before it, and no partial text.
    end.events.clear();
    EXPECT_EQ(end.call("com.quorvane/dictation", "start"), true);
    speech->results("deploy", false, {});
    ASSERT_TRUE(end.waitForEvents(1));
    speech->results(std::nullopt, false, "recognizer");
    ASSERT_TRUE(end.waitForEvents(3));
    EXPECT_EQ(end.events[1].method, "error");
    EXPECT_EQ(end.events[1].arguments.toMap(), QVariantMap({{"code", "recognizer"}}));
    EXPECT_EQ(end.events[2].arguments.toMap(), QVariantMap({{"text", "deploy"}, {"final", true}}));
    EXPECT_EQ(end.events.size(), 3);
}

TEST(AbsentServices, AnswerThatTheMachineHasNoneOfThem)
{
    AppEnd end;
    host::setUpDeviceKeys(&end.host);
    host::setUpPush(&end.host);
    EXPECT_EQ(end.call("quorvane/device_keys", "available"), false);
    EXPECT_EQ(end.failure("quorvane/device_keys", "create"), "unavailable");
    EXPECT_EQ(end.failure("quorvane/device_keys", "sign", QVariantMap{{"tag", "t"}, {"data", QVariantList{1}}}),
              "bad_args");
    EXPECT_EQ(end.failure("quorvane/device_keys", "sign", QVariantMap{{"tag", "t"}, {"data", QByteArray("x")}}),
              "missing");
    EXPECT_TRUE(end.call("quorvane/device_keys", "tags").toList().isEmpty());
    EXPECT_EQ(end.call("quorvane/push", "status"), "denied");
    EXPECT_EQ(end.call("quorvane/push", "request"), false);
    EXPECT_EQ(end.failure("quorvane/push", "nothing"), "not implemented");
}
