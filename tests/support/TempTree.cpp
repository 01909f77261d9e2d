/*
 * Builds test files and folders under a temporary root. Every helper resolves its relative name
 * through path(), creates whatever is missing, and reports failures as non-fatal test
 * expectations, so a failed step still lets the test run on.
 */
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace corvantis::test {

TempTree::TempTree()
{
    EXPECT_TRUE(m_dir.isValid());
}

QString TempTree::file(const QString& relative, qint64 size)
{
    return fileWithContents(relative, QByteArray(qsizetype(size), 'x'));
}

QString TempTree::fileWithContents(const QString& relative, const QByteArray& contents)
{
    const QString full = path(relative);
    // mkpath creates the whole parent chain, so a name like "a/b/c.wav" works in a fresh tree;
    // file() relies on this too.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile out(full);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << full.toStdString();
    // The file is flushed and closed when out leaves scope, before the caller gets the path.
    out.write(contents);
    return full;
}

QString TempTree::folder(const QString& relative)
{
    const QString full = path(relative);
    EXPECT_TRUE(QDir().mkpath(full));
    return full;
}

void TempTree::setModificationDate(const QString& relative, const QDateTime& date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    struct timespec times[2];
    // Example: 1500 ms gives tv_sec 1 and tv_nsec 500000000.
    times[0].tv_sec = ms / 1000;
    times[0].tv_nsec = (ms % 1000) * 1000000;
    // Access and modification times are set to the same value.
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW dates a symbolic link itself, not its target.
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace corvantis::test
