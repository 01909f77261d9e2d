#include "engine/CopyNewNamesToSlavedFiles.h"

#include "actions/UnicodeText.h"
#include "engine/CaseFolding.h"
#include "engine/FileMO.h"
#include "engine/BatchedPass.h"
#include "engine/SideCarPairing.h"
#include "engine/StoreContext.h"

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
    return true;
}

std::optional<QString> CopyNewNamesToSlavedFiles::finalNameOfMaster(const QString& path) const
{
    const auto found = m_masterFinalNames.constFind(SideCarPairing::lookupKey(path));
    if (found == m_masterFinalNames.constEnd())
        return std::nullopt;
    return found.value();
}

bool CopyNewNamesToSlavedFiles::readMasters(const SideCarPairing& pairing)
{
    m_masterFinalNames.clear();
    QSet<QString> extensions;
    for (const QString& extension : pairing.masterExtensions)
        extensions.insert(caseFolded(extension));
    if (extensions.isEmpty())
        return true;

    StoreContext& store = *context();
    auto ids = store.fetchIds(FetchRequest(Entity::File));
    if (!ids) {
        logLine("could not read the masters of paired files: %@", ids.error().describe());
        return false;
    }
    return forEachInBatches<FileMO>(
        store, Entity::File, ids.value(), kBatchSize,
        [&](FileMO& file) {
            const QString extension = SideCarPairing::extensionOf(file.name());
            if (extension.isEmpty() || !extensions.contains(caseFolded(extension)))
                return;
            QString finalName = file.finalName();
            if (finalName.isNull())
                finalName = file.name();
            // The first file at a path wins, as the first answer of a query would.
            m_masterFinalNames.insert(SideCarPairing::lookupKey(file.fullPath()), finalName);
        },
        [&] {
            store.refaultAll(Entity::File);
            return true;
        });
}

bool CopyNewNamesToSlavedFiles::processPairs()
{
    StoreContext* store = context();
    if (!store)
        return false;
    const SideCarPairing pairing = SideCarPairing::fromSnapshot(snapshot());
    if (!pairing.active)
        return true;
    const QString stamp = nextPassStamp(*this);

    auto ids = store->fetchIds(FetchRequest(Entity::File, Predicate::equal(u"slaved"_s, true) &&
                                                              Predicate::notEqual(u"stageFlag"_s, stamp)));
    if (!ids) {
        logLine("could not read the paired files: %@", ids.error().describe());
        return false;
    }
    if (ids.value().empty() || !readMasters(pairing))
        return ids.value().empty();

    const bool done = forEachInBatches<FileMO>(
        *store, Entity::File, ids.value(), kBatchSize,
        [&](FileMO& file) {
            file.setStageFlag(stamp);
            const QString path = file.fullPath();
            if (path.isEmpty())
                return;
            const QString name = file.name();
            for (const QString& candidate : pairing.masterCandidates(path)) {
                if (const auto masterFinalName = finalNameOfMaster(candidate)) {
                    const QString finalName = SideCarPairing::followerName(*masterFinalName, name);
                    file.setFinalName(finalName);
                    file.setDiff(composedForm(finalName) != composedForm(name));
                    return;
                }
            }
            file.setFinalName(name);
            file.setDiff(false);
        },
        [&] {
            if (saveAndRefaultFiles())
                return true;
            logLine("naming paired files stopped after a failed save");
            return false;
        });
    m_masterFinalNames.clear();
    return done;
}

} // namespace corvantis
