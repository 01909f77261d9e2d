/*
 * Keeps one running program per user by pairing a lock file with a local socket beside it.
 * claimOrHandOver first tries forward, which connects, checks the server's user through peerUid,
 * sends the header and the NUL-ended absolute paths, and waits for kAccepted. Failing that it
 * calls listen, which prepares the private folder, takes the lock, clears any leftover socket and
 * starts a QLocalServer. Accepted connections are checked against m_trustedUid, and their bytes
 * collect in m_buffers, keyed by socket, until readFrom sees a complete request, answers it and
 * emits filesReceived. The lock and the server are kept for the object's lifetime.
 */
#include "app/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// A request: the header, then each path in UTF-8 ended by a NUL (no path holds one), then one more
// NUL. The answer is kAccepted.
const QByteArray kHeader = QByteArrayLiteral("CORVANTIS-OPEN 1\n");
const QByteArray kAccepted = QByteArrayLiteral("OK\n");
// Far above 100,000 long paths; a request that grows past it is dropped.
constexpr qsizetype kMaximumRequestSize = qsizetype(256) * 1024 * 1024;

// Prefixes every message so the log shows which part wrote it.
void logLine(const QString& text)
{
    log::writeLine(u"single instance: "_s + text);
}

} // namespace

// The server accepts only trustedUid, while forward checks a server against the process's own uid,
// not against this value.
SingleInstance::SingleInstance(QString socketPath, uid_t trustedUid, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_trustedUid(trustedUid)
{
}

// Trusts the user this process runs as.
SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : SingleInstance(std::move(socketPath), ::getuid(), parent)
{
}

SingleInstance::~SingleInstance()
{
    // Stop serving before the lock goes, so the next start never meets a half-closed server.
    delete m_server;
}

QString SingleInstance::defaultSocketPath()
{
    // An empty or relative environment value is ignored, so a relative value cannot place the
    // socket under the current folder.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Example: XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/corvantis/instance, and listen
    // prepares its folder part, /run/user/1000/corvantis, as the private folder.
    return runtime + u"/corvantis/instance"_s;
}

Result<void> SingleInstance::preparePrivateFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST is allowed because the folder may remain from an earlier run; the checks below then
    // decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Error{ErrorCode::Io, u"cannot make the folder of the program's socket"_s, folder};
    struct stat info {};
    // lstat, not stat, so a symbolic link at the path is seen as a link and fails the folder test
    // instead of being followed.
    if (::lstat(native.constData(), &info) != 0)
        return Error{ErrorCode::Io, u"cannot read the folder of the program's socket"_s, folder};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return Error{ErrorCode::PermissionDenied, u"the folder of the program's socket is not this user's own"_s,
                     folder};
    // 077 selects the group and other bits. For example, mode 0755 has 055 set and is narrowed to
    // 0700, while 0700 needs no chmod.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return Error{ErrorCode::PermissionDenied, u"cannot make the folder of the program's socket private"_s,
                     folder};
    return {};
}

std::optional<uid_t> SingleInstance::peerUid(qintptr socketDescriptor)
{
    // SO_PEERCRED reports the peer's credentials. A failed or short read yields no user, and both
    // callers treat that as a stranger.
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

Result<void> SingleInstance::listen()
{
    // The folder is made private before the lock and the socket are placed in it.
    if (Result<void> folder = preparePrivateFolder(QFileInfo(m_socketPath).absolutePath()); !folder)
        return folder;
    // The lock, held while this program runs, makes one start the server even when two start at once;
    // a lock left by a program that died is taken over.
    auto lock = std::make_unique<QLockFile>(m_socketPath + u".lock"_s);
    // With a stale time of 0, the lock is not judged stale by its age, which matters because it is
    // held for the whole run.
    lock->setStaleLockTime(0);
    // tryLock(0) does not wait. LockFailedError means another process holds the lock, which
    // claimOrHandOver reads as AlreadyExists and answers by retrying forward.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return Error{ErrorCode::AlreadyExists, u"another start of the program serves the socket"_s,
                         m_socketPath};
        return Error{ErrorCode::Io, u"cannot lock the program's socket"_s, m_socketPath};
    }
    // What is left at the path belongs to a program that is gone.
    QLocalServer::removeServer(m_socketPath);
    auto* server = new QLocalServer(this);
    // Limits the socket file to the owning user, in addition to the private folder and the peer
    // check.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // On failure the server is deleted and the still-local lock is released when it goes out of
    // scope, so a failed listen holds nothing.
    if (!server->listen(m_socketPath)) {
        const QString reason = server->errorString();
        delete server;
        return Error{ErrorCode::Io, u"cannot serve the program's socket ("_s + reason + u')', m_socketPath};
    }
    // Lock and server are kept only after a successful listen.
    m_lock = std::move(lock);
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return {};
}

bool SingleInstance::isListening() const
{
    // False before listen, after a failed listen, or once the server has stopped.
    return m_server && m_server->isListening();
}

void SingleInstance::acceptConnections()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const std::optional<uid_t> peer = peerUid(socket->socketDescriptor());
        // A socket whose user cannot be read is refused just like another user's.
        if (!peer || *peer != m_trustedUid) {
            logLine(u"refused a connection from another user"_s);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The empty buffer marks the socket as accepted; readFrom ignores sockets without one.
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Covers a sender that leaves mid-request. After a completed or dropped request the buffer
        // is already gone, and remove does nothing.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, so they are read now.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    // A socket that was already answered or dropped has no buffer, so late readyRead signals end
    // here.
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    buffer->append(socket->readAll());
    auto drop = [&](const QString& why) {
        logLine(why);
        m_buffers.erase(buffer);
        socket->abort();
        socket->deleteLater();
    };
    // Size is checked before parsing, so a sender that never finishes cannot grow the buffer past
    // 256 MiB.
    if (buffer->size() > kMaximumRequestSize)
        return drop(u"dropped a request that is too large"_s);
    // Compares only as much of the header as has arrived. For example, the 5 bytes "CORVA" pass
    // and wait for more, while a wrong byte anywhere in the 17-byte header drops the request.
    const qsizetype headerLength = std::min(buffer->size(), kHeader.size());
    if (!kHeader.startsWith(buffer->left(headerLength)))
        return drop(u"dropped a request that is not the program's"_s);
    // Complete once the list ends in an empty record: a NUL right after the header or after a NUL.
    if (buffer->size() <= kHeader.size() || !buffer->endsWith('\0'))
        return;
    const QByteArray body = buffer->mid(kHeader.size());
    // Example: a body of a single NUL is an empty list, "/a\0\0" is complete, and "/a\0" still
    // waits for the closing NUL.
    if (body != QByteArray(1, '\0') && !body.endsWith(QByteArray(2, '\0')))
        return;
    QStringList paths;
    // Cutting the last NUL before splitting makes "/a\0/b\0\0" into "/a\0/b\0", which splits to
    // "/a", "/b" and a trailing empty record; the absolute-path test below drops the empty one.
    const QList<QByteArray> records = body.left(body.size() - 1).split('\0');
    for (const QByteArray& record : records) {
        // The sender resolves relative paths against its own folder; one that arrives relative would be
        // read against this program's folder instead.
        const QString path = QString::fromUtf8(record);
        // Relative and empty records are skipped silently. cleanPath folds ".." and doubled
        // separators, so /home/u/../u//f becomes /home/u/f.
        if (QDir::isAbsolutePath(path))
            paths.append(QDir::cleanPath(path));
    }
    // The buffer goes before answering, so later readyRead or disconnected signals find nothing to
    // process.
    m_buffers.erase(buffer);
    // Written and flushed before disconnecting, so the sender's wait for kAccepted can end.
    socket->write(kAccepted);
    socket->flush();
    socket->disconnectFromServer();
    // Emitted after the socket is dealt with; the list may be empty.
    Q_EMIT filesReceived(paths);
}

SingleInstance::Claim SingleInstance::claimOrHandOver(const QStringList& paths)
{
    // A running program is tried first, with the default 3000 ms per step.
    if (forward(m_socketPath, paths))
        return Claim::HandedOver;
    const Result<void> served = listen();
    if (served)
        return Claim::Serving;
    if (served.error().code == ErrorCode::AlreadyExists) {
        // The other start holds the lock but may not serve yet.
        QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired()) {
            if (forward(m_socketPath, paths))
                return Claim::HandedOver;
            QThread::msleep(50);
        }
    }
    // Reached on any listen error other than AlreadyExists, or when the other start did not serve
    // in time; the listen error is what gets logged.
    logLine(served.error().describe());
    return Claim::Unavailable;
}

bool SingleInstance::forward(const QString& socketPath, const QStringList& paths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // With no server, or no connection within the time, the caller goes on to serve itself.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const std::optional<uid_t> server = peerUid(socket.socketDescriptor());
    // Compared with this process's uid, so files are not handed to a socket served by another user
    // at this path.
    if (!server || *server != ::getuid()) {
        logLine(u"the program's socket is served by another user; not handing files to it"_s);
        return false;
    }
    QByteArray request = kHeader;
    for (const QString& path : paths) {
        // Paths are made absolute here, against this process's folder, because the receiver drops
        // relative ones.
        const QByteArray bytes = QFileInfo(path).absoluteFilePath().toUtf8();
        // A NUL inside a path would split it into two records, and an empty record would end the
        // list early, so both are skipped.
        if (bytes.isEmpty() || bytes.contains('\0'))
            continue;
        request.append(bytes).append('\0');
    }
    // The extra NUL closes the list; with no paths, the request is the header followed by one NUL.
    request.append('\0');
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    QByteArray answer;
    // Waits until at least the three answer bytes have arrived, since they may come in pieces.
    while (answer.size() < kAccepted.size()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer.append(socket.readAll());
    }
    return answer.startsWith(kAccepted);
}

} // namespace corvantis
