// Names from metadata through the preview command: images and music files made by the test, their
// values read by the real extraction child.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/ExifToolTagging.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// Fixture whose preview helper writes a one-step action list, runs the preview command over `root`
// (subfolders on, files only) and turns the printed lines into the same text that `lines` makes
// from an expected map, so each test compares two strings built the same way.
class MetadataPreviewTest : public ::testing::Test {
protected:
    // Every printed item as "file name -> new name", one a line, in file-name order.
    std::string preview(const QVariantMap& parameters, const QString& action)
    {
        // The list path is the same on every call, so each preview in a test overwrites the list
        // the one before it wrote.
        const QString list = tree.path(u"actions.plist"_s);
        EXPECT_TRUE(plist::writeFile(list, actionList({step(action, parameters)})).ok());
        const CommandRun run =
            runCommand(home.path(), u"preview"_s,
                       {u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root});
        // EXPECT rather than ASSERT so the helper still returns text to compare; a failed run
        // shows its standard error here.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // A QMap sorts by key, so the result is in file-name order whatever order the command
        // printed in.
        QMap<QString, QString> names;
        for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype tab = line.indexOf(u'\t');
            // Each printed line is "full path<TAB>new name": the last path component becomes the
            // key and the text after the tab the value, e.g. "/tmp/x/root/photo.jpg\tphoto
            // 24x16.jpg" gives "photo.jpg" -> "photo 24x16.jpg".
            names.insert(line.left(tab).section(u'/', -1), line.mid(tab + 1));
        }
        return lines(names);
    }

    // Used for both sides of each comparison, so expected maps and parsed output share one format,
    // one "key -> value" line per entry.
    static std::string lines(const QMap<QString, QString>& names)
    {
        QString text;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            text += it.key() + u" -> "_s + it.value() + u'\n';
        return text.toStdString();
    }

    // `tree` is declared before `root` so it is already built when `root` is initialised from it.
    TempTree tree;
    QTemporaryDir home;
    QString root = tree.folder(u"root"_s);
};

// Reads image width and height (and, for one file, the camera make) through the pattern tags; a
// file without those tags keeps its name.
TEST_F(MetadataPreviewTest, ImagesNamedByTheirDimensions)
{
    tree.fileWithContents(u"root/photo.jpg"_s, minimalJpeg());
    tree.fileWithContents(u"root/plain.png"_s, minimalPng());
    // Only camera.jpg gets a Make tag, so it is the only file a pattern with <CameraMake> can
    // name.
    tagWithExifTool(tree.fileWithContents(u"root/camera.jpg"_s, minimalJpeg()), {u"-EXIF:Make=Canon"_s});
    tree.file(u"root/notes.txt"_s, 10);

    const QMap<QString, QString> byPattern = {
        {u"photo.jpg"_s, u"photo 24x16.jpg"_s},
        {u"camera.jpg"_s, u"camera 24x16.jpg"_s},
        {u"plain.png"_s, u"plain 5x3.png"_s},
        {u"notes.txt"_s, u"notes.txt"_s},
    };
    // The pattern covers the name before the extension and the extension is kept: photo.jpg
    // becomes "photo" + " " + "24" + "x" + "16" + ".jpg"; notes.txt has no dimensions and is
    // printed unchanged.
    EXPECT_EQ(preview({{u"pattern"_s, u"<FileName> <ImageWidth>x<ImageHeight>"_s}}, u"Rename from tag"_s),
              lines(byPattern));

    // When any tag in the pattern is missing the whole name is kept: photo.jpg and plain.png have
    // no camera make and stay as they are, while camera.jpg becomes "Canon_24.jpg".
    EXPECT_EQ(preview({{u"pattern"_s, u"<CameraMake>_<ImageWidth>"_s}}, u"Rename from tag"_s),
              lines({{u"photo.jpg"_s, u"photo.jpg"_s},
                     {u"camera.jpg"_s, u"Canon_24.jpg"_s},
                     {u"plain.png"_s, u"plain.png"_s},
                     {u"notes.txt"_s, u"notes.txt"_s}}));

    // Two images of one size would only show the engine's distinguishers.
    ASSERT_TRUE(QFile::remove(tree.path(u"root/camera.jpg"_s)));
    const QMap<QString, QString> byDimensions = {
        {u"photo.jpg"_s, u"_24x16.jpg"_s},
        {u"plain.png"_s, u"_5x3.png"_s},
        {u"notes.txt"_s, u"notes.txt"_s},
    };
    // Empty parameters: the dimensions action needs no pattern, and each image's name becomes "_"
    // plus width "x" height.
    EXPECT_EQ(preview({}, u"Rename to dimensions"_s), lines(byDimensions));
}

// The names the MP3 action builds from artist, album and title frames, dropping each missing part
// together with its separator.
TEST_F(MetadataPreviewTest, MusicFilesNamedFromTheirTagsWithFallbacks)
{
    tree.fileWithContents(u"root/01.mp3"_s, mp3WithId3TextFrames({{"TPE1", u"Air"_s},
                                                                  {"TALB", u"Moon Safari"_s},
                                                                  {"TIT2", u"La Femme d'Argent"_s}}));
    tree.fileWithContents(u"root/02.mp3"_s,
                          mp3WithId3TextFrames({{"TPE1", u"Air"_s}, {"TIT2", u"Sexy Boy"_s}}));
    // A title alone gives a name of the title only, with no " - " around it.
    tree.fileWithContents(u"root/03.mp3"_s, mp3WithId3TextFrames({{"TIT2", u"Kelly Watch the Stars"_s}}));
    // A genre frame is not used in the name, so a file with only that frame keeps "04.mp3".
    tree.fileWithContents(u"root/04.mp3"_s, mp3WithId3TextFrames({{"TCON", u"Electronic"_s}}));
    tree.fileWithContents(u"root/05.mp3"_s,
                          mp3WithId3TextFrames({{"TPE1", u"AC/DC"_s}, {"TIT2", u"T.N.T."_s}}));

    EXPECT_EQ(preview({}, u"MP3 rename"_s), lines({
                                                {u"01.mp3"_s, u"Air - Moon Safari - La Femme d'Argent.mp3"_s},
                                                {u"02.mp3"_s, u"Air - Sexy Boy.mp3"_s},
                                                {u"03.mp3"_s, u"Kelly Watch the Stars.mp3"_s},
                                                {u"04.mp3"_s, u"04.mp3"_s},
                                                // A "/" of a value is stored as ":", never a folder.
                                                {u"05.mp3"_s, u"AC:DC - T.N.T..mp3"_s},
                                            }));
}

} // namespace

// The UUID tags give each file a random key of its own, whatever else the run reads.
TEST_F(MetadataPreviewTest, FilesNamedByTheirRandomKeys)
{
    // Three files that hold no metadata, so the UUID tags are the only source of the new names.
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s})
        tree.file(u"root/"_s + name, 1);
    // Each pattern is paired with a regular expression its new name must match: uppercase
    // hexadecimal runs of 8, 16 plus 24, and 32 digits, followed by ".jpg".
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"IMG_<UUID8>", "^IMG_[0-9A-F]{8}\\.jpg$"},
        {"<UUID16>-<UUID24>", "^[0-9A-F]{16}-[0-9A-F]{24}\\.jpg$"},
        {"<UUID>", "^[0-9A-F]{32}\\.jpg$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The helper's "name -> new name" text is split back into one line per file.
        const QStringList names =
            QString::fromStdString(
                preview({{u"pattern"_s, QString::fromLatin1(c.pattern)}}, u"Rename from tag"_s))
                .split(u'\n', Qt::SkipEmptyParts);
        // ASSERT, so a missing or extra line stops the case before the loop below reads the lines.
        ASSERT_EQ(names.size(), 3);
        QSet<QString> distinct;
        for (const QString& line : names) {
            // Keeps the text after " -> ", e.g. "a.jpg -> IMG_0A1B2C3D.jpg" gives
            // "IMG_0A1B2C3D.jpg".
            const QString newName = line.section(u" -> "_s, 1);
            EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.expected)).match(newName).hasMatch())
                << line.toStdString();
            // The first 12 characters are compared: for "IMG_<UUID8>" that is "IMG_" plus the
            // whole 8-digit key, for the other patterns the first 12 hex digits, so three distinct
            // prefixes mean three distinct keys.
            distinct.insert(newName.left(12));
        }
        EXPECT_EQ(distinct.size(), 3) << "each file has a key of its own";
    }
}
