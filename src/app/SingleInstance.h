#pragma once

#include "platform/Result.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace corvantis {

// One running program per user: a second start hands its files to the first over a local socket in
// a private folder of the user's runtime folder, and the first adds them to its window. Only
// connections from the same user are accepted, and only a server of the same user is handed files.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `socketPath` is where the server listens; `trustedUid` the only user whose files are taken.
    explicit SingleInstance(QString socketPath, uid_t trustedUid, QObject* parent = nullptr);
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "<runtime folder>/corvantis/instance": $XDG_RUNTIME_DIR, else Qt's per-user runtime folder.
    [[nodiscard]] static QString defaultSocketPath();
    // Makes the socket's folder when needed and checks it is private: a real folder (not a link)
    // of this user, mode 0700. A folder of this user that is open to others is closed first.
    [[nodiscard]] static Result<void> preparePrivateFolder(const QString& folder);
    // The user at the other end of a connected local socket.
    [[nodiscard]] static std::optional<uid_t> peerUid(qintptr socketDescriptor);

    // Starts serving. AlreadyExists when another live program serves the path (or is starting to); a
    // socket file that nobody serves any more is replaced.
    [[nodiscard]] Result<void> listen();
    [[nodiscard]] bool isListening() const;

    // Hands the paths to the program serving `socketPath`, made absolute from the current folder
    // first. True once that program confirmed it took them. Blocks up to `timeoutMs` for each step.
    [[nodiscard]] static bool forward(const QString& socketPath, const QStringList& paths, int timeoutMs = 3000);

    enum class Claim {
        Serving,     // this start serves; later starts hand their files to it
        HandedOver,  // a running program took the paths; this start should end
        Unavailable, // neither (the socket's folder is unusable): this start runs on its own
    };
    // At start-up: hands the paths to a running program, or serves when there is none. A program
    // that is starting at the same moment gets a few seconds to begin serving.
    [[nodiscard]] Claim claimOrHandOver(const QStringList& paths);

Q_SIGNALS:
    // Paths another start handed over, in its order.
    void filesReceived(const QStringList& paths);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QString m_socketPath;
    uid_t m_trustedUid;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    QHash<QLocalSocket*, QByteArray> m_buffers;
};

} // namespace corvantis
