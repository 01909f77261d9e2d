#include "engine/ItemRenamer.h"
#include "engine/ItemRenamerFolder.h"

#include "core/CaseFolding.h"
#include "core/DebugLog.h"
#include "core/VolumeNameRules.h"
#include "engine/RenameRefusals.h"
#include "platform/DisplayName.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

int systemRenameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    return ::renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
}

const ItemRenamer::SystemCalls kRealCalls{systemRenameat2, ::linkat, ::unlinkat, ::renameat};
std::atomic<const ItemRenamer::SystemCalls*> g_calls{&kRealCalls};

// The beginning of the placeholder name of a case change; a random part makes each use unique.
constexpr char kCaseChangePlaceholder[] =
    "this dummy file is used to temporarily stand in for the real file that "
    "will be renamed during a Cocoa case sensitive rename-";
constexpr int kRandomLetters = 8;

// A move refused with EINVAL by `renameat2` with a flag: either the file system does not know the
// flag or it does not accept the new name. Only a later method can tell which.
constexpr int kFlagsOrNameRefused = -1;
// A move that went part of the way and left a reason of its own that says where the item is now (a
// name that could not be removed, an item the volume lost): no later method may run on the item.
constexpr int kStopWithReason = -2;

bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Names that differ, but not once case is folded: only their case changes.
bool isCaseOnlyChange(const QByteArray& from, const QByteArray& to)
{
    if (from == to)
        return false;
    if (isAscii(from) && isAscii(to))
        return from.size() == to.size() && qstricmp(from.constData(), to.constData()) == 0;
    return caseFolded(fileSystemNameFromBytes(from)) == caseFolded(fileSystemNameFromBytes(to));
}

QString containingFolderOf(const QString& fullPath)
{
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    if (slash < 0)
        return u"."_s;
    return slash == 0 ? u"/"_s : fullPath.left(slash);
}

QString joined(const QString& folderPath, const QString& fileSystemName)
{
    if (folderPath.endsWith(u'/'))
        return folderPath + fileSystemName;
    return folderPath + u'/' + fileSystemName;
}

// `prefix`, eight random letters and, after "_", `keepAtEnd` (the item's own name, so that a name
// left behind by a crash still tells whose it is), cut to the name limit. A prefix too long to leave
// room for the whole name gives way to the short one. Where even then the whole name does not fit,
// "~" takes the place of "_", so that the cut name is never taken for the whole one.
QByteArray uniqueName(const char* prefix, const QByteArray& keepAtEnd)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    if (qsizetype(qstrlen(prefix)) + kRandomLetters + 1 + keepAtEnd.size() > ItemRenamer::kMaximumNameBytes)
        prefix = ItemRenamer::kRingTemporaryPrefix;
    QByteArray name = prefix;
    for (int i = 0; i < kRandomLetters; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    if (!keepAtEnd.isEmpty())
        name += (name.size() + 1 + keepAtEnd.size() > ItemRenamer::kMaximumNameBytes ? '~' : '_') + keepAtEnd;
    if (name.size() > ItemRenamer::kMaximumNameBytes) {
        // Cut at a character boundary: UTF-8 continuation bytes are 10xxxxxx.
        qsizetype length = ItemRenamer::kMaximumNameBytes;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
        name.truncate(length);
    }
    return name;
}

// The journal of the original names that did not fit into their temporary names: one line per such
// name, "the temporary name's full path", a tab, "the original name", each in its file-system form
// with tabs, line feeds and backslashes escaped. It only grows by the rare long name, and starts anew
// once it is large.
constexpr qint64 kJournalLimit = 1 << 20;
std::mutex g_journalMutex;

QString journalPath()
{
    return folderPath(StandardFolder::ApplicationSupport) + u"/temporary names.journal"_s;
}

QByteArray escapedForJournal(const QByteArray& text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

void writeToJournal(const QByteArray& temporaryPath, const QByteArray& originalName)
{
    std::lock_guard lock(g_journalMutex);
    // Opened without blocking and only as a regular file: a FIFO put in its place never hangs a rename.
    const QByteArray path = QFile::encodeName(journalPath());
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return;
    }
    if (status.st_size > kJournalLimit)
        (void)::ftruncate(fd, 0);
    // One write, so that lines of two processes never mix.
    const QByteArray line = escapedForJournal(temporaryPath) + '\t' + escapedForJournal(originalName) + '\n';
    if (::write(fd, line.constData(), size_t(line.size())) != line.size())
        DebugLog("could not note the original name of %@", fileSystemNameFromBytes(temporaryPath));
    ::close(fd);
}

// The original name the journal holds for the temporary name at `temporaryPath`; none when it holds
// none. The last line for the path counts.
std::optional<QByteArray> originalFromJournal(const QByteArray& temporaryPath)
{
    std::lock_guard lock(g_journalMutex);
    // Read only when it is a regular file: a FIFO in its place would hang the preview.
    const Result<QByteArray> journal = readRegularFile(journalPath(), 2 * kJournalLimit);
    if (!journal)
        return std::nullopt;
    const QByteArray key = escapedForJournal(temporaryPath) + '\t';
    std::optional<QByteArray> found;
    QList<QByteArray> lines = journal.value().split('\n');
    // What follows the last line feed is a line cut off while it was written.
    lines.removeLast();
    for (const QByteArray& line : std::as_const(lines)) {
        if (!line.startsWith(key))
            continue;
        QByteArray original;
        const QByteArray escaped = line.mid(key.size());
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '\\' && i + 1 < escaped.size()) {
                ++i;
                original += escaped[i] == 't' ? '\t' : escaped[i] == 'n' ? '\n' : escaped[i];
            } else {
                original += escaped[i];
            }
        }
        found = original;
    }
    return found;
}

} // namespace

const ItemRenamer::SystemCalls& ItemRenamer::calls()
{
    return *g_calls.load(std::memory_order_acquire);
}

QString ItemRenamer::tr(const char* text)
{
    return QCoreApplication::translate("ItemRenamer", text);
}

bool ItemRenamer::flagsRefused(int error)
{
    return error == EINVAL || error == ENOSYS;
}

QByteArray ItemRenamer::onDisk(const QString& displayName)
{
    return QFile::encodeName(fileSystemNameFromDisplayName(displayName));
}

QString ItemRenamer::fromDisk(const QByteArray& name)
{
    return displayNameFromFileSystemName(fileSystemNameFromBytes(name));
}

ItemRenamer::SystemCalls ItemRenamer::realSystemCalls()
{
    return kRealCalls;
}

void ItemRenamer::setSystemCallsForTesting(const SystemCalls* calls)
{
    g_calls.store(calls ? calls : &kRealCalls, std::memory_order_release);
}

ItemRenamer::ItemRenamer(int renameMode)
    : m_renameMode(renameMode >= 0 && renameMode <= 2 ? renameMode : 0)
    , m_accessReason(accessReasonText())
{
}

ItemRenamer::~ItemRenamer() = default;

const std::array<ItemRenamer::Method, 3>& ItemRenamer::methodOrder(int renameMode)
{
    static constexpr std::array<Method, 3> kOrders[] = {
        {Method::FileManagerMove, Method::CatalogRename, Method::CatalogMove},
        {Method::CatalogRename, Method::FileManagerMove, Method::CatalogMove},
        {Method::CatalogMove, Method::FileManagerMove, Method::CatalogRename},
    };
    return kOrders[renameMode >= 0 && renameMode <= 2 ? renameMode : 0];
}

void ItemRenamer::setFolderIdentity(const QString& folderPath, FileIdentity identity, bool mayBeLink)
{
    m_folderExpectations.insert(folderPath, FolderExpectation{identity, mayBeLink});
}

QStringList ItemRenamer::temporaryNamePrefixes()
{
    return {QString::fromLatin1(kCaseChangePlaceholder), QString::fromLatin1(kSwapTemporaryName),
            QString::fromLatin1(kRingTemporaryPrefix)};
}

std::optional<QString> ItemRenamer::originalNameOfTemporaryName(const QString& name)
{
    static const QStringList kPrefixes = temporaryNamePrefixes();
    for (const QString& prefix : kPrefixes) {
        if (!name.startsWith(prefix) || name.size() < prefix.size() + kRandomLetters)
            continue;
        bool random = true;
        for (qsizetype i = prefix.size(); i < prefix.size() + kRandomLetters; ++i) {
            const QChar c = name[i];
            random = random && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
        }
        if (!random)
            continue;
        const QString rest = name.mid(prefix.size() + kRandomLetters);
        if (rest.isEmpty() && prefix != kPrefixes[2])
            return QString(); // an older form that kept no name
        if (rest.size() > 1 && (rest.front() == u'_' || rest.front() == u'~'))
            return rest.mid(1);
    }
    return std::nullopt;
}

std::optional<ItemRenamer::TemporaryNameOrigin> ItemRenamer::originOfTemporaryItem(const QString& fullPath)
{
    const QString fileSystemName = fullPath.section(u'/', -1);
    const std::optional<QString> kept = originalNameOfTemporaryName(fileSystemName);
    if (!kept)
        return std::nullopt;
    if (kept->isEmpty())
        return TemporaryNameOrigin{QString(), false};
    const QString displayKept = displayNameFromFileSystemName(*kept);
    const qsizetype mark = fileSystemName.size() - kept->size() - 1;
    if (fileSystemName[mark] == u'_')
        return TemporaryNameOrigin{displayKept, true};
    // Cut: the journal kept the whole name, unless it could not be written.
    if (const auto original = originalFromJournal(QFile::encodeName(fullPath)))
        return TemporaryNameOrigin{fromDisk(*original), true};
    return TemporaryNameOrigin{displayKept, false};
}

ItemRenamer::SourceItemChanges ItemRenamer::takeSourceItemChanges()
{
    return std::exchange(m_sourceItemChanges, SourceItemChanges{});
}

ItemRenamer::Folder* ItemRenamer::folderAt(const QString& folderPath)
{
    // Items come folder by folder, so the last folder's descriptor serves the next item too. A folder
    // is renamed only through its parent's descriptor, which replaces this one first.
    if (m_folder && m_folder->path == folderPath)
        return m_folder.get();
    m_folder.reset();
    auto folder = std::make_unique<Folder>();
    folder->path = folderPath;
    // The folder itself is opened relative to its parent and never through a link: a folder that
    // became a link since the preview would lead the renames out of the tree.
    const qsizetype slash = folderPath.lastIndexOf(u'/');
    const QString parentPath = slash <= 0 ? u"/"_s : folderPath.left(slash);
    const QByteArray name = QFile::encodeName(folderPath.mid(slash + 1));
    const FolderExpectation expected = m_folderExpectations.value(folderPath);
    int error = 0;
    if (name.isEmpty() || expected.mayBeLink) {
        folder->fd = ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        error = errno;
    } else {
        const int parent =
            ::open(QFile::encodeName(parentPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent >= 0) {
            folder->fd = ::openat(parent, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            error = errno;
            ::close(parent);
        } else {
            error = errno;
        }
    }
    struct stat status {};
    if (folder->fd < 0 || ::fstat(folder->fd, &status) != 0) {
        error = folder->fd < 0 ? error : errno;
        DebugLog("could not open the folder %@: errno %d", folderPath, error);
        if (error == ENOENT)
            m_failureReasonString = noLongerExistsReasonText();
        else if (error == ENOTDIR || error == ELOOP)
            m_failureReasonString = folderChangedReasonText();
        else
            noteFailure(error);
        return nullptr;
    }
    // A folder made again since the preview under the old inode number is another folder.
    struct ::statx born {};
    if (expected.identity.birthKind == FileIdentity::Birth::Time &&
        ::statx(folder->fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &born) == 0 &&
        !expected.identity.matches(FileIdentity::ofEntry(folder->fd, "", born)) && !expected.mayBeLink) {
        DebugLog("the folder %@ is not the one that was read", folderPath);
        m_failureReasonString = folderChangedReasonText();
        return nullptr;
    }
    // A path the user gave may be a link to the folder: then the link itself must be the one read.
    struct stat link {};
    const bool sameLink = expected.mayBeLink &&
                          ::lstat(QFile::encodeName(folderPath).constData(), &link) == 0 &&
                          S_ISLNK(link.st_mode) && expected.identity.matches(link);
    if (!expected.identity.matches(status) && !sameLink) {
        DebugLog("the folder %@ is not the one that was read", folderPath);
        m_failureReasonString = folderChangedReasonText();
        return nullptr;
    }
    folder->device = status.st_dev;
    folder->refusesFlags = m_devicesRefusingFlags.contains(status.st_dev);
    folder->refusesExchange = m_devicesRefusingExchange.contains(status.st_dev);
    m_folder = std::move(folder);
    return m_folder.get();
}

bool ItemRenamer::checkItem(Folder& folder, const QByteArray& name, FileIdentity identity)
{
    if (name.isEmpty() || name.contains('/') || name.contains('\0') || name == "." || name == "..") {
        m_failureReasonString = m_accessReason;
        return false;
    }
    // The birth too: a file deleted and made again since the preview may have the old inode number.
    struct ::statx status {};
    if (::statx(folder.fd, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME,
                &status) != 0) {
        const int error = errno;
        m_failureReasonString = error == ENOENT ? noLongerExistsReasonText() : m_accessReason;
        noteFailure(error);
        return false;
    }
    if (identity.isKnown() && !identity.matches(FileIdentity::ofEntry(folder.fd, name.constData(), status))) {
        m_failureReasonString = changedSinceThePreviewReasonText();
        return false;
    }
    if (S_ISLNK(status.stx_mode)) {
        m_failureReasonString = symbolicLinkReasonText();
        return false;
    }
    return true;
}

int ItemRenamer::renameNoReplace(Folder& folder, const QByteArray& from, const QByteArray& to)
{
    if (calls().renameat2(folder.fd, from.constData(), folder.fd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

int ItemRenamer::linkThenUnlink(Folder& folder, const QByteArray& from, const QByteArray& to)
{
    // A hard link never replaces an existing name; directories cannot be linked (EPERM).
    if (calls().linkat(folder.fd, from.constData(), folder.fd, to.constData(), 0) != 0)
        return errno;
    const auto sameFile = [&] {
        struct stat oldStatus {};
        struct stat newStatus {};
        return ::fstatat(folder.fd, from.constData(), &oldStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
               ::fstatat(folder.fd, to.constData(), &newStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
               oldStatus.st_dev == newStatus.st_dev && oldStatus.st_ino == newStatus.st_ino;
    };
    // The old name goes only once the new one is known to lead to the file: a driver that changed
    // the name on its way would otherwise leave the file under a name nobody knows.
    if (!sameFile())
        return EINVAL;
    if (calls().unlinkat(folder.fd, from.constData(), 0) == 0)
        return 0;
    const int error = errno;
    // Take the new link away again, but only while it still is the same file as the old name. Either
    // way the file is not left to a later method, which would take its second name for another file.
    const QString why = describeError(error);
    if (sameFile() && calls().unlinkat(folder.fd, to.constData(), 0) == 0) {
        m_failureReasonString = tr("The file was given its new name '%1' as a second name, but its old name "
                                   "'%2' could not be removed (%3). The second name was removed again.")
                                    .arg(fromDisk(to), fromDisk(from), why);
    } else {
        m_failureReasonString = tr("The file now has two names, '%1' and '%2': the old name could not be "
                                   "removed (%3), and neither "
                                   "could the new one.")
                                    .arg(fromDisk(from), fromDisk(to), why);
    }
    return kStopWithReason;
}

int ItemRenamer::checkedRename(Folder& folder, const QByteArray& from, const QByteArray& to)
{
    // The file system offers nothing atomic. The new name is first taken by an empty file (or folder)
    // of our own, made only where nothing has the name: that tells that the name is free and that the
    // volume accepts it before the item moves, for some drivers drop the item when a rename to a name
    // they refuse fails. The rename then replaces only that stand-in.
    struct stat item {};
    if (::fstatat(folder.fd, from.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const bool isFolder = S_ISDIR(item.st_mode);
    const int made = isFolder ? ::mkdirat(folder.fd, to.constData(), 0700)
                              : ::openat(folder.fd, to.constData(),
                                         O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0)
        return errno == EPERM || errno == EILSEQ ? EINVAL : errno;
    struct stat standIn {};
    const bool madeKnown = ::fstatat(folder.fd, to.constData(), &standIn, AT_SYMLINK_NOFOLLOW) == 0;
    if (!isFolder)
        ::close(made);
    const auto stillTheStandIn = [&] {
        struct stat now {};
        return madeKnown && ::fstatat(folder.fd, to.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               now.st_dev == standIn.st_dev && now.st_ino == standIn.st_ino &&
               (isFolder ? S_ISDIR(now.st_mode) : S_ISREG(now.st_mode) && now.st_size == 0);
    };
    // Whether the stand-in is gone. A second try outlasts a passing fault; a name that no longer
    // holds the stand-in is not ours to remove.
    const auto removeStandIn = [&] {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!stillTheStandIn())
                return true;
            if (calls().unlinkat(folder.fd, to.constData(), isFolder ? AT_REMOVEDIR : 0) == 0)
                return true;
        }
        return false;
    };
    // The item stayed where it was, but the empty stand-in is left under a name of the batch.
    const auto standInLeft = [&](int error) {
        noteFailure(error);
        m_failureReasonString += u' ' + tr("The empty placeholder made for the new name could not be removed "
                                           "and is left at '%1'.")
                                            .arg(joined(folder.path, fileSystemNameFromBytes(to)));
        return kStopWithReason;
    };
    // The name made is not found again under itself: the volume changed it.
    if (!madeKnown) {
        DebugLog("the volume did not keep the name %@", joined(folder.path, fileSystemNameFromBytes(to)));
        return EINVAL;
    }
    if (calls().renameat(folder.fd, from.constData(), folder.fd, to.constData()) != 0) {
        const int error = errno;
        if (!removeStandIn())
            return standInLeft(error);
        // The name was free and accepted, and the folder can be written (the stand-in was made): it is
        // the volume's driver that will not put a folder in the stand-in's place.
        if (isFolder && error == EPERM) {
            m_failureReasonString = folderRenameRefusedReasonText(volumeTypeOf(folder));
            return kStopWithReason;
        }
        return error;
    }
    // The item must now be found under its new name.
    struct stat moved {};
    if (::fstatat(folder.fd, to.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && !stillTheStandIn())
        return 0;
    if (::fstatat(folder.fd, from.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0)
        return removeStandIn() ? EINVAL : standInLeft(EINVAL);
    m_failureReasonString = tr("The volume reported the file as renamed to '%1', but the file is now found "
                               "neither under that name nor under its old name '%2'.")
                                .arg(fromDisk(to), fromDisk(from));
    return kStopWithReason;
}

int ItemRenamer::moveWith(Method method, Folder& folder, const QByteArray& from, const QByteArray& to)
{
    if (debuglog::g_loggingEnabled.load(std::memory_order_relaxed))
        DebugLog("moveItemAtPath: %@ to %@", joined(folder.path, fileSystemNameFromBytes(from)),
                 joined(folder.path, fileSystemNameFromBytes(to)));
    bool flagRefused = false;
    if (method == Method::FileManagerMove || !folder.refusesFlags) {
        const int error = renameNoReplace(folder, from, to);
        if (!flagsRefused(error))
            return error;
        if (method == Method::FileManagerMove)
            return kFlagsOrNameRefused;
        flagRefused = true;
    }
    const int error =
        method == Method::CatalogRename ? linkThenUnlink(folder, from, to) : checkedRename(folder, from, to);
    // The flag was at fault only when the same move works without it; a name the volume rejects
    // fails both ways and says nothing about the flags.
    if (flagRefused && error == 0) {
        folder.refusesFlags = true;
        m_devicesRefusingFlags.insert(folder.device);
    }
    return error;
}

ItemRenamer::MoveResult ItemRenamer::moveItemWith(Method method, Folder& folder, const QByteArray& from,
                                                  const QByteArray& to)
{
    if (!isCaseOnlyChange(from, to))
        return MoveResult{moveWith(method, folder, from, to), {}};

    // On a case-insensitive folder the new spelling names the item itself, so it goes through a
    // placeholder; on a case-sensitive one the new spelling may be a distinct file, which the
    // no-replace second step then refuses.
    QByteArray placeholder;
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        placeholder = uniqueName(kCaseChangePlaceholder, from);
        noteCutTemporaryName(folder, placeholder, from);
        error = moveWith(method, folder, from, placeholder);
    }
    if (error != 0)
        return MoveResult{error, {}};
    error = moveWith(method, folder, placeholder, to);
    if (error == 0)
        return MoveResult{};
    // The reason of the step that failed is the one to give, whatever the undo says.
    const QString reason = m_failureReasonString;
    const int undone = moveWith(method, folder, placeholder, from);
    if (error == kStopWithReason)
        m_failureReasonString = reason;
    if (undone == 0)
        return MoveResult{error, {}};
    return MoveResult{error, placeholder};
}

ItemRenamer::MoveResult ItemRenamer::moveItem(Folder& folder, const QByteArray& from, const QByteArray& to)
{
    const auto& order = methodOrder(m_renameMode);
    MoveResult result;
    size_t attempt = 0;
    for (; attempt < order.size(); ++attempt) {
        if (attempt == 1)
            DebugLog("failed to rename file using default mode: %@",
                     joined(folder.path, fileSystemNameFromBytes(to)));
        if (attempt == 1 && m_renameMode == 0)
            DebugLog("trying file manager mode");
        if (attempt == 2 && m_renameMode == 0)
            DebugLog("trying leopard mode");
        result = moveItemWith(order[attempt], folder, from, to);
        noteFailure(result.error);
        // A move that went part of the way is not left to another method, which would take what it
        // left for another file.
        if (result.ok() || result.stranded() || result.error == kStopWithReason)
            break;
    }
    if (attempt > 0)
        DebugLog("success after trying alternative methods: %d", result.ok() ? 1 : 0);
    return result;
}

void ItemRenamer::noteFailure(int error)
{
    if (const QString reason = reasonForError(error); !reason.isEmpty())
        m_failureReasonString = reason;
    else if (error == EEXIST || error == ENOTEMPTY)
        m_failureReasonString = alreadyExistsReasonText();
    else if (error == ENOENT)
        m_failureReasonString = noLongerExistsReasonText();
    else if (error == EINVAL || error == EILSEQ)
        m_failureReasonString = nameNotAcceptedReasonText();
    else if (error == ENAMETOOLONG)
        m_failureReasonString = tr("The new file name is longer than the 255 bytes a file name can hold.");
}

QString ItemRenamer::describeError(int error)
{
    switch (error) {
    case EIO:
        return tr("an input/output error");
    case ENOSPC:
    case EDQUOT:
        return tr("the volume is full");
    case EROFS:
        return tr("the volume is read-only");
    case EACCES:
    case EPERM:
        return tr("no permission");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

void ItemRenamer::noteCutTemporaryName(const Folder& folder, const QByteArray& temporary,
                                       const QByteArray& original)
{
    // A temporary name that keeps all of the original tells it by itself.
    const QByteArray keptWhole = '_' + original;
    if (temporary.endsWith(keptWhole))
        return;
    writeToJournal(QFile::encodeName(joined(folder.path, fileSystemNameFromBytes(temporary))), original);
}

void ItemRenamer::noteStranded(const QByteArray& originalName, const QByteArray& whereNow)
{
    m_strandedNotes.append(tr("'%1' could not be given back its name and is now named '%2'.")
                               .arg(fromDisk(originalName), fromDisk(whereNow)));
}

void ItemRenamer::beginOperation()
{
    m_failureReasonString = m_accessReason;
    m_strandedNotes.clear();
    m_caseFixFailures.clear();
    m_groupFailure = GroupFailure::BeforeAnyChange;
    m_failedItemName.clear();
}

bool ItemRenamer::failWith(const QString& reason)
{
    m_failureReasonString = reason;
    appendStrandedNotes();
    if (!m_strandedNotes.isEmpty())
        m_groupFailure = GroupFailure::LeftChanged;
    return false;
}

void ItemRenamer::appendStrandedNotes()
{
    for (const QString& note : std::as_const(m_strandedNotes)) {
        if (!m_failureReasonString.contains(note))
            m_failureReasonString += u' ' + note;
    }
}

ItemRenamer::MoveResult ItemRenamer::moveToUniqueName(Folder& folder, const QByteArray& from,
                                                      const char* prefix, const QByteArray& keepAtEnd,
                                                      QByteArray& takenName)
{
    // A taken temporary name only means another try; it is no reason to report.
    const QString reason = m_failureReasonString;
    MoveResult result{EEXIST, {}};
    for (int attempt = 0; attempt < 8 && result.error == EEXIST; ++attempt) {
        m_failureReasonString = reason;
        takenName = uniqueName(prefix, keepAtEnd);
        noteCutTemporaryName(folder, takenName, keepAtEnd);
        result = moveItem(folder, from, takenName);
    }
    return result;
}

bool ItemRenamer::renameSingle(Folder& folder, const QByteArray& from, const QByteArray& to,
                               QByteArray* strandedAt)
{
    if (const QString reason = reasonAgainstNewName(to); !reason.isEmpty()) {
        m_failureReasonString = reason;
        return false;
    }
    // The last guard against a line break or another control character that a step put into a name.
    if (std::any_of(to.cbegin(), to.cend(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7F; })) {
        if (QString reason = RenameRefusals::reasonAgainstControlCharacters(fileSystemNameFromBytes(to),
                                                                            fileSystemNameFromBytes(from));
            !reason.isEmpty()) {
            m_failureReasonString = reason;
            return false;
        }
    }
    const MoveResult result = moveItem(folder, from, to);
    if (result.stranded()) {
        noteStranded(from, result.strandedAt);
        if (strandedAt)
            *strandedAt = result.strandedAt;
    }
    return result.ok();
}

bool ItemRenamer::renameCurrentName(const QString& currentName, const QString& fullPath,
                                    const QString& newName, bool treatAsRoot, FileIdentity identity)
{
    const QString folderPath = containingFolderOf(fullPath);
    const QByteArray from = onDisk(currentName);
    if (!newName.isValidUtf16()) {
        beginOperation();
        Folder* folder = folderAt(folderPath);
        if (!folder || !checkItem(*folder, from, identity))
            return false;
        return failWith(reasonAgainstNewName(newName));
    }
    return renameInFolder(folderPath, from, onDisk(newName), treatAsRoot, identity);
}

bool ItemRenamer::renameInFolder(const QString& folderPath, const QByteArray& from, const QByteArray& to,
                                 bool treatAsRoot, FileIdentity identity)
{
    beginOperation();
    Folder* folder = folderAt(folderPath);
    if (!folder || !checkItem(*folder, from, identity))
        return false;
    if (!renameSingle(*folder, from, to))
        return failWith(m_failureReasonString);

    m_groupFailure = GroupFailure::None;
    ++m_actuallyRenamedCounter;
    if (treatAsRoot) {
        m_sourceItemChanges.changeFrom.append(joined(folderPath, fileSystemNameFromBytes(from)));
        m_sourceItemChanges.changeTo.append(joined(folderPath, fileSystemNameFromBytes(to)));
    }
    return true;
}

bool ItemRenamer::renameWithMethod(Method method, const QString& fullPath, const QByteArray& from,
                                   const QString& newName)
{
    beginOperation();
    Folder* folder = folderAt(containingFolderOf(fullPath));
    const QByteArray to = onDisk(newName);
    if (!folder || !checkItem(*folder, from))
        return false;
    if (const QString reason = reasonAgainstNewName(newName); !reason.isEmpty())
        return failWith(reason);
    const MoveResult result = moveItemWith(method, *folder, from, to);
    noteFailure(result.error);
    if (result.stranded())
        noteStranded(from, result.strandedAt);
    return result.ok() || failWith(m_failureReasonString);
}

bool ItemRenamer::renameUsingLionMode(const QString& newName, const QString& fullPath,
                                      const QString& currentName)
{
    return renameWithMethod(Method::FileManagerMove, fullPath, onDisk(currentName), newName);
}

bool ItemRenamer::renameUsingFileManagerMode(const QString& fullPath, const QString& newName)
{
    return renameWithMethod(Method::CatalogRename, fullPath, QFile::encodeName(fullPath.section(u'/', -1)),
                            newName);
}

bool ItemRenamer::renameUsingLeopardMode(const QString& newName, const QString& fullPath,
                                         const QString& currentName)
{
    return renameWithMethod(Method::CatalogMove, fullPath, onDisk(currentName), newName);
}

void ItemRenamer::recordReplacedSourceItem(const QString& folderPath, const QString& oldName,
                                           const QString& newName)
{
    // Applied after every change pair of the batch: the old paths go first, then the new ones come,
    // so names that pass from one member to another never meet in the list.
    m_sourceItemChanges.removed.append(joined(folderPath, fileSystemNameFromDisplayName(oldName)));
    m_sourceItemChanges.added.append(joined(folderPath, fileSystemNameFromDisplayName(newName)));
}

} // namespace corvantis
