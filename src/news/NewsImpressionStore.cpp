/*
 * Two implementations of the news state store. FileImpressionStore loads six JSON files into
 * in-memory maps when constructed, answers every query from those maps and rewrites a whole file
 * after each change; a file that fails to read or has the wrong shape is logged, handed to
 * setUnreadableStateFileAside and left out, so its map starts empty. UserDefaultsImpressionStore
 * keeps one key per fact, a fixed prefix plus the item or group id, in a defaults suite stored in
 * the group's shared folder. In both, recordImpression and recordAutomaticPresentation report
 * success only after the written value is read back and matches.
 */
#include "news/NewsImpressionStore.h"

#include "news/NewsFolders.h"
#include "news/NewsStateFile.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/Folders.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace corvantis {

namespace {

// Used when a file was read but its JSON does not have the shape its loader expects.
const QString kWrongFormat =
    QStringLiteral("The data couldn't be read because it isn't in the correct format.");

void reportLoadFailure(const QString& path, const QString& description)
{
    logLine("{Kelvary} NewsImpressionStore: failed to load %@: %@", path, description);
    setUnreadableStateFileAside(path);
}

// The file's JSON, or none when it is missing (silently) or unreadable (logged and set aside).
std::optional<QJsonValue> loadFile(const QString& path)
{
    Result<QJsonValue> result = readJsonStateFile(path);
    if (result.ok())
        return result.value();
    // Only a NotFound error is silent, since a missing file means nothing was stored yet.
    if (result.error().code != ErrorCode::NotFound)
        reportLoadFailure(path, result.error().message);
    return std::nullopt;
}

// Returns whether the write succeeded and logs any failure; the void save methods below drop that
// result, so their failures show only in the log.
bool save(const QString& path, const QJsonValue& value)
{
    const Result<void> result = writeJsonStateFile(path, value);
    if (!result.ok())
        logLine("{Kelvary} NewsImpressionStore: failed to save %@: %@", path, result.error().message);
    return result.ok();
}

// All or nothing: a single value that is not a number, or is NaN or infinite, rejects the whole
// map rather than dropping that entry.
std::optional<QHash<QString, QDateTime>> decodeDateMap(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    QHash<QString, QDateTime> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isDouble() || !std::isfinite(it->toDouble()))
            return std::nullopt;
        map.insert(it.key(), dateFromJsonNumber(it->toDouble()));
    }
    return map;
}

QJsonObject encodeDateMap(const QHash<QString, QDateTime>& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), jsonDateNumber(it.value()));
    return object;
}

// Each entry must be an object with a numeric count and a finite numeric lastShown; other keys are
// ignored, and one bad entry rejects the whole file.
std::optional<QHash<QString, ImpressionRecord>> decodeRecords(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    QHash<QString, ImpressionRecord> records;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // toObject yields an empty object for a non-object entry; the isObject test below still
        // rejects such an entry.
        const QJsonObject record = it->toObject();
        const QJsonValue count = record.value(QStringLiteral("count"));
        const QJsonValue lastShown = record.value(QStringLiteral("lastShown"));
        if (!it->isObject() || !count.isDouble() || !lastShown.isDouble() ||
            !std::isfinite(lastShown.toDouble()))
            return std::nullopt;
        records.insert(it.key(),
                       ImpressionRecord{count.toInteger(), dateFromJsonNumber(lastShown.toDouble())});
    }
    return records;
}

// Keeps the later of the two dates; with no current date the candidate is taken.
std::optional<QDateTime> latest(std::optional<QDateTime> current, const QDateTime& candidate)
{
    if (!current || candidate > *current)
        return candidate;
    return current;
}

} // namespace

// MARK: file store

FileImpressionStore::FileImpressionStore(const QString& folderPath)
{
    // An empty path selects the shared default news folder.
    const QString folder = folderPath.isEmpty() ? defaultNewsFolderPath() : folderPath;
    m_fileURL = folder + u"/impressions.json";
    m_variantAssignmentsFileURL = folder + u"/variant-assignments.json";
    m_legacyCategoryImpressionsFileURL = folder + u"/category-impressions.json";
    m_automaticPresentationFileURL = folder + u"/automatic-presentation.json";
    m_seenItemsFileURL = folder + u"/seen-items.json";
    m_rolloutDatesFileURL = folder + u"/rollout-dates.json";
    (void)makeFolder(folder);
    // The loads are independent of each other; a file that is missing or rejected leaves its map
    // empty, or the automatic presentation date unset.
    loadRecords();
    loadVariantAssignments();
    loadLegacyCategoryImpressions();
    loadAutomaticPresentation();
    loadSeenItems();
    loadRolloutDates();
}

void FileImpressionStore::loadRecords()
{
    const auto value = loadFile(m_fileURL);
    if (!value)
        return;
    if (auto records = decodeRecords(*value))
        m_records = std::move(*records);
    else
        reportLoadFailure(m_fileURL, kWrongFormat);
}

void FileImpressionStore::loadVariantAssignments()
{
    const auto value = loadFile(m_variantAssignmentsFileURL);
    if (!value)
        return;
    QHash<QString, QString> assignments;
    const QJsonObject object = value->toObject();
    // A non-string value stops the loop early, which the size check below detects: {"a":"x","b":3}
    // collects 1 entry against 2 and the file is rejected.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isString())
            break;
        assignments.insert(it.key(), it->toString());
    }
    // The isObject test is needed because a non-object value converts to an empty object, whose
    // size 0 would match the empty result.
    if (!value->isObject() || assignments.size() != object.size()) {
        reportLoadFailure(m_variantAssignmentsFileURL, kWrongFormat);
        return;
    }
    m_variantAssignments = std::move(assignments);
}

void FileImpressionStore::loadLegacyCategoryImpressions()
{
    const auto value = loadFile(m_legacyCategoryImpressionsFileURL);
    if (!value)
        return;
    if (auto map = decodeDateMap(*value))
        m_legacyCategoryImpressions = std::move(*map);
    else
        reportLoadFailure(m_legacyCategoryImpressionsFileURL, kWrongFormat);
}

void FileImpressionStore::loadAutomaticPresentation()
{
    const auto value = loadFile(m_automaticPresentationFileURL);
    if (!value)
        return;
    // A non-object file or a missing key gives an undefined value, which fails the isDouble test
    // and rejects the file.
    const QJsonValue date = value->toObject().value(QStringLiteral("lastPresentation"));
    if (!date.isDouble() || !std::isfinite(date.toDouble())) {
        reportLoadFailure(m_automaticPresentationFileURL, kWrongFormat);
        return;
    }
    m_lastAutomaticPresentation = dateFromJsonNumber(date.toDouble());
}

void FileImpressionStore::loadSeenItems()
{
    const auto value = loadFile(m_seenItemsFileURL);
    if (!value)
        return;
    if (auto map = decodeDateMap(*value)) {
        m_seenItems = std::move(*map);
        return;
    }
    // The older form: a list of item identifiers, all seen now; rewritten at once as an object.
    if (!value->isArray()) {
        reportLoadFailure(m_seenItemsFileURL, kWrongFormat);
        return;
    }
    // The older form had no dates, so every listed item gets the load time as its seen date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QHash<QString, QDateTime> seen;
    for (const QJsonValue& element : value->toArray()) {
        // One non-string element rejects the whole list and skips the rewrite, leaving the map
        // empty.
        if (!element.isString()) {
            reportLoadFailure(m_seenItemsFileURL, kWrongFormat);
            return;
        }
        seen.insert(element.toString(), now);
    }
    m_seenItems = std::move(seen);
    saveSeenItems();
}

void FileImpressionStore::loadRolloutDates()
{
    const auto value = loadFile(m_rolloutDatesFileURL);
    if (!value)
        return;
    if (auto map = decodeDateMap(*value))
        m_rolloutDates = std::move(*map);
    else
        reportLoadFailure(m_rolloutDatesFileURL, kWrongFormat);
}

bool FileImpressionStore::saveRecords()
{
    // The whole map is written each time, so a save carries every record in memory, not only the
    // changed one.
    QJsonObject object;
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        object.insert(it.key(), QJsonObject{{QStringLiteral("count"), it->count},
                                            {QStringLiteral("lastShown"), jsonDateNumber(it->lastShown)}});
    }
    return save(m_fileURL, object);
}

void FileImpressionStore::saveVariantAssignments()
{
    QJsonObject object;
    for (auto it = m_variantAssignments.begin(); it != m_variantAssignments.end(); ++it)
        object.insert(it.key(), it.value());
    save(m_variantAssignmentsFileURL, object);
}

bool FileImpressionStore::saveAutomaticPresentation()
{
    // Dereferences the cached date, so callers must set m_lastAutomaticPresentation first, as both
    // callers in this file do.
    return save(m_automaticPresentationFileURL, QJsonObject{{QStringLiteral("lastPresentation"),
                                                             jsonDateNumber(*m_lastAutomaticPresentation)}});
}

void FileImpressionStore::saveSeenItems()
{
    save(m_seenItemsFileURL, encodeDateMap(m_seenItems));
}

void FileImpressionStore::saveRolloutDates()
{
    save(m_rolloutDatesFileURL, encodeDateMap(m_rolloutDates));
}

qint64 FileImpressionStore::impressionCount(const QString& itemID)
{
    // An unknown item gets a default record, so its count is 0.
    return m_records.value(itemID).count;
}

bool FileImpressionStore::recordImpression(const QString& itemID)
{
    // The prior record, or none, is kept so memory can be restored if the write cannot be
    // confirmed.
    const auto previous =
        m_records.find(itemID) != m_records.end() ? std::optional(m_records.value(itemID)) : std::nullopt;
    const qint64 oldCount = previous ? previous->count : 0;
    // Stops at the largest qint64 instead of overflowing; the stored count and date are left as
    // they are.
    if (oldCount == std::numeric_limits<qint64>::max())
        return false;
    const qint64 newCount = oldCount + 1;
    m_records.insert(itemID, ImpressionRecord{newCount, QDateTime::currentDateTimeUtc()});

    // Success needs the save to succeed and the file, read back and decoded, to hold this item
    // with the new count; otherwise the change is undone below.
    if (saveRecords()) {
        const Result<QJsonValue> reread = readJsonStateFile(m_fileURL);
        const auto records = reread.ok() ? decodeRecords(reread.value()) : std::nullopt;
        if (records && records->contains(itemID) && records->value(itemID).count == newCount)
            return true;
    }
    // Rolls the in-memory record back so memory does not keep a count whose storage was not
    // confirmed.
    if (previous)
        m_records.insert(itemID, *previous);
    else
        m_records.remove(itemID);
    return false;
}

std::optional<QDateTime> FileImpressionStore::lastImpressionDate(const QString& itemID)
{
    const auto it = m_records.constFind(itemID);
    if (it == m_records.constEnd())
        return std::nullopt;
    return it->lastShown;
}

std::optional<QString> FileImpressionStore::variantAssignment(const QString& groupID)
{
    const auto it = m_variantAssignments.constFind(groupID);
    if (it == m_variantAssignments.constEnd())
        return std::nullopt;
    return *it;
}

void FileImpressionStore::setVariantAssignment(const QString& variantID, const QString& groupID)
{
    // Keyed by group, so a second call for the same group replaces its variant; a failed save is
    // only logged and the in-memory value stays.
    m_variantAssignments.insert(groupID, variantID);
    saveVariantAssignments();
}

void FileImpressionStore::removeVariantAssignment(const QString& groupID)
{
    m_variantAssignments.remove(groupID);
    saveVariantAssignments();
}

std::optional<QDateTime> FileImpressionStore::lastAutomaticPresentationDate()
{
    if (m_lastAutomaticPresentation)
        return m_lastAutomaticPresentation;
    // With no stored date, falls back to the latest impression or legacy category date: records
    // shown at 10:00 and 12:00 and a category date of 11:00 give 12:00. The derived value is
    // cached and saved, and the save's result does not change the answer.
    std::optional<QDateTime> derived;
    for (const ImpressionRecord& record : std::as_const(m_records))
        derived = latest(derived, record.lastShown);
    for (const QDateTime& date : std::as_const(m_legacyCategoryImpressions))
        derived = latest(derived, date);
    if (!derived)
        return std::nullopt;
    m_lastAutomaticPresentation = derived;
    saveAutomaticPresentation();
    return derived;
}

bool FileImpressionStore::recordAutomaticPresentation(const QDateTime& date)
{
    const std::optional<QDateTime> previous = m_lastAutomaticPresentation;
    m_lastAutomaticPresentation = date;
    // Confirmed by reading the file back and comparing its lastPresentation number with
    // jsonDateNumber(date); a difference under 1.0 still counts as a match.
    if (saveAutomaticPresentation()) {
        const Result<QJsonValue> reread = readJsonStateFile(m_automaticPresentationFileURL);
        const QJsonValue stored =
            reread.ok() ? reread.value().toObject().value(QStringLiteral("lastPresentation")) : QJsonValue();
        if (stored.isDouble() && std::abs(stored.toDouble() - jsonDateNumber(date)) < 1.0)
            return true;
    }
    // On any failure the earlier cached date comes back, so memory holds only confirmed values.
    m_lastAutomaticPresentation = previous;
    return false;
}

bool FileImpressionStore::hasSeenItem(const QString& itemID)
{
    return m_seenItems.contains(itemID);
}

void FileImpressionStore::markItemSeen(const QString& itemID)
{
    // The first seen date is kept, and a repeat call writes nothing.
    if (m_seenItems.contains(itemID))
        return;
    m_seenItems.insert(itemID, QDateTime::currentDateTimeUtc());
    saveSeenItems();
}

std::optional<QDateTime> FileImpressionStore::rolloutDate(const QString& itemID)
{
    const auto it = m_rolloutDates.constFind(itemID);
    if (it == m_rolloutDates.constEnd())
        return std::nullopt;
    return *it;
}

void FileImpressionStore::setRolloutDate(const QDateTime& date, const QString& itemID)
{
    // Replaces any earlier date for the item and rewrites the whole rollout file.
    m_rolloutDates.insert(itemID, date);
    saveRolloutDates();
}

// MARK: defaults store

namespace {

// Each fact is stored under its prefix followed by the item or group id, so the per-item date keys
// share prefixes that lastAutomaticPresentationDate can scan for.
const QString kCountPrefix = QStringLiteral("news.impression.count.");
const QString kLastPrefix = QStringLiteral("news.impression.last.");
const QString kVariantPrefix = QStringLiteral("news.variant.assignment.");
const QString kAutomaticKey = QStringLiteral("news.automatic.last");
const QString kSeenPrefix = QStringLiteral("news.seen.");
const QString kRolloutPrefix = QStringLiteral("news.rollout.");
const QString kCategoryPrefix = QStringLiteral("news.category.last.");

// True when a date is stored and lies less than one second from the written one, in either
// direction; a missing date gives false.
bool closeTo(const std::optional<QDateTime>& stored, const QDateTime& written)
{
    return stored && std::abs(stored->msecsTo(written)) < 1000;
}

} // namespace

std::shared_ptr<UserDefaults> openDefaultsSuite(const QString& suiteName)
{
    // The suite lives in the group's shared folder, so every application of the group reads it.
    const QString container = applicationGroupContainerPath(suiteName);
    // An unusable name yields an empty container and no suite; otherwise the Preferences folder
    // must exist first. Suite "g" gives <data>/g/Preferences/g.plist.
    if (container.isEmpty() || !makeFolder(container + u"/Preferences"))
        return nullptr;
    return std::make_shared<UserDefaults>(container + u"/Preferences/" + suiteName + u".plist");
}

std::unique_ptr<UserDefaultsImpressionStore> UserDefaultsImpressionStore::create(const QString& suiteName)
{
    auto defaults = openDefaultsSuite(suiteName);
    if (!defaults)
        return nullptr;
    return std::make_unique<UserDefaultsImpressionStore>(std::move(defaults));
}

UserDefaultsImpressionStore::UserDefaultsImpressionStore(std::shared_ptr<UserDefaults> defaults)
    : m_defaults(std::move(defaults))
{
}

std::optional<QDateTime> UserDefaultsImpressionStore::dateValue(const QString& key) const
{
    const QVariant value = m_defaults->object(key);
    // Only a stored QDateTime counts; a value of any other type, or none, gives no date.
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}

qint64 UserDefaultsImpressionStore::impressionCount(const QString& itemID)
{
    // A missing key counts as 0.
    return m_defaults->integer(kCountPrefix + itemID, 0);
}

bool UserDefaultsImpressionStore::recordImpression(const QString& itemID)
{
    const qint64 oldCount = impressionCount(itemID);
    if (oldCount == std::numeric_limits<qint64>::max())
        return false;
    const qint64 newCount = oldCount + 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Count and date go under separate keys and are then synchronized together.
    m_defaults->setObject(kCountPrefix + itemID, newCount);
    m_defaults->setObject(kLastPrefix + itemID, now);
    // Durable means on disk, not only in this process's memory.
    const bool written = m_defaults->synchronize().ok();
    // Reading the count back with -1 as default means a missing key cannot pass, since newCount is
    // at least 1; the date must also come back within a second.
    if (written && m_defaults->integer(kCountPrefix + itemID, -1) == newCount &&
        closeTo(dateValue(kLastPrefix + itemID), now))
        return true;
    logLine("NewsImpressionStore: impression for %@ could not be written to the shared defaults", itemID);
    return false;
}

std::optional<QDateTime> UserDefaultsImpressionStore::lastImpressionDate(const QString& itemID)
{
    return dateValue(kLastPrefix + itemID);
}

std::optional<QString> UserDefaultsImpressionStore::variantAssignment(const QString& groupID)
{
    const QVariant value = m_defaults->object(kVariantPrefix + groupID);
    // A value that is not a string reads as no assignment.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void UserDefaultsImpressionStore::setVariantAssignment(const QString& variantID, const QString& groupID)
{
    // Unlike recordImpression and recordAutomaticPresentation, no synchronize follows, so nothing
    // confirms the write.
    m_defaults->setObject(kVariantPrefix + groupID, variantID);
}

void UserDefaultsImpressionStore::removeVariantAssignment(const QString& groupID)
{
    m_defaults->removeObject(kVariantPrefix + groupID);
}

std::optional<QDateTime> UserDefaultsImpressionStore::lastAutomaticPresentationDate()
{
    // A stored automatic date is returned before any derivation.
    if (auto date = dateValue(kAutomaticKey))
        return date;
    std::optional<QDateTime> derived;
    const QVariantMap domain = m_defaults->persistentDomain();
    // Scans every persisted key for last-impression and legacy category dates and keeps the
    // latest; values of other types are skipped.
    for (auto it = domain.begin(); it != domain.end(); ++it) {
        if ((it.key().startsWith(kLastPrefix) || it.key().startsWith(kCategoryPrefix)) &&
            it->typeId() == QMetaType::QDateTime)
            derived = latest(derived, it->toDateTime());
    }
    if (derived)
        m_defaults->setObject(kAutomaticKey, *derived);
    return derived;
}

bool UserDefaultsImpressionStore::recordAutomaticPresentation(const QDateTime& date)
{
    m_defaults->setObject(kAutomaticKey, date);
    const bool written = m_defaults->synchronize().ok();
    // Confirmed only when synchronize succeeds and the stored date reads back within a second of
    // date.
    if (written && closeTo(dateValue(kAutomaticKey), date))
        return true;
    logLine("NewsImpressionStore: automatic presentation date could not be written to the shared defaults");
    return false;
}

bool UserDefaultsImpressionStore::hasSeenItem(const QString& itemID)
{
    return dateValue(kSeenPrefix + itemID).has_value();
}

void UserDefaultsImpressionStore::markItemSeen(const QString& itemID)
{
    // Keeps the first seen date; since hasSeenItem counts only a stored date, a non-date value
    // under the key is overwritten.
    if (!hasSeenItem(itemID))
        m_defaults->setObject(kSeenPrefix + itemID, QDateTime::currentDateTimeUtc());
}

std::optional<QDateTime> UserDefaultsImpressionStore::rolloutDate(const QString& itemID)
{
    return dateValue(kRolloutPrefix + itemID);
}

void UserDefaultsImpressionStore::setRolloutDate(const QDateTime& date, const QString& itemID)
{
    // Overwrites any earlier date for the item; no synchronize follows.
    m_defaults->setObject(kRolloutPrefix + itemID, date);
}

} // namespace corvantis
