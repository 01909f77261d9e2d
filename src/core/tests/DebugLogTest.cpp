/*
 * Tests the debug logger against a standard defaults store that is installed fresh for each test,
 * emptied, given loggerIsOn as a true default, and uninstalled afterwards. It checks that the
 * logger follows changes to that default while running, that diagnostic output needs its category
 * traced, and how the first missing component of a path is reported.
 */
#include "core/DebugLog.h"

#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace corvantis {

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::installStandard(new UserDefaults(UserDefaults::pathForDomain(u"debuglog-test"_s)));
        UserDefaults::standard().removePersistentDomain();
        UserDefaults::standard().registerDefault(u"loggerIsOn"_s, true);
    }
    void TearDown() override { UserDefaults::installStandard(nullptr); }
};

TEST_F(DebugLogTest, FollowsTheLoggerDefaultWhileRunning)
{
    test::LogCapture capture;
    DebugManager manager;
    // Constructing a manager makes it the shared one.
    EXPECT_EQ(DebugManager::sharedDebugManager(), &manager);
    // %@ prints the argument as text, and %% below prints a literal percent sign.
    DebugLog("first %@", 1);
    UserDefaults::standard().setObject(u"loggerIsOn"_s, false);
    DebugLog("hidden");
    UserDefaults::standard().setObject(u"loggerIsOn"_s, true);
    DebugLog("third %d%%", 3);
    EXPECT_EQ(capture.lines(), (QStringList{u"first 1"_s, u"third 3%"_s}));
}

// The diagnostic lines of every run stay off standard error unless their category is traced.
TEST_F(DebugLogTest, StaysQuietUnlessItsCategoryIsTraced)
{
    {
        DebugManager manager;
        // With no filter rule tracing the category, logging stays off even though loggerIsOn is
        // true.
        EXPECT_FALSE(debuglog::g_loggingEnabled.load());
    }
    QLoggingCategory::setFilterRules(u"corvantis.debuglog.debug=true"_s);
    {
        DebugManager manager;
        EXPECT_TRUE(debuglog::g_loggingEnabled.load());
        UserDefaults::standard().setObject(u"loggerIsOn"_s, false);
        // Turning the default off while running clears the flag at once.
        EXPECT_FALSE(debuglog::g_loggingEnabled.load());
    }
    QLoggingCategory::setFilterRules(QString());
    // Both the rules and the global flag are reset so later tests start quiet.
    debuglog::g_loggingEnabled = false;
}

TEST_F(DebugLogTest, IdentifiesTheFirstMissingPathComponent)
{
    test::TempTree tree;
    tree.folder(u"user"_s);
    test::LogCapture capture;
    DebugManager manager;

    DebugUtilities::identifyIncorrectPathComponent(tree.path(u"user"_s));
    // For a path that exists only a blank line is logged.
    EXPECT_EQ(capture.lines(), QStringList{u" "_s});

    capture.clear();
    const QString missing = tree.path(u"user/missing/file%@.txt"_s);
    DebugUtilities::identifyIncorrectPathComponent(missing);
    // The "%@" in the file name is logged as it stands, and the error names the first missing
    // component, user/missing.
    EXPECT_EQ(capture.lines(),
              (QStringList{QString(53, u'*'), u"Checking path: "_s + missing,
                           u"ERROR on last path component: "_s + tree.path(u"user/missing"_s), u" "_s}));
}

} // namespace corvantis
