/*
 * Tests the side-car stages: PrepareSlavingStage marks files whose extension is in the side-car
 * list, ClearSlaveFlagStage removes every mark, and CopyNewNamesToSlavedFiles gives each marked
 * file its master's new base name with its own extension. parseExtensionList turns the
 * comma-separated setting into a list. The last test checks that a failing store save stops the
 * batch loops after one attempt.
 */
#include "engine/ClearSlaveFlagStage.h"
#include "engine/CopyNewNamesToSlavedFiles.h"
#include "engine/PrepareSlavingStage.h"
#include "engine/SideCarPairing.h"
#include "engine/tests/ConflictsTestSupport.h"

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class SideCarTest : public ConflictsTest {
protected:
    // Whether each record is marked as a side-car, by name.
    QMap<QString, bool> marks() const
    {
        QMap<QString, bool> result;
        auto reader = store.newContext();
        for (const auto& file : valueOf(reader->fetch<FileMO>(FetchRequest(Entity::File))))
            result.insert(file->name(), file->slaved());
        return result;
    }
};

TEST(SideCarPairingTest, BlankEntriesOfAListAreDropped)
{
    // Empty entries are dropped and surrounding spaces and the newline are trimmed.
    EXPECT_EQ(SideCarPairing::parseExtensionList(u"jpg, , jpeg,,\n"_s), (QStringList{u"jpg"_s, u"jpeg"_s}));
}

TEST_F(SideCarTest, MarksSideCarsByExtensionAndClearsTheMarksWhenPairingIsOff)
{
    // Extensions match regardless of case ("CR2" against "cr2"). ".nef" stays unmarked: a name
    // that is only an extension is not a side-car, and README has no extension.
    pairWith(u"jpg"_s, u"cr2, , nef"_s);
    auto parent = folder(u"/m"_s);
    for (const QString& name : {u"IMG_1.CR2"_s, u"IMG_1.JPG"_s, u"README"_s, u".nef"_s, u"x.nef"_s})
        item(*parent, name, name);
    commit();

    PrepareSlavingStage marking;
    EXPECT_TRUE(runStage(marking));
    const QMap<QString, bool> expected{{u"IMG_1.CR2"_s, true},
                                       {u"IMG_1.JPG"_s, false},
                                       {u"README"_s, false},
                                       {u".nef"_s, false},
                                       {u"x.nef"_s, true}};
    EXPECT_EQ(marks(), expected);

    // With pairing off, PrepareSlavingStage itself removes the marks it set before.
    advanced->pairingActive = false;
    PrepareSlavingStage clearing;
    EXPECT_TRUE(runStage(clearing));
    EXPECT_FALSE(marks().values().contains(true));

    pairWith(u"jpg"_s, u"cr2"_s);
    PrepareSlavingStage again;
    EXPECT_TRUE(runStage(again));
    // This stage clears the marks even while pairing is on.
    ClearSlaveFlagStage clearAlways;
    EXPECT_TRUE(runStage(clearAlways));
    EXPECT_FALSE(marks().values().contains(true));
}

TEST_F(SideCarTest, ASideCarFollowsItsMasterAndKeepsItsOwnExtension)
{
    pairWith();
    auto parent = folder(u"/c"_s);
    item(*parent, u"IMG_0001.JPG"_s, u"Holiday 001.jpg"_s);
    item(*parent, u"IMG_3.jpg"_s, u"from jpg.jpg"_s);
    item(*parent, u"IMG_3.jpeg"_s, u"from jpeg.jpeg"_s);
    item(*parent, u"IMG_4.JPG"_s, u"Four.tiff.jpg"_s);
    for (const QString& name : {u"IMG_0001.CR2"_s, u"IMG_0002.NEF"_s, u"IMG_3.cr3"_s, u"IMG_4.nef"_s}) {
        auto sideCar = item(*parent, name, u"changed by an action"_s);
        sideCar->setSlaved(true);
    }
    commit();

    CopyNewNamesToSlavedFiles stage;
    EXPECT_TRUE(runStage(stage));
    const auto result = records();
    // Only the base name changes, and the side-car's own ".CR2" is kept.
    EXPECT_EQ(result.value(u"/c/IMG_0001.CR2"_s).finalName, u"Holiday 001.CR2"_s);
    EXPECT_TRUE(result.value(u"/c/IMG_0001.CR2"_s).diff);
    // With no master, the side-car goes back to its current name, dropping the name an action gave
    // it.
    EXPECT_EQ(result.value(u"/c/IMG_0002.NEF"_s).finalName, u"IMG_0002.NEF"_s) << "no master";
    EXPECT_FALSE(result.value(u"/c/IMG_0002.NEF"_s).diff);
    // IMG_3 has both a .jpg and a .jpeg master; the one found for the earlier master extension in
    // the list wins.
    EXPECT_EQ(result.value(u"/c/IMG_3.cr3"_s).finalName, u"from jpg.cr3"_s)
        << "the first entry that finds a file";
    // Only the last extension is replaced, so ".tiff" stays in the base name.
    EXPECT_EQ(result.value(u"/c/IMG_4.nef"_s).finalName, u"Four.tiff.nef"_s);
}

TEST_F(SideCarTest, AFailedSaveEndsTheBatchLoops)
{
    pairWith();
    auto parent = folder(u"/s"_s);
    // 2500 pairs, so the work spans several batches.
    for (int i = 0; i < 2500; ++i) {
        item(*parent, u"f%1.jpg"_s.arg(i), u"n%1.jpg"_s.arg(i));
        item(*parent, u"f%1.cr2"_s.arg(i), u"f%1.cr2"_s.arg(i))->setSlaved(true);
    }
    commit();

    CountedSaves<CopyNewNamesToSlavedFiles> naming;
    naming.failSaves = true;
    // The stages still return true here, but one failed save stops further saves.
    EXPECT_TRUE(runStage(naming));
    EXPECT_EQ(naming.saves, 1);

    CountedSaves<PrepareSlavingStage> marking;
    marking.failSaves = true;
    EXPECT_TRUE(runStage(marking));
    EXPECT_EQ(marking.saves, 1);
}

} // namespace
