/*
 * Checks the date enums and the tables behind their pop-ups. Each enum's raw values must map one
 * to one onto its case positions and reject anything outside that range. Configurator lists must
 * give their entries in display order, with valueless entries as separators. patternDescription
 * must give the text for a pattern or token, and an empty string for the "do not include" and
 * "none" choices.
 */
#include "dates/DateConfigurators.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// For every raw value in [0, count) the lookup must return the case at that position, while count
// itself and -1 must return nullopt. So count is the exact number of cases: WhichDateEnum with 4
// accepts 0 to 3 only.
template <typename E> void expectRawValuesUpTo(int count)
{
    for (int raw = 0; raw < count; ++raw)
        EXPECT_EQ(enumFromRawValue<E>(raw), std::optional<E>(static_cast<E>(raw)));
    EXPECT_EQ(enumFromRawValue<E>(count), std::nullopt);
    EXPECT_EQ(enumFromRawValue<E>(-1), std::nullopt);
}

TEST(DateOptionsTest, RawValuesAreTheCasePositions)
{
    expectRawValuesUpTo<WhichDateEnum>(4);
    expectRawValuesUpTo<DatePanelMainSelectionEnum>(3);
    expectRawValuesUpTo<WhenDoesDayEnd>(7);
    expectRawValuesUpTo<TimeZoneAdjustmentChoiceEnum>(3);
    expectRawValuesUpTo<TimeZoneAdjustmentFileExtensionMode>(2);
    expectRawValuesUpTo<MonthAsNumbers>(2);
    expectRawValuesUpTo<ClockModeEnum>(2);
    expectRawValuesUpTo<DateFormatSeparatorModeEnum>(12);
    expectRawValuesUpTo<TokenOption>(15);
    expectRawValuesUpTo<DatePatternEnum>(41);
    expectRawValuesUpTo<TimePatternEnum>(21);
    // The last date and time patterns sit at 40 and 20, one below the counts given above.
    EXPECT_EQ(rawValue(DatePatternEnum::YYYYMMDD), 40);
    EXPECT_EQ(rawValue(TimePatternEnum::HHMMSS_24h), 20);
    EXPECT_EQ(hour(WhenDoesDayEnd::AM6), 6);
}

TEST(DateOptionsTest, PopUpEntriesInDisplayOrder)
{
    // The 24-hour clock is listed first, and choosing it stores 1.
    const auto clocks = ClockModeConfigurator::items();
    // Two entries with the 24-hour one first, so the stored raw value 1 belongs to a case that is
    // not listed first.
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks.front().title, u"24 hours"_s);
    EXPECT_EQ(rawValue(*clocks.front().value), 1);

    // Fifteen tokens in four groups, "(None)" last; the night pane offers the six date tokens.
    const auto tokens = TokenOptionsConfigurator::items();
    EXPECT_EQ(tokens.size(), 18u);
    // Entries without a value are the separators between the four token groups: 15 tokens plus 3
    // separators make the 18 entries.
    EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(), [](const auto& item) { return !item.value; }), 3);
    EXPECT_EQ(tokens.back(), (ConfiguratorItem<TokenOption>{u"(None)"_s, TokenOption::none}));
    const auto dateTokens = TokenOptionsWithoutTimeConfigurator::items();
    // Six date tokens, a separator at index 6, then "(None)" at index 7.
    EXPECT_EQ(dateTokens.size(), 8u);
    EXPECT_FALSE(dateTokens[6].value);
    EXPECT_EQ(dateTokens.back().value, TokenOption::none);

    const auto datePatterns = DatePatternConfigurator::items();
    // The date pattern list holds no separators: its 41 entries match the 41 raw values, from "(Do
    // not include date)" at 0 to YYYYMMDD at 40.
    ASSERT_EQ(datePatterns.size(), 41u);
    EXPECT_EQ(datePatterns[0].title, u"(Do not include date)"_s);
    EXPECT_EQ(datePatterns[40],
              (ConfiguratorItem<DatePatternEnum>{u"YYYYMMDD"_s, DatePatternEnum::YYYYMMDD}));
    EXPECT_EQ(TimePatternConfigurator::items()[5].title, u"HH.MM (am/pm)"_s);
    EXPECT_EQ(DateFormatSeparatorConfigurator::items()[9].title, u"Time_Date"_s);
    EXPECT_EQ(TimeZoneBehaviourConfigurator::items()[1].title, u"Use local time at current location"_s);
}

TEST(DateOptionsTest, PatternDescriptions)
{
    EXPECT_EQ(patternDescription(TimePatternEnum::HH_dot_MM_ampm), u"HH.MM am/pm"_s);
    // The labels' shape, not the old description's typo.
    EXPECT_EQ(patternDescription(TimePatternEnum::HH_underscore_MM_underscore_SS_24h), u"HH_MM_SS"_s);
    // The "do not include" and "none" choices describe as an empty QString, not as their titles.
    EXPECT_EQ(patternDescription(TimePatternEnum::doNotIncludeTime), QString());
    EXPECT_EQ(patternDescription(DatePatternEnum::doNotIncludeDate), QString());
    EXPECT_EQ(patternDescription(DatePatternEnum::MM_minus_DD_minuss_YY), u"MM-DD-YY"_s);
    EXPECT_EQ(patternDescription(TokenOption::AMPM), u"(AM/PM)"_s);
    EXPECT_EQ(patternDescription(TokenOption::none), QString());
}

} // namespace
} // namespace corvantis
