#pragma once

// A loopback stand-in of the leaked-password range service (GET /range/<prefix>, answered with
// "SUFFIX:COUNT" lines), on this thread's event loop. Each prefix gets the answer the test set
// (status, raw body bytes, sent with a length or chunked, or never answered); every request's
// path and headers are kept, and the time the stand-in spent answering is summed.

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <vector>

namespace qv::test {

class RangeStandIn final {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool chunked = false;
        bool silent = false; // reads the request and never answers
    };
    struct Request {
        QByteArray method, path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    RangeStandIn()
    {
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                socket->setParent(&_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

    quint16 port() const { return _server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    const std::vector<Request> &requests() const { return _requests; }
    qint64 answeringNs() const { return _answeringNs; }

    void set(const QByteArray &prefix, Answer answer) { _answers[prefix] = std::move(answer); }
    // The range of a password's prefix listing it count times, among padding and other rows.
    static QByteArray sha1(const QString &password)
    {
        return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = _pending[socket];
        buffer += socket->readAll();
        // A TLS handshake (a record of type 22) on this plain port is refused at once.
        if (buffer.startsWith('\x16')) {
            _pending.remove(socket);
            socket->abort();
            return;
        }
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        QElapsedTimer answering;
        answering.start();
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        _pending.remove(socket);
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        _requests.push_back(request);
        const QByteArray prefix = request.path.mid(request.path.lastIndexOf('/') + 1);
        const auto found = _answers.find(prefix);
        const Answer answer = found != _answers.end() ? found->second : Answer{404, "Not found"};
        if (answer.silent) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: text/plain\r\n";
        if (answer.chunked) {
            out += "Transfer-Encoding: chunked\r\n\r\n";
            for (qsizetype at = 0; at < answer.body.size(); at += 65536) {
                const QByteArray piece = answer.body.mid(at, 65536);
                out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            out += "0\r\n\r\n";
        } else {
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
        }
        socket->write(out);
        _answeringNs += answering.nsecsElapsed();
    }

    QTcpServer _server;
    std::map<QByteArray, Answer> _answers;
    QHash<QTcpSocket *, QByteArray> _pending;
    std::vector<Request> _requests;
    qint64 _answeringNs = 0;
};

} // namespace qv::test
