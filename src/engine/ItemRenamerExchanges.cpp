// Renames that move several items at once: two names exchanged, a swap and a ring of names.

#include "engine/ItemRenamer.h"
#include "engine/ItemRenamerFolder.h"

#include "core/DebugLog.h"
#include "platform/DisplayName.h"

#include <cerrno>

#include <fcntl.h>

using namespace Qt::StringLiterals;

namespace corvantis {

// Gives a the name b and b the name a. It uses the kernel's exchange unless this folder is known
// to refuse it, and otherwise three moves: with a "x" and b "y", x goes to a temporary name, y
// becomes x, then the temporary becomes y.
bool ItemRenamer::exchangeNames(Folder& folder, const QByteArray& a, const QByteArray& b)
{
    if (!folder.refusesExchange) {
        if (calls().renameat2(folder.fd, a.constData(), folder.fd, b.constData(), RENAME_EXCHANGE) == 0)
            return true;
        const int error = errno;
        // Any error other than a refused flag fails the rename here, and no fallback is tried.
        if (!flagsRefused(error)) {
            noteFailure(error);
            return false;
        }
        // Both names exist, so the refusal is the file system's: it cannot exchange names.
        folder.refusesExchange = true;
        // Later exchanges in this folder skip the kernel call, and the device is also noted in the
        // renamer's set.
        m_devicesRefusingExchange.insert(folder.device);
    }

    // Three moves through a unique temporary name, each undone when a later one fails.
    QByteArray temporary;
    MoveResult step = moveToUniqueName(folder, a, kSwapTemporaryName, a, temporary);
    if (!step.ok()) {
        if (step.stranded())
            noteStranded(a, step.strandedAt);
        return false;
    }
    // From here on, a failure undoes the earlier moves, so the group failure reads as rolled back.
    m_groupFailure = GroupFailure::RolledBack;
    step = moveItem(folder, b, a);
    if (!step.ok()) {
        m_failedItemName = fromDisk(b);
        // The reason is saved because the undo moves below may replace it with their own.
        const QString reason = m_failureReasonString;
        if (step.stranded())
            noteStranded(b, step.strandedAt);
        if (!moveItem(folder, temporary, a).ok())
            noteStranded(a, temporary);
        m_failureReasonString = reason;
        return false;
    }
    step = moveItem(folder, temporary, b);
    if (!step.ok()) {
        const QString reason = m_failureReasonString;
        // Undo runs in reverse: the item at a returns to b first, which frees a for the temporary
        // one. If that first undo fails, a is still taken, so the second undo is skipped.
        if (!moveItem(folder, a, b).ok())
            noteStranded(b, a);
        else if (!moveItem(folder, temporary, a).ok())
            noteStranded(a, temporary);
        m_failureReasonString = reason;
        return false;
    }
    return true;
}

// Swaps the names of two checked items, then gives each its final name where that differs from the
// partner's name it took. Returns true once the exchange succeeded, even when a final rename
// fails; such a failure only lands in m_caseFixFailures.
bool ItemRenamer::swapItems(const QString& folderPath, const Item& first, const Item& second)
{
    DebugLog("perform swap: %@ / %@ (isRoot: %d)", first.name, second.name, first.root);
    beginOperation();
    const QByteArray a = onDisk(first.name);
    const QByteArray b = onDisk(second.name);
    Folder* folder = folderAt(folderPath);
    // The failed name is set before each step so that a failure names the item that step concerns.
    m_failedItemName = first.name;
    if (!folder || !checkItem(*folder, a, first.identity))
        return false;
    m_failedItemName = second.name;
    if (!checkItem(*folder, b, second.identity))
        return false;
    m_failedItemName = first.name;
    if (!exchangeNames(*folder, a, b))
        return failWith(m_failureReasonString);

    m_groupFailure = GroupFailure::None;
    m_failedItemName.clear();
    m_actuallyRenamedCounter += 2;

    // The exchange gave each item its partner's spelling; where the final name differs from it in
    // case, give the exact final name.
    const auto settle = [&](const Item& item, const QByteArray& nowAt) -> QString {
        const QByteArray wanted = item.finalName.isEmpty() ? nowAt : onDisk(item.finalName);
        QByteArray strandedAt;
        if (wanted == nowAt || renameSingle(*folder, nowAt, wanted, &strandedAt))
            return fromDisk(wanted);
        m_caseFixFailures.append(item.name);
        appendStrandedNotes();
        // A failed item is reported where it is: at its stranded name if it has one, otherwise at
        // its partner's name.
        return fromDisk(strandedAt.isEmpty() ? nowAt : strandedAt);
    };
    const QString firstNow = settle(first, b);
    const QString secondNow = settle(second, a);
    if (first.root)
        recordReplacedSourceItem(folderPath, first.name, firstNow);
    if (second.root)
        recordReplacedSourceItem(folderPath, second.name, secondNow);
    return true;
}

// Gives each member its final name, moving the first member through a temporary name; any failure
// moves every member back.
bool ItemRenamer::renameRing(const QString& folderPath, const QList<Item>& members)
{
    beginOperation();
    if (members.size() < 2)
        return false;
    Folder* folder = folderAt(folderPath);
    if (!folder)
        return false;

    // Every member must be movable and every final name acceptable before anything moves.
    QList<QByteArray> current, wanted;
    for (const Item& member : members) {
        m_failedItemName = member.name;
        current.append(onDisk(member.name));
        wanted.append(onDisk(member.finalName));
        if (!checkItem(*folder, current.constLast(), member.identity))
            return false;
        if (const QString reason = reasonAgainstNewName(member.finalName); !reason.isEmpty())
            return failWith(reason);
    }

    QByteArray temporary;
    m_failedItemName = members.constFirst().name;
    MoveResult step = moveToUniqueName(*folder, current.constFirst(), kRingTemporaryPrefix,
                                       current.constFirst(), temporary);
    if (!step.ok()) {
        if (step.stranded())
            noteStranded(current.constFirst(), step.strandedAt);
        return failWith(m_failureReasonString);
    }

    // The members that took their final names, in that order.
    QList<qsizetype> done;
    bool failed = false;
    // Going down from the last member frees each target just in time when each member's final name
    // is the next member's current name. For example, A, B, C wanting B, C, A move as A to the
    // temporary name, C to A, B to C, then the temporary to B.
    for (qsizetype i = members.size() - 1; i >= 1 && !failed; --i) {
        step = moveItem(*folder, current[i], wanted[i]);
        if (step.ok()) {
            done.append(i);
            continue;
        }
        m_failedItemName = members[i].name;
        failed = true;
        if (step.stranded())
            noteStranded(current[i], step.strandedAt);
    }
    if (!failed) {
        step = moveItem(*folder, temporary, wanted.constFirst());
        failed = !step.ok();
        if (failed && step.stranded())
            noteStranded(current.constFirst(), step.strandedAt);
    }

    if (failed) {
        const QString reason = m_failureReasonString;
        m_groupFailure = GroupFailure::RolledBack;
        // Undo starts with the latest move, because a member's old name stays taken by the move
        // made after it until that move is undone. The first member returns from the temporary
        // name last.
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            if (!moveItem(*folder, wanted[*it], current[*it]).ok())
                noteStranded(current[*it], wanted[*it]);
        }
        if (!moveItem(*folder, temporary, current.constFirst()).ok())
            noteStranded(current.constFirst(), temporary);
        return failWith(reason);
    }

    m_groupFailure = GroupFailure::None;
    m_failedItemName.clear();
    m_actuallyRenamedCounter += quint64(members.size());
    for (const Item& member : members) {
        if (member.root)
            recordReplacedSourceItem(folderPath, member.name, member.finalName);
    }
    return true;
}

} // namespace corvantis
