/*
 * Parses a tab-separated list of current names or paths and new names into three parallel lists
 * kept in file order. loadFromPath reads the file, then loadFromText scans it line by line with
 * ListLineScanner. Any bad line clears all three lists through fail and returns that line's
 * number. The ignore-case flag has to be set before loading, because it is applied while the lines
 * are stored.
 */
#include "actions/classic/TabDelimitedFileListLoader.h"

#include "actions/UnicodeText.h"
#include "actions/classic/ListFileReader.h"

namespace corvantis {

Result<int> TabDelimitedFileListLoader::loadFromPath(const QString& path)
{
    // Cleared before reading, so a read error leaves no list from an earlier load.
    m_fileArray.clear();
    m_writtenFileArray.clear();
    m_newNameArray.clear();
    Result<QString> text = ListFileReader::readText(path);
    if (!text)
        return text.error();
    return loadFromText(text.value());
}

// Empties every list so a failed load never leaves a partial list behind.
int TabDelimitedFileListLoader::fail(int line)
{
    m_fileArray.clear();
    m_writtenFileArray.clear();
    m_newNameArray.clear();
    return line;
}

int TabDelimitedFileListLoader::loadFromText(QStringView text)
{
    m_fileArray.clear();
    m_writtenFileArray.clear();
    m_newNameArray.clear();
    ListLineScanner scanner(text);
    // Text that is empty or only white space loads successfully as an empty list.
    if (!scanner.skipWhiteSpace())
        return 0;
    for (int line = 1;; ++line) {
        if (line > kMaximumLines)
            return fail(kMaximumLines + 1);
        scanner.skipWhiteSpace();
        QStringView file = scanner.scanUpToTab();
        // A first field that runs over a line break comes from a line without a tab.
        if (file.isEmpty() || file.size() > kMaximumFirstFieldLength ||
            ListLineScanner::containsLineBreak(file))
            return fail(line);
        file = ListLineScanner::strippingQuotes(file);
        // The first line fixes whether entries are full paths; any later line of the other kind
        // fails.
        const bool fullPath = file.startsWith(u'/');
        if (line == 1)
            m_usesFullPosixPath = fullPath;
        else if (fullPath != m_usesFullPosixPath)
            return fail(line);

        scanner.skipWhiteSpace();
        QStringView newName = scanner.scanUpToLineBreak();
        if (newName.isEmpty())
            return fail(line);
        newName = ListLineScanner::strippingQuotes(newName);
        // New names must be plain names: no tab, no slash, and at most 256 characters.
        if (newName.size() > kMaximumNameLength || newName.contains(u'\t') || newName.contains(u'/'))
            return fail(line);

        const QString fileText = file.toString();
        // Case folding happens before composing, so the composed list is derived from the lowered
        // text.
        m_writtenFileArray.append(m_ignoreCase ? lowerCased(fileText) : fileText);
        m_fileArray.append(composedForm(m_writtenFileArray.constLast()));
        m_newNameArray.append(composedForm(newName.toString()));

        scanner.skipLineFeed();
        // Trailing white space or blank lines end the list successfully.
        if (!scanner.skipWhiteSpace())
            return 0;
    }
}

} // namespace corvantis
