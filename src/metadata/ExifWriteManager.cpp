/*
 * Writes a date or tag values into a file by running one of two Perl scripts and waiting for it,
 * then puts back the file's access and modification times. The static dateArguments and
 * tagArguments build the script arguments and refuse input that could begin with "-" or does not
 * pair up. runScript finds the script, runs it under /usr/bin/perl and returns its exit code.
 * writeDateComponents reads the file's times first and fails when they cannot be read. writeTags
 * reads them only after validating its input and still writes when they are unavailable.
 */
#include "metadata/ExifWriteManager.h"

#include "metadata/DateTimeOriginalParser.h"
#include "metadata/MetadataStorage.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "toolkit/commons/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Script names that scriptPath resolves. The placeholder fills the scripts' second path argument,
// which these calls always pass.
const QString kDateScript = u"set.pl"_s;
const QString kTagScript = u"set_tag.pl"_s;
const QString kNoSecondPath = u"<none>"_s;

// stat's nanosecond access and modification times, or none when stat fails, for example for a
// missing path.
std::optional<ExifWriteManager::SavedAttributes> readAttributes(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return ExifWriteManager::SavedAttributes{info.st_atim, info.st_mtim};
}

// Only the access and modification times can be set on Linux; one call sets both.
bool putTimesBack(const ExifWriteManager::SavedAttributes& saved, const QString& path, bool stopping)
{
    // utimensat takes the access time first and the modification time second. Flag 0 follows
    // symbolic links, and AT_FDCWD resolves a relative path from the working directory.
    const struct timespec times[2] = {saved.accessTime, saved.modificationTime};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0)
        return true;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    // The two callers differ only in the log wording; both get false.
    if (stopping)
        logLine("Error reapplying attributes: %@ (%@)", reason, path);
    else
        logLine("Failed to set modification date: %@ (%@)", reason, path);
    return false;
}

// The first matching flag in this order wins. setOriginal with setDigitized gives "both", while
// setOriginal with setMediaCreate gives "original" and the later flag is ignored. With no flag set
// the result is empty, and dateArguments then passes no mode word.
QString modeWord(const ExifWriteManager::DateFlags& flags)
{
    if (flags.setOriginal && flags.setDigitized)
        return u"both"_s;
    if (flags.setOriginal)
        return u"original"_s;
    if (flags.setDigitized)
        return u"digitized"_s;
    if (flags.setContentCreation)
        return u"contentCreation"_s;
    if (flags.setMediaCreate)
        return u"mediaCreate"_s;
    if (flags.setQTCreateDate)
        return u"QTCreateDate"_s;
    if (flags.setQTCreationDate)
        return u"QTCreationDate"_s;
    if (flags.quickTimeBruteForce)
        return u"QuickTimeBruteForce"_s;
    return {};
}

} // namespace

ExifWriteManager::ExifWriteManager(QString scriptsFolder)
    : m_scriptsFolder(std::move(scriptsFolder))
{
}

QDateTime ExifWriteManager::dateFromString(const std::optional<QString>& text) const
{
    if (text) {
        if (std::optional<QDateTime> date =
                DateTimeOriginalParser::sharedInstance().dateWithKnownFormatsFromString(*text))
            return *date;
    }
    // The fallback is the distant-past interval counted from the reference date, turned into Unix
    // seconds. The qint64 cast drops any fraction of a second.
    return QDateTime::fromSecsSinceEpoch(qint64(kReferenceDateUnixOffset + kDistantPastTimeInterval),
                                         Qt::UTC);
}

bool ExifWriteManager::isAcceptableTagKey(const QString& key)
{
    // Only ASCII passes the loop. "EXIF:Artist" and "XMP-dc:Title" pass; "-o" and "a b" fail, and
    // an empty key fails before the loop.
    if (key.isEmpty() || key.startsWith(u'-'))
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        const bool letterOrDigit =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!letterOrDigit && u != u':' && u != u'_' && u != u'-')
            return false;
    }
    return true;
}

std::optional<QStringList> ExifWriteManager::dateArguments(const QString& path, int year, int month, int day,
                                                           int hour, int minute, int second,
                                                           const DateFlags& flags)
{
    // A negative part would make the date text start with "-".
    for (const int part : {year, month, day, hour, minute, second}) {
        if (part < 0)
            return std::nullopt;
    }
    // The script receives the path, the placeholder, an optional mode word and then the date text,
    // in that order.
    QStringList arguments{path, kNoSecondPath};
    if (const QString mode = modeWord(flags); !mode.isEmpty())
        arguments << mode;
    // %02d pads but does not shorten: 2021, 3, 4, 5, 6, 7 gives "2021:03:04 05:06:07", and a year
    // above 9999 takes more than four digits.
    arguments << QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return arguments;
}

std::optional<QStringList> ExifWriteManager::tagArguments(const QString& path,
                                                          const QStringList& keysAndValues)
{
    // An empty or odd-sized list is refused whole: ["Title", "x", "Artist"] writes nothing.
    if (keysAndValues.isEmpty() || keysAndValues.size() % 2 != 0) {
        logLine("Tags not written: keys and values do not pair up (%@)", path);
        return std::nullopt;
    }
    QStringList arguments{path, kNoSecondPath};
    for (qsizetype i = 0; i < keysAndValues.size(); i += 2) {
        const QString& key = keysAndValues.at(i);
        // One bad key stops the whole write, so no partial set of tags reaches the script.
        if (!isAcceptableTagKey(key)) {
            logLine("Tags not written: %@ is no tag name (%@)", key, path);
            return std::nullopt;
        }
        // Each value is sent as the Base64 of its UTF-8 bytes, so a value that starts with "-" or
        // holds spaces or newlines stays one plain argument. For example, "Hi" becomes "SGk=".
        arguments << key << QString::fromLatin1(keysAndValues.at(i + 1).toUtf8().toBase64());
    }
    return arguments;
}

QString ExifWriteManager::scriptPath(const QString& name) const
{
    // An empty folder means resourcePath is used. A set folder without the file gives empty, which
    // runScript reports as a missing script.
    if (m_scriptsFolder.isEmpty())
        return resourcePath(name);
    const QString path = QDir(m_scriptsFolder).filePath(name);
    return QFileInfo::exists(path) ? path : QString();
}

std::optional<int> ExifWriteManager::runScript(const QString& name, const QStringList& arguments,
                                               Output output)
{
    const QString script = scriptPath(name);
    if (script.isEmpty()) {
        logLine("Failed to run task: the script %@ is missing", name);
        return std::nullopt;
    }
    QProcess process;
    process.setProgram(u"/usr/bin/perl"_s);
    // The script path comes first so that perl runs it with the built arguments. Each argument
    // goes as its own argv entry, not through a shell.
    process.setArguments(QStringList{script} + arguments);
    process.setWorkingDirectory(QFileInfo(script).absolutePath());
    // Date writes throw the output away. Tag writes merge stderr into stdout, so one read collects
    // both for the log.
    if (output == Output::Discard) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    process.start();
    // -1 waits without a time limit, here and for the finish.
    if (!process.waitForStarted(-1)) {
        logLine("Failed to run task: %@", process.errorString());
        return std::nullopt;
    }
    // Closing stdin means a script that reads input gets end of file instead of waiting.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (output == Output::Collect) {
        const QByteArray said = process.readAll().trimmed();
        if (!said.isEmpty())
            logLine("%@: %@", name, QString::fromUtf8(said));
    }
    // A crash gives none; otherwise the exit code is returned. Callers compare it with 0, so both
    // none and a non-zero code count as failure.
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.exitCode();
}

bool ExifWriteManager::writeDate(const QString& path, const QDateTime& date, const DateFlags& flags)
{
    if (!date.isValid())
        return false;
    // The date is converted to local time first, so a UTC date is written as the wall-clock time
    // of the current zone.
    const QDateTime local = date.toLocalTime();
    return writeDateComponents(path, local.date().year(), local.date().month(), local.date().day(),
                               local.time().hour(), local.time().minute(), local.time().second(), flags);
}

bool ExifWriteManager::writeDateComponents(const QString& path, int year, int month, int day, int hour,
                                           int minute, int second, const DateFlags& flags)
{
    // The times are read before the script runs so that its change to them can be undone. An
    // unreadable file fails before anything is written.
    const std::optional<SavedAttributes> saved = readAttributes(path);
    if (!saved)
        return false;
    const std::optional<QStringList> arguments =
        dateArguments(path, year, month, day, hour, minute, second, flags);
    if (!arguments)
        return false;
    if (runScript(kDateScript, *arguments, Output::Discard) != 0)
        return false;
    // Success also requires the times to be put back.
    return restoreAttributesOrStop(*saved, path);
}

bool ExifWriteManager::writeTags(const QString& path, const QStringList& keysAndValues)
{
    if (QFileInfo(path).isDir())
        return false;
    const std::optional<QStringList> arguments = tagArguments(path, keysAndValues);
    if (!arguments)
        return false;
    // The times are read only after validation. If they cannot be read, the write still goes ahead
    // and no restore is tried, so success then rests on the script alone.
    const std::optional<SavedAttributes> saved = readAttributes(path);
    if (runScript(kTagScript, *arguments, Output::Collect) != 0)
        return false;
    return !saved || restoreAttributes(*saved, path);
}

bool ExifWriteManager::restoreAttributes(const SavedAttributes& saved, const QString& path)
{
    // restoreAttributes and restoreAttributesOrStop differ only in the log text that putTimesBack
    // uses.
    return putTimesBack(saved, path, false);
}

bool ExifWriteManager::restoreAttributesOrStop(const SavedAttributes& saved, const QString& path)
{
    return putTimesBack(saved, path, true);
}

} // namespace corvantis
