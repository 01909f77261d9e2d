/*
 * Checks that resourcePath resolves names inside the configured folder and returns empty for
 * absent files and paths leaving it.
 */
#include "platform/Resources.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(Resources, FindsShippedFilesAndRefusesPathsThatLeaveTheFolder)
{
    // The test environment points CORVANTIS_RESOURCES at the source tree's resources folder.
    test::TempTree tree;
    const QString file = tree.file(u"scripts/extract.pl"_s, 3);
    setResourcesFolder(tree.root());
    EXPECT_EQ(resourcePath(u"scripts/extract.pl"_s), file);
    EXPECT_TRUE(resourcePath(u"scripts/none.pl"_s).isEmpty());
    EXPECT_TRUE(resourcePath(u"../etc/passwd"_s).isEmpty());
    EXPECT_TRUE(resourcePath(u"/etc/passwd"_s).isEmpty());
    // Clears the setting so later tests are not pointed at this temporary tree, which is deleted
    // when the test ends.
    setResourcesFolder(QString());
}

} // namespace corvantis
