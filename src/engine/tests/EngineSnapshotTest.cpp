/*
 * Tests EngineSnapshot::advancedOptionsAction, which finds the advanced options step in a stored
 * composite action list and turns that step's parameter map into typed fields. The two helpers
 * build the stored shapes. The first test checks which step is read and how its values are
 * normalised. The second feeds damaged values and expects each one to fall back, with the bad key
 * named in the log.
 */
#include "engine/EngineSnapshot.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Builds the stored form of a composite action list with its current index at zero, so a test only
// has to supply the steps.
QVariantMap list(const QVariantList& steps)
{
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, steps}};
}

QVariantMap step(const QString& name, const QVariantMap& parameters = {})
{
    return {{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
}

TEST(EngineSnapshotTest, ReadsTheFirstAdvancedOptionsStepOfTheList)
{
    // Neither a list without an advanced options step nor an empty map gives a result.
    EXPECT_FALSE(EngineSnapshot::advancedOptionsAction(list({step(u"Add to end"_s)})));
    EXPECT_FALSE(EngineSnapshot::advancedOptionsAction({}));

    const QVariantList order{
        QVariantMap{{u"active"_s, true}, {u"priority"_s, qint64(3)}, {u"hidden"_s, false}},
        QVariantMap{{u"priority"_s, qint64(40)}}};
    // The expected scheme below is 2, not 5, so the step spelled "Advanced options" is the one
    // read and the later step is not.
    const auto options = EngineSnapshot::advancedOptionsAction(list({
        step(u"Add to end"_s),
        step(u"Advanced options"_s, {{u"active"_s, false},
                                     {u"pairingActive"_s, true},
                                     {u"pairingOutgoingPairs"_s, u" .ORF, ,XMP"_s},
                                     {u"customConflictResolutionActive"_s, true},
                                     {u"customConflictResolutionScheme"_s, qint64(2)},
                                     {u"customShootingDateOrderActive"_s, true},
                                     {u"priorityOrder"_s, order},
                                     {u"timezoneBehaviour"_s, qint64(1)}}),
        step(u"Advanced Options"_s, {{u"customConflictResolutionScheme"_s, qint64(5)}}),
    }));
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->isActive);
    EXPECT_TRUE(options->pairingActive);
    // No incoming pairs were stored, so the default list is expected. The outgoing " .ORF, ,XMP"
    // comes back lowercased, without its dot and blanks, and with the empty entry dropped.
    EXPECT_EQ(options->pairingIncomingPairs, u"jpg, jpeg"_s);
    EXPECT_EQ(options->pairingOutgoingPairs, u"orf, xmp"_s);
    EXPECT_TRUE(options->isCustomConflictResolutionActive);
    EXPECT_EQ(options->scheme, 2);
    // Neither of these keys was stored, so both values are the step's own defaults.
    EXPECT_EQ(options->firstUnchanged, 1);
    EXPECT_EQ(options->firstSortOrder, 8);
    EXPECT_TRUE(options->isCustomShootingDatePriorityOrderActive);
    // Only the first priority entry survives; it is the one that carries an "active" key.
    EXPECT_EQ(options->priorityOrder, QVariantList{order.front()});
    EXPECT_EQ(options->timezoneBehaviour, 1);
    // The normalised value is also written back into the parameter map.
    EXPECT_EQ(options->parameters.value(u"pairingOutgoingPairs"_s), QVariant(u"orf, xmp"_s));
}

TEST(EngineSnapshotTest, RepairsDamagedValuesOfAStoredStep)
{
    // Captures the log so the complaint about the out-of-range scheme can be checked.
    test::LogCapture log;
    const auto options = EngineSnapshot::advancedOptionsAction(
        list({step(u"Advanced Options"_s, {{u"customConflictResolutionScheme"_s, qint64(99)},
                                           {u"customConflictResolutionFirstNameUnchanged"_s, u"on"_s},
                                           {u"customConflictResolutionThirdSortOrder"_s, qint64(13)},
                                           {u"pairingIncomingPairs"_s, QVariantList{}}})}));
    ASSERT_TRUE(options);
    // A missing "active" key reads as true.
    EXPECT_TRUE(options->isActive);
    // Each damaged value reads as its fallback: scheme 99 gives 9, the string "on" gives 1, sort
    // order 13 gives 0, and a list in place of a string gives an empty string.
    EXPECT_EQ(options->scheme, 9);
    EXPECT_EQ(options->firstUnchanged, 1);
    EXPECT_EQ(options->thirdSortOrder, 0);
    EXPECT_EQ(options->pairingIncomingPairs, QString());
    EXPECT_TRUE(log.contains(u"customConflictResolutionScheme"_s));
}

} // namespace
} // namespace corvantis
