#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvantis {

// Reads a pair list: one pair per line, the current name (or a full path, when it begins with "/") and
// the new name, separated by a tab. The first line decides between names and full paths for the whole
// file. Fields lose the white space and line breaks before them and their enclosing double quotes.
class TabDelimitedFileListLoader {
public:
    static constexpr int kMaximumLines = 500000;
    static constexpr qsizetype kMaximumFirstFieldLength = 1024;
    static constexpr qsizetype kMaximumNameLength = 256;

    // 0 when the list was read, otherwise the number of the line that failed (blank lines not counted),
    // or `kMaximumLines` + 1 for a longer list. An error when the file cannot be read at all.
    [[nodiscard]] Result<int> loadFromPath(const QString& path);
    [[nodiscard]] int loadFromText(QStringView text);

    // Lower-cases the first fields, for matching names without regard to case. Set before loading.
    void setIgnoreCase(bool ignoreCase) { m_ignoreCase = ignoreCase; }

    // The first fields (lower-cased when asked) and the new names, both composed (NFC), in file order.
    [[nodiscard]] const QStringList& getFileArray() const { return m_fileArray; }
    [[nodiscard]] const QStringList& getNewNameArray() const { return m_newNameArray; }
    // The first fields as the file spells them (lower-cased when asked), not composed.
    [[nodiscard]] const QStringList& getWrittenFileArray() const { return m_writtenFileArray; }
    [[nodiscard]] bool usesFullPosixPath() const { return m_usesFullPosixPath; }

private:
    int fail(int line);

    QStringList m_fileArray;
    QStringList m_writtenFileArray;
    QStringList m_newNameArray;
    bool m_usesFullPosixPath = true;
    bool m_ignoreCase = false;
};

} // namespace corvantis
