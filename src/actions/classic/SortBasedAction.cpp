/*
 * Keeps the sorting parameters shared by classic actions whose result depends on a file's place,
 * and turns them into getters, flags and description text. The parameter map is merged in the base
 * class, then copied into three cached members by prepareParameters. Every getter calls
 * ensureParametersPrepared before reading those members, so a getter never sees a stale or unset
 * value. Text comes from a table whose row index is the mode number. The derived key
 * "usingManualSorting" is never stored; it is computed from "sortingMode" and listed as affected
 * by it.
 */
#include "actions/classic/SortBasedAction.h"

#include "actions/ActionStrings.h"
#include "platform/UserDefaults.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Parameter keys as they appear in the stored parameter map; "usingManualSorting" is only ever
// answered by valueForKey, never inserted.
const QString kSortEachFolderSeparatelyKey = u"sortEachFolderSeparately"_s;
const QString kSortingModeKey = u"sortingMode"_s;
const QString kSortingMode2Key = u"sortingMode2"_s;
const QString kUsingManualSortingKey = u"usingManualSorting"_s;

// One table row: the title shown in the sort pop-up menus and the lower-case phrase that fits
// inside a sentence such as "Sort %@."
struct SortingModeTexts {
    const char* popUpTitle;
    const char* description;
};

// The row index is the mode number, so row 13 is the manual order matching kManualSortingMode and
// row 10 is kDefaultSortingMode; reordering rows changes what every stored mode means.
constexpr std::array<SortingModeTexts, SortBasedAction::kSortingModeCount> kSortingModes{{
    {"By name (from A to Z)", "by name (from A to Z)"},
    {"By name (from Z to A)", "by name (from Z to A)"},
    {"By modification date (from oldest to newest)", "by modification date (from oldest to newest)"},
    {"By modification date (from newest to oldest)", "by modification date (from newest to oldest)"},
    {"By creation date (from oldest to newest)", "by creation date (from oldest to newest)"},
    {"By creation date (from newest to oldest)", "by creation date (from newest to oldest)"},
    {"By size (from smallest to largest, for files only)", "by size (from smallest to largest, files only)"},
    {"By size (from largest to smallest, for files only)", "by size (from largest to smallest, files only)"},
    {"By EXIF digital camera date (from oldest to newest)",
     "by EXIF digital camera date (from oldest to newest)"},
    {"By EXIF digital camera date (from newest to oldest)",
     "by EXIF digital camera date (from newest to oldest)"},
    {"By name and sequence number (from A to Z)", "by name and sequence number (from A to Z)"},
    {"By name and sequence number (from Z to A)", "by name and sequence number (from Z to A)"},
    {"At random", "randomly"},
    {"Using manual order", "manually"},
}};

// Stored modes are plain integers, so negative or too large values can arrive; this guards every
// index into kSortingModes.
bool isTableMode(qint64 mode)
{
    return mode >= 0 && mode < SortBasedAction::kSortingModeCount;
}

} // namespace

// Per-folder sorting starts off (0), so shouldUseGlobalSorting is true, and the second mode starts
// at 0, sorting by name from A to Z.
QVariantMap SortBasedAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(kSortEachFolderSeparatelyKey, qint64(0));
    parameters.insert(kSortingModeKey, qint64(kDefaultSortingMode));
    parameters.insert(kSortingMode2Key, qint64(0));
    return parameters;
}

// Runs after the base merge so it checks the merged value; a manual order left over in stored
// parameters falls back to mode 10 while global automatic sorting is on.
void SortBasedAction::setParameterList(const QVariantMap& parameters)
{
    BaseAction::setParameterList(parameters);
    if (getParamInt(kSortingModeKey, 0) == kManualSortingMode && globalAutomaticSortingIsOn())
        storeParameter(kSortingModeKey, qint64(kDefaultSortingMode));
}

// When toBool yields no value, automatic sorting counts as on; a missing "actions" dictionary
// reads as an empty map and so also leads to true.
bool SortBasedAction::globalAutomaticSortingIsOn()
{
    // The global settings are the parameters of their pseudo-action, stored with every action's last
    // parameters; a worker may read them, the defaults are safe from any thread.
    const QVariantMap actions = UserDefaults::standard().dictionary(u"actions"_s).value_or(QVariantMap());
    const QVariant automatic = actions.value(u"CVTS global settings"_s).toMap().value(u"automaticSorting"_s);
    return UserDefaults::toBool(automatic).value_or(true);
}

// The base class prepares first, then the three sort values are cached; a missing key reads as 0.
void SortBasedAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramSortEachFolderSeparately = getParamInt(kSortEachFolderSeparatelyKey, 0);
    m_paramSortingOrder = getParamInt(kSortingModeKey, 0);
    m_paramSortingOrder2 = getParamInt(kSortingMode2Key, 0);
}

// Only the exact value 1 turns per-folder sorting on; 0, 2 or -1 all mean one global order.
bool SortBasedAction::shouldUseGlobalSorting()
{
    ensureParametersPrepared();
    return m_paramSortEachFolderSeparately != 1;
}

int SortBasedAction::getSortingMode()
{
    ensureParametersPrepared();
    return int(m_paramSortingOrder);
}

int SortBasedAction::getSortingMode2()
{
    ensureParametersPrepared();
    return int(m_paramSortingOrder2);
}

// The base answer is true because a sort-only action carries no per-file state; subclasses with
// counters override it.
bool SortBasedAction::namesByPlaceAlone(qint64)
{
    return true;
}

// Checked arithmetic at each of the three steps. For example, start 1, place 3, step 2 gives
// offset (3 - 1) × 2 = 4 and value 5; place 0 yields start - step.
std::optional<qint64> SortBasedAction::valueAtPlace(qint64 start, qint64 place, qint64 step)
{
    qint64 offset = 0;
    qint64 value = 0;
    if (__builtin_sub_overflow(place, qint64(1), &offset) || __builtin_mul_overflow(offset, step, &offset) ||
        __builtin_add_overflow(start, offset, &value))
        return std::nullopt;
    return value;
}

// Looks only at the first mode; the second mode never takes the manual value.
bool SortBasedAction::usingManualSorting()
{
    return getSortingMode() == kManualSortingMode;
}

void SortBasedAction::activateManualSorting()
{
    setValueForKey(kSortingModeKey, qint64(kManualSortingMode));
}

// Goes back to mode 10, not to whatever mode was set before manual sorting was turned on.
void SortBasedAction::deactivateManualSortingIfNecessary()
{
    if (usingManualSorting())
        setValueForKey(kSortingModeKey, qint64(kDefaultSortingMode));
}

QString SortBasedAction::descriptionForSortingMode(qint64 mode)
{
    // The fallback text is not passed through ActionStrings::localized.
    if (!isTableMode(mode))
        return u"alphabetically (A to Z)"_s;
    return ActionStrings::localized(kSortingModes[size_t(mode)].description);
}

QString SortBasedAction::popUpTitleForSortingMode(qint64 mode)
{
    if (!isTableMode(mode))
        return QString();
    QString title = ActionStrings::localized(kSortingModes[size_t(mode)].popUpTitle);
    // Only the manual mode gets the drag-and-drop hint appended to its title.
    if (mode == kManualSortingMode)
        title += ActionStrings::localized(" (drag & drop items to re-arrange them)");
    return title;
}

// The manual order ignores the second mode and the per-folder flag. Equal modes give a single
// phrase; for example, modes 0 and 0 with per-folder 1 read "Sort by name (from A to Z) and
// sorting each folder separately." Any nonzero per-folder value adds that phrase here, even though
// only 1 changes the order.
QString SortBasedAction::userDescriptionForSortingOrders()
{
    ensureParametersPrepared();
    if (m_paramSortingOrder == kManualSortingMode)
        return ActionStrings::localized("Sort Manually.");
    const QString perFolder = m_paramSortEachFolderSeparately != 0
                                  ? ActionStrings::localized(" and sorting each folder separately")
                                  : QString();
    if (m_paramSortingOrder == m_paramSortingOrder2)
        return ActionStrings::format(ActionStrings::localized("Sort %@%@."),
                                     {descriptionForSortingMode(m_paramSortingOrder), perFolder});
    return ActionStrings::format(ActionStrings::localized("First sort %@, then %@%@."),
                                 {descriptionForSortingMode(m_paramSortingOrder),
                                  descriptionForSortingMode(m_paramSortingOrder2), perFolder});
}

// Separated by a newline, so the step's own text comes before the sorting sentence.
QString SortBasedAction::primaryUserDescription()
{
    return userDescription2() + u'\n' + userDescriptionForSortingOrders();
}

QVariant SortBasedAction::valueForKey(const QString& key)
{
    // Computed on each call from the current first mode.
    if (key == kUsingManualSortingKey)
        return usingManualSorting();
    return BaseAction::valueForKey(key);
}

QStringList SortBasedAction::keysAffectedByKey(const QString& key) const
{
    // The derived key changes whenever sortingMode does, so it is reported alongside it.
    if (key == kSortingModeKey)
        return {kUsingManualSortingKey};
    return BaseAction::keysAffectedByKey(key);
}

} // namespace corvantis
