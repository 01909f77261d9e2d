/*
 * Checks defaults storage in two forms: StandardUserDefaultsStorage, which works over whichever
 * UserDefaults is installed as standard, and TestDefaultsStorage, which has its own answers for
 * missing entries. The fixture installs a UserDefaults for its domain before each test and
 * uninstalls it afterwards.
 */
#include "toolkit/commons/DefaultsStorage.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

class StandardDefaultsStorageTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::installStandard(new UserDefaults(path())); }
    void TearDown() override { UserDefaults::installStandard(nullptr); }
    static QString path() { return UserDefaults::pathForDomain(u"storage-test"_s); }
};

TEST_F(StandardDefaultsStorageTest, RegisteredBooleanUntilWrittenAndTheWriteSurvivesARelaunch)
{
    auto& storage = StandardUserDefaultsStorage::standard();
    // A registered default answers reads and counts as a value until something is written.
    storage.registerDefaultBool(true, u"showSequoiaDropletMessage"_s);
    EXPECT_TRUE(storage.boolForKey(u"showSequoiaDropletMessage"_s));
    EXPECT_TRUE(storage.hasValueForKey(u"showSequoiaDropletMessage"_s));
    storage.setBool(false, u"showSequoiaDropletMessage"_s);
    EXPECT_FALSE(storage.boolForKey(u"showSequoiaDropletMessage"_s));

    // A relaunch: the quitting process flushes, the next one reads the file anew.
    ASSERT_TRUE(UserDefaults::standard().synchronize().ok());
    UserDefaults::installStandard(new UserDefaults(path()));
    // The default is registered again after the reload, but the stored false still wins.
    // Registration does not overwrite a written value.
    storage.registerDefaultBool(true, u"showSequoiaDropletMessage"_s);
    EXPECT_FALSE(storage.boolForKey(u"showSequoiaDropletMessage"_s));
}

TEST_F(StandardDefaultsStorageTest, MissingValuesReadAsZeroAndArraysAsAbsent)
{
    auto& storage = StandardUserDefaultsStorage::standard();
    // Missing numbers read as zero. arrayForKey gives an empty optional for a missing key and for
    // a value that is not an array.
    EXPECT_EQ(storage.integerForKey(u"never"_s), 0);
    EXPECT_DOUBLE_EQ(storage.doubleForKey(u"never"_s), 0.0);
    EXPECT_FALSE(storage.arrayForKey(u"never"_s).has_value());
    storage.setInt(5, u"count"_s);
    EXPECT_FALSE(storage.arrayForKey(u"count"_s).has_value());
    storage.setArray({1, u"two"_s}, u"list"_s);
    ASSERT_TRUE(storage.arrayForKey(u"list"_s).has_value());
    EXPECT_EQ(storage.arrayForKey(u"list"_s)->size(), 2);
}

TEST(TestDefaultsStorage, KeepsItsOwnAnswersForMissingAndMistypedEntries)
{
    TestDefaultsStorage storage;
    // For missing keys this storage answers −1, −1.0, false and a present but empty array.
    EXPECT_EQ(storage.integerForKey(u"x"_s), -1);
    EXPECT_DOUBLE_EQ(storage.doubleForKey(u"x"_s), -1.0);
    EXPECT_FALSE(storage.boolForKey(u"x"_s));
    ASSERT_TRUE(storage.arrayForKey(u"x"_s).has_value());
    EXPECT_TRUE(storage.arrayForKey(u"x"_s)->isEmpty());

    storage.setInt(7, u"n"_s);
    // A later registration does not replace an int that was already set, so 7 stays.
    storage.registerDefaultInt(9, u"n"_s);
    EXPECT_EQ(storage.integerForKey(u"n"_s), 7);

    storage.setArray({1}, u"a"_s);
    // For arrays the registered default does replace the set value, so the size is 2, not 1.
    storage.registerDefaultArray({2, 3}, u"a"_s);
    EXPECT_EQ(storage.arrayForKey(u"a"_s)->size(), 2);

    storage.setBool(true, u"b"_s);
    // A value of the wrong type reads as the −1.0 fallback, yet the key still counts as present.
    EXPECT_DOUBLE_EQ(storage.doubleForKey(u"b"_s), -1.0);
    EXPECT_TRUE(storage.hasValueForKey(u"b"_s));
}

} // namespace corvantis
