#include "core/VolumeCaseSensitivity.h"

#include "core/CaseFolding.h"
#include "support/FuseFatVolume.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(CaseFoldingTest, NamesThatDifferOnlyInCaseMeet)
{
    const struct {
        QString first, second;
        bool same;
    } cases[] = {
        {u"Report.TXT"_s, u"report.txt"_s, true},
        {u"Straße"_s, u"STRASSE"_s, true},
        {u"ΣΊΣΥΦΟΣ"_s, u"σίσυφος"_s, true},
        {u"\u2126"_s, u"ω"_s, true},       // the ohm sign folds like omega
        {u"\u0130"_s, u"i\u0307"_s, true}, // dotted capital I, composed again after folding
        {u"É"_s, u"é"_s, true},
        {u"a.txt"_s, u"b.txt"_s, false},
        {u"e\u0301"_s, u"é"_s, true}, // decomposed and composed spellings
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString() + " / " + c.second.toStdString());
        EXPECT_EQ(caseFolded(c.first) == caseFolded(c.second), c.same);
    }
    EXPECT_EQ(caseFolded(u""_s), u""_s);
}

TEST(VolumeCaseSensitivityTest, OrdinaryLinuxFoldersAreCaseSensitive)
{
    test::TempTree tree;
    tree.folder(u"plain"_s);
    VolumeCaseSensitivity volumes;
    EXPECT_FALSE(volumes.isCaseInsensitive(tree.path(u"plain"_s)));
    EXPECT_FALSE(volumes.isCaseInsensitive(tree.path(u"missing"_s)));
    EXPECT_FALSE(VolumeCaseSensitivity::probeFolderIsCaseInsensitive(tree.path(u"plain"_s)));
}

// Where the type of the volume does not tell, the folder is asked; the question leaves nothing behind.
TEST(VolumeCaseSensitivityTest, AVolumeWhoseTypeDoesNotTellIsProbed)
{
    test::TempTree tree;
    tree.file(u"listed/Photo.JPG"_s);
    tree.file(u"listed/photo.jpg"_s);
    tree.file(u"listed/Other.txt"_s);
    tree.file(u"digits/123"_s);
    tree.folder(u"empty"_s);
    for (const char16_t* folder : {u"listed", u"digits", u"empty"}) {
        SCOPED_TRACE(QString::fromUtf16(folder).toStdString());
        const QString path = tree.path(QString::fromUtf16(folder));
        VolumeCaseSensitivity::setProbeEveryTypeForTesting(true);
        EXPECT_FALSE(VolumeCaseSensitivity::probeFolderIsCaseInsensitive(path));
        // Asked through a descriptor the caller holds, which stays open.
        VolumeCaseSensitivity::setProbeEveryTypeForTesting(true);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(VolumeCaseSensitivity().isCaseInsensitive(path, fd));
        EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);
        ::close(fd);
    }
    VolumeCaseSensitivity::setProbeEveryTypeForTesting(false);

    const QStringList left = QDir(tree.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{u"digits"_s, u"empty"_s, u"listed"_s}));
    EXPECT_TRUE(QDir(tree.path(u"empty"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QDir(tree.path(u"digits"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"123"_s});
}

// A FAT volume through FUSE: its type does not tell, and each spelling of a name has an inode number
// of its own, so only the names tell that the volume compares them without regard to case.
TEST(VolumeCaseSensitivityTest, AFuseFatVolumeIsFoundCaseInsensitive)
{
    test::FuseFatVolume fat;
    if (!fat.isMounted())
        GTEST_SKIP() << fat.skipReason().toStdString();
    const auto everything = [&] {
        return QDir(fat.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // Empty: a file is made for a moment and its other spelling looked up.
    VolumeCaseSensitivity::setProbeEveryTypeForTesting(false); // forgets earlier probes
    EXPECT_TRUE(VolumeCaseSensitivity::probeFolderIsCaseInsensitive(fat.root()));
    EXPECT_TRUE(everything().isEmpty());

    // An entry's other spelling, which the listing does not hold, is looked up.
    QFile file(fat.path(u"Photo.JPG"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    VolumeCaseSensitivity::setProbeEveryTypeForTesting(false);
    EXPECT_TRUE(VolumeCaseSensitivity().isCaseInsensitive(fat.root()));
    EXPECT_EQ(everything(), QStringList{u"Photo.JPG"_s});
}

TEST(VolumeCaseSensitivityTest, TestsCanForceEitherAnswer)
{
    test::TempTree tree;
    VolumeCaseSensitivity volumes;
    EXPECT_FALSE(volumes.isCaseInsensitive(tree.root()));
    VolumeCaseSensitivity::setForcedAnswerForTesting(true);
    EXPECT_TRUE(volumes.isCaseInsensitive(tree.root()));
    VolumeCaseSensitivity::setForcedAnswerForTesting(false);
    EXPECT_FALSE(VolumeCaseSensitivity().isCaseInsensitive(tree.root()));
    VolumeCaseSensitivity::setForcedAnswerForTesting(std::nullopt);
    EXPECT_FALSE(volumes.isCaseInsensitive(tree.root()));
}

} // namespace corvantis
