#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace corvantis::test {

// An HTTP server on 127.0.0.1 with a port of the system's choosing that answers every request with
// one scripted response and remembers the requests' heads. It stops when it goes away.
class LoopbackFeedServer : public QObject {
public:
    int status = 200;
    QByteArray body;
    QByteArray location; // sent as the Location header when set (a redirect)
    QList<QByteArray> requestHeads;
    // When set, the body goes out one byte per interval (a slow server that never falls silent), and
    // bodyBytesSent counts what went.
    int trickleIntervalMs = 0;
    qsizetype bodyBytesSent = 0;

    LoopbackFeedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    [[nodiscard]] QUrl url(const QString& path = QStringLiteral("/News/news-database.json"),
                           const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(u"http://" + host + u':' + QString::number(m_server.serverPort()) + path);
    }

    [[nodiscard]] QByteArray header(qsizetype request, const QByteArray& name) const
    {
        for (const QByteArray& line : requestHeads.value(request).split('\n')) {
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            requestHeads.append(buffer->left(end));
            QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
            if (!location.isEmpty())
                response += "Location: " + location + "\r\n";
            // Answers without a body (204, 304) carry no length either.
            if (status != 204 && status != 304)
                response +=
                    "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\n";
            response += "Connection: close\r\n\r\n";
            if (trickleIntervalMs > 0) {
                socket->write(response);
                trickle(socket);
                return;
            }
            if (status != 204 && status != 304)
                response += body;
            socket->write(response);
            socket->disconnectFromHost();
        });
    }

    void trickle(QTcpSocket* socket)
    {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
            ++bodyBytesSent;
        });
        timer->start(trickleIntervalMs);
    }

    QTcpServer m_server;
};

} // namespace corvantis::test
