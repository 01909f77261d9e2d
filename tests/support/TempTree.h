#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace corvantis::test {

// A temporary folder in which a test makes files and folders with chosen names, sizes and dates.
// Everything is removed when the tree goes away.
class TempTree {
public:
    TempTree();

    [[nodiscard]] QString root() const { return m_dir.path(); }
    [[nodiscard]] QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

    // Creates the file (and its parent folders) with `size` bytes, or with `contents` when given.
    QString file(const QString& relative, qint64 size = 0);
    QString fileWithContents(const QString& relative, const QByteArray& contents);
    QString folder(const QString& relative);
    // Sets the modification and access times.
    void setModificationDate(const QString& relative, const QDateTime& date);

private:
    QTemporaryDir m_dir;
};

} // namespace corvantis::test
