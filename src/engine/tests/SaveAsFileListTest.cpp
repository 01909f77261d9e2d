/*
 * Tests SaveAsFileListStage, which writes the old and new names of the committed items to a text
 * file in smartName order. Each format chooses which columns are written, and a flag can drop
 * items whose name does not change. The tests also check that an existing list is replaced by a
 * new file rather than rewritten in place, and that failures are stored as ProcessingError
 * records.
 */
#include "store/ProcessingError.h"
#include "engine/SaveAsFileListStage.h"
#include "engine/tests/ConflictsTestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class SaveListTest : public ConflictsTest {
protected:
    // Three files listed in `smartName` order (c, a, b), one of them unchanged, one with a tab and one
    // whose new name is decomposed.
    void SetUp() override
    {
        ConflictsTest::SetUp();
        auto parent = folder(u"/v"_s);
        item(*parent, u"IMG_0001.jpg"_s, u"Holiday 001.jpg"_s)->setSmartName(u"b"_s);
        item(*parent, u"same.txt"_s, u"same.txt"_s)->setSmartName(u"c"_s);
        item(*parent, u"tab\tname"_s, u"Cafe\u0301"_s)->setSmartName(u"a"_s);
        commit();
        target = tree.path(u"list.txt"_s);
    }

    bool save(int format, bool onlyAffected)
    {
        // A new stage per call, so format and path settings never leak between rows.
        SaveAsFileListStage stage;
        stage.setFormat(format);
        stage.setShouldIncludeOnlyAffectedFiles(onlyAffected);
        stage.setPath(target);
        return runStage(stage);
    }

    QString written() const
    {
        QFile file(target);
        // "(missing)" tells a missing file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"(missing)"_s;
    }

    QStringList errorTitles() const
    {
        QStringList titles;
        auto reader = store.newContext();
        for (const auto& error :
             valueOf(reader->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))))
            titles.append(error->title() + u": "_s + error->path());
        return titles;
    }

    QString target;
};

// Format 0 writes old name, tab, new name; format 1 writes only the new name; format 2 writes the
// full old path and the new name. With onlyAffected, same.txt is left out. The unknown format 7
// still replaces the file, leaving it empty rather than holding the previous row's text.
TEST_F(SaveListTest, WritesEachFormatInNameAndSequenceOrder)
{
    const struct {
        int format;
        bool onlyAffected;
        const char16_t* text;
    } rows[] = {
        {0, false, u"tab\tname\tCaf\u00e9\nIMG_0001.jpg\tHoliday 001.jpg\nsame.txt\tsame.txt\n"},
        {1, false, u"Caf\u00e9\nHoliday 001.jpg\nsame.txt\n"},
        {2, false, u"/v/tab\tname\tCaf\u00e9\n/v/IMG_0001.jpg\tHoliday 001.jpg\n/v/same.txt\tsame.txt\n"},
        {1, true, u"Caf\u00e9\nHoliday 001.jpg\n"},
        {7, false, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_TRUE(save(row.format, row.onlyAffected));
        EXPECT_EQ(written(), QString::fromUtf16(row.text));
    }
    EXPECT_TRUE(errorTitles().isEmpty());
}

TEST_F(SaveListTest, ReplacesTheOldListAtomically)
{
    ASSERT_TRUE(tree.fileWithContents(u"list.txt"_s, "old list\n").size() > 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);

    EXPECT_TRUE(save(1, true));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
    // A different inode means a new file was renamed over the target.
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the old one's place";
    EXPECT_EQ(written(), u"Caf\u00e9\nHoliday 001.jpg\n"_s);
    EXPECT_EQ(QDir(tree.root()).entryList(QDir::Files), QStringList{u"list.txt"_s})
        << "no temporary file left";
}

TEST_F(SaveListTest, AFailedWriteIsReportedAndKeepsWhatWasThere)
{
    // The target is a folder: nothing can replace it.
    target = tree.folder(u"taken"_s);
    tree.file(u"taken/inside.txt"_s);
    EXPECT_FALSE(save(0, false));
    EXPECT_TRUE(QFile::exists(target + u"/inside.txt"));
    // Exactly one error is stored, and it names the path that could not be written.
    EXPECT_EQ(errorTitles(), QStringList{u"Could not save the file list: "_s + target});
}

TEST_F(SaveListTest, AFailedStoreSaveLeavesTheOldListAndIsReported)
{
    tree.fileWithContents(u"list.txt"_s, "old list\n");
    CountedSaves<SaveAsFileListStage> stage;
    // The store save fails once; the stage then returns false and leaves the file on disk
    // untouched.
    stage.failSaves = true;
    stage.setPath(target);
    EXPECT_FALSE(runStage(stage));
    EXPECT_EQ(stage.saves, 1);
    EXPECT_EQ(written(), u"old list\n"_s);
    EXPECT_EQ(errorTitles().size(), 1);
}

} // namespace
