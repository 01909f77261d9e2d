/*
 * Parses a plain new-name list. Leading white space and blank lines are skipped, and each
 * remaining line up to its break becomes one name. loadFromPath clears the list and returns the
 * reader's error when the file cannot be read.
 */
#include "actions/classic/RenameListLoader.h"

#include "actions/classic/ListFileReader.h"

namespace corvantis {

Result<int> RenameListLoader::loadFromPath(const QString& path)
{
    m_fileArray.clear();
    Result<QString> text = ListFileReader::readText(path);
    if (!text)
        return text.error();
    return loadFromText(text.value());
}

int RenameListLoader::loadFromText(QStringView text)
{
    m_fileArray.clear();
    ListLineScanner scanner(text);
    // Empty or all-white-space text loads successfully with no names.
    if (!scanner.skipWhiteSpace())
        return 0;
    for (int line = 1;; ++line) {
        // One name past kMaximumLines clears everything and returns kMaximumLines + 1.
        if (line > kMaximumLines) {
            m_fileArray.clear();
            return kMaximumLines + 1;
        }
        const QStringView name = scanner.scanUpToLineBreak();
        // The line counter counts only non-blank lines. A name that is empty, over 256 units long,
        // or holds a tab or slash clears every name read so far.
        if (name.isEmpty() || name.size() > kMaximumNameLength || name.contains(u'\t') ||
            name.contains(u'/')) {
            m_fileArray.clear();
            return line;
        }
        m_fileArray.append(name.toString());
        scanner.skipLineFeed();
        if (!scanner.skipWhiteSpace())
            return 0;
    }
}

} // namespace corvantis
