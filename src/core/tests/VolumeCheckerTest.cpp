/*
 * Tests whether paths count as lying on a read-only volume, first with a substituted probe over a
 * fixed map of paths, then against this machine's own folders.
 */
#include "core/VolumeChecker.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(VolumeCheckerTest, JudgesEachPathByItsOwnVolume)
{
    // The paths that exist, with the volume each lies on. The start-up volume is read-only here too,
    // and still never counts as such.
    const std::map<QByteArray, VolumeChecker::VolumeInfo> existing{
        {"/", {1, true}},
        {"/media", {1, true}},
        {"/media/Card", {2, true}},
        {"/media/Card/photos", {2, true}},
        {"/media/Cardinal", {3, false}},
        {"/srv/Outer", {4, false}},
        {"/srv/Outer/Inner", {5, true}},
        {"/srv/Outer/Inner/a", {5, true}},
    };
    // The probe replaces the real volume lookups; resetCache comes after it so no answer cached
    // earlier is reused.
    VolumeChecker checker;
    checker.setVolumeProbeForTesting(
        [&existing](const QByteArray& path) -> std::optional<VolumeChecker::VolumeInfo> {
            const auto found = existing.find(path);
            if (found == existing.end())
                return std::nullopt;
            return found->second;
        });
    checker.resetCache();

    // A path that does not exist is judged by its nearest existing ancestor:
    // "/media/Card/not/yet/there.jpg" falls back to "/media/Card", volume 2, read-only.
    // "/media/Cardinal/x" must not match "/media/Card" by text prefix. "/srv/Outer/b" is on volume
    // 4 although "/srv/Outer/Inner" below it is a read-only volume of its own.
    const struct {
        QString path;
        bool readOnly;
    } cases[] = {
        {u"/media/Card"_s, true},
        {u"/media/Card/"_s, true},
        {u"/media/Card/photos"_s, true},
        {u"/media/Card/not/yet/there.jpg"_s, true},
        {u"/media/Cardinal/x"_s, false},
        {u"/home/user/file"_s, false},
        {u"/"_s, false},
        {u"/srv/Outer/Inner/a"_s, true},
        {u"/srv/Outer/b"_s, false},
        {u""_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(checker.isPathOnReadOnlyVolume(c.path), c.readOnly);
    }
}

TEST(VolumeCheckerTest, NothingThatCannotBeExaminedCountsAsReadOnly)
{
    VolumeChecker checker;
    // A probe that can examine nothing at all.
    checker.setVolumeProbeForTesting([](const QByteArray&) { return std::nullopt; });
    checker.resetCache();
    EXPECT_FALSE(checker.isPathOnReadOnlyVolume(u"/media/Card/a"_s));
}

TEST(VolumeCheckerTest, WritableFoldersOnThisMachineAreNotReadOnly)
{
    test::TempTree tree;
    tree.file(u"a"_s);
    // The shared instance uses the real probe; clearing its cache makes the answers come from this
    // machine.
    VolumeChecker& checker = VolumeChecker::sharedInstance();
    checker.resetCache();
    EXPECT_FALSE(checker.isPathOnReadOnlyVolume(tree.path(u"a"_s)));
    EXPECT_FALSE(checker.isPathOnReadOnlyVolume(tree.path(u"missing/b"_s)));
    EXPECT_FALSE(checker.isPathOnReadOnlyVolume(u"/"_s));
}

} // namespace corvantis
