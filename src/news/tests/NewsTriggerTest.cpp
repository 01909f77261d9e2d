/*
 * Checks that each trigger's raw string converts back to the same trigger and pins two snake_case
 * spellings, and checks that changed case, camelCase, empty text and spaces give no trigger.
 */
#include "news/NewsTrigger.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(NewsTriggerTest, RawValuesRoundTripAndOthersGiveNone)
{
    for (NewsTrigger trigger :
         {NewsTrigger::launch, NewsTrigger::postUpdate, NewsTrigger::finishedProcessing})
        EXPECT_EQ(newsTriggerFromRawValue(rawValue(trigger)), trigger);
    EXPECT_EQ(rawValue(NewsTrigger::postUpdate), QStringLiteral("post_update"));
    EXPECT_EQ(rawValue(NewsTrigger::finishedProcessing), QStringLiteral("finished_processing"));
    for (const char* other : {"Launch", "postUpdate", "", "finished processing"})
        EXPECT_FALSE(newsTriggerFromRawValue(QString::fromUtf8(other)).has_value()) << other;
}
