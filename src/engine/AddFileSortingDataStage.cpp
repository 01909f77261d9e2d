#include "engine/AddFileSortingDataStage.h"

#include "actions/ActionStrings.h"
#include "core/CVTSFileManager.h"
#include "store/FileMO.h"
#include "core/QVStringUtilities.h"
#include "store/RecordBatches.h"
#include "store/StoreContext.h"
#include "core/UUIDGenerator.h"
#include "toolkit/commons/Clock.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

double secondsSinceReferenceDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return 0;
    return double(date->toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
}

// "%016qu": sixteen digits with leading zeros, so text order is size order.
QString sizeText(quint64 size)
{
    return QString::number(size).rightJustified(16, u'0');
}

// Modes 2, 4 and 6 of every path from one look at each item, made on a few threads at once: the
// items are independent, and the looks wait on the file system rather than on the processor.
std::vector<CVTSFileManager::DatesAndSize> datesAndSizes(const std::vector<QString>& paths, bool recurse)
{
    std::vector<CVTSFileManager::DatesAndSize> values(paths.size());
    const CVTSFileManager& files = CVTSFileManager::instance();
    const auto look = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            values[i] = files.datesAndSizeForPath(paths[i], recurse);
    };
    const size_t count = paths.size();
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    const size_t share = std::max<size_t>((count + workers - 1) / workers, 1);
    std::vector<std::thread> threads;
    for (size_t begin = share; begin < count; begin += share) {
        const size_t end = std::min(count, begin + share);
        try {
            threads.emplace_back(look, begin, end);
        } catch (const std::system_error&) {
            look(begin, end);
        }
    }
    look(0, std::min(count, share));
    for (std::thread& thread : threads)
        thread.join();
    return values;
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
    case 7:
        return sizeText(files.sizeForPath(path, globalSettings().shouldCalculateAccurateFolderSize()));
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
    const bool accurateFolderSize = globalSettings().shouldCalculateAccurateFolderSize();

    StoreContext* store = context();
    if (!store)
        return true;
    // The records are listed once and loaded batch by batch: querying the rest again for every batch
    // would scan the whole list each time.
    RecordBatches<FileMO> batches(
        *store, FetchRequest(Entity::File, Predicate::equal(u"sortingInformationLoaded"_s, false)),
        kBatchSize);
    setNumberOfItems(batches.count());
    updateIsIndeterminate(false);

    const QString processingFormat = localized("Processing %@");
    quint64 done = 0;
    std::vector<std::shared_ptr<FileMO>> batch;
    std::vector<QString> paths;
    while (batches.next(batch)) {
        paths.clear();
        for (const auto& file : batch)
            paths.push_back(file->fullPath());
        const std::vector<CVTSFileManager::DatesAndSize> looks = datesAndSizes(paths, accurateFolderSize);
        for (size_t i = 0; i < batch.size(); ++i) {
            FileMO* file = batch[i].get();
            const QString& path = paths[i];
            const CVTSFileManager::DatesAndSize& dates = looks[i];
            updateCurrentActionDescription(ActionStrings::format(processingFormat, {path}));
            file->setModDate(secondsSinceReferenceDate(dates.modificationDate));
            file->setCrDate(secondsSinceReferenceDate(dates.creationDate));
            file->setSize(sizeText(dates.size));
            file->setSmartName(required(getSortingValueForPath(path, 10), "smart_name", path).toString());
            file->setRandom(required(getSortingValueForPath(path, 12), "random", path).toString());
            file->setSortingInformationLoaded(true);
            updateCurrentItemNumber(++done);
        }
        updateCurrentActionDescription(localizedFormat(
            "Sorting information for %lu files was retrieved. Committing..", {QString::number(done)}));
        batch.clear();
        const bool saved = saveAndRefaultObjects();
        store->reset();
        // After a failed save the reset brings the batch back unhandled: stop rather than go on as if
        // it had been stored.
        if (!saved)
            break;
    }
    return true;
}

} // namespace corvantis
