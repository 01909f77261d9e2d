/*
 * Gives each side-car file marked as slaved a final name that follows its master's final name, and
 * leaves it its own name when no master is found. `processPairs` reads the pairing from the run's
 * snapshot and reads every possible master once into `m_masterFinalNames`, keyed by folded full
 * path. It then walks the unhandled side-cars in batches: `followMaster` sets each one's final
 * name and diff flag and stamps it with this pass's stamp, and each batch is saved before the next
 * is read. The map is filled by `readMasters` before any side-car is looked at, and it is emptied
 * when the pass ends.
 */
#include "engine/CopyNewNamesToSlavedFiles.h"

#include "actions/UnicodeText.h"
#include "store/FileMO.h"
#include "engine/PrepareForRenamingStage.h"
#include "store/RecordBatches.h"
#include "engine/SideCarPairing.h"
#include "store/StoreContext.h"
#include "platform/Log.h"

#include <QSet>

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

QString CopyNewNamesToSlavedFiles::stageDescription() const
{
    return localized("Handling paired items...");
}

bool CopyNewNamesToSlavedFiles::process()
{
    (void)processPairs();
    // The stage reports success even when `processPairs` answers false; only the log records the
    // failure.
    return true;
}

std::optional<QString> CopyNewNamesToSlavedFiles::finalNameOfMaster(const QString& path) const
{
    const auto found = m_masterFinalNames.constFind(SideCarPairing::foldedKey(path));
    if (found == m_masterFinalNames.constEnd())
        return std::nullopt;
    return found.value();
}

bool CopyNewNamesToSlavedFiles::readMasters(const SideCarPairing& pairing)
{
    // Cleared first, so that masters of an earlier pass never answer for this one.
    m_masterFinalNames.clear();
    QSet<QString> extensions;
    for (const QString& extension : pairing.masterExtensions)
        extensions.insert(SideCarPairing::foldedKey(extension));
    // With no master extensions the map stays empty, so every side-car keeps its own name.
    if (extensions.isEmpty())
        return true;

    // Three texts a record, without record objects: the whole list passes through here.
    auto read = context()->fetchTexts(
        FetchRequest(Entity::File), {u"fullPath"_s, u"name"_s, u"finalName"_s},
        [&](const QStringList& texts) {
            // The texts come in the order requested: 0 is the full path, 1 the name, 2 the final
            // name.
            const QString extension = SideCarPairing::extensionOf(texts[1]);
            if (extension.isEmpty() || !extensions.contains(SideCarPairing::foldedKey(extension)))
                return;
            const QString key = SideCarPairing::foldedKey(texts[0]);
            // The first file at a path wins, as the first answer of a query would.
            if (!m_masterFinalNames.contains(key))
                m_masterFinalNames.insert(key, texts[2].isEmpty() ? texts[1] : texts[2]);
        });
    if (!read) {
        logLine("could not read the masters of paired files: %@", read.error().describe());
        return false;
    }
    return true;
}

bool CopyNewNamesToSlavedFiles::processPairs()
{
    StoreContext* store = context();
    if (!store)
        return false;
    const SideCarPairing pairing = SideCarPairing::fromSnapshot(snapshot());
    if (!pairing.active)
        return true;
    const QString stamp = nextPassStampFor(engine(), *store);

    RecordBatches<FileMO> sideCars(*store,
                                   FetchRequest(Entity::File, Predicate::equal(u"slaved"_s, true) &&
                                                                  Predicate::notEqual(u"stageFlag"_s, stamp)),
                                   kBatchSize);
    // `readMasters` runs only when there are side-cars. With none and no read error the answer is
    // true; if the masters cannot be read the answer is false.
    if (sideCars.count() == 0 || !readMasters(pairing))
        return !sideCars.error() && sideCars.count() == 0;

    bool done = true;
    std::vector<std::shared_ptr<FileMO>> batch;
    // A failed save ends the loop after that batch, so no later batch is changed.
    while (done && sideCars.next(batch)) {
        for (const auto& file : batch)
            followMaster(*file, pairing, stamp);
        batch.clear();
        done = saveAndRefaultFiles();
        if (!done)
            logLine("naming paired files stopped after a failed save");
    }
    if (sideCars.error()) {
        logLine("could not read the paired files: %@", sideCars.error()->describe());
        done = false;
    }
    // Frees the map, so `finalNameOfMaster` answers none until the next pass fills it again.
    m_masterFinalNames.clear();
    return done;
}

void CopyNewNamesToSlavedFiles::followMaster(FileMO& file, const SideCarPairing& pairing,
                                             const QString& stamp)
{
    // The stamp is set before any check, so that even a side-car without a path counts as handled
    // in this pass and is not fetched again.
    file.setStageFlag(stamp);
    const QString path = file.fullPath();
    if (path.isEmpty())
        return;
    const QString name = file.name();
    // The candidates are tried in order and the first one found in the map decides the name; later
    // candidates are never looked at.
    for (const QString& candidate : pairing.masterCandidates(path)) {
        if (const auto masterFinalName = finalNameOfMaster(candidate)) {
            const QString finalName = SideCarPairing::followerName(*masterFinalName, name);
            file.setFinalName(finalName);
            // The change flag compares composed forms, so a name that differs only in how its
            // characters are composed counts as unchanged.
            file.setDiff(composedForm(finalName) != composedForm(name));
            return;
        }
    }
    file.setFinalName(name);
    file.setDiff(false);
}

} // namespace corvantis
