/*
 * Decides, before any rename is tried, whether an item's new name will be refused, and answers
 * with a localized reason or an empty string. The checks run in a fixed order: first the name
 * itself, then the folder (read-only volume, write and search access), then the item (ownership in
 * a sticky folder, volumes that refuse folder renames), and last whether another entry holds the
 * new name. `FolderChecker` keeps one open descriptor and its `FolderView` for consecutive items
 * of the same folder. `resolve` then passes each refusal along to the items waiting for the
 * refused item's name.
 */
#include "engine/RenameRefusals.h"

#include "actions/ActionStrings.h"
#include "core/CaseFolding.h"
#include "core/VolumeCaseSensitivity.h"
#include "core/VolumeNameRules.h"
#include "engine/ItemRenamer.h"
#include "platform/DisplayName.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <deque>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

QString localizedFormat(const char* englishFormat, const QStringList& arguments)
{
    return ActionStrings::format(ActionStrings::localized(englishFormat), arguments);
}

QString quoted(const QString& text)
{
    return u"\u201C"_s + text + u"\u201D"_s;
}

QString describeControlCharacter(char16_t c)
{
    // The code is four upper-case hex digits, so a tab is described with "U+0009".
    const QString code = u"U+"_s + QStringLiteral("%1").arg(int(c), 4, 16, QChar(u'0')).toUpper();
    switch (c) {
    case u'\n':
        return localizedFormat("a line break (%@)", {code});
    case u'\r':
        return localizedFormat("a carriage return (%@)", {code});
    case u'\t':
        return localizedFormat("a tab (%@)", {code});
    default:
        return localizedFormat("the control character %@", {code});
    }
}

// Whether this process may rename what others own in a sticky folder: the kernel asks for CAP_FOWNER,
// which root holds unless it was dropped, and which another user may have been given.
bool mayOverrideOwners()
{
    // When the capability query fails, an effective user id of 0 is taken as holding the
    // capability. Otherwise the bit CAP_FOWNER % 32 of word CAP_FOWNER / 32 of the effective set
    // answers.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0)
        return ::geteuid() == 0;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

} // namespace

QString RenameRefusals::reasonAgainstControlCharacters(const QString& newName, const QString& currentName)
{
    // A control character the item's name already holds is the user's own; one a step adds is not.
    const auto isControl = [](char16_t unit) { return unit < 0x20 || unit == 0x7F; };
    // There is one counter per control character: slots 0 to 0x1F for the C0 codes and slot 0x20
    // for DEL (0x7F).
    std::array<int, 0x21> held{};
    const auto slot = [](char16_t unit) { return unit == 0x7F ? 0x20 : int(unit); };
    for (const QChar c : currentName) {
        if (isControl(c.unicode()))
            ++held[size_t(slot(c.unicode()))];
    }
    for (const QChar c : newName) {
        const char16_t unit = c.unicode();
        // Each occurrence in the new name uses up one held copy, and the first occurrence beyond
        // what the current name held is refused. With current "a\tb" and new "\t\tx", the second
        // tab is refused.
        if (isControl(unit) && --held[size_t(slot(unit))] < 0)
            return localizedFormat("The new file name holds %@, which a file name must not hold.",
                                   {describeControlCharacter(unit)});
    }
    return {};
}

QString RenameRefusals::reasonAgainstNewName(const QString& newName, const QString& currentName,
                                             const VolumeNameRules* rules)
{
    // The first non-empty reason wins, in this order: the general name rules, then added control
    // characters, then the volume's rules.
    if (QString reason = ItemRenamer::reasonAgainstNewName(newName); !reason.isEmpty())
        return reason;
    if (QString reason = reasonAgainstControlCharacters(newName, currentName); !reason.isEmpty())
        return reason;
    if (rules) {
        // Told in the name's file-system form: a ":" the user typed is a ":" there.
        const QString onDisk = fileSystemNameFromDisplayName(newName);
        // Refused characters are reported before unstorable ones, each one quoted and the list
        // joined with commas.
        if (const QString refused = rules->refusedCharactersIn(onDisk); !refused.isEmpty()) {
            QStringList shown;
            for (const QChar c : refused)
                shown.append(quoted(QString(c)));
            return localizedFormat(
                "The new file name holds %@, which this volume (%@) does not accept in file "
                "names. FAT volumes refuse the characters : * ? \" < > | and the backslash.",
                {shown.join(u", "_s), rules->volumeType});
        }
        if (const QStringList unstorable = rules->unstorableCharactersIn(onDisk); !unstorable.isEmpty()) {
            QStringList shown;
            for (const QString& c : unstorable)
                shown.append(quoted(c));
            return localizedFormat(
                "The new file name holds %@, which the character set of this volume (%@) cannot store.",
                {shown.join(u", "_s), rules->volumeType});
        }
    }
    return {};
}

QString RenameRefusals::reasonAgainstFolder(int folderFd)
{
    // A folder that could not be opened gives no reason here.
    if (folderFd < 0)
        return {};
    struct statvfs volume {};
    // A read-only mount is reported as EROFS without asking about access. If fstatvfs fails, the
    // access check below still runs.
    if (::fstatvfs(folderFd, &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return ItemRenamer::reasonForError(EROFS);
    // A rename writes the folder and searches it, as this user with the rights it has (root's
    // included: the system answers as the rename would be answered).
    int answer = ::faccessat(folderFd, "", W_OK | X_OK, AT_EACCESS | AT_EMPTY_PATH);
    if (answer != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A system without faccessat2 is asked through the descriptor's own path.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(folderFd);
        answer = ::faccessat(AT_FDCWD, self.constData(), W_OK | X_OK, AT_EACCESS);
    }
    if (answer == 0)
        return {};
    // Only EROFS, EACCES and EPERM give a reason; any other errno gives none.
    switch (errno) {
    case EROFS:
        return ItemRenamer::reasonForError(EROFS);
    case EACCES:
    case EPERM:
        return ItemRenamer::accessReasonText();
    default:
        return {};
    }
}

void RenameRefusals::examineFolder(int folderFd, FolderView& view)
{
    view.folderReason = reasonAgainstFolder(folderFd);
    view.user = ::geteuid();
    struct ::stat folder {};
    // This holds only for a sticky folder owned by another user when the process lacks CAP_FOWNER.
    // In a folder the user owns, any item may be renamed.
    view.onlyOwnItems = folderFd >= 0 && ::fstat(folderFd, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
                        folder.st_uid != view.user && !mayOverrideOwners();
    // The closure copies the descriptor number without owning it, so it answers correctly only
    // while `folderFd` stays open. A symbolic link is described itself, not its target.
    view.facts = [folderFd](const QString& fileSystemName) -> std::optional<ItemFacts> {
        struct ::stat item {};
        if (folderFd < 0 || ::fstatat(folderFd, QFile::encodeName(fileSystemName).constData(), &item,
                                      AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return ItemFacts{item.st_uid, S_ISDIR(item.st_mode)};
    };
}

QString RenameRefusals::reasonAgainstItem(const QString& fileSystemName, const FolderView& folder)
{
    const bool renamesNoFolders = folder.rules && folder.rules->refusesFolderRenames();
    // The item is looked at only when one of the two item rules applies and there is a function to
    // describe it.
    if ((!folder.onlyOwnItems && !renamesNoFolders) || !folder.facts)
        return {};
    const std::optional<ItemFacts> item = folder.facts(fileSystemName);
    if (!item)
        return {};
    // The system's rule for sticky folders: the owner of the item or of the folder, or CAP_FOWNER.
    if (folder.onlyOwnItems && item->owner != folder.user)
        return ItemRenamer::accessReasonText();
    if (renamesNoFolders && item->isFolder)
        return ItemRenamer::folderRenameRefusedReasonText(folder.rules->volumeType);
    return {};
}

QString RenameRefusals::holderStaysReasonText(const QString& holderName)
{
    return localizedFormat(
        "The new name is held by %@, which will not be renamed either, so the name stays taken.",
        {quoted(fileSystemNameFromDisplayName(holderName))});
}

RenameRefusals::ItemCheck RenameRefusals::checkItem(const QString& name, const QString& newName,
                                                    const FolderView& folder)
{
    // A refused name is reported before anything on disk is looked at.
    ItemCheck check;
    check.reason = reasonAgainstNewName(newName, name, folder.rules);
    if (!check.reason.isEmpty())
        return check;
    const QString own = fileSystemNameFromDisplayName(name);
    const QString target = fileSystemNameFromDisplayName(newName);
    // The look-up does not follow links, so a link is refused for what it is and is never treated
    // as its target.
    switch (folder.lookUp(own)) {
    case EntryKind::Absent:
        // Gone since it was read: the rename tells so itself.
        return check;
    case EntryKind::SymbolicLink:
        check.reason = ItemRenamer::symbolicLinkReasonText();
        return check;
    case EntryKind::Other:
        break;
    }
    if (!folder.folderReason.isEmpty()) {
        check.reason = folder.folderReason;
        return check;
    }
    // Keeping the same on-disk name skips the ownership and folder-rename rules.
    if (own != target) {
        check.reason = reasonAgainstItem(own, folder);
        if (!check.reason.isEmpty())
            return check;
    }
    // The item's own entry is the one that answers for its new name only where the folder compares
    // the two names as the same; anything else under the new name, a hard link of the item included,
    // is another entry that the no-replace rename will not overwrite.
    const bool sameEntry = folder.caseInsensitive ? caseFolded(own) == caseFolded(target) : own == target;
    // In a case-insensitive folder, "Photo.JPG" to "photo.jpg" is the same entry, so the name is
    // not held. "a.jpg" to "b.jpg" with a "b.jpg" present is held.
    check.nameHeld = !sameEntry && folder.lookUp(target) != EntryKind::Absent;
    return check;
}

void RenameRefusals::resolve(std::vector<Item>& items)
{
    // `holder` is the index of the item whose current name this item wants, and `waiters[h]` lists
    // the items waiting on item h. A name held by something outside the list (holder < 0 with
    // `heldByOther`) is refused at once.
    std::vector<std::vector<int>> waiters(items.size());
    std::deque<int> refused;
    for (size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (item.reason.isEmpty() && item.holder < 0 && item.heldByOther)
            item.reason = ItemRenamer::alreadyExistsReasonText();
        if (!item.reason.isEmpty())
            refused.push_back(int(i));
        else if (item.holder >= 0 && size_t(item.holder) < items.size())
            waiters[size_t(item.holder)].push_back(int(i));
    }
    // Each item is refused at most once, so rings end.
    while (!refused.empty()) {
        const int holder = refused.front();
        refused.pop_front();
        for (const int waiter : waiters[size_t(holder)]) {
            Item& item = items[size_t(waiter)];
            if (!item.reason.isEmpty())
                continue;
            item.reason = holderStaysReasonText(item.holderName);
            refused.push_back(waiter);
        }
    }
}

// The descriptor is owned here and closed when the Folder goes. The view's `lookUp` and `facts`
// capture its number, so they must not outlive the Folder.
struct RenameRefusals::FolderChecker::Folder {
    QString path;
    int fd = -1;
    VolumeNameRules rules;
    FolderView view;
    bool caseKnown = false; // asked only where the entries of the folder are looked at

    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

RenameRefusals::FolderChecker::FolderChecker()
    : m_volumes(std::make_unique<VolumeCaseSensitivity>())
{
}

RenameRefusals::FolderChecker::~FolderChecker() = default;

RenameRefusals::ItemCheck RenameRefusals::FolderChecker::check(const QString& folderPath, const QString& name,
                                                               const QString& newName, bool onDisk)
{
    // Items of one folder in a row share one descriptor, while alternating folders reopen each
    // time. A failed open leaves fd at -1 and the rules at their defaults, and `lookUp` then
    // answers Absent for every name.
    if (!m_folder || m_folder->path != folderPath) {
        auto folder = std::make_unique<Folder>();
        folder->path = folderPath;
        // With O_PATH the descriptor serves as the base for the *at calls without needing read
        // permission on the folder.
        folder->fd = ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder->fd >= 0) {
            folder->rules = VolumeNameRules::forOpenFolder(folder->fd);
            examineFolder(folder->fd, folder->view);
        }
        folder->view.rules = &folder->rules;
        const int fd = folder->fd;
        folder->view.lookUp = [fd](const QString& fileSystemName) {
            struct ::stat status {};
            if (fd < 0 || ::fstatat(fd, QFile::encodeName(fileSystemName).constData(), &status,
                                    AT_SYMLINK_NOFOLLOW) != 0)
                return EntryKind::Absent;
            return S_ISLNK(status.st_mode) ? EntryKind::SymbolicLink : EntryKind::Other;
        };
        // Replacing the previous Folder closes its descriptor.
        m_folder = std::move(folder);
    }
    Folder& folder = *m_folder;
    // An item not yet on disk gets the name, folder and item checks but no entry look-ups, so
    // `nameHeld` is false. The item rules run only when the display name changes.
    if (!onDisk) {
        QString reason = reasonAgainstNewName(newName, name, &folder.rules);
        if (reason.isEmpty())
            reason = folder.view.folderReason;
        if (reason.isEmpty() && name != newName)
            reason = reasonAgainstItem(fileSystemNameFromDisplayName(name), folder.view);
        return ItemCheck{reason, false};
    }
    // Case sensitivity is asked for at most once per folder and only for on-disk checks. A folder
    // that failed to open keeps the view's default.
    if (!folder.caseKnown && folder.fd >= 0)
        folder.view.caseInsensitive = m_volumes->isCaseInsensitive(folderPath, folder.fd);
    folder.caseKnown = true;
    return checkItem(name, newName, folder.view);
}

} // namespace corvantis
