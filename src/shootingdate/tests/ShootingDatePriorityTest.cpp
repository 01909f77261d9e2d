/*
 * Checks the priority manager's stored form of an order and the rows the options panel edits. The
 * default order is turned into dictionaries and read back, and a loaded list drops entries it
 * cannot use. A row's variables rebuild an order entry, and the caching counter rises by one on
 * each increment.
 */
#include "shootingdate/ShootingDatePriorityDataListItem.h"
#include "shootingdate/ShootingDatePriorityManager.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Reads each entry's "priority" as a number. An entry without one reads as 0, so the expected
// lists below only hold for dictionaries that each carry a priority.
QList<qint64> prioritiesOf(const QVariantList& dictionaries)
{
    QList<qint64> priorities;
    for (const QVariant& entry : dictionaries)
        priorities.append(entry.toMap().value(u"priority"_s).toLongLong());
    return priorities;
}

TEST(ShootingDatePriorityTest, DefaultOrderInStoredFormAndBack)
{
    ShootingDatePriorityManager manager;
    const QVariantList stored = manager.customPriorityOrderDictionaries();
    EXPECT_EQ(prioritiesOf(stored),
              (QList<qint64>{0, 2, 1, 3, 4, 5, 6, 11, 9, 7, 10, 8, 12, 15, 16, 17, 18}));
    // The first stored entry carries all three keys, with the flags stored as booleans and the
    // priority as a 64-bit number.
    EXPECT_EQ(stored.first().toMap(),
              (QVariantMap{{u"active"_s, true}, {u"priority"_s, qint64(0)}, {u"hidden"_s, true}}));

    // Deactivating one entry and swapping two others checks that the dictionaries keep both the
    // flags and the positions, since a second manager loading them must give back an equal order.
    ShootingDatePriorityOrder edited = manager.defaultPriorityOrder();
    edited[1].active = false;
    std::swap(edited[0], edited[5]);
    manager.setCustomPriorityOrder(edited);
    ShootingDatePriorityManager other;
    other.loadCustomPriorityOrder(manager.customPriorityOrderDictionaries());
    EXPECT_EQ(*other.customPriorityOrder(), edited);

    // The options panel edits rows of variables and sets the order back from them.
    ShootingDatePriorityDataListItem row(edited.back());
    EXPECT_EQ(row.displayTag(), u"[BWF] OriginationDate"_s);
    // Setting the row's priority variable changes the tag it shows, and item() builds the order
    // entry from the row's current variables, hidden flag included.
    row.priority()->setValue(ShootingDatePriority::EXIFDateTimeDigitized);
    row.hidden()->setValue(false);
    EXPECT_EQ(row.displayTag(), u"[EXIF] DateTimeDigitized"_s);
    EXPECT_EQ(row.item(),
              (ShootingDatePriorityItem{true, ShootingDatePriority::EXIFDateTimeDigitized, false}));
}

TEST(ShootingDatePriorityTest, StoredOrderKeepsOnlyKnownSources)
{
    ShootingDatePriorityManager manager;
    // Of these seven entries only two survive: the one with priority 3 and the one with 13. An
    // unknown number (19), a negative one, a number given as text, a non-dictionary and an entry
    // without a priority are dropped. The 3 entry, with no flags, gets active and hidden true. The
    // 13 entry keeps its active false and has hidden true beside the text "yes".
    manager.loadCustomPriorityOrder({
        QVariantMap{{u"priority"_s, qint64(19)}},
        QVariantMap{{u"priority"_s, qint64(3)}},
        QVariantMap{{u"priority"_s, qint64(-1)}},
        u"not a dictionary"_s,
        QVariantMap{{u"priority"_s, u"5"_s}},
        QVariantMap{{u"active"_s, false}},
        QVariantMap{{u"priority"_s, qint64(13)}, {u"active"_s, false}, {u"hidden"_s, u"yes"_s}},
    });
    const ShootingDatePriorityOrder expected{
        {true, ShootingDatePriority::EXIFDateTimeOriginal, true},
        {false, ShootingDatePriority::PDFCreateDate, true},
    };
    EXPECT_EQ(*manager.customPriorityOrder(), expected);

    // Nothing usable leaves the order empty rather than falling back to the default.
    manager.loadCustomPriorityOrder({QVariantMap{{u"priority"_s, true}}});
    EXPECT_TRUE(manager.customPriorityOrder()->empty());
}

TEST(ShootingDatePriorityTest, EachRunRaisesTheCounterOnce)
{
    ShootingDatePriorityManager manager;
    // The counter is read first rather than assumed to start at a given value, so two increments
    // must add exactly two.
    const qint64 before = manager.cachingCounter();
    manager.incrementCachingCounter();
    manager.incrementCachingCounter();
    EXPECT_EQ(manager.cachingCounter(), before + 2);
}

} // namespace
} // namespace corvantis
