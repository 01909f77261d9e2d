/*
 * Answers every HTTP request on a loopback port with the same scripted status and page. It counts
 * requests and records each User-Agent header, so tests can check what the engine sent. Each
 * connection gathers bytes until the blank line that ends the headers, answers once and closes.
 */
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace corvantis::test {

// Serves one HTML page with a chosen status on 127.0.0.1, on a port of its own.
class LoopbackPageServer : public QObject {
public:
    int status = 200;
    QByteArray html = "<html><body><h1>News</h1></body></html>";
    QList<QByteArray> userAgents;
    int requests = 0;

    LoopbackPageServer()
    {
        // Port 0 lets the system pick a free port, and url() reads the chosen port back from
        // serverPort.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    [[nodiscard]] QUrl url(const QString& path = QStringLiteral("/news/item")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()) + path);
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // The buffer belongs to one connection, so headers split across several reads are
            // joined before the search. Only the headers are awaited; any request body is not
            // read.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            ++requests;
            for (const QByteArray& line : buffer->left(end).split('\n')) {
                // Header names are compared without regard to case; 11 is the length of
                // "user-agent:", so only the value is kept.
                if (line.toLower().startsWith("user-agent:"))
                    userAgents.append(line.mid(11).trimmed());
            }
            buffer->clear();
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Type: text/html; charset=utf-8\r\n"
                          "Connection: close\r\nContent-Length: " + QByteArray::number(html.size()) + "\r\n\r\n" + html);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
};

} // namespace corvantis::test
