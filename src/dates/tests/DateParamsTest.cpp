/*
 * Tests the stored parameter list of the date actions through parameterList and setParameterList.
 * It covers a new action's defaults and key count, and how typed comma lists are normalised on the
 * way out. It also checks that a copied list reproduces itself and what missing or out-of-range
 * keys read as. The night-mode snapshot is checked too, and each action type must report one
 * observed change per key except "version".
 */
#include "dates/InsertDateNextToExistingTextAction.h"
#include "dates/ModernAddDateToEndAction.h"
#include "dates/ModernAddDateToFrontAction.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

TEST(DateParamsTest, ANewActionHoldsTheDefaultsNotTheConstructionValues)
{
    const auto action = createAction<ModernDateAction>();
    // Numeric values come back as qint64 and text as QString, so the expectations compare against
    // those types.
    const QVariantMap parameters = action->parameterList();
    EXPECT_EQ(parameters.value(u"advanced.firstSeparator"_s), u"/"_s);
    EXPECT_EQ(parameters.value(u"nightMode.thirdSeparator"_s), u" "_s);
    EXPECT_EQ(parameters.value(u"advanced.whichDate"_s), qint64(0));
    EXPECT_EQ(parameters.value(u"nightMode.whichDate"_s), qint64(0));
    EXPECT_EQ(parameters.value(u"advanced.additionalSecondLineToken"_s), qint64(13));
    EXPECT_EQ(parameters.value(u"advanced.timeZoneAdjustmentNumber"_s), qint64(1));
    // Stored without its dots.
    EXPECT_EQ(parameters.value(u"advanced.timeZoneFileExtensions"_s), u"mp4, mov"_s);
    EXPECT_EQ(parameters.value(u"active"_s), true);
    EXPECT_EQ(parameters.value(u"fragmentSelection"_s), qint64(0));
    // The total is written as four sums; adding a parameter to the list or removing one changes
    // it.
    EXPECT_EQ(parameters.size(), 7 + 26 + 12 + 2);
}

TEST(DateParamsTest, TypedListsAreStoredNormalised)
{
    // Each case gives the typed text, the expected month list and the expected extension list.
    // Month lists keep case and dots and are rejoined with ", ". Extensions are also lower-cased
    // and stripped of dots at either end: ".MP4, .Mov,jpg." becomes "mp4, mov, jpg". Adjacent
    // commas drop their empty part ("a,,b" gives "a, b"), but a blank between commas stays ("a,
    // ,b" gives "a, , b").
    const struct {
        const char* typed;
        const char* months;
        const char* extensions;
    } cases[] = {
        {"Jan,Feb ,  Mar", "Jan, Feb, Mar", "jan, feb, mar"},
        {"a,,b", "a, b", "a, b"},
        {"a,  ,b", "a, , b", "a, , b"},
        {".MP4, .Mov,jpg.", ".MP4, .Mov, jpg.", "mp4, mov, jpg"},
        {"", "", ""},
        {",,,", "", ""},
    };
    const auto action = createAction<ModernDateAction>();
    // One action serves every case, so each case overwrites the values the previous one set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        action->advanced->monthNames->setValue(QString::fromUtf8(c.typed));
        action->advanced->timeZoneFileExtensions->setValue(QString::fromUtf8(c.typed));
        action->nightMode->monthNames->setValue(QString::fromUtf8(c.typed));
        const QVariantMap parameters = action->parameterList();
        EXPECT_EQ(parameters.value(u"advanced.monthNames"_s), QString::fromUtf8(c.months));
        EXPECT_EQ(parameters.value(u"nightMode.monthNames"_s), QString::fromUtf8(c.months));
        EXPECT_EQ(parameters.value(u"advanced.timeZoneFileExtensions"_s), QString::fromUtf8(c.extensions));
    }
}

TEST(DateParamsTest, RoundTripAndWhatMissingKeysRead)
{
    auto first = createAction<ModernDateAction>();
    first->panelOption->setValue(DatePanelMainSelectionEnum::nightMode);
    first->advanced->clockMode->setValue(ClockModeEnum::clock12h);
    first->advanced->sixthSeparator->setValue(u"~"_s);
    first->nightMode->whenDoesDayEnd->setValue(WhenDoesDayEnd::AM3);
    first->uppercaseAmPm->setValue(false);
    auto second = createAction<ModernDateAction>();
    // Copying the whole list to a second action must give back an equal list, including the
    // non-default values set above.
    second->setParameterList(first->parameterList());
    EXPECT_EQ(second->parameterList(), first->parameterList());

    // Stored lists of other versions: what is missing reads as off, 0 or empty; an enum value that
    // names no case takes that key's default.
    QVariantMap sparse{{u"datePatternIndex"_s, qint64(99)}, {u"advanced.clockMode"_s, u"12"_s}};
    // Every key but the two given is missing here. datePatternIndex 99 names no case and reads as
    // MM_slash_DD, and the string "12" for clockMode reads as clock24h. Missing booleans read
    // false, numbers 0 and strings empty, and the missing day end reads as AM6.
    second->setParameterList(sparse);
    EXPECT_EQ(second->version->value(), 0);
    EXPECT_FALSE(second->uppercaseAmPm->value());
    EXPECT_EQ(second->datePatternIndex->value(), DatePatternEnum::MM_slash_DD);
    EXPECT_FALSE(second->advanced->topLine->value());
    EXPECT_EQ(second->advanced->timeZoneAdjustmentNumber->value(), 0);
    EXPECT_EQ(second->advanced->firstSeparator->value(), QString());
    EXPECT_EQ(second->advanced->clockMode->value(), ClockModeEnum::clock24h);
    EXPECT_EQ(second->nightMode->whenDoesDayEnd->value(), WhenDoesDayEnd::AM6);
}

TEST(DateParamsTest, NightModeSnapshotIsOneLineOnATwentyFourHourClock)
{
    // Only three night-mode keys are loaded; the rest take what missing keys read as.
    DateParams::NightModeParameters night;
    night.loadParameters({{u"nightMode.firstTokenMode"_s, rawValue(TokenOption::YYYY)},
                          {u"nightMode.additionalFirstLineToken"_s, rawValue(TokenOption::amPm)},
                          {u"nightMode.firstSeparator"_s, u"-"_s}});
    // The snapshot turns the night settings into one top line on a 24-hour clock. The second line
    // is off with its tokens none and separators empty, and the loaded additional first-line token
    // is passed through unchanged.
    const DateParams::DatePatternSnapshot pattern = night.snapshot();
    EXPECT_TRUE(pattern.topLine);
    EXPECT_FALSE(pattern.secondLine);
    EXPECT_EQ(pattern.firstTokenMode, TokenOption::YYYY);
    EXPECT_EQ(pattern.fourthTokenMode, TokenOption::none);
    EXPECT_EQ(pattern.additionalSecondLineToken, TokenOption::none);
    EXPECT_EQ(pattern.fourthSeparator, QString());
    EXPECT_EQ(pattern.clockMode, ClockModeEnum::clock24h);
    EXPECT_EQ(pattern.additionalFirstLineToken, TokenOption::amPm);
}

// Every parameter but "version" is observed: applying a whole list reports one change per key.
TEST(DateParamsTest, EveryParameterButTheVersionReachesTheObserver)
{
    // Six action types, all handled through the ModernDateAction interface.
    const std::vector<std::shared_ptr<ModernDateAction>> actions{
        createAction<ModernDateAction>(),
        createAction<ModernAddDateToFrontAction>(),
        createAction<ModernAddDateToEndAction>(),
        createAction<InsertDateAtPositionAction>(),
        createAction<InsertDateAfterExistingTextAction>(),
        createAction<InsertDateInFrontOfExistingTextAction>()};
    for (const auto& action : actions) {
        SCOPED_TRACE(action->actionName().toStdString());
        const QVariantMap parameters = action->parameterList();
        int changes = 0;
        action->registerObserverForAllValues([&](const QString& key, const QVariant&, const QVariant&) {
            // Only notifications reported under the key "parameterList" are counted, and the test
            // expects one of them for each stored key except "version".
            changes += key == u"parameterList"_s ? 1 : 0;
        });
        // Reset after registering, so only calls made by setParameterList are counted.
        changes = 0;
        action->setParameterList(parameters);
        EXPECT_EQ(changes, parameters.size() - 1);
    }
}

} // namespace
} // namespace corvantis
