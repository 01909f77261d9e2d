#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace corvantis {

class VolumeCaseSensitivity;
struct VolumeNameRules;

// The one judgement of which items of a batch the rename will not rename, and why. The preview uses it
// to promise only what the rename will do, and the rename uses it before its first move, so the two
// cannot tell different stories.
//
// An item is refused when its new name is one no file may have (or this volume does not accept),
// when nothing in its folder can be renamed (a read-only volume, no write access), when the folder
// lets only an item's owner rename it (a sticky folder such as /tmp) and this user may not, when it is
// a folder on a volume that renames no folders, when it is a
// symbolic link, when its new name is held by something the batch does not move (a file
// outside the list, an item that keeps its name, the item's own hard link), or when what holds its new
// name is itself refused: down a chain, and around a ring, one refusal refuses every item that waits
// for it.
class RenameRefusals {
public:
    // What a folder holds under one name, as far as the check needs it.
    enum class EntryKind { Absent, SymbolicLink, Other };

    // What the check needs of one item itself, where its folder makes it matter.
    struct ItemFacts {
        uid_t owner = 0;
        bool isFolder = false;
    };

    // A folder as the check sees it: how it compares names and what it holds under a name (a file
    // system name, ":" where the user sees "/").
    struct FolderView {
        bool caseInsensitive = false;
        const VolumeNameRules* rules = nullptr;
        // Why nothing in the folder can be renamed (`reasonAgainstFolder`); empty when it can be.
        QString folderReason;
        // The folder is sticky and this user (`user`) neither owns it nor may override owners
        // (CAP_FOWNER): only the items `user` owns may be renamed in it.
        bool onlyOwnItems = false;
        uid_t user = 0;
        std::function<EntryKind(const QString& fileSystemName)> lookUp;
        // The item's owner and kind; asked only where `onlyOwnItems` holds or the volume renames no
        // folders. None when the item cannot be examined (the rename then tells what it meets).
        std::function<std::optional<ItemFacts>(const QString& fileSystemName)> facts;
    };

    // What stands in one item's way before anything is moved.
    struct ItemCheck {
        QString reason;        // refused outright
        bool nameHeld = false; // another entry of the folder holds the new name now
    };

    // One item of the batch and what stands in its way; `resolve` fills in the reasons of the items
    // whose new names stay taken.
    struct Item {
        QString reason;           // refused outright, or (after `resolve`) for what holds its name
        int holder = -1;          // the item of the batch that holds the new name now and must move first
        bool heldByOther = false; // the new name is held by something the batch does not move
        QString holderName;       // the name that holds it, for the reason
    };

    // The reason an item's new name (a display name) is refused wherever it goes; empty when it is
    // not. With `rules`, also the characters that the folder's volume does not accept.
    [[nodiscard]] static QString reasonAgainstNewName(const QString& newName, const QString& currentName,
                                                      const VolumeNameRules* rules = nullptr);
    // The reason a new name holding a control character (U+0000 to U+001F, U+007F) that the current
    // name does not hold is refused; empty when it holds none of its own.
    [[nodiscard]] static QString reasonAgainstControlCharacters(const QString& newName,
                                                                const QString& currentName);
    [[nodiscard]] static QString holderStaysReasonText(const QString& holderName);
    // The reason nothing in the open folder can be renamed, in the rename's own words: its volume is
    // read-only, or this user may not write in it or search it. Empty when it can be written, or when
    // the folder cannot be examined (the rename then tells what it meets).
    [[nodiscard]] static QString reasonAgainstFolder(int folderFd);
    // Fills in what the open folder tells of every item in it: `folderReason`, `onlyOwnItems` with
    // `user`, and `facts` (which reads the folder through `folderFd` while the view is used).
    static void examineFolder(int folderFd, FolderView& view);
    // The reason the item itself may not be renamed in the folder whatever its new name (another
    // user's item in a sticky folder, a folder on a volume that renames none); empty when it may.
    [[nodiscard]] static QString reasonAgainstItem(const QString& fileSystemName, const FolderView& folder);

    // The item named `name` in the folder, to be renamed to `newName`.
    [[nodiscard]] static ItemCheck checkItem(const QString& name, const QString& newName,
                                             const FolderView& folder);

    // Refuses every item that waits for a name that stays taken.
    static void resolve(std::vector<Item>& items);

    // Checks items folder by folder on disk, each folder opened once while its items come.
    class FolderChecker {
    public:
        FolderChecker();
        ~FolderChecker();
        FolderChecker(const FolderChecker&) = delete;
        FolderChecker& operator=(const FolderChecker&) = delete;

        // `onDisk` false: the name rules and the folder alone, for an item nothing waits for, whose
        // rename meets what the folder holds at its own turn (and for the rows of the window, which
        // do not list folders).
        [[nodiscard]] ItemCheck check(const QString& folderPath, const QString& name, const QString& newName,
                                      bool onDisk = true);

    private:
        struct Folder;
        std::unique_ptr<Folder> m_folder;
        std::unique_ptr<VolumeCaseSensitivity> m_volumes;
    };
};

} // namespace corvantis
