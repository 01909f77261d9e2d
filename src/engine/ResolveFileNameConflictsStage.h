#pragma once

#include "store/Predicate.h"
#include "engine/ProcessingStage.h"
#include "engine/SideCarPairing.h"
#include "core/VolumeCaseSensitivity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace corvantis {

class Node;
class StoreContext;

// Makes the final names unique inside each folder. Items of one folder whose final names meet form a
// group; every member but at most one receives a distinguisher (a number or letters, in one of
// fourteen styles) before its extension. Names meet when they are equal, or, in folders on
// case-insensitive volumes, equal after case folding.
//
// Members are taken in the order of the three conflict sort modes. An item the run does not rename
// (its kind is not processed, or the selection leaves it out) always keeps its name, and so does the
// first member when "first unchanged" is on and nothing kept its name before it. A side-car file
// always takes its master's final name and distinguisher, so pairs stay pairs: a master's
// distinguisher is one that is free for its side-cars too, and an item that shares a name with
// side-cars is given its distinguisher after them.
//
// Names are compared as the folder's volume compares them: byte for byte, or folded where the volume
// folds case. A new name the rename refuses (empty, ".", a leading dot, too long, ...) takes no part.
//
// The work is done once per preview: only while the store's `needToRedoConflictResolution` is set,
// which the stage clears. In a long list the folders are first looked through on a few threads, each
// with its own context, for the ones where two names meet; only those are resolved, one after another.
class ResolveFileNameConflictsStage : public ProcessingStage {
public:
    static constexpr int kSchemeCount = 14;
    // The registered default, also used for a scheme outside 0 to 13.
    static constexpr int kDefaultScheme = 9;
    // Fewer folders are looked through on the stage's thread alone; more on at most this many threads.
    static constexpr size_t kParallelFolders = 64;
    // Among fewer, a folder of this many items or more is looked through on several threads.
    static constexpr size_t kLargeFolder = 4096;
    static constexpr size_t kMaximumThreads = 4;

    struct Distinguished {
        QString name;           // the name with the distinguisher inserted
        qsizetype position = 0; // where it was inserted
        qsizetype length = 0;   // its length
    };

    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override
    {
        return QStringLiteral("ResolveFileNameConflictsStage");
    }
    // YES in every case.
    [[nodiscard]] bool process() override;

    // Resolves the groups among the folder's children.
    void processFolder(Node& folder);
    // Counts the folder's items when no two of them hold the same name; NO when some do, or when
    // side-cars follow masters, and the folder needs the whole resolution.
    [[nodiscard]] bool countFolderWithoutConflicts(Node& folder);

    // The next distinguisher of the current group inserted before the name's last "." (at the end
    // when it has none, in front for ".profile"); counts it.
    [[nodiscard]] Distinguished addDistinguisherToName(const QString& name);
    // The number as a base-26 numeral of the letters A to Z, A standing for zero: 0 -> A, 26 -> BA.
    [[nodiscard]] static QString uNumToAlpha(qint64 number);
    // The distinguisher text of a scheme for a counter value.
    [[nodiscard]] static QString distinguisherText(int scheme, quint64 counter);

    // The run's settings; `process` reads them from the snapshot.
    void setScheme(int scheme);
    [[nodiscard]] int scheme() const { return m_scheme; }
    void setFirstUnchanged(bool firstUnchanged) { m_firstUnchanged = firstUnchanged; }
    void resetConflictCounter() { m_conflictCounter = 0; }
    // At most this many threads to look through the folders (1 keeps it on the stage's thread).
    void setThreadLimit(size_t threads) { m_threadLimit = std::clamp<size_t>(threads, 1, kMaximumThreads); }

private:
    struct Member;
    struct FolderState;

    void readSettings();
    // The number of the folder's items when no two of them hold the same name, read through
    // `store`; none when some do, or when side-cars follow masters. With `clashing`, the paths of the
    // items whose names meet are added to it.
    [[nodiscard]] std::optional<quint64> itemsWithoutConflict(StoreContext& store, Node& folder,
                                                              QStringList* clashing = nullptr);
    // For each of the folders, the number of its items when none of their names meet (-1 when some
    // do, or the folder was not looked at), found on a few threads. With `clashing` (one list a
    // folder), the paths of the items whose names meet.
    [[nodiscard]] std::vector<qint64> lookForConflicts(const std::vector<qint64>& folderIds,
                                                       std::vector<QStringList>* clashing);
    // The same for the folders of `kLargeFolder` items or more among a few, each looked through on
    // `threads` threads; the others are left as they are in `clean`.
    void lookThroughLargeFolders(const std::vector<qint64>& folderIds, std::vector<qint64>& clean,
                                 size_t threads);
    // Where groups are ordered by shooting date: reads the metadata of the files side by side, on
    // several extraction children when there are many, before each asks for its date.
    void readMetadataAhead(const QStringList& paths) const;
    [[nodiscard]] QString keyFor(const QString& name, bool caseInsensitive) const;
    // The key of the name an item will have on disk, compared as its volume compares names.
    [[nodiscard]] QString diskKeyFor(const QString& finalName, const QString& name,
                                     bool caseInsensitive) const;
    void markFollowers(FolderState& state, Node& folder);
    [[nodiscard]] bool isSelected(FolderState& state, Node& folder, const Member& member);
    void resolveGroup(FolderState& state, int group);
    // The member keeps its final name; `inGroup`: others shared it, so the name is written.
    void keepName(FolderState& state, int index, bool inGroup);
    // Gives the master's side-cars their names: its final name (with `result`'s distinguisher when it
    // has one) and their own extensions.
    void placeFollowers(FolderState& state, int master, const Distinguished& result);
    [[nodiscard]] QString followerNameFor(const Member& follower, const QString& masterName) const;
    // Whether nobody but `member` was given the name of `key`.
    [[nodiscard]] bool isFree(const FolderState& state, const QString& key, int member) const;
    // Whether every side-car of the master may take the name that goes with `masterName`: a name
    // nobody was given, or, for a distinguished name, one nobody holds or was given.
    [[nodiscard]] bool followersMayTake(const FolderState& state, int master, const QString& masterName,
                                        bool distinguished) const;
    // Gives the member the name and records the distinguisher range, the shifted exclusion range
    // and `diff`.
    void assignName(FolderState& state, Member& member, const Distinguished& result);
    void countItem();

    int m_scheme = kDefaultScheme;
    bool m_firstUnchanged = false;
    bool m_processFiles = true;
    bool m_processFolders = true;
    bool m_processSubfolders = false;
    QList<SortDescriptor> m_sortDescriptors;
    // Groups are ordered by shooting date and metadata is read.
    bool m_readsShootingDates = false;
    Predicate m_selection;
    SideCarPairing m_pairing;
    VolumeCaseSensitivity m_volumes;
    quint64 m_conflictCounter = 0;
    quint64 m_counter = 0;
    size_t m_threadLimit = kMaximumThreads;
};

} // namespace corvantis
