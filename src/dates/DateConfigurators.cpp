/*
 * Builds, for each date option, the entries its pop-up or segmented control shows, in display
 * order. Titles pass through QCoreApplication::translate, mostly under the "Corvantis" context,
 * except the token codes and generated pattern labels, which are shown as they are. Separator
 * lines are entries carrying neither title nor value.
 */
#include "dates/DateConfigurators.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Qt returns the English text itself when no translation is installed.
QString translated(const char* english)
{
    return QCoreApplication::translate("Corvantis", english);
}

template <typename E> ConfiguratorItem<E> item(const char* english, E value)
{
    return {translated(english), value};
}

// For titles shown unchanged in every language, such as token codes.
template <typename E> ConfiguratorItem<E> plain(const QString& title, E value)
{
    return {title, value};
}

// A value-initialized item: null title and no value, which is how a separator line is represented.
template <typename E> ConfiguratorItem<E> separator()
{
    return {};
}

} // namespace

std::vector<ConfiguratorItem<WhichDateEnum>> WhichDateConfigurator::items()
{
    using W = WhichDateEnum;
    return {item("File creation date", W::fileCreation), item("File modification date", W::fileModification),
            item("Content Creation Date (e.g. EXIF)", W::contentCreation), item("Today", W::today)};
}

std::vector<ConfiguratorItem<DatePanelMainSelectionEnum>> DatePanelOptionsConfigurator::items()
{
    using P = DatePanelMainSelectionEnum;
    // The advanced case is shown as "Custom".
    return {item("Simple", P::simple), item("Custom", P::advanced), item("Night Mode", P::nightMode)};
}

std::vector<ConfiguratorItem<WhenDoesDayEnd>> WhenDoesDayEndConfigurator::items()
{
    using W = WhenDoesDayEnd;
    return {item("at 1 AM on the next day", W::AM1), item("at 2 AM on the next day", W::AM2),
            item("at 3 AM on the next day", W::AM3), item("at 4 AM on the next day", W::AM4),
            item("at 5 AM on the next day", W::AM5), item("at 6 AM on the next day", W::AM6),
            item("at 7 AM on the next day", W::AM7)};
}

std::vector<ConfiguratorItem<TimeZoneAdjustmentChoiceEnum>> TimeZoneAdjustmentChoiceConfigurator::items()
{
    using T = TimeZoneAdjustmentChoiceEnum;
    return {item("No Adjustment", T::none), item("Add Hour(s)", T::addHours),
            item("Subtract Hour(s)", T::subtractHours)};
}

std::vector<ConfiguratorItem<TimeZoneAdjustmentFileExtensionMode>>
TimeZoneAdjustmentFileExtensionModeConfigurator::items()
{
    using T = TimeZoneAdjustmentFileExtensionMode;
    return {item("All items", T::all), item("Only", T::specificFileExtensions)};
}

std::vector<ConfiguratorItem<MonthAsNumbers>> MonthsAsNumbersConfigurator::items()
{
    return {item("Numbers", MonthAsNumbers::numbers), item("Names", MonthAsNumbers::names)};
}

std::vector<ConfiguratorItem<ClockModeEnum>> ClockModeConfigurator::items()
{
    // The 24-hour clock comes first although its raw value is 1.
    return {item("24 hours", ClockModeEnum::clock24h),
            item("12 hours (with am/pm)", ClockModeEnum::clock12h)};
}

std::vector<ConfiguratorItem<DateFormatSeparatorModeEnum>> DateFormatSeparatorConfigurator::items()
{
    // Indexed by raw value, so the order must match the enum and kDateFormatSeparatorModeCount
    // must not exceed these twelve titles. These are translated under their own
    // "DateFormatSeparatorModeEnum" context.
    static const char* const titles[] = {"Date Time", "DateTime",  "Date-Time", "Date_Time",
                                         "Date/Time", "Date.Time", "Time Date", "TimeDate",
                                         "Time-Date", "Time_Date", "Time/Date", "Time.Date"};
    std::vector<ConfiguratorItem<DateFormatSeparatorModeEnum>> items;
    for (int raw = 0; raw < kDateFormatSeparatorModeCount; ++raw) {
        items.push_back({QCoreApplication::translate("DateFormatSeparatorModeEnum", titles[raw]),
                         static_cast<DateFormatSeparatorModeEnum>(raw)});
    }
    return items;
}

std::vector<ConfiguratorItem<TokenOption>> TokenOptionsConfigurator::items()
{
    using T = TokenOption;
    // Separators split the list into date tokens, time tokens and am/pm tokens; "(None)" comes
    // last and is the only title translated.
    return {plain(u"D"_s, T::D),
            plain(u"DD"_s, T::DD),
            plain(u"M"_s, T::M),
            plain(u"MM"_s, T::MM),
            plain(u"YY"_s, T::YY),
            plain(u"YYYY"_s, T::YYYY),
            separator<T>(),
            plain(u"hh"_s, T::hh),
            plain(u"h"_s, T::h),
            plain(u"mm"_s, T::mm),
            plain(u"m"_s, T::m),
            plain(u"ss"_s, T::ss),
            plain(u"s"_s, T::s),
            separator<T>(),
            plain(u"am/pm"_s, T::amPm),
            plain(u"AM/PM"_s, T::AMPM),
            separator<T>(),
            item("(None)", T::none)};
}

std::vector<ConfiguratorItem<TokenOption>> TokenOptionsWithoutTimeConfigurator::items()
{
    using T = TokenOption;
    // The same date tokens and "(None)" without the time and am/pm groups.
    return {plain(u"D"_s, T::D),   plain(u"DD"_s, T::DD),     plain(u"M"_s, T::M), plain(u"MM"_s, T::MM),
            plain(u"YY"_s, T::YY), plain(u"YYYY"_s, T::YYYY), separator<T>(),      item("(None)", T::none)};
}

std::vector<ConfiguratorItem<DatePatternEnum>> DatePatternConfigurator::items()
{
    // Raw value 0 gets a translated title; every later pattern takes its untranslated label().
    std::vector<ConfiguratorItem<DatePatternEnum>> items{
        item("(Do not include date)", DatePatternEnum::doNotIncludeDate)};
    // Assumes every raw value from 1 to kDatePatternCount - 1 is a valid pattern.
    for (int raw = 1; raw < kDatePatternCount; ++raw)
        items.push_back(plain(label(static_cast<DatePatternEnum>(raw)), static_cast<DatePatternEnum>(raw)));
    return items;
}

std::vector<ConfiguratorItem<TimePatternEnum>> TimePatternConfigurator::items()
{
    std::vector<ConfiguratorItem<TimePatternEnum>> items;
    for (int raw = 0; raw < kTimePatternCount; ++raw) {
        const auto pattern = static_cast<TimePatternEnum>(raw);
        // "(Do not include time)" and the 24-hour labels are translated; the am/pm labels are not.
        const QString title = label(pattern);
        // Only raw 0 and titles ending in "(24 hour clock)" are looked up; translate needs a char
        // pointer, hence the UTF-8 conversion of the label.
        const bool translatable = raw == 0 || title.endsWith(u"(24 hour clock)"_s);
        items.push_back(
            {translatable ? QCoreApplication::translate("Corvantis", title.toUtf8().constData()) : title,
             pattern});
    }
    return items;
}

std::vector<ConfiguratorItem<TimezoneBehaviour>> TimeZoneBehaviourConfigurator::items()
{
    return {item("Use local time of shooting location", TimezoneBehaviour::cameraTime),
            item("Use local time at current location", TimezoneBehaviour::currentLocale)};
}

} // namespace corvantis
