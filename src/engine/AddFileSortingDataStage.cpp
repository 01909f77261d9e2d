#include "engine/AddFileSortingDataStage.h"

#include "actions/ActionRoles.h"
#include "actions/ActionStrings.h"
#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/CompositeActionBackend.h"
#include "engine/EngineSnapshot.h"
#include "core/CVTSFileManager.h"
#include "store/FileMO.h"
#include "core/QVStringUtilities.h"
#include "store/RecordBatches.h"
#include "store/StoreContext.h"
#include "tags/TagLibraryHelper.h"
#include "toolkit/commons/Clock.h"
#include "platform/WorkerThreads.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstdio>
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
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%016llu", static_cast<unsigned long long>(size));
    return QString::fromLatin1(digits, length);
}

// A random key in the form of a version-4 UUID without dashes (32 upper-case hexadecimal digits), as
// the two numbers its first and last sixteen digits spell. Only sorting compares it, so a generator
// seeded once per thread from the system's serves.
std::array<quint64, 2> randomKeyNumbers()
{
    thread_local QRandomGenerator64 generator(QRandomGenerator::system()->generate());
    quint64 high = generator.generate();
    quint64 low = generator.generate();
    high = (high & ~quint64(0xF000)) | quint64(0x4000);
    low = (low & ~(quint64(0xC) << 60)) | (quint64(0x8) << 60);
    return {high, low};
}

// The same key as text.
QString randomKey()
{
    const auto [high, low] = randomKeyNumbers();
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString key(32, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (int i = 0; i < 16; ++i) {
        out[i] = char16_t(kDigits[(high >> (60 - 4 * i)) & 0xF]);
        out[16 + i] = char16_t(kDigits[(low >> (60 - 4 * i)) & 0xF]);
    }
    return key;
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
    const size_t workers = workerThreadCount(4);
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
        return randomKey();
    default:
        return QVariant();
    }
}

AddFileSortingDataStage::Look AddFileSortingDataStage::Look::of(const CVTSFileManager::DatesAndSize& looked)
{
    return {secondsSinceReferenceDate(looked.modificationDate), secondsSinceReferenceDate(looked.creationDate),
            looked.size};
}

AddFileSortingDataStage::Look AddFileSortingDataStage::Look::of(const struct ::statx& info)
{
    // As the dates of the file manager have them: whole milliseconds.
    const auto seconds = [](const struct ::statx_timestamp& stamp) {
        return double(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000) / 1000.0 - kReferenceDateUnixOffset;
    };
    return {(info.stx_mask & STATX_MTIME) ? seconds(info.stx_mtime) : 0.0,
            (info.stx_mask & STATX_BTIME) ? seconds(info.stx_btime) : 0.0,
            S_ISDIR(info.stx_mode) ? 0 : quint64(info.stx_size)};
}

AddFileSortingDataStage::Needs AddFileSortingDataStage::needsOf(const EngineSnapshot& snapshot)
{
    std::vector<int> modes;
    bool readsRandomKey = false;
    const auto& advanced = snapshot.advancedOptions;
    if (advanced && advanced->isActive && advanced->isCustomConflictResolutionActive) {
        modes = {advanced->firstSortOrder, advanced->secondSortOrder, advanced->thirdSortOrder};
    } else {
        const GlobalSettings& settings = snapshot.globalSettings;
        modes = {settings.conflictResolutionOrder1(), settings.conflictResolutionOrder2(),
                 settings.conflictResolutionOrder3()};
    }
    if (FlatParameterList::hasSteps(snapshot.flatParameterList)) {
        CompositeActionBackend steps(ActionList::sharedActionList());
        (void)steps.initializeBackendWithFlatParameterList(snapshot.flatParameterList);
        for (int index = 0; index < steps.count(); ++index) {
            Action* step = steps.actionAtIndex(index);
            if (!step)
                continue;
            if (step->requiresSorting()) {
                modes.push_back(step->getSortingMode());
                modes.push_back(step->getSortingMode2());
            }
            const QStringList patterns = step->tagPatterns();
            readsRandomKey =
                readsRandomKey || std::any_of(patterns.cbegin(), patterns.cend(), [](const QString& pattern) {
                    return TagLibraryHelper::sharedInstance().patternReadsRandomKey(pattern);
                });
        }
    }
    const auto uses = [&](std::initializer_list<int> wanted) {
        return std::any_of(modes.cbegin(), modes.cend(), [&](int mode) {
            return std::find(wanted.begin(), wanted.end(), mode) != wanted.end();
        });
    };
    return {uses({6, 7}), uses({12}) || readsRandomKey};
}

void AddFileSortingDataStage::storeSortingValues(FileMO& file, const QString& path, const Look& looked, Needs needs)
{
    file.setModDate(looked.modificationSeconds);
    file.setCrDate(looked.creationSeconds);
    if (needs.size)
        file.setSize(sizeText(looked.size));
    file.setSmartName(QVStringUtilities::expandNumberBlocks(QStringView(path).mid(path.lastIndexOf(u'/') + 1)));
    if (needs.random)
        file.setRandom(randomKey());
    file.setSortingInformationLoaded(true);
}

void AddFileSortingDataStage::storeSortingValues(NewNodeRow& row, const QString& /*path*/, const Look& looked,
                                                 Needs needs)
{
    row.modDate = looked.modificationSeconds;
    row.crDate = looked.creationSeconds;
    if (needs.size)
        row.size = sizeText(looked.size);
    // The store works the sort name out from the name when it is read.
    row.smartNameFromName = true;
    // The store keeps the key as its two numbers: the text is never made.
    if (needs.random)
        row.randomNumbers = randomKeyNumbers();
    row.sortingInformationLoaded = true;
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
    // Records read without these values, and those that a run which did not sort by them left without.
    const Needs needs = needsOf(snapshot());
    Predicate missing = Predicate::equal(u"sortingInformationLoaded"_s, false);
    if (needs.size)
        missing = missing || Predicate::equal(u"size"_s, nullptr);
    if (needs.random)
        missing = missing || Predicate::equal(u"random"_s, nullptr);
    RecordBatches<FileMO> batches(*store, FetchRequest(Entity::File, missing), kBatchSize);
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
            updateCurrentActionDescription(processingFormat, path);
            if (!file->sortingInformationLoaded()) {
                storeSortingValues(*file, path, Look::of(looks[i]), Needs());
            } else {
                if (needs.size && file->size().isNull())
                    file->setSize(sizeText(looks[i].size));
                if (needs.random && file->random().isNull())
                    file->setRandom(randomKey());
            }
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
