/*
 * Holds the Night Mode and Custom panes' settings as variables, fills them from a parameter
 * dictionary, writes them back under "nightMode." or "advanced." keys, and supplies each pane's
 * default dictionary. Enum settings travel as raw integers, so loading and writing are symmetric
 * through rawValue and dicRawValue. snapshot() copies the current values into a
 * DatePatternSnapshot, which the formatting code reads instead of the variables. Month-name and
 * extension texts are rewritten into one form when written out.
 */
#include "dates/DateParams.h"

#include "actions/modern/ModernAction.h"
#include "toolkit/commons/StringHelpers.h"

using namespace Qt::StringLiterals;

namespace corvantis::DateParams {

namespace {

// Twelve names, matching the exactly-twelve rule that formatting applies when months are shown as
// names.
const QString kDefaultMonthNames = u"Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec"_s;

// Night-mode defaults.
constexpr WhenDoesDayEnd kNightDayEnd = WhenDoesDayEnd::AM6;
// Both groups share these.
constexpr WhichDateEnum kWhichDate = WhichDateEnum::fileCreation;
// Shared first-line defaults DD, MM, YYYY; with the "/" separators of the default dictionaries
// they give "DD/MM/YYYY".
constexpr TokenOption kFirstToken = TokenOption::DD;
constexpr TokenOption kSecondToken = TokenOption::MM;
constexpr TokenOption kThirdToken = TokenOption::YYYY;
constexpr MonthAsNumbers kMonthAsNumber = MonthAsNumbers::numbers;

// The variable's current case as the integer stored in dictionaries; for WhenDoesDayEnd::AM6 this
// is 5.
template <typename E> qint64 raw(const Variable<E>& variable)
{
    return rawValue(variable->value());
}

// Sets the variable from the dictionary through dicRawValue, handing it the per-key fallback case
// that it can return in place of the stored value.
template <typename E>
void loadCase(const Variable<E>& variable, const QVariantMap& parameters, const QString& key, E fallback)
{
    variable->setValue(dicRawValue<E>(key, parameters, fallback));
}

} // namespace

// Splits with trimmedCommaSeparatedComponents and rejoins with ", ", so the stored list has one
// separator form however the user typed it.
QString normalizedMonthNames(const QString& names)
{
    return trimmedCommaSeparatedComponents(names).join(u", "_s);
}

QString normalizedExtensionList(const QString& extensions)
{
    // Every "." in a piece is removed, not only a leading one, and the piece is lowercased: ".MOV,
    // .mp4" becomes "mov, mp4".
    QStringList pieces = trimmedCommaSeparatedComponents(extensions);
    for (QString& piece : pieces)
        piece = piece.remove(u'.').toLower();
    return pieces.join(u", "_s);
}

// --- Night mode

NightModeParameters::NightModeParameters()
    : whenDoesDayEnd(makeVariable(WhenDoesDayEnd::AM6))
    , whichDate(makeVariable(WhichDateEnum::contentCreation))
    , firstTokenMode(makeVariable(TokenOption::DD))
    , secondTokenMode(makeVariable(TokenOption::MM))
    , thirdTokenMode(makeVariable(TokenOption::YYYY))
    , additionalFirstLineToken(makeVariable(TokenOption::none))
    , firstSeparator(makeVariable(u":"_s))
    , secondSeparator(makeVariable(u":"_s))
    , thirdSeparator(makeVariable(u":"_s))
    , additionalFirstLineSeparator(makeVariable(QString()))
    , monthAsNumber(makeVariable(MonthAsNumbers::numbers))
    , monthNames(makeVariable(kDefaultMonthNames))
{
}

// Night mode writes one line only: the top line is forced on, the second line off, and tokens four
// to six and the second-line fields are not set here.
DatePatternSnapshot NightModeParameters::snapshot() const
{
    DatePatternSnapshot pattern;
    pattern.topLine = true;
    pattern.secondLine = false;
    pattern.hasSecondLine = false;
    pattern.firstTokenMode = firstTokenMode->value();
    pattern.secondTokenMode = secondTokenMode->value();
    pattern.thirdTokenMode = thirdTokenMode->value();
    pattern.firstSeparator = firstSeparator->value();
    pattern.secondSeparator = secondSeparator->value();
    pattern.thirdSeparator = thirdSeparator->value();
    pattern.additionalFirstLineToken = additionalFirstLineToken->value();
    pattern.additionalFirstLineSeparator = additionalFirstLineSeparator->value();
    pattern.monthAsNumber = monthAsNumber->value();
    pattern.monthNames = monthNames->value();
    // The clock is fixed at 24 hours here; no night-pane variable is consulted for it.
    pattern.clockMode = ClockModeEnum::clock24h;
    return pattern;
}

// Enum settings fall back to the shared defaults through loadCase; the four separators and the
// month names are taken as dicStringValue returns them. No callback reports unusable values in
// this pane.
void NightModeParameters::loadParameters(const QVariantMap& p)
{
    loadCase(whenDoesDayEnd, p, u"nightMode.whenDoesDayEnd"_s, kNightDayEnd);
    loadCase(whichDate, p, u"nightMode.whichDate"_s, kWhichDate);
    loadCase(firstTokenMode, p, u"nightMode.firstTokenMode"_s, kFirstToken);
    loadCase(secondTokenMode, p, u"nightMode.secondTokenMode"_s, kSecondToken);
    loadCase(thirdTokenMode, p, u"nightMode.thirdTokenMode"_s, kThirdToken);
    loadCase(additionalFirstLineToken, p, u"nightMode.additionalFirstLineToken"_s, TokenOption::none);
    firstSeparator->setValue(dicStringValue(u"nightMode.firstSeparator"_s, p));
    secondSeparator->setValue(dicStringValue(u"nightMode.secondSeparator"_s, p));
    thirdSeparator->setValue(dicStringValue(u"nightMode.thirdSeparator"_s, p));
    additionalFirstLineSeparator->setValue(dicStringValue(u"nightMode.additionalFirstLineSeparator"_s, p));
    loadCase(monthAsNumber, p, u"nightMode.monthAsNumber"_s, kMonthAsNumber);
    monthNames->setValue(dicStringValue(u"nightMode.monthNames"_s, p));
}

// Writes the same twelve keys that loadParameters reads; enum values go out as raw integers,
// separators verbatim, and month names normalized.
QVariantMap NightModeParameters::parameterList() const
{
    return {
        {u"nightMode.whenDoesDayEnd"_s, raw(whenDoesDayEnd)},
        {u"nightMode.whichDate"_s, raw(whichDate)},
        {u"nightMode.firstTokenMode"_s, raw(firstTokenMode)},
        {u"nightMode.secondTokenMode"_s, raw(secondTokenMode)},
        {u"nightMode.thirdTokenMode"_s, raw(thirdTokenMode)},
        {u"nightMode.additionalFirstLineToken"_s, raw(additionalFirstLineToken)},
        {u"nightMode.firstSeparator"_s, firstSeparator->value()},
        {u"nightMode.secondSeparator"_s, secondSeparator->value()},
        {u"nightMode.thirdSeparator"_s, thirdSeparator->value()},
        {u"nightMode.additionalFirstLineSeparator"_s, additionalFirstLineSeparator->value()},
        {u"nightMode.monthAsNumber"_s, raw(monthAsNumber)},
        {u"nightMode.monthNames"_s, normalizedMonthNames(monthNames->value())},
    };
}

// The night pane's defaults as a stored dictionary would hold them: with tokens DD, MM, YYYY and
// separators "/", "/", " ", the line describes as "DD/MM/YYYY ".
QVariantMap NightModeParameters::defaultParameters()
{
    return {
        {u"nightMode.whenDoesDayEnd"_s, rawValue(kNightDayEnd)},
        {u"nightMode.whichDate"_s, rawValue(kWhichDate)},
        {u"nightMode.firstTokenMode"_s, rawValue(kFirstToken)},
        {u"nightMode.secondTokenMode"_s, rawValue(kSecondToken)},
        {u"nightMode.thirdTokenMode"_s, rawValue(kThirdToken)},
        {u"nightMode.additionalFirstLineToken"_s, rawValue(TokenOption::none)},
        {u"nightMode.firstSeparator"_s, u"/"_s},
        {u"nightMode.secondSeparator"_s, u"/"_s},
        {u"nightMode.thirdSeparator"_s, u" "_s},
        {u"nightMode.additionalFirstLineSeparator"_s, u"_"_s},
        {u"nightMode.monthAsNumber"_s, rawValue(kMonthAsNumber)},
        {u"nightMode.monthNames"_s, kDefaultMonthNames},
    };
}

// --- Custom

AdvancedParameters::AdvancedParameters()
    : whichDate(makeVariable(WhichDateEnum::contentCreation))
    , topLine(makeVariable(true))
    , secondLine(makeVariable(true))
    , firstTokenMode(makeVariable(TokenOption::DD))
    , secondTokenMode(makeVariable(TokenOption::MM))
    , thirdTokenMode(makeVariable(TokenOption::YYYY))
    , fourthTokenMode(makeVariable(TokenOption::hh))
    , fifthTokenMode(makeVariable(TokenOption::mm))
    , sixthTokenMode(makeVariable(TokenOption::ss))
    , additionalFirstLineToken(makeVariable(TokenOption::none))
    , additionalSecondLineToken(makeVariable(TokenOption::none))
    , firstSeparator(makeVariable(u":"_s))
    , secondSeparator(makeVariable(u":"_s))
    , thirdSeparator(makeVariable(u":"_s))
    , fourthSeparator(makeVariable(u":"_s))
    , fifthSeparator(makeVariable(u":"_s))
    , sixthSeparator(makeVariable(u":"_s))
    , additionalFirstLineSeparator(makeVariable(QString()))
    , additionalSecondLineSeparator(makeVariable(QString()))
    , monthAsNumber(makeVariable(MonthAsNumbers::numbers))
    , monthNames(makeVariable(kDefaultMonthNames))
    , timeZoneAdjustmentMode(makeVariable(TimeZoneAdjustmentChoiceEnum::none))
    , timeZoneAdjustmentNumber(makeVariable(qint64(0)))
    , timeZoneFileExtensionMode(makeVariable(TimeZoneAdjustmentFileExtensionMode::all))
    , timeZoneFileExtensions(makeVariable(u".mov, .mp4"_s))
    , clockMode(makeVariable(ClockModeEnum::clock24h))
{
}

// Copies every Custom setting, including both line switches and the clock mode, so formatting sees
// the pane exactly as set.
DatePatternSnapshot AdvancedParameters::snapshot() const
{
    DatePatternSnapshot pattern;
    pattern.topLine = topLine->value();
    pattern.secondLine = secondLine->value();
    pattern.firstTokenMode = firstTokenMode->value();
    pattern.secondTokenMode = secondTokenMode->value();
    pattern.thirdTokenMode = thirdTokenMode->value();
    pattern.fourthTokenMode = fourthTokenMode->value();
    pattern.fifthTokenMode = fifthTokenMode->value();
    pattern.sixthTokenMode = sixthTokenMode->value();
    pattern.firstSeparator = firstSeparator->value();
    pattern.secondSeparator = secondSeparator->value();
    pattern.thirdSeparator = thirdSeparator->value();
    pattern.fourthSeparator = fourthSeparator->value();
    pattern.fifthSeparator = fifthSeparator->value();
    pattern.sixthSeparator = sixthSeparator->value();
    pattern.additionalFirstLineToken = additionalFirstLineToken->value();
    pattern.additionalSecondLineToken = additionalSecondLineToken->value();
    pattern.additionalFirstLineSeparator = additionalFirstLineSeparator->value();
    pattern.additionalSecondLineSeparator = additionalSecondLineSeparator->value();
    pattern.monthAsNumber = monthAsNumber->value();
    pattern.monthNames = monthNames->value();
    pattern.clockMode = clockMode->value();
    return pattern;
}

// Loads each "advanced." key; `unusable` is an optional std::function, called only for an hour
// shift that is present but not an integer.
void AdvancedParameters::loadParameters(
    const QVariantMap& p, const std::function<void(const QString& key, const QVariant& value)>& unusable)
{
    loadCase(whichDate, p, u"advanced.whichDate"_s, kWhichDate);
    topLine->setValue(dicBoolValue(u"advanced.topLine"_s, p));
    secondLine->setValue(dicBoolValue(u"advanced.secondLine"_s, p));
    loadCase(firstTokenMode, p, u"advanced.firstTokenMode"_s, kFirstToken);
    loadCase(secondTokenMode, p, u"advanced.secondTokenMode"_s, kSecondToken);
    loadCase(thirdTokenMode, p, u"advanced.thirdTokenMode"_s, kThirdToken);
    loadCase(fourthTokenMode, p, u"advanced.fourthTokenMode"_s, TokenOption::hh);
    loadCase(fifthTokenMode, p, u"advanced.fifthTokenMode"_s, TokenOption::mm);
    loadCase(sixthTokenMode, p, u"advanced.sixthTokenMode"_s, TokenOption::ss);
    loadCase(additionalFirstLineToken, p, u"advanced.additionalFirstLineToken"_s, TokenOption::none);
    // The second line's extra token falls back to amPm while the first line's falls back to none,
    // matching defaultParameters.
    loadCase(additionalSecondLineToken, p, u"advanced.additionalSecondLineToken"_s, TokenOption::amPm);
    firstSeparator->setValue(dicStringValue(u"advanced.firstSeparator"_s, p));
    secondSeparator->setValue(dicStringValue(u"advanced.secondSeparator"_s, p));
    thirdSeparator->setValue(dicStringValue(u"advanced.thirdSeparator"_s, p));
    fourthSeparator->setValue(dicStringValue(u"advanced.fourthSeparator"_s, p));
    fifthSeparator->setValue(dicStringValue(u"advanced.fifthSeparator"_s, p));
    sixthSeparator->setValue(dicStringValue(u"advanced.sixthSeparator"_s, p));
    additionalFirstLineSeparator->setValue(dicStringValue(u"advanced.additionalFirstLineSeparator"_s, p));
    additionalSecondLineSeparator->setValue(dicStringValue(u"advanced.additionalSecondLineSeparator"_s, p));
    loadCase(monthAsNumber, p, u"advanced.monthAsNumber"_s, kMonthAsNumber);
    monthNames->setValue(dicStringValue(u"advanced.monthNames"_s, p));
    loadCase(timeZoneAdjustmentMode, p, u"advanced.timeZoneAdjustmentMode"_s,
             TimeZoneAdjustmentChoiceEnum::none);
    const QString hours = u"advanced.timeZoneAdjustmentNumber"_s;
    // `unusable` is tested first, so an empty callback is never invoked; a missing key is not
    // reported, only one whose value fails holdsInteger.
    if (const auto found = p.constFind(hours);
        unusable && found != p.cend() && !modernaction::holdsInteger(*found))
        unusable(hours, *found);
    // The shift is loaded whether or not it was reported, so a reported value still reaches
    // dicIntValue.
    timeZoneAdjustmentNumber->setValue(dicIntValue(hours, p));
    loadCase(timeZoneFileExtensionMode, p, u"advanced.timeZoneFileExtensionMode"_s,
             TimeZoneAdjustmentFileExtensionMode::all);
    timeZoneFileExtensions->setValue(dicStringValue(u"advanced.timeZoneFileExtensions"_s, p));
    loadCase(clockMode, p, u"advanced.clockMode"_s, ClockModeEnum::clock24h);
}

// Mirrors loadParameters key by key; month names and extensions are normalized on the way out, so
// ".mov, .mp4" is stored as "mov, mp4".
QVariantMap AdvancedParameters::parameterList() const
{
    return {
        {u"advanced.whichDate"_s, raw(whichDate)},
        {u"advanced.topLine"_s, topLine->value()},
        {u"advanced.secondLine"_s, secondLine->value()},
        {u"advanced.firstTokenMode"_s, raw(firstTokenMode)},
        {u"advanced.secondTokenMode"_s, raw(secondTokenMode)},
        {u"advanced.thirdTokenMode"_s, raw(thirdTokenMode)},
        {u"advanced.fourthTokenMode"_s, raw(fourthTokenMode)},
        {u"advanced.fifthTokenMode"_s, raw(fifthTokenMode)},
        {u"advanced.sixthTokenMode"_s, raw(sixthTokenMode)},
        {u"advanced.additionalFirstLineToken"_s, raw(additionalFirstLineToken)},
        {u"advanced.additionalSecondLineToken"_s, raw(additionalSecondLineToken)},
        {u"advanced.firstSeparator"_s, firstSeparator->value()},
        {u"advanced.secondSeparator"_s, secondSeparator->value()},
        {u"advanced.thirdSeparator"_s, thirdSeparator->value()},
        {u"advanced.fourthSeparator"_s, fourthSeparator->value()},
        {u"advanced.fifthSeparator"_s, fifthSeparator->value()},
        {u"advanced.sixthSeparator"_s, sixthSeparator->value()},
        {u"advanced.additionalFirstLineSeparator"_s, additionalFirstLineSeparator->value()},
        {u"advanced.additionalSecondLineSeparator"_s, additionalSecondLineSeparator->value()},
        {u"advanced.monthAsNumber"_s, raw(monthAsNumber)},
        {u"advanced.monthNames"_s, normalizedMonthNames(monthNames->value())},
        {u"advanced.timeZoneAdjustmentMode"_s, raw(timeZoneAdjustmentMode)},
        {u"advanced.timeZoneAdjustmentNumber"_s, timeZoneAdjustmentNumber->value()},
        {u"advanced.timeZoneFileExtensionMode"_s, raw(timeZoneFileExtensionMode)},
        {u"advanced.timeZoneFileExtensions"_s, normalizedExtensionList(timeZoneFileExtensions->value())},
        {u"advanced.clockMode"_s, raw(clockMode)},
    };
}

// Default Custom pattern: tokens DD, MM, YYYY, hh, mm, ss with separators "/", "/", " ", "-", "-",
// "" describe as "DD/MM/YYYY hh-mm-ss", each separator following its token. The one-hour shift has
// no effect while the adjustment mode stays none.
QVariantMap AdvancedParameters::defaultParameters()
{
    return {
        {u"advanced.whichDate"_s, rawValue(kWhichDate)},
        {u"advanced.topLine"_s, true},
        {u"advanced.secondLine"_s, true},
        {u"advanced.firstTokenMode"_s, rawValue(kFirstToken)},
        {u"advanced.secondTokenMode"_s, rawValue(kSecondToken)},
        {u"advanced.thirdTokenMode"_s, rawValue(kThirdToken)},
        {u"advanced.fourthTokenMode"_s, rawValue(TokenOption::hh)},
        {u"advanced.fifthTokenMode"_s, rawValue(TokenOption::mm)},
        {u"advanced.sixthTokenMode"_s, rawValue(TokenOption::ss)},
        {u"advanced.additionalFirstLineToken"_s, rawValue(TokenOption::none)},
        {u"advanced.additionalSecondLineToken"_s, rawValue(TokenOption::amPm)},
        {u"advanced.firstSeparator"_s, u"/"_s},
        {u"advanced.secondSeparator"_s, u"/"_s},
        {u"advanced.thirdSeparator"_s, u" "_s},
        {u"advanced.fourthSeparator"_s, u"-"_s},
        {u"advanced.fifthSeparator"_s, u"-"_s},
        {u"advanced.sixthSeparator"_s, QString()},
        {u"advanced.additionalFirstLineSeparator"_s, u"_"_s},
        {u"advanced.additionalSecondLineSeparator"_s, u"_"_s},
        {u"advanced.monthAsNumber"_s, rawValue(kMonthAsNumber)},
        {u"advanced.monthNames"_s, kDefaultMonthNames},
        {u"advanced.timeZoneAdjustmentMode"_s, rawValue(TimeZoneAdjustmentChoiceEnum::none)},
        {u"advanced.timeZoneAdjustmentNumber"_s, qint64(1)},
        {u"advanced.timeZoneFileExtensionMode"_s, rawValue(TimeZoneAdjustmentFileExtensionMode::all)},
        {u"advanced.timeZoneFileExtensions"_s, u".mp4, .mov"_s},
        {u"advanced.clockMode"_s, rawValue(ClockModeEnum::clock24h)},
    };
}

} // namespace corvantis::DateParams
