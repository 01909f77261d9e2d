/*
 * Stores named signals per bundle identifier as empty files on disk, with an in-memory cache per
 * identifier guarded by one mutex. The first lookup of an identifier lists its folder and decodes
 * the file names. After that the cache alone answers reads, so files added later by other
 * processes are not seen by this object. Recording updates the cache under the lock, then creates
 * the marker file outside it, and rolls the cache back if that fails. Names go through encodedName
 * and decodedName, so any identifier or signal becomes one file-name component without "/".
 */
#include "news/FeatureSignalStore.h"

#include "news/NewsFolders.h"

#include "platform/Log.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

// Only '-', '.', '_' and Unicode letters, digits and combining marks stay literal; '/', '%',
// spaces and every other code point are percent-encoded, which keeps '%' unambiguous for
// decodedName.
bool keepsUnencoded(char32_t codePoint)
{
    if (codePoint == U'-' || codePoint == U'.' || codePoint == U'_')
        return true;
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint);
}

// Accepts both letter cases; -1 marks a non-hex character.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

// The result of creating the root is not checked here; persistSignalMarker creates each bundle
// folder again before writing.
MarkerFileFeatureSignalStore::MarkerFileFeatureSignalStore(const QString& rootPath)
    : m_rootDirectoryURL(rootPath.isEmpty() ? defaultNewsFolderPath() + u"/feature-signals/v1" : rootPath)
{
    (void)makeFolder(m_rootDirectoryURL);
}

std::unique_ptr<MarkerFileFeatureSignalStore>
MarkerFileFeatureSignalStore::forApplicationGroup(const QString& groupID)
{
    // An empty container path means the group has no container, and no store is made.
    const QString container = applicationGroupContainerPath(groupID);
    if (container.isEmpty())
        return nullptr;
    return std::make_unique<MarkerFileFeatureSignalStore>(container + u"/feature-signals/v1");
}

// For example "a/b" becomes "a%2Fb" and ".x" becomes "%2Ex"; a non-ASCII letter such as "é" stays
// as it is, while any other code point is written as its UTF-8 bytes in uppercase hex.
QString MarkerFileFeatureSignalStore::encodedName(const QString& name)
{
    QString encoded;
    const QList<uint> codePoints = name.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t codePoint = codePoints[i];
        // A leading "." would make a hidden file (skipped when listing) or name "." and "..".
        if (keepsUnencoded(codePoint) && !(i == 0 && codePoint == U'.')) {
            encoded += QString::fromUcs4(&codePoint, 1);
            continue;
        }
        const QByteArray bytes = QString::fromUcs4(&codePoint, 1).toUtf8();
        for (char byte : bytes)
            encoded += u'%' + QString::asprintf("%02X", unsigned(static_cast<unsigned char>(byte)));
    }
    return encoded;
}

std::optional<QString> MarkerFileFeatureSignalStore::decodedName(const QString& encoded)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != u'%') {
            bytes += QString(encoded[i]).toUtf8();
            continue;
        }
        // A "%" needs two more characters: "%4" at the end fails, while "%41" (i = 0, size 3)
        // passes.
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Escapes add raw bytes, so multibyte sequences reassemble before the UTF-8 check;
        // lowercase hex and escaped kept characters such as "%41" (giving "A") are accepted too.
        bytes += char(high * 16 + low);
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    // A byte sequence that is not valid UTF-8, such as a lone "%C3", rejects the whole name.
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QSet<QString> MarkerFileFeatureSignalStore::loadSignalsFromDisk(const QString& bundleID) const
{
    QSet<QString> signalNames;
    // A missing folder lists nothing and gives an empty set; hidden entries are not listed, which
    // matches encodedName never producing a leading ".".
    const QStringList entries = QDir(m_rootDirectoryURL + u'/' + encodedName(bundleID))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!entry.endsWith(u".signal"))
            continue;
        // chopped(7) drops the ".signal" suffix; entries whose names do not decode are skipped.
        if (const auto name = decodedName(entry.chopped(7)))
            signalNames.insert(*name);
    }
    return signalNames;
}

// Caller must hold m_lock. The disk is read only on the first request for a bundle; the returned
// reference points into the hash and is used only while the lock is held.
QSet<QString>& MarkerFileFeatureSignalStore::cachedSignalsLocked(const QString& bundleID)
{
    if (!m_cachedKeysByBundleID.contains(bundleID))
        m_cachedKeysByBundleID.insert(bundleID, loadSignalsFromDisk(bundleID));
    return m_cachedKeysByBundleID[bundleID];
}

bool MarkerFileFeatureSignalStore::persistSignalMarker(const QString& bundleID, const QString& signal) const
{
    const QString folder = m_rootDirectoryURL + u'/' + encodedName(bundleID);
    if (!makeFolder(folder)) {
        logLine("{Kelvary} FeatureSignalStore: failed to create directory %@: %@", folder,
                QStringLiteral("The folder could not be created."));
        return false;
    }
    const QString path = folder + u'/' + encodedName(signal) + u".signal";
    const QByteArray nativePath = QFile::encodeName(path);
    // O_EXCL makes creation atomic, so concurrent writers of one signal produce one file and the
    // later ones see EEXIST.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Another process recorded the same signal first: that is a success.
        if (errno == EEXIST)
            return true;
        logLine("{Kelvary} FeatureSignalStore: failed to persist %@ (errno=%d)", path, errno);
        return false;
    }
    ::fchmod(fd, 0644); // the mode stays exact whatever the umask
    ::close(fd);
    return true;
}

void MarkerFileFeatureSignalStore::recordSignal(const QString& bundleID, const QString& signal)
{
    // Empty identifiers or signals are ignored, as they would give an empty path component.
    if (bundleID.isEmpty() || signal.isEmpty())
        return;
    {
        // Marking the cache first under the lock makes a concurrent duplicate call return early,
        // so only the first caller goes on to write the file.
        QMutexLocker locker(&m_lock);
        QSet<QString>& cached = cachedSignalsLocked(bundleID);
        if (cached.contains(signal))
            return;
        cached.insert(signal);
    }
    // The file is written outside the lock; on failure the signal is removed from the cache so a
    // later call retries, though hasSignal may report it in the meantime.
    if (persistSignalMarker(bundleID, signal))
        return;
    QMutexLocker locker(&m_lock);
    const auto it = m_cachedKeysByBundleID.find(bundleID);
    if (it != m_cachedKeysByBundleID.end())
        it->remove(signal);
}

bool MarkerFileFeatureSignalStore::hasSignal(const QString& bundleID, const QString& signal)
{
    if (bundleID.isEmpty() || signal.isEmpty())
        return false;
    QMutexLocker locker(&m_lock);
    return cachedSignalsLocked(bundleID).contains(signal);
}

QSet<QString> MarkerFileFeatureSignalStore::signals(const QString& bundleID)
{
    if (bundleID.isEmpty())
        return {};
    QMutexLocker locker(&m_lock);
    // Returns a copy of the cached set, so the caller can use it after the lock is released.
    return cachedSignalsLocked(bundleID);
}

} // namespace corvantis
