/*
 * Tests the single-instance handover over a local socket: the first process listens on a path
 * inside a private folder, and later starts forward their file lists to it, which arrive through
 * the filesReceived signal. In each test the main thread serves by spinning an event loop while
 * the sending side runs on a std::thread, since the server only accepts and reads while that loop
 * runs. The tests cover the folder's 0700 mode, paths kept in order with duplicates and odd
 * characters, relative paths made absolute, a request split into pieces, a stranger's connection
 * refused and the path taken over once its server is gone.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Every socket path lies inside this temporary directory, so nothing can run without it.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // The socket sits one level down, in "run", which listen creates inside the temporary
    // directory; the first test checks that this folder ends up with mode 0700.
    [[nodiscard]] QString socketPath() const { return m_folder.filePath(u"run/instance"_s); }

    // Forwards from another thread, as a second start would, while this thread serves.
    bool forwardWhileServing(SingleInstance& server, const QStringList& paths, QList<QStringList>* received)
    {
        // Written by the client thread; it is read only after the join.
        std::atomic<bool> accepted = false;
        QEventLoop loop;
        QObject::connect(&server, &SingleInstance::filesReceived, &loop,
                         [received](const QStringList& files) { received->append(files); });
        std::thread client([&] {
            accepted = SingleInstance::forward(socketPath(), paths);
            // The quit is queued to the loop's thread. If the client finishes before loop.exec()
            // starts, the call waits in the event queue and still ends the loop once it runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // The server accepts the connection and emits filesReceived only while this loop runs.
        loop.exec();
        // The thread's lambda captures locals by reference, so it must end before they go out of
        // scope.
        client.join();
        return accepted;
    }

    QTemporaryDir m_folder;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsFilesToTheFirst)
{
    SingleInstance first(socketPath());
    ASSERT_TRUE(first.listen().ok());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(m_folder.filePath(u"run"_s)).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0700 leaves the socket's folder reachable
    // by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A name may hold a line break; only NUL can end a path on this system.
    const QStringList paths{u"/tmp/a.txt"_s, u"/tmp/two\nlines.jpg"_s, u"/tmp/Ünïcødé name"_s, u"/tmp/a.txt"_s};
    QList<QStringList> received;
    EXPECT_TRUE(forwardWhileServing(first, paths, &received));
    // A start with no files still counts as handed over and emits an empty list.
    EXPECT_TRUE(forwardWhileServing(first, {}, &received)) << "a bare start only brings the window forward";
    ASSERT_EQ(received.size(), 2);
    // The list matches with its order and both copies of "/tmp/a.txt", so the server neither sorts
    // nor drops duplicates.
    EXPECT_EQ(received[0], paths);
    EXPECT_TRUE(received[1].isEmpty());

    SingleInstance second(socketPath());
    const Result<void> again = second.listen();
    // While the first server still holds the path, a second listen fails with AlreadyExists rather
    // than replacing it.
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, ErrorCode::AlreadyExists);
}

TEST_F(SingleInstanceTest, TheFirstStartServesAndALaterOneHandsOver)
{
    SingleInstance first(socketPath());
    EXPECT_EQ(first.claimOrHandOver({u"/tmp/a"_s}), SingleInstance::Claim::Serving);
    QList<QStringList> received;
    QEventLoop loop;
    QObject::connect(&first, &SingleInstance::filesReceived, &loop, [&](const QStringList& files) {
        received.append(files);
        loop.quit();
    });
    // Starts as Unavailable, so the check fails if the thread never stores an answer.
    std::atomic<SingleInstance::Claim> secondClaim = SingleInstance::Claim::Unavailable;
    std::thread second([&] {
        SingleInstance instance(socketPath());
        secondClaim = instance.claimOrHandOver({u"/tmp/b"_s});
    });
    // This loop quits on the signal itself; the join then waits for the second claimOrHandOver to
    // return its result.
    loop.exec();
    second.join();
    EXPECT_EQ(secondClaim, SingleInstance::Claim::HandedOver);
    EXPECT_EQ(received, QList<QStringList>{QStringList{u"/tmp/b"_s}});
}

TEST_F(SingleInstanceTest, RelativePathsArriveAbsoluteAndNothingAnswersAfterTheFirstQuits)
{
    {
        SingleInstance first(socketPath());
        ASSERT_TRUE(first.listen().ok());
        QList<QStringList> received;
        EXPECT_TRUE(forwardWhileServing(first, {u"c.txt"_s}, &received));
        ASSERT_EQ(received.size(), 1);
        // The relative name is resolved against the sender's current folder, which here is this
        // process's own.
        EXPECT_EQ(received[0], QStringList{QDir::current().absoluteFilePath(u"c.txt"_s)});
    }
    // With no server left on the path, forward reports that nothing accepted the files.
    EXPECT_FALSE(SingleInstance::forward(socketPath(), {u"/tmp/x"_s}, 500));
    // The next start takes over the path.
    SingleInstance next(socketPath());
    // The same path can be listened on again once its server has been destroyed.
    EXPECT_TRUE(next.listen().ok());
}

TEST_F(SingleInstanceTest, ARequestArrivingInPiecesKeepsOnlyAbsolutePaths)
{
    SingleInstance server(socketPath());
    ASSERT_TRUE(server.listen().ok());
    QList<QStringList> received;
    QEventLoop loop;
    QObject::connect(&server, &SingleInstance::filesReceived, &loop, [&](const QStringList& files) {
        received.append(files);
        loop.quit();
    });
    // A hand-made sender: a relative path would be read against the wrong folder.
    std::thread client([&] {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(3000))
            return;
        // The header is cut in the middle of a word and the paths are split across writes, so the
        // server has to gather the bytes before it parses them.
        for (const QByteArray& piece : {QByteArray("CORVANTIS-OP"), QByteArray("EN 1\nrelative.txt"),
                                        QByteArray("\0/tmp/x/../abs.txt\0", 19), QByteArray(1, '\0')}) {
            socket.write(piece);
            socket.waitForBytesWritten(3000);
        }
        // Keeps the connection open until the server answers or 3 seconds pass, so the request is
        // not cut off by the socket closing.
        socket.waitForReadyRead(3000);
    });
    loop.exec();
    client.join();
    // "relative.txt" is dropped, "/tmp/x/../abs.txt" arrives cleaned to "/tmp/abs.txt", and the
    // empty entry between the last two NULs adds nothing.
    EXPECT_EQ(received, QList<QStringList>{QStringList{u"/tmp/abs.txt"_s}});
}

TEST_F(SingleInstanceTest, FilesFromAnotherUserAreRefused)
{
    // Serving as if for another user: this process's connection is then a stranger's.
    SingleInstance server(socketPath(), ::getuid() + 1);
    ASSERT_TRUE(server.listen().ok());
    QList<QStringList> received;
    // forward reports the refusal, and no filesReceived is emitted.
    EXPECT_FALSE(forwardWhileServing(server, {u"/tmp/a"_s}, &received));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SingleInstanceTest, TheSocketFolderMustBePrivate)
{
    const QString open = m_folder.filePath(u"open"_s);
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0777), 0);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    // A folder that already exists with a too-open mode is accepted and its mode is tightened, not
    // refused.
    EXPECT_TRUE(SingleInstance::preparePrivateFolder(open).ok());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "tightened";

    // A link in place of the folder could lead anywhere.
    const QString link = m_folder.filePath(u"link"_s);
    ASSERT_TRUE(QFile::link(open, link));
    const Result<void> refused = SingleInstance::preparePrivateFolder(link);
    ASSERT_FALSE(refused.ok());
    // The link is refused with PermissionDenied even though its target is a proper folder.
    EXPECT_EQ(refused.error().code, ErrorCode::PermissionDenied);

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of a socketpair belong to this process, so the peer's uid is our own.
    EXPECT_EQ(SingleInstance::peerUid(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);
}

} // namespace
} // namespace corvantis
