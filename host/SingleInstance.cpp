#include "host/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace host {

namespace {
constexpr int kMaxLinks = 64;
constexpr qint64 kMaxBytes = 64 * 1024;
constexpr int kConnectTimeoutMs = 2000;
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), _name(std::move(name)) { }

QString SingleInstance::defaultName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::tempPath();
    return folder + QStringLiteral("/quorvane-") + QString::number(getuid()) + QStringLiteral(".sock");
}

bool SingleInstance::claim(const QStringList &links, std::function<void(const QString &)> onLink)
{
    {
        QLocalSocket socket;
        socket.connectToServer(_name);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            QByteArray message;
            for (const QString &link : links) message += link.toUtf8() + '\n';
            socket.write(message);
            socket.waitForBytesWritten(kConnectTimeoutMs);
            socket.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: a socket left by a program that ended is taken over.
    QLocalServer::removeServer(_name);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_name)) return true;
    connect(_server, &QLocalServer::newConnection, this, [this, onLink] {
        while (QLocalSocket *socket = _server->nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            auto count = std::make_shared<int>(0);
            auto drain = [socket, buffer, count, onLink] {
                *buffer += socket->readAll();
                if (buffer->size() > kMaxBytes) {
                    socket->abort();
                    return;
                }
                qsizetype end;
                while ((end = buffer->indexOf('\n')) >= 0) {
                    const QString link = QString::fromUtf8(buffer->left(end)).trimmed();
                    buffer->remove(0, end + 1);
                    if (!link.isEmpty() && ++*count <= kMaxLinks) onLink(link);
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, drain);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            drain();
        }
    });
    return true;
}

} // namespace host
