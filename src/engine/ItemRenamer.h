#pragma once

#include "engine/FileIdentity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace corvantis {

// Renames items on disk inside their own folder: one item, two siblings that exchange their names,
// and a ring of siblings each of which wants the next one's name. Names are display names: a "/" in
// them is a ":" on disk.
//
// Nothing here ever replaces an existing file. Every move is `renameat2` with RENAME_NOREPLACE and
// the exchange of two names is RENAME_EXCHANGE. Only where a file system refuses those flags (EINVAL)
// do the two other methods use what it allows: a hard link and an unlink (regular files), or a rename
// onto an empty stand-in made under the new name only where nothing had it (a small race that cannot
// be avoided there). The stand-in also tells that the volume accepts the name before the item moves,
// and the item is looked for under its new name afterwards: some drivers drop a file renamed to a name
// they refuse. A name that could not be removed after a hard link ends the item's rename with a reason
// that names both names. The setting "renameMode" orders the three methods, as the table of
// `methodOrder` shows; each later method is a fallback for the one before.
//
// A change of case only goes through a unique placeholder name, both steps no-replace, and is undone
// when the second step fails, so a distinct file that already has the new spelling is never replaced.
// Swaps and rings that fail half-way are rolled back.
//
// All calls work relative to a descriptor of the item's folder, opened relative to its parent's
// descriptor without following a link, and kept while the items of that folder come. Where the
// device and inode of a folder or an item are known from the reading, they must still be those of
// what the path names: a folder replaced by a link, or an item replaced or moved since the preview
// (by another program, or another run on the same tree, or deleted and made again under the same
// inode number), is not touched and the reason says so.
//
// Every temporary name keeps the item's own name at its end, so that a name left behind by a run
// that was killed still tells whose it is (`originOfTemporaryItem`); a name too long to be kept whole
// is written to a small journal in the application-support folder first.
//
// One object serves one run on one thread; it keeps the reason of the last failure, the number of
// items renamed and the source-item changes to apply at the end of a batch.
class ItemRenamer {
public:
    // The three ways of renaming, named after the rename modes of the settings.
    enum class Method {
        FileManagerMove, // renameat2 with RENAME_NOREPLACE
        CatalogRename,   // the same; where the flag is refused, link to the new name and unlink the old
        CatalogMove,     // the same; where the flag is refused, rename onto a stand-in made for the name
    };

    // One item of a swap or a ring: its current name, the name it is to get, and whether it is a
    // source item of the list (whose path the list must follow).
    struct Item {
        QString name;
        QString finalName;
        bool root = false;
        FileIdentity identity{}; // as read; an unknown one is not checked
    };

    // What a swap or a ring did when it did not complete.
    enum class GroupFailure {
        None,
        BeforeAnyChange, // refused or failed at its first step: every item keeps its name
        RolledBack,      // failed later and every item is back under its old name
        LeftChanged,     // failed and could not be fully undone: the reason says where items are now
    };

    // The system calls behind every change, replaceable in tests to make a file system refuse the
    // rename flags or hard links. Each has the signature and errno behaviour of the system call.
    struct SystemCalls {
        int (*renameat2)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags);
        int (*linkat)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags);
        int (*unlinkat)(int dirfd, const char* path, int flags);
        int (*renameat)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath);
    };
    [[nodiscard]] static SystemCalls realSystemCalls();
    // Test seam: every renamer uses these calls while set; none restores the system's.
    static void setSystemCallsForTesting(const SystemCalls* calls);

    // Names longer than this many bytes (UTF-8) are refused.
    static constexpr int kMaximumNameBytes = 255;

    // `renameMode` is the setting "renameMode" (0, 1, 2); any other value counts as 0.
    explicit ItemRenamer(int renameMode = 0);
    ~ItemRenamer();
    ItemRenamer(const ItemRenamer&) = delete;
    ItemRenamer& operator=(const ItemRenamer&) = delete;

    // The order in which the methods are tried in a rename mode; an unknown mode is mode 0.
    [[nodiscard]] static const std::array<Method, 3>& methodOrder(int renameMode);
    [[nodiscard]] int renameMode() const { return m_renameMode; }

    // Renames the item at `fullPath` (whose name is `currentName`) to `newName` in the same folder,
    // trying the methods in the mode's order. Refused before any call, with a reason: a symbolic link,
    // and a new name that is empty, "." or "..", holds a NUL character, begins with "." or is longer
    // than 255 bytes. On success counts one rename and, for a source item (`treatAsRoot`), records
    // the change of its path.
    // `identity` is the item's as read: another item under the name is refused.
    [[nodiscard]] bool renameCurrentName(const QString& currentName, const QString& fullPath,
                                         const QString& newName, bool treatAsRoot,
                                         FileIdentity identity = {});

    // The same for an item of the folder at `folderPath`, both names as the file system has them
    // (from a name that holds no broken character).
    [[nodiscard]] bool renameInFolder(const QString& folderPath, const QByteArray& currentName,
                                      const QByteArray& newName, bool treatAsRoot,
                                      FileIdentity identity = {});

    // The identity the folder at `folderPath` had when it was read; the folder is checked against it
    // when it is opened. `mayBeLink`: the path is one the user gave (an added folder, or the folder
    // holding an added item), which may lead through a link to the folder that was read.
    void setFolderIdentity(const QString& folderPath, FileIdentity identity, bool mayBeLink = false);

    // The name an item had before a rename gave it the temporary name `name` (a display name); none
    // when `name` is not of the form of a temporary name. An empty answer: the temporary name is of an
    // older form that kept no name. A temporary name holds at most 255 bytes: of a longer original it
    // keeps only the beginning, which this answers (see `originOfTemporaryItem`).
    [[nodiscard]] static std::optional<QString> originalNameOfTemporaryName(const QString& name);
    // Where the item at `fullPath` (a file-system path whose last component is a temporary name)
    // came from: its original display name, whole (`whole`) when the temporary name kept all of it
    // or the journal of cut names holds it, else as much of its beginning as was kept (empty when the
    // temporary name is of an older form that kept no name). None when it is no temporary name.
    struct TemporaryNameOrigin {
        QString name;
        bool whole = true;
    };
    [[nodiscard]] static std::optional<TemporaryNameOrigin> originOfTemporaryItem(const QString& fullPath);
    // Beginnings of temporary names of a swap and of a ring (a random part makes each use unique).
    static constexpr char kSwapTemporaryName[] = "temporary file name for swapped file-";
    static constexpr char kRingTemporaryPrefix[] = "_temp_";
    // The beginnings of every temporary name.
    [[nodiscard]] static QStringList temporaryNamePrefixes();

    // Exchanges the names of two siblings in `folderPath`: `first` gets `second`'s current name and
    // the other way round, atomically where the file system can exchange names, otherwise through a
    // unique temporary name. Then each item whose final name differs from its partner's old name in
    // case is given its exact final name; `caseFixFailures` names those that kept the partner's
    // spelling (the reason is `failureReasonString`). Counts two renames and records the source-item
    // changes of both.
    [[nodiscard]] bool swapItems(const QString& folderPath, const Item& first, const Item& second);
    [[nodiscard]] const QStringList& caseFixFailures() const { return m_caseFixFailures; }

    // Renames a ring of siblings in `folderPath`: each member's final name is the current name of the
    // member after it, and the last member's final name is the first member's current name. The
    // first member moves to a unique temporary name, the others take their final names from the last
    // backwards, then the first takes its final name. A failure undoes what was done. Only the members
    // move. Counts one rename per member.
    [[nodiscard]] bool renameRing(const QString& folderPath, const QList<Item>& members);

    // How the last swap or ring ended; `failedItemName` is the member whose step failed.
    [[nodiscard]] GroupFailure lastGroupFailure() const { return m_groupFailure; }
    [[nodiscard]] const QString& failedItemName() const { return m_failedItemName; }

    // The three methods on their own, for one item: `newName` and `currentName` are display names.
    // Each refuses what `renameCurrentName` refuses and answers whether the item now has the new name;
    // a change of case goes through a placeholder. Nothing is counted or recorded.
    [[nodiscard]] bool renameUsingLionMode(const QString& newName, const QString& fullPath,
                                           const QString& currentName);
    [[nodiscard]] bool renameUsingFileManagerMode(const QString& fullPath, const QString& newName);
    [[nodiscard]] bool renameUsingLeopardMode(const QString& newName, const QString& fullPath,
                                              const QString& currentName);

    // --- Run state.

    // The reason of the last failure, for the failure report.
    [[nodiscard]] const QString& failureReasonString() const { return m_failureReasonString; }
    // Items renamed so far; temporary steps do not count.
    [[nodiscard]] quint64 actuallyRenamedCounter() const { return m_actuallyRenamedCounter; }

    // The source-item changes gathered since the last `takeSourceItemChanges`: pairs of old and new
    // paths, applied in order; then paths to remove; then paths to add.
    struct SourceItemChanges {
        QStringList changeFrom;
        QStringList changeTo;
        QStringList removed;
        QStringList added;

        [[nodiscard]] bool isEmpty() const
        {
            return changeFrom.isEmpty() && removed.isEmpty() && added.isEmpty();
        }
    };
    [[nodiscard]] const SourceItemChanges& pendingSourceItemChanges() const { return m_sourceItemChanges; }
    [[nodiscard]] SourceItemChanges takeSourceItemChanges();

    // The texts of the failure reasons.
    [[nodiscard]] static QString accessReasonText();
    [[nodiscard]] static QString alreadyExistsReasonText();
    [[nodiscard]] static QString noLongerExistsReasonText();
    [[nodiscard]] static QString changedSinceThePreviewReasonText();
    [[nodiscard]] static QString folderChangedReasonText();
    [[nodiscard]] static QString nameNotAcceptedReasonText();
    [[nodiscard]] static QString symbolicLinkReasonText();
    // The reason a call failed with `error` where the error tells more than the access text (an
    // input/output error, a full volume, another volume, a read-only volume); empty otherwise.
    [[nodiscard]] static QString reasonForError(int error);
    // A volume whose driver would not put a folder in the place of the empty folder that held its
    // new name (fusefat answers EPERM).
    [[nodiscard]] static QString folderRenameRefusedReasonText(const QString& volumeType);
    // The reason a new name (as the program shows it, "/" for ":") is refused whatever the item; empty
    // when it is not. Broken UTF-16 is refused here, before it could be written as "?".
    [[nodiscard]] static QString reasonAgainstNewName(const QString& newName);

private:
    class Folder;
    struct MoveResult;

    [[nodiscard]] static const SystemCalls& calls();
    [[nodiscard]] static QString tr(const char* text);
    [[nodiscard]] static bool flagsRefused(int error);
    [[nodiscard]] static QByteArray onDisk(const QString& displayName);
    [[nodiscard]] static QString fromDisk(const QByteArray& name);

    // The descriptor of the folder; none when it cannot be opened.
    [[nodiscard]] Folder* folderAt(const QString& folderPath);
    // The type of the folder's volume as the mount table gives it; empty when it is not listed.
    [[nodiscard]] static QString volumeTypeOf(const Folder& folder);
    void beginOperation();
    // Sets the reason, followed by where items were left that could not be given back their names;
    // answers NO.
    bool failWith(const QString& reason);
    void appendStrandedNotes();
    // The reason a name cannot be given to an item; empty when it can.
    [[nodiscard]] static QString reasonAgainstNewName(const QByteArray& fileSystemName);
    // Refuses a symbolic link, an item that cannot be examined, and one that is not the item that was
    // read; sets the reason.
    [[nodiscard]] bool checkItem(Folder& folder, const QByteArray& name, FileIdentity identity = {});

    // One method's plain no-replace move: 0 or the errno.
    [[nodiscard]] int moveWith(Method method, Folder& folder, const QByteArray& from, const QByteArray& to);
    [[nodiscard]] int renameNoReplace(Folder& folder, const QByteArray& from, const QByteArray& to);
    [[nodiscard]] int linkThenUnlink(Folder& folder, const QByteArray& from, const QByteArray& to);
    [[nodiscard]] int checkedRename(Folder& folder, const QByteArray& from, const QByteArray& to);
    // One method, with the placeholder for a change of case.
    [[nodiscard]] MoveResult moveItemWith(Method method, Folder& folder, const QByteArray& from,
                                          const QByteArray& to);
    // Every method in the mode's order until one works.
    [[nodiscard]] MoveResult moveItem(Folder& folder, const QByteArray& from, const QByteArray& to);
    // Moves to a fresh unique name that begins with `prefix`; answers the name taken.
    [[nodiscard]] MoveResult moveToUniqueName(Folder& folder, const QByteArray& from, const char* prefix,
                                              const QByteArray& keepAtEnd, QByteArray& takenName);
    // `strandedAt` receives the placeholder name an item was left under when even the undo failed.
    [[nodiscard]] bool renameSingle(Folder& folder, const QByteArray& from, const QByteArray& to,
                                    QByteArray* strandedAt = nullptr);
    [[nodiscard]] bool renameWithMethod(Method method, const QString& fullPath, const QByteArray& from,
                                        const QString& newName);
    // Exchanges two names atomically, or through a temporary name where the file system cannot.
    [[nodiscard]] bool exchangeNames(Folder& folder, const QByteArray& a, const QByteArray& b);
    void noteFailure(int error);
    // The error for a reason that names it: the reason's text, else the system's.
    [[nodiscard]] static QString describeError(int error);
    // Keeps the original name in the journal where the temporary name could not keep all of it.
    static void noteCutTemporaryName(const Folder& folder, const QByteArray& temporary,
                                     const QByteArray& original);
    void noteStranded(const QByteArray& originalName, const QByteArray& whereNow);

    void recordReplacedSourceItem(const QString& folderPath, const QString& oldName, const QString& newName);

    int m_renameMode;
    // The reason given when no method says more; looked up once, it is set before every operation.
    QString m_accessReason;
    std::unique_ptr<Folder> m_folder;
    QSet<dev_t> m_devicesRefusingFlags;
    QSet<dev_t> m_devicesRefusingExchange;
    struct FolderExpectation {
        FileIdentity identity;
        bool mayBeLink = false;
    };
    QHash<QString, FolderExpectation> m_folderExpectations;
    QString m_failureReasonString;
    quint64 m_actuallyRenamedCounter = 0;
    SourceItemChanges m_sourceItemChanges;
    QStringList m_caseFixFailures;
    GroupFailure m_groupFailure = GroupFailure::None;
    QString m_failedItemName;
    QStringList m_strandedNotes;
};

} // namespace corvantis
