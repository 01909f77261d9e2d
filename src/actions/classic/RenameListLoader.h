#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvantis {

// Reads a plain list: one new name per line, handed out by place. Blank lines and the white space at
// the start of a line are skipped; the rest of the line is the name as written.
class RenameListLoader {
public:
    static constexpr int kMaximumLines = 500000;
    static constexpr qsizetype kMaximumNameLength = 256;

    // 0 when the list was read, otherwise the number of the line that failed (blank lines not counted),
    // or `kMaximumLines` + 1 for a longer list. An error when the file cannot be read at all.
    [[nodiscard]] Result<int> loadFromPath(const QString& path);
    [[nodiscard]] int loadFromText(QStringView text);

    [[nodiscard]] const QStringList& getFileArray() const { return m_fileArray; }

private:
    QStringList m_fileArray;
};

} // namespace corvantis
