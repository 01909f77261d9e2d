/*
 * Finds a file's shooting date by walking the priority order chosen for the current run and
 * reading each source's date text from the metadata storage. Each run's order, time-zone behaviour
 * and parser are held together as one immutable RunChoice snapshot. The switch methods build a new
 * snapshot under the mutex, while getBestDate and the info-pane rows take the pointer once and use
 * it throughout, so a switch during a lookup cannot mix two choices. A source's text is completed
 * with its sub-second and offset companions, checked and parsed, and the first that yields a valid
 * date wins.
 */
#include "shootingdate/TavinShootingDateHelper.h"

#include "metadata/DateTimeOriginalParser.h"
#include "metadata/MetadataStorage.h"
#include "platform/Log.h"
#include "shootingdate/HostTimeZone.h"
#include "shootingdate/ShootingDatePriorityManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

// Which priority order each run takes; traced only on request, as every run sets one.
Q_LOGGING_CATEGORY(lcShootingDate, "corvantis.shootingdate", QtInfoMsg)

struct TavinShootingDateHelper::RunChoice {
    // The order walked by getBestDate. Every entry counts, whatever its active and hidden flags
    // say.
    std::shared_ptr<const ShootingDatePriorityOrder> order;
    TimezoneBehaviour mode = TimezoneBehaviour::cameraTime;
    QString zoneId;
    // Built for zoneId. It stays null until the first choose, and the empty starting order keeps
    // lookups from reaching it before then.
    std::shared_ptr<const DateTimeOriginalParser> parser;
};

namespace {

// No zone lies more than 18 hours from UTC; the parser would take "+25:00" at its word.
constexpr int kLargestOffsetHours = 18;

// Years a camera can have written; "0000" and five-digit years are damaged values.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// An offset "+hh:mm" or "-hhmm" at the end of a date text whose hours or minutes no zone has.
bool endsWithImpossibleOffset(const QString& text)
{
    // The date part "yyyy:MM:dd" comes first, so a sign after it starts the offset.
    constexpr qsizetype kDateLength = 10;
    // The colon form is tried first, and the first tail that looks like an offset decides. For
    // example, "+25:00" has hours 25, above 18, so it is impossible. "...12-2500" fails the
    // six-character test because that tail starts with a digit; "-2500" is then read with hours
    // 25.
    for (const qsizetype length : {6, 5}) {
        if (text.size() < kDateLength + length)
            continue;
        const QStringView offset = QStringView(text).right(length);
        if (offset.at(0) != u'+' && offset.at(0) != u'-')
            continue;
        const QStringView minutesPart = offset.right(2);
        if (length == 6 && offset.at(3) != u':')
            continue;
        const QStringView hoursPart = offset.mid(1, 2);
        if (!std::all_of(hoursPart.begin(), hoursPart.end(), isAsciiDigit) ||
            !std::all_of(minutesPart.begin(), minutesPart.end(), isAsciiDigit))
            continue;
        return hoursPart.toInt() > kLargestOffsetHours || minutesPart.toInt() > 59;
    }
    return false;
}

} // namespace

TavinShootingDateHelper::TavinShootingDateHelper(const MetadataStorage& storage,
                                                 const ShootingDatePriorityManager& manager)
    : m_storage(storage)
    , m_manager(manager)
{
    // Starts with an empty order, so getBestDate finds nothing until a switch call picks an order.
    auto choice = std::make_shared<RunChoice>();
    choice->order = std::make_shared<const ShootingDatePriorityOrder>();
    m_choice = std::move(choice);
}

TavinShootingDateHelper::~TavinShootingDateHelper() = default;

TavinShootingDateHelper& TavinShootingDateHelper::shared()
{
    static TavinShootingDateHelper helper(MetadataStorage::shared(), ShootingDatePriorityManager::shared());
    return helper;
}

std::shared_ptr<const TavinShootingDateHelper::RunChoice> TavinShootingDateHelper::runChoice() const
{
    std::lock_guard lock(m_mutex);
    return m_choice;
}

void TavinShootingDateHelper::choose(const std::shared_ptr<const ShootingDatePriorityOrder>* order,
                                     const std::optional<TimezoneBehaviour>& mode)
{
    // Read before taking m_mutex, so the host zone's lock and this one are never held together
    // here.
    const QString zoneId = HostTimeZone::currentId();
    std::lock_guard lock(m_mutex);
    // Copies the current choice and changes only what was given. A null order or an empty mode
    // keeps the previous value.
    auto next = std::make_shared<RunChoice>(*m_choice);
    if (order)
        next->order = *order;
    if (mode)
        next->mode = *mode;
    // A parser costs a handful of ICU formatters: make one only when the zone changed.
    if (!next->parser || next->zoneId != zoneId) {
        next->zoneId = zoneId;
        next->parser = std::make_shared<const DateTimeOriginalParser>(zoneId);
    }
    m_choice = std::move(next);
}

std::shared_ptr<const ShootingDatePriorityOrder>
TavinShootingDateHelper::currentCachedShootingPriorityOrderSetByPipeline() const
{
    return runChoice()->order;
}

void TavinShootingDateHelper::setCurrentCachedShootingPriorityOrderSetByPipeline(
    ShootingDatePriorityOrder order)
{
    const auto snapshot = std::make_shared<const ShootingDatePriorityOrder>(std::move(order));
    choose(&snapshot, std::nullopt);
}

TimezoneBehaviour TavinShootingDateHelper::currentTimezoneMode() const
{
    return runChoice()->mode;
}

void TavinShootingDateHelper::setCurrentTimezoneMode(TimezoneBehaviour mode)
{
    choose(nullptr, mode);
}

void TavinShootingDateHelper::switchToDefaultTimezoneBehaviour()
{
    setCurrentTimezoneMode(TimezoneBehaviour::cameraTime);
}

void TavinShootingDateHelper::switchToCustomTimezoneBehaviour(const QVariantMap& advancedOptionsParameters)
{
    const QVariant stored = advancedOptionsParameters.value(u"timezoneBehaviour"_s);
    bool isNumber = false;
    // A Boolean is refused because QVariant would turn true into 1, and a missing or non-numeric
    // value leaves isNumber false. For example, 1 or "1" gives currentLocale, while 7 or true
    // gives cameraTime.
    const qint64 raw = stored.typeId() == QMetaType::Bool ? -1 : stored.toLongLong(&isNumber);
    setCurrentTimezoneMode(isNumber
                               ? timezoneBehaviourFromRawValue(raw).value_or(TimezoneBehaviour::cameraTime)
                               : TimezoneBehaviour::cameraTime);
}

void TavinShootingDateHelper::switchToDefaultPriorityOrder()
{
    traceLine(lcShootingDate(), "-- switching to default shooting date priority order");
    setCurrentCachedShootingPriorityOrderSetByPipeline(m_manager.defaultPriorityOrder());
}

void TavinShootingDateHelper::switchToCustomPriorityOrder()
{
    traceLine(lcShootingDate(), "-- switching to custom shooting date priority order");
    // Takes the manager's current snapshot as it is, so later edits of the custom order reach a
    // run only at its next switch.
    const std::shared_ptr<const ShootingDatePriorityOrder> snapshot = m_manager.customPriorityOrder();
    choose(&snapshot, std::nullopt);
}

std::optional<QString> TavinShootingDateHelper::text(const QString& fullPath, const QString& key,
                                                     MetadataSource source) const
{
    return m_storage.getStringValueWithFullPath(fullPath, key, source);
}

std::optional<QDateTime> TavinShootingDateHelper::dateFromCompletedText(QString text, TimezoneBehaviour mode,
                                                                        const DateTimeOriginalParser& parser)
{
    // Checked before the offset is dropped, so an impossible offset rejects the text in both
    // modes.
    if (endsWithImpossibleOffset(text))
        return std::nullopt;
    // The wall-clock time where the picture was taken: the offset is dropped and the text read in the
    // computer's zone.
    if (mode == TimezoneBehaviour::cameraTime && text.size() >= 7) {
        // Only a six-character tail that starts with a sign or Z followed by two digits is
        // removed. For example, "2021:05:04 10:11:12.34+02:00" becomes "2021:05:04 10:11:12.34".
        const QStringView last = QStringView(text).right(6);
        const QChar sign = last.at(0);
        if ((sign == u'+' || sign == u'-' || sign == u'z' || sign == u'Z') && last.at(1).isDigit() &&
            last.at(2).isDigit())
            text.chop(6);
    }
    const std::optional<QDateTime> date = parser.parseISO8601WithString(text);
    if (!date || !date->isValid())
        return std::nullopt;
    const int year = date->date().year();
    // Rejects dates outside the years 1 to 9999 even when the parser accepted them.
    if (year < kFirstYear || year > kLastYear)
        return std::nullopt;
    return date;
}

std::optional<QDateTime> TavinShootingDateHelper::getBestDate(const QString& fullPath) const
{
    const std::shared_ptr<const RunChoice> choice = runChoice();
    for (const ShootingDatePriorityItem& item : *choice->order) {
        const ShootingDatePriority source = item.priority;
        const MetadataSource from = metadataSource(source);
        // Missing date text skips the source, whereas missing companions only leave the text
        // shorter.
        std::optional<QString> completed = text(fullPath, metadataKey(source), from);
        if (!completed)
            continue;
        if (const std::optional<QString>& tag = subSecondTag(source)) {
            // Companions are read from the same metadata source as the date. For example,
            // "2021:05:04 10:11:12" with sub-second "34" and offset "+02:00" makes "2021:05:04
            // 10:11:12.34+02:00".
            if (const std::optional<QString> fraction = text(fullPath, *tag, from))
                *completed += u'.' + *fraction;
        }
        if (const std::optional<QString>& tag = offsetTimeTag(source)) {
            if (const std::optional<QString> offset = text(fullPath, *tag, from))
                *completed += *offset;
        }
        // A source whose text fails to parse or pass the checks falls through to the next entry
        // instead of ending the search.
        if (std::optional<QDateTime> date = dateFromCompletedText(*completed, choice->mode, *choice->parser))
            return date;
    }
    return std::nullopt;
}

QList<TavinShootingDateHelper::InfoPaneRow>
TavinShootingDateHelper::nameValuePairsPreparedForInfoPane(const QString& fullPath) const
{
    const std::shared_ptr<const RunChoice> choice = runChoice();
    const QString name = QCoreApplication::translate("Corvantis", "Additional Info");
    QList<InfoPaneRow> rows;
    // All date rows come first, in order, then all sub-second rows, then all offset rows. Only
    // EXIF sources have companion tags.
    for (const ShootingDatePriorityItem& item : *choice->order) {
        if (const auto date = text(fullPath, metadataKey(item.priority), metadataSource(item.priority)))
            rows.append({name, *date + u' ' + displayTag(item.priority)});
    }
    for (const auto companion : {&subSecondTag, &offsetTimeTag}) {
        for (const ShootingDatePriorityItem& item : *choice->order) {
            const std::optional<QString>& tag = companion(item.priority);
            if (!tag)
                continue;
            if (const auto value = text(fullPath, *tag, metadataSource(item.priority)))
                rows.append({name, *value + u' ' + displayTag(item.priority) + u" - "_s + *tag});
        }
    }
    return rows;
}

} // namespace corvantis
