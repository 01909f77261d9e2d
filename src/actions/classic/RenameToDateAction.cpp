/*
 * Builds names from a date. RenameToDateAction picks a date by mode: creation, modification, EXIF,
 * or the current date for any other mode. It formats the date with the stored date and time
 * pattern indexes and lets placeText put it into the fragment by the placement settings. The
 * subclasses change only their defaults, the space added by decoratedDate, and the descriptions.
 * The pattern indexes also select titles from menus read out of bundled property lists for the
 * descriptions. A stored dictionary without "version" has its pattern indexes translated from the
 * older numbering before the base merge.
 */
#include "actions/classic/RenameToDateAction.h"

#include "actions/ActionRoles.h"
#include "actions/ActionStrings.h"
#include "actions/PListIndexValueTranslater.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/classic/CVTSCustomDateFormatter.h"
#include "core/CVTSFileManager.h"
#include "store/FileMO.h"
#include "core/QVStringUtilities.h"
#include "platform/PropertyList.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kVersionKey = u"version"_s;
const QString kDatePatternIndexKey = u"datePatternIndex"_s;
const QString kTimePatternIndexKey = u"timePatternIndex"_s;

// A missing or unreadable property list gives an empty menu, so the descriptions then name no
// pattern.
QStringList menuTitles(const QString& plistName)
{
    const std::optional<QString> path = QVBundleHelper::findPListInBundles(plistName);
    if (!path)
        return {};
    const Result<QVariant> read = plist::readFile(*path);
    return read ? read.value().toStringList() : QStringList();
}

// A menu title by stored index; an index outside the menu names no part.
QString titleAt(const QStringList& titles, int index)
{
    // Index 0, negative indexes and indexes at or past the menu's size give an empty title.
    return index > 0 && index < titles.size() ? titles.at(index) : QString();
}

// Carries one stored index from the old pattern numbering to the current one. An index the old list
// does not have, or whose pattern the current list lacks, becomes 0: no part.
void translateIndex(QVariantMap& parameters, const QString& key, const QString& from, const QString& to)
{
    const auto found = parameters.constFind(key);
    if (found == parameters.cend())
        return;
    // kNotFound is stored as 0, which formats no part.
    const qsizetype translated = PListIndexValueTranslater::translateIndex(found->toLongLong(), from, to);
    parameters.insert(key, qint64(translated == kNotFound ? 0 : translated));
}

} // namespace

// Both menus are read once per instance, at construction.
RenameToDateAction::RenameToDateAction()
    : m_dateMenuItems(menuTitles(u"datePatterns menu"_s))
    , m_timeMenuItems(menuTitles(u"timePatterns menu"_s))
{
}

QString RenameToDateAction::actionName() const
{
    return u"Rename to date"_s;
}

QVariantMap RenameToDateAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"mode"_s, qint64(0));
    parameters.insert(kDatePatternIndexKey, qint64(1));
    parameters.insert(kTimePatternIndexKey, qint64(1));
    parameters.insert(u"separatorMode"_s, qint64(0));
    parameters.insert(u"uppercaseAmPm"_s, qint64(1));
    // Marks saved parameters as using the current numbering.
    parameters.insert(kVersionKey, qint64(1));
    return parameters;
}

void RenameToDateAction::setParameterList(const QVariantMap& parameters)
{
    // The key's presence alone, with any value, skips the translation.
    if (parameters.contains(kVersionKey)) {
        BaseAction::setParameterList(parameters);
        return;
    }
    QVariantMap translated = parameters;
    translateIndex(translated, kDatePatternIndexKey, u"datePatterns0"_s, u"datePatterns"_s);
    translateIndex(translated, kTimePatternIndexKey, u"timePatterns0"_s, u"timePatterns"_s);
    BaseAction::setParameterList(translated);
}

void RenameToDateAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramDatePatternIndex = getParamInt(kDatePatternIndexKey, 1);
    m_paramTimePatternIndex = getParamInt(kTimePatternIndexKey, 1);
    m_paramUppercase = getParamInt(u"uppercaseAmPm"_s, 1);
    m_paramMode = getParamInt(u"mode"_s, 0);
    m_paramSeparatorMode = getParamInt(u"separatorMode"_s, 0);
    // The search term is stored composed. The placement fields are read for every subclass,
    // defaulting to 0 where its defaults lack the key.
    m_placement.searchTerm = composedForm(getParamString(u"searchTerm"_s));
    m_placement.mode = getParamInt(u"mode2"_s, 0);
    // Only a stored 1 sets the mask bit; any other value clears it.
    m_placement.mask = getParamInt(u"ignoreCase"_s, 0) == 1 ? 1u : 0u;
    m_placement.position = getParamInt(u"position"_s, 0);
}

std::optional<QDateTime> RenameToDateAction::chosenDate(const QString& path, InputContext& input) const
{
    // The context's file manager is used when given, else the shared instance.
    const CVTSFileManager& files = input.fileManager ? *input.fileManager : CVTSFileManager::instance();
    switch (m_paramMode) {
    case 0:
        return files.fileCreationDate(path);
    case 1:
        return files.fileModificationDate(path);
    case 2:
        // The EXIF date needs a file record; without one there is no date.
        if (FileMO* file = input.file())
            return file->exifDate();
        return std::nullopt;
    default:
        // Other stored modes are described as today's date, so they give it.
        return files.now();
    }
}

std::optional<QString> RenameToDateAction::formattedDate(const QString& path, InputContext& input)
{
    ensureParametersPrepared();
    const std::optional<QDateTime> date = chosenDate(path, input);
    // A missing or invalid date reaches placeText as nullopt.
    if (!date || !date->isValid())
        return std::nullopt;
    return CVTSCustomDateFormatter::instance().formatDate(
        *date, m_paramDatePatternIndex, m_paramTimePatternIndex, m_paramSeparatorMode, m_paramUppercase != 0);
}

QString RenameToDateAction::processName(const QString& fragment, const QString& path, InputContext& input,
                                        OutputContext& output)
{
    const std::optional<QString> date = formattedDate(path, input);
    // decoratedDate is where the subclasses add their space before or after the date.
    return placeText(date ? std::optional<QString>(decoratedDate(*date)) : std::nullopt, fragment,
                     placement(), m_placement, output);
}

QString RenameToDateAction::userDescriptionWhichDate() const
{
    switch (m_paramMode) {
    case 0:
        return ActionStrings::userDescription("RenameToDateAction.whichDate.fileCreation");
    case 1:
        return ActionStrings::userDescription("RenameToDateAction.whichDate.fileModification");
    case 2:
        return ActionStrings::userDescription("RenameToDateAction.whichDate.digitalCameraEXIF");
    default:
        return ActionStrings::userDescription("RenameToDateAction.whichDate.todays");
    }
}

QString RenameToDateAction::userPatternDescription() const
{
    const QString date = titleAt(m_dateMenuItems, m_paramDatePatternIndex);
    const QString time = titleAt(m_timeMenuItems, m_paramTimePatternIndex);
    // When either part is empty, the other is returned alone, with no separator.
    if (date.isEmpty() || time.isEmpty())
        return date + time;
    static const QString separators[] = {u" "_s, QString(), u"-"_s, u"_"_s, u"/"_s, u"."_s};
    // Modes 0 to 5 choose the separator with the date first, and 6 to 11 choose the same
    // separators with the time first. Mode 8 gives time + "-" + date. A negative mode gives no
    // separator.
    const int remainder = m_paramSeparatorMode % 6;
    const QString separator = remainder < 0 ? QString() : separators[remainder];
    return m_paramSeparatorMode > 5 ? time + separator + date : date + separator + time;
}

QString RenameToDateAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::userDescription("RenameToDateAction.description"),
                                 {userDescriptionWhichDate(), userPatternDescription()});
}

QString AddDateToFrontAction::actionName() const
{
    return u"Add date to front"_s;
}

QVariantMap AddDateToFrontAction::defaultParameters() const
{
    QVariantMap parameters = RenameToDateAction::defaultParameters();
    parameters.insert(u"trailingSpace"_s, qint64(1));
    return parameters;
}

void AddDateToFrontAction::prepareParameters()
{
    RenameToDateAction::prepareParameters();
    m_paramTrailingSpace = getParamInt(u"trailingSpace"_s, 1);
}

QString AddDateToFrontAction::decoratedDate(const QString& date) const
{
    // The space follows the date so it separates it from the text placed after it.
    return m_paramTrailingSpace != 0 ? date + u' ' : date;
}

QString AddDateToFrontAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(
        ActionStrings::userDescription("RenameToDateAction.addDateToFrontActionDescription"),
        {userDescriptionWhichDate(), userPatternDescription()});
}

QString AddDateToEndAction::actionName() const
{
    return u"Add date to end"_s;
}

QVariantMap AddDateToEndAction::defaultParameters() const
{
    QVariantMap parameters = RenameToDateAction::defaultParameters();
    parameters.insert(u"leadingSpace"_s, qint64(1));
    return parameters;
}

void AddDateToEndAction::prepareParameters()
{
    RenameToDateAction::prepareParameters();
    m_paramLeadingSpace = getParamInt(u"leadingSpace"_s, 1);
}

QString AddDateToEndAction::decoratedDate(const QString& date) const
{
    // The space precedes the date so it separates it from the text placed before it.
    return m_paramLeadingSpace != 0 ? u' ' + date : date;
}

QString AddDateToEndAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::userDescription("AddDateToEndAction.description"),
                                 {userDescriptionWhichDate(), userPatternDescription()});
}

QString AddDateInFrontOfExistingTextAction::actionName() const
{
    return u"Add date in front of existing text"_s;
}

QVariantMap AddDateInFrontOfExistingTextAction::defaultParameters() const
{
    QVariantMap parameters = RenameToDateAction::defaultParameters();
    parameters.insert(u"searchTerm"_s, QString());
    parameters.insert(u"mode2"_s, qint64(0));
    // The base reads ignoreCase with a fallback of 0, but this action's defaults set it to 1.
    parameters.insert(u"ignoreCase"_s, qint64(1));
    return parameters;
}

QString AddDateInFrontOfExistingTextAction::occurrenceDescription(const char* key)
{
    ensureParametersPrepared();
    // The arguments fill the description in order: which date, the search mode, the search term,
    // the pattern.
    return ActionStrings::format(ActionStrings::userDescription(key),
                                 {userDescriptionWhichDate(),
                                  RenameActionHelper::descriptionForOccurrenceSearchMode(m_placement.mode),
                                  m_placement.searchTerm, userPatternDescription()});
}

QString AddDateInFrontOfExistingTextAction::userDescription2()
{
    return occurrenceDescription("AddDateInFrontOfExistingTextAction.description");
}

QString AddDateAfterExistingTextAction::actionName() const
{
    return u"Add date after existing text"_s;
}

QString AddDateAfterExistingTextAction::userDescription2()
{
    return occurrenceDescription("AddDateAfterExistingTextAction.description");
}

QString AddDateAtPositionAction::actionName() const
{
    return u"Add date at position"_s;
}

QVariantMap AddDateAtPositionAction::defaultParameters() const
{
    QVariantMap parameters = RenameToDateAction::defaultParameters();
    parameters.insert(u"mode2"_s, qint64(0));
    parameters.insert(u"position"_s, qint64(0));
    return parameters;
}

QString AddDateAtPositionAction::userDescription2()
{
    ensureParametersPrepared();
    // Mode 0 counts the position from the front; any other mode counts it from the end.
    const char* key = m_placement.mode == 0 ? "AddDateAtPositionAction.positionFromFront.description"
                                            : "AddDateAtPositionAction.positionFromEnd.description";
    return ActionStrings::format(
        ActionStrings::userDescription(key),
        {userDescriptionWhichDate(), QString::number(m_placement.position), userPatternDescription()});
}

} // namespace corvantis
