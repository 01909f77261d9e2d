#pragma once

// What the files that read the added items share: a folder's entry and what is prepared of it, a
// folder's listing, what a look at an entry finds, and small helpers for names, paths and keys.

#include "engine/ReadItemsIntoDatabaseStage.h"

#include "engine/AddFileSortingDataStage.h"
#include "engine/FileIdentity.h"
#include "engine/ItemRenamer.h"
#include "engine/RenameEngineUtilities.h"
#include "core/QVStringUtilities.h"
#include "store/StoreTables.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace corvantis {

namespace reading {

struct Entry {
    QByteArray name;
    bool directory = false; // a directory, or a link to one
    bool symbolicLink = false;
    FileIdentity identity; // of the entry itself, a link not followed
    // Its dates and size for the sort orders, from the same look; none for a link, or for a folder
    // whose size is that of its contents.
    std::optional<AddFileSortingDataStage::Look> looked;
};

// What is worked out of a visible entry whose name is valid UTF-8 (`decoded`): the name as text,
// whether it is a package, and its record with its full path.
struct PreparedEntry {
    bool decoded = false;
    bool bundle = false;
    QString text;
    NewNodeRow row;
    bool temporaryName = false; // whether its name is one that a rename gives for a moment
};

// One folder's entries in byte order of their names. A folder of a usual size comes with every entry
// looked at and prepared by the thread that lists it; a large one with its names alone and the folder
// held open, its entries looked at and prepared a share at a time while they are read, so that the
// records of the whole folder are never held at once and the reading starts on the first share.
struct Listing {
    std::vector<Entry> entries;
    std::vector<PreparedEntry> prepared;                              // every entry's, or none
    std::unique_ptr<DIR, int (*)(DIR*)> folder{nullptr, &::closedir}; // a large folder's
    // The names of a large folder's entries, each followed by a NUL, in blocks that never move: a
    // name is a view of its place there rather than a heap block of its own.
    std::vector<std::unique_ptr<char[]>> nameBlocks;
    char* nextName = nullptr;
    size_t roomForNames = 0;

    QByteArray keepName(const char* name)
    {
        constexpr size_t kBlock = 65536;
        const size_t length = std::strlen(name);
        if (length + 1 > roomForNames) {
            roomForNames = std::max(kBlock, length + 1);
            nameBlocks.push_back(std::make_unique_for_overwrite<char[]>(roomForNames));
            nextName = nameBlocks.back().get();
        }
        char* kept = nextName;
        std::memcpy(kept, name, length + 1);
        nextName += length + 1;
        roomForNames -= length + 1;
        return QByteArray::fromRawData(kept, qsizetype(length));
    }
};

// Entries from which a folder counts as large, how many of its entries are prepared at a time, and how
// many shares are prepared ahead of the one being read: enough to keep the pool busy, as the looks
// take far longer than the reading.
inline constexpr size_t kLargeFolder = 16384;
inline constexpr size_t kPreparedShare = 1024;
inline constexpr size_t kSharesAhead = 8;
inline size_t g_largeFolder = kLargeFolder;
inline size_t g_preparedShare = kPreparedShare;

// What one look at an entry takes: its kind and identity (the device too: an entry that is a mount
// point lives on another one), and its dates and size for the sort orders.
inline constexpr unsigned int kLookMask = STATX_TYPE | STATX_INO | STATX_MTIME | STATX_BTIME | STATX_SIZE;

// The part of an entry's key among the entries read that its name gives: worked out ahead, on the
// threads that look at the entries.
inline quint64 nameKeyOf(const QByteArray& name)
{
    return quint64(qHash(name, 0));
}

// An entry's key among the entries read: its folder and the name's part mixed so that every bit of
// each moves the slot.
inline quint64 entryKeyOf(FileIdentity folder, quint64 nameKey)
{
    quint64 key = nameKey ^ (quint64(folder.device) * 0x9E3779B97F4A7C15ULL) ^
                  (quint64(folder.inode) * 0xC2B2AE3D27D4EB4FULL);
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDULL;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ULL;
    key ^= key >> 33;
    return key;
}

inline bool startsWithDot(const QByteArray& name)
{
    return !name.isEmpty() && name.front() == '.';
}

// The name as text, or none when the bytes are not valid UTF-8.
inline std::optional<QString> decodedName(const QByteArray& bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(bytes);
    // A leading U+FEFF is part of the name, not a byte order mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whether the name is one that a rename gives for a moment.
inline bool isTemporaryName(const QString& name)
{
    static const QStringList kPrefixes = ItemRenamer::temporaryNamePrefixes();
    return std::any_of(kPrefixes.cbegin(), kPrefixes.cend(),
                       [&](const QString& prefix) { return name.startsWith(prefix); });
}

inline QByteArray joinedPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

// Gives the row the item's identity, as numbers where the store keeps it so.
inline void giveIdentity(NewNodeRow& row, FileIdentity identity)
{
    if (!identity.isKnown())
        return;
    const bool born = identity.birthKind != FileIdentity::Birth::Unknown;
    const char16_t kind = !born ? u' ' : identity.birthKind == FileIdentity::Birth::Time ? u'b' : u'g';
    if (!row.giveIdentityNumbers(quint64(identity.device), quint64(identity.inode), kind,
                                 born ? identity.birth : 0))
        row.fileIdentity = identity.toText();
}

// A new file record as the reading makes it, but for its id, parent and manual order, which the
// reading thread gives it.
inline NewNodeRow newFileRow(const QString& path, const QString& fileSystemName, bool root, bool folder,
                             FileIdentity identity, const AddFileSortingDataStage::Look* looked,
                             AddFileSortingDataStage::Needs needs)
{
    NewNodeRow row;
    row.fullPath = path;
    row.pathKey = foldedPathHash(path);
    row.name = QVStringUtilities::replaceColonWithForwardSlash(fileSystemName);
    row.finalName = row.name;
    row.treatAsFolder = folder;
    row.root = root;
    giveIdentity(row, identity);
    if (looked)
        AddFileSortingDataStage::storeSortingValues(row, path, *looked, needs);
    return row;
}

inline QStringView containingFolderView(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringView();
    return slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
}

inline QString containingFolder(const QString& path)
{
    return containingFolderView(path).toString();
}

inline QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// What the listing thread works out for a visible entry with a valid name (`folderPath` being the
// folder's path as text), so that the reading thread mostly only stores it.
inline void prepare(const Entry& entry, PreparedEntry& prepared, const QString& folderPath,
                    AddFileSortingDataStage::Needs needs)
{
    if (startsWithDot(entry.name))
        return;
    std::optional<QString> text = decodedName(entry.name);
    if (!text)
        return;
    prepared.decoded = true;
    prepared.text = std::move(*text);
    prepared.bundle = entry.directory && CVTSFileManager::instance().folderIsLikelyToBeABundle(prepared.text);
    prepared.row = newFileRow(pathInFolder(folderPath, prepared.text), prepared.text, false,
                              entry.directory && !prepared.bundle, entry.identity,
                              entry.looked ? &*entry.looked : nullptr, needs);
    prepared.temporaryName = isTemporaryName(prepared.row.name);
}

inline FileIdentity identityOfFolder(const QString& folderPath)
{
    struct ::stat status {};
    return ::stat(QFile::encodeName(folderPath).constData(), &status) == 0 ? FileIdentity::of(status)
                                                                           : FileIdentity{};
}

} // namespace reading

// One look at the entry `name` of the folder `dirfd` (or at the path `name` with AT_FDCWD), a link
// not followed: its kind and identity (the device too: an entry that is a mount point lives on another
// one), and its dates and size for the sort orders. Only a link needs a second look, at what it points
// to: it counts as that, as the file-system queries see it.
struct EntryLook {
    bool exists = false;
    int error = 0; // why the look failed, when it did
    bool symbolicLink = false;
    bool directory = false; // a directory, or a link to one
    FileIdentity identity;  // of the entry itself
    FileIdentity reached;   // of what it leads to
    // None for a link, or for a folder whose size is that of its contents.
    std::optional<AddFileSortingDataStage::Look> looked;
};

} // namespace corvantis
