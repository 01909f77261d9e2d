#include "engine/AddFileSortingDataStage.h"

#include "actions/ActionStrings.h"
#include "engine/CVTSFileManager.h"
#include "engine/FileMO.h"
#include "engine/QVStringUtilities.h"
#include "engine/StoreContext.h"
#include "engine/UUIDGenerator.h"
#include "toolkit/commons/Clock.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

double secondsSinceReferenceDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return 0;
    return double(date->toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
}

// The value, or the failure that a missing sort value is.
QVariant required(QVariant value, const char* what, const QString& path)
{
    if (!value.isValid())
        ProcessingException::raise(QString::fromLatin1(what) + u" for " + path + u" is nil");
    return value;
}

} // namespace

QString AddFileSortingDataStage::stageDescription() const
{
    return localized("Retrieving sorting information...");
}

QVariant AddFileSortingDataStage::getSortingValueForPath(const QString& path, int mode) const
{
    const CVTSFileManager& files = CVTSFileManager::instance();
    switch (mode) {
    case 2:
    case 3:
        return secondsSinceReferenceDate(files.fileModificationDate(path));
    case 4:
    case 5:
        return secondsSinceReferenceDate(files.fileCreationDate(path));
    case 6:
    case 7: {
        const quint64 size = files.sizeForPath(path, globalSettings().shouldCalculateAccurateFolderSize());
        return QString::number(size).rightJustified(16, u'0');
    }
    case 10:
    case 11:
        return QVStringUtilities::expandNumberBlocks(path.mid(path.lastIndexOf(u'/') + 1));
    case 12:
        return UUIDGenerator::sharedInstance().stringWithoutDashes();
    default:
        return QVariant();
    }
}

bool AddFileSortingDataStage::process()
{
    updateCurrentActionDescription(localized("Preparing.."));
    updateIsIndeterminate(true);
    updateCurrentItemNumber(0);
    m_retrieveEXIFData = globalSettings().shouldRetrieveEXIFInformation();

    StoreContext* store = context();
    if (!store)
        return true;
    const Predicate notLoaded = Predicate::equal(u"sortingInformationLoaded"_s, false);
    auto pending = store->count(FetchRequest(Entity::File, notLoaded));
    setNumberOfItems(pending ? quint64(pending.value()) : 0);
    updateIsIndeterminate(false);

    const QString processingFormat = localized("Processing %@");
    quint64 done = 0;
    for (;;) {
        auto batch = store->fetch<FileMO>(FetchRequest(Entity::File, notLoaded, {}, kBatchSize));
        if (!batch || batch.value().empty())
            break;
        for (const auto& file : batch.value()) {
            const QString path = file->fullPath();
            updateCurrentActionDescription(ActionStrings::format(processingFormat, {path}));
            file->setModDate(required(getSortingValueForPath(path, 2), "modDate", path).toDouble());
            file->setCrDate(required(getSortingValueForPath(path, 4), "crDate", path).toDouble());
            if (m_retrieveEXIFData)
                file->obtainShootingDate();
            file->setSize(required(getSortingValueForPath(path, 6), "size", path).toString());
            file->setSmartName(required(getSortingValueForPath(path, 10), "smart_name", path).toString());
            file->setRandom(required(getSortingValueForPath(path, 12), "random", path).toString());
            file->setSortingInformationLoaded(true);
            updateCurrentItemNumber(++done);
        }
        updateCurrentActionDescription(localizedFormat(
            "Sorting information for %lu files was retrieved. Committing..", {QString::number(done)}));
        batch.value().clear();
        const bool saved = saveAndRefaultObjects();
        store->reset();
        // After a failed save the reset brings the same records back: stop instead of going round.
        if (!saved)
            break;
    }
    return true;
}

} // namespace corvantis
