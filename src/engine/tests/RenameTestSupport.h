#pragma once

#include "engine/ItemRenamer.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

#include <cerrno>
#include <functional>

namespace corvantis::test {

// Every file below `root` (relative path -> contents), and every folder (relative path -> "<dir>").
inline QMap<QString, QByteArray> treeContents(const QString& root)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray value = QByteArrayLiteral("<dir>");
        if (info.isSymLink()) {
            value = QByteArrayLiteral("<link>");
        } else if (!info.isDir()) {
            QFile file(path);
            value = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
        }
        contents.insert(base.relativeFilePath(path), value);
    }
    return contents;
}

// A stand-in for the file system's change calls: it can refuse the rename flags (as file systems
// without them do), refuse hard links, fail chosen moves, and counts what was called.
struct FakeDisk {
    static inline bool refuseFlags = false;
    static inline bool refuseLinks = false;
    // Called with the two names of a move (from, to); answers an errno to fail it, 0 to let it run.
    static inline std::function<int(const QByteArray&, const QByteArray&)> failMove;
    // Called with the name to unlink; answers an errno to fail it, 0 to let it run.
    static inline std::function<int(const QByteArray&)> failUnlink;
    // The plain rename answers success without moving anything, as a driver that drops the change.
    static inline bool plainRenameDoesNothing = false;
    // Called after every change call that went through.
    static inline std::function<void()> afterChange;
    static inline int flagCalls = 0;
    static inline int linkCalls = 0;
    static inline int plainRenameCalls = 0;
    static inline QList<QByteArray> namesSeen;

    static int injected(const char* from, const char* to)
    {
        namesSeen << QByteArray(from) << QByteArray(to);
        if (failMove) {
            if (const int error = failMove(QByteArray(from), QByteArray(to)); error != 0) {
                errno = error;
                return -1;
            }
        }
        return 0;
    }
    static int done(int result)
    {
        const int saved = errno;
        if (result == 0 && afterChange)
            afterChange();
        errno = saved;
        return result;
    }

    static int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags)
    {
        ++flagCalls;
        if (refuseFlags && flags != 0) {
            errno = EINVAL;
            return -1;
        }
        if (injected(oldpath, newpath) != 0)
            return -1;
        return done(ItemRenamer::realSystemCalls().renameat2(olddirfd, oldpath, newdirfd, newpath, flags));
    }
    static int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
    {
        ++linkCalls;
        if (refuseLinks) {
            errno = EPERM;
            return -1;
        }
        if (injected(oldpath, newpath) != 0)
            return -1;
        return done(ItemRenamer::realSystemCalls().linkat(olddirfd, oldpath, newdirfd, newpath, flags));
    }
    static int unlinkat(int dirfd, const char* path, int flags)
    {
        if (failUnlink) {
            if (const int error = failUnlink(QByteArray(path)); error != 0) {
                errno = error;
                return -1;
            }
        }
        return done(ItemRenamer::realSystemCalls().unlinkat(dirfd, path, flags));
    }
    static int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath)
    {
        ++plainRenameCalls;
        if (injected(oldpath, newpath) != 0)
            return -1;
        if (plainRenameDoesNothing)
            return 0;
        return done(ItemRenamer::realSystemCalls().renameat(olddirfd, oldpath, newdirfd, newpath));
    }

    static constexpr ItemRenamer::SystemCalls kCalls{renameat2, linkat, unlinkat, renameat};
};

// Installs the fake disk for the life of the object, with fresh counters.
class FakeDiskScope {
public:
    explicit FakeDiskScope(bool refuseFlags = false, bool refuseLinks = false)
    {
        FakeDisk::refuseFlags = refuseFlags;
        FakeDisk::refuseLinks = refuseLinks;
        FakeDisk::failMove = nullptr;
        FakeDisk::failUnlink = nullptr;
        FakeDisk::plainRenameDoesNothing = false;
        FakeDisk::afterChange = nullptr;
        FakeDisk::flagCalls = FakeDisk::linkCalls = FakeDisk::plainRenameCalls = 0;
        FakeDisk::namesSeen.clear();
        ItemRenamer::setSystemCallsForTesting(&FakeDisk::kCalls);
    }
    ~FakeDiskScope()
    {
        ItemRenamer::setSystemCallsForTesting(nullptr);
        FakeDisk::failMove = nullptr;
        FakeDisk::failUnlink = nullptr;
        FakeDisk::plainRenameDoesNothing = false;
        FakeDisk::afterChange = nullptr;
    }
    FakeDiskScope(const FakeDiskScope&) = delete;
    FakeDiskScope& operator=(const FakeDiskScope&) = delete;

    [[nodiscard]] static int changeCalls()
    {
        return FakeDisk::flagCalls + FakeDisk::linkCalls + FakeDisk::plainRenameCalls;
    }
};

} // namespace corvantis::test
