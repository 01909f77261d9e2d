/*
 * Base of the date renaming actions: it picks a date of the file, may shift it or move it back a
 * day, and formats it as text. panelOption selects both the date source (chosenSource) and the
 * formatting. The Simple pane uses a shared formatter for each zone; the Custom and Night Mode
 * panes use a snapshot of their parameter group. Subclasses call dateText from their transform and
 * place the text. Their setParameterList, ownParameterList and observeParameterVariables call
 * these base versions first. executeWithInputContext puts the old name back when the whole result
 * comes out empty.
 */
#include "dates/ModernDateAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"
#include "actions/classic/CVTSCustomDateFormatter.h"
#include "core/CVTSFileManager.h"
#include "dates/DateFormatting.h"
#include "shootingdate/HostTimeZone.h"
#include "store/FileMO.h"

#include <QHash>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The Simple pane's formatter for a zone, with ASCII digits and "AM"/"PM" whatever the user's locale.
// Zones rarely change, so the few formatters are kept for the life of the program.
const CVTSCustomDateFormatter& simpleFormatterFor(const QString& zoneId)
{
    // The lock guards the shared map, so concurrent callers never look up or create an entry at
    // the same time.
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const CVTSCustomDateFormatter>> formatters;
    std::lock_guard lock(mutex);
    auto& formatter = formatters[zoneId];
    if (!formatter)
        formatter = std::make_shared<const CVTSCustomDateFormatter>(zoneId, u"en_US_POSIX"_s);
    // Entries are never removed and each formatter lives behind a shared_ptr. The returned
    // reference therefore stays valid after the lock is released, even if the hash grows.
    return *formatter;
}

// A shift of more hours than a century holds is a damaged parameter, not a wish.
constexpr qint64 kLargestShiftHours = 24 * 366 * 100;

} // namespace

// The starting values equal those in defaultParameters, so a new action and a default preset
// agree.
ModernDateAction::ModernDateAction()
    : advanced(std::make_shared<DateParams::AdvancedParameters>())
    , nightMode(std::make_shared<DateParams::NightModeParameters>())
    , panelOption(makeVariable(DatePanelMainSelectionEnum::simple))
    , datePatternIndex(makeVariable(DatePatternEnum::MM_slash_DD))
    , timePatternIndex(makeVariable(TimePatternEnum::HH_space_MM_ampm))
    , separatorMode(makeVariable(DateFormatSeparatorModeEnum::Date_space_Time))
    , uppercaseAmPm(makeVariable(true))
    , version(makeVariable(qint64(1)))
    , mode(makeVariable(WhichDateEnum::fileCreation))
{
}

ModernDateAction::~ModernDateAction() = default;

QString ModernDateAction::baseActionName() const
{
    return u"Rename to date"_s;
}

// dateOfFile treats a creation or modification date at this instant as no date.
QDateTime ModernDateAction::fileSystemNullDate()
{
    return QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
}

QVariantMap ModernDateAction::defaultParameters() const
{
    QVariantMap defaults{
        {u"version"_s, qint64(1)},
        {u"panelOption"_s, rawValue(DatePanelMainSelectionEnum::simple)},
        {u"datePatternIndex"_s, rawValue(DatePatternEnum::MM_slash_DD)},
        {u"timePatternIndex"_s, rawValue(TimePatternEnum::HH_space_MM_ampm)},
        {u"mode"_s, rawValue(WhichDateEnum::fileCreation)},
        {u"separatorMode"_s, rawValue(DateFormatSeparatorModeEnum::Date_space_Time)},
        {u"uppercaseAmPm"_s, true},
    };
    // insert(map) overwrites equal keys, so a group key equal to one of the keys above would
    // replace it.
    defaults.insert(DateParams::AdvancedParameters::defaultParameters());
    defaults.insert(DateParams::NightModeParameters::defaultParameters());
    return defaults;
}

QVariantMap ModernDateAction::ownParameterList() const
{
    QVariantMap parameters{
        {u"version"_s, version->value()},
        {u"panelOption"_s, rawValue(panelOption->value())},
        {u"datePatternIndex"_s, rawValue(datePatternIndex->value())},
        {u"timePatternIndex"_s, rawValue(timePatternIndex->value())},
        {u"mode"_s, rawValue(mode->value())},
        {u"separatorMode"_s, rawValue(separatorMode->value())},
        {u"uppercaseAmPm"_s, uppercaseAmPm->value()},
    };
    parameters.insert(advanced->parameterList());
    parameters.insert(nightMode->parameterList());
    return parameters;
}

void ModernDateAction::setParameterList(const QVariantMap& p)
{
    // The base keys are set first; the date keys and both groups follow.
    ModernAction::setParameterList(p);
    // A stored value that names no case (a damaged preset, another version) takes the key's default.
    panelOption->setValue(dicRawValue(u"panelOption"_s, p, DatePanelMainSelectionEnum::simple));
    version->setValue(dicIntValue(u"version"_s, p));
    mode->setValue(dicRawValue(u"mode"_s, p, WhichDateEnum::fileCreation));
    datePatternIndex->setValue(dicRawValue(u"datePatternIndex"_s, p, DatePatternEnum::MM_slash_DD));
    timePatternIndex->setValue(dicRawValue(u"timePatternIndex"_s, p, TimePatternEnum::HH_space_MM_ampm));
    uppercaseAmPm->setValue(dicBoolValue(u"uppercaseAmPm"_s, p));
    separatorMode->setValue(dicRawValue(u"separatorMode"_s, p, DateFormatSeparatorModeEnum::Date_space_Time));
    // A text where the hour count belongs is the step's problem, as a damaged number of any step is.
    advanced->loadParameters(
        p, [this](const QString& key, const QVariant& value) { noteParameterProblem(key, value); });
    // The night-mode loader takes no problem callback, because it reads no hour count.
    nightMode->loadParameters(p);
}

void ModernDateAction::observeParameterVariables()
{
    ModernAction::observeParameterVariables();
    observeVariables(panelOption, uppercaseAmPm, mode, datePatternIndex, timePatternIndex, separatorMode);
    // The generic lambda lets forEachVariable pass variables of different value types to the same
    // call.
    const auto observe = [this](const auto& variable) { observeVariable(variable); };
    advanced->forEachVariable(observe);
    nightMode->forEachVariable(observe);
}

WhichDateEnum ModernDateAction::chosenSource() const
{
    // The Simple pane uses the top-level `mode`; the other two panes use their own group's date
    // choice.
    switch (panelOption->value()) {
    case DatePanelMainSelectionEnum::advanced:
        return advanced->whichDate->value();
    case DatePanelMainSelectionEnum::nightMode:
        return nightMode->whichDate->value();
    case DatePanelMainSelectionEnum::simple:
        break;
    }
    return mode->value();
}

QString ModernDateAction::whichDatePhrase() const
{
    return ActionStrings::userDescription(userDescriptionKey(chosenSource()));
}

QString ModernDateAction::chosenPatternDescription() const
{
    // Chooses the description the same way dateText chooses the formatting, so the wording matches
    // the text that is written.
    switch (panelOption->value()) {
    case DatePanelMainSelectionEnum::advanced:
        return customPatternDescription(advanced->snapshot());
    case DatePanelMainSelectionEnum::nightMode:
        return customPatternDescription(nightMode->snapshot());
    case DatePanelMainSelectionEnum::simple:
        break;
    }
    return simplePatternDescription();
}

QString ModernDateAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::userDescription("RenameToDateAction.description"),
                                 {whichDatePhrase(), chosenPatternDescription()});
}

QString ModernDateAction::simplePatternDescription() const
{
    return DateFormatting::simplePatternDescription(datePatternIndex->value(), timePatternIndex->value(),
                                                    separatorMode->value());
}

QString ModernDateAction::customPatternDescription(const DateParams::DatePatternSnapshot& pattern)
{
    return DateFormatting::customPatternDescription(pattern);
}

DateCalendar& ModernDateAction::calendar()
{
    const QString zoneId = HostTimeZone::currentId();
    // Built on first use and rebuilt whenever the host zone id differs from the one it was made
    // for, so fields and day or hour arithmetic follow a zone change between calls.
    if (!m_calendar || m_calendar->zoneId() != zoneId)
        m_calendar = std::make_unique<DateCalendar>(zoneId);
    return *m_calendar;
}

std::optional<QString> ModernDateAction::formatDateWithPattern(const QDateTime& date,
                                                               const DateParams::DatePatternSnapshot& pattern)
{
    return DateFormatting::formatDateWithPattern(calendar().fields(date), pattern);
}

std::optional<QDateTime> ModernDateAction::dateOfFile(WhichDateEnum which, const QString& inputPath,
                                                      const InputContext& input) const
{
    const CVTSFileManager& files = *input.fileManager;
    std::optional<QDateTime> date;
    switch (which) {
    case WhichDateEnum::fileCreation:
        date = files.fileCreationDate(inputPath);
        break;
    case WhichDateEnum::fileModification:
        date = files.fileModificationDate(inputPath);
        break;
    case WhichDateEnum::contentCreation:
        // The content date comes from the file record, which can be absent. It returns directly
        // and skips the null-date check below, as "today" does.
        if (FileMO* file = input.file())
            return file->exifDate();
        return std::nullopt;
    case WhichDateEnum::today:
        return files.now();
    }
    // Comparing milliseconds since the epoch compares instants, so a date in another time spec
    // still matches the null date.
    if (date && date->toMSecsSinceEpoch() == fileSystemNullDate().toMSecsSinceEpoch())
        return std::nullopt;
    return date;
}

std::optional<QString> ModernDateAction::dateText(const QString&, const QString& inputPath,
                                                  InputContext& input, OutputContext&)
{
    // Without a file manager no date can be read, and every caller then keeps its fragment.
    if (!input.fileManager)
        return std::nullopt;
    const DatePanelMainSelectionEnum pane = panelOption->value();
    std::optional<QDateTime> date = dateOfFile(chosenSource(), inputPath, input);
    if (!date || !date->isValid())
        return std::nullopt;

    if (pane == DatePanelMainSelectionEnum::advanced &&
        advanced->timeZoneAdjustmentMode->value() != TimeZoneAdjustmentChoiceEnum::none &&
        DateFormatting::shiftAppliesTo(inputPath, advanced->timeZoneFileExtensionMode->value(),
                                       advanced->timeZoneFileExtensions->value())) {
        // Clamped to ±878400 hours (24 × 366 × 100), which keeps the int cast below in range.
        qint64 hours =
            std::clamp(advanced->timeZoneAdjustmentNumber->value(), -kLargestShiftHours, kLargestShiftHours);
        // The stored count is a size; the mode gives its sign.
        if (advanced->timeZoneAdjustmentMode->value() == TimeZoneAdjustmentChoiceEnum::subtractHours)
            hours = -hours;
        date = calendar().addingHours(*date, int(hours));
    }
    // If hour() gives 4 for the chosen setting, a time of 02:30 is dated the day before, while
    // 04:00 keeps its day.
    if (pane == DatePanelMainSelectionEnum::nightMode &&
        calendar().fields(*date).hour < hour(nightMode->whenDoesDayEnd->value()))
        date = calendar().addingDays(*date, -1);

    switch (pane) {
    case DatePanelMainSelectionEnum::advanced:
        return formatDateWithPattern(*date, advanced->snapshot());
    case DatePanelMainSelectionEnum::nightMode:
        return formatDateWithPattern(*date, nightMode->snapshot());
    case DatePanelMainSelectionEnum::simple:
        break;
    }
    // The Simple pane passes the raw enum values to the formatter of the calendar's current zone.
    return simpleFormatterFor(calendar().zoneId())
        .formatDate(*date, int(rawValue(datePatternIndex->value())), int(rawValue(timePatternIndex->value())),
                    int(rawValue(separatorMode->value())), uppercaseAmPm->value());
}

void ModernDateAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    ModernAction::executeWithInputContext(input, output);
    // This handles only an empty result for a non-empty current name. The old name is put back in
    // composed form and both change scripts are cleared, so no recorded range points into text
    // that is not there.
    if (output.newName.isEmpty() && !input.currentName.isEmpty()) {
        output.problem =
            ActionStrings::localized("The date pattern writes no text, so the item keeps its name.");
        output.newName = composedForm(input.currentName);
        output.resultNameChangeScript.clear();
        output.sourceNameChangeScript.clear();
    }
}

QString ModernDateAction::transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output)
{
    // The base action replaces the whole fragment with the date, or keeps the fragment when there
    // is none.
    return dateText(fragment, inputPath, input, output).value_or(fragment);
}

} // namespace corvantis
