/*
 * Tests the info pane's value model and its preview view against a real temporary file. The
 * fixture writes a file that is not a picture, stores an EXIF shooting date for it and sets the
 * shooting-date helper as the model's source. Each test then calls setTabIndex, setFile or
 * setAdvancedOptionsSelected and reads back the rows' values, labels and tool tips. The host time
 * zone is forced to UTC for every test and reset afterwards, because the expected shooting date is
 * built as a UTC date-time.
 */
#include "window/ui/InfoPane.h"

#include "metadata/MetadataStorage.h"
#include "shootingdate/HostTimeZone.h"
#include "shootingdate/ShootingDatePriorityManager.h"
#include "shootingdate/TavinShootingDateHelper.h"
#include "support/ShownText.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStyle>
#include <QTableView>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class InfoPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the override, the stored "2021:06:01 14:03:22" is read as 14:03:22 UTC, which is
        // the date the first test compares against.
        HostTimeZone::setOverrideForTesting(u"UTC"_s);
        helper.switchToDefaultPriorityOrder();
        path = folder.path() + u"/beach.jpg"_s;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file only has to exist; its contents are not a decodable picture, which the last
        // test relies on when it hands this path to the preview.
        file.write("not really a picture");
        file.close();
        storage.storeWithFullPathString(path, MetadataSource::exif, u"DateTimeOriginal"_s, u"2021:06:01 14:03:22"_s);
        // The second source is null, so the helper is the only source of shooting-date rows.
        values.setSources({&helper, nullptr});
    }
    void TearDown() override { HostTimeZone::setOverrideForTesting({}); }

    // Collects each row's value in row order, so a whole pane can be compared as one list.
    QStringList descriptions() const
    {
        QStringList result;
        for (const InfoPaneRow& row : values.rows())
            result.append(row.description);
        return result;
    }

    QTemporaryDir folder;
    QString path;
    MetadataStorage storage;
    ShootingDatePriorityManager manager;
    TavinShootingDateHelper helper{storage, manager};
    InfoPaneValuesModel values;
};

TEST_F(InfoPaneTest, OneFileShowsItsPathDatesAndShootingDateAnythingElseNotAvailable)
{
    values.setTabIndex(0);
    values.setFile(path, nullptr);
    const QFileInfo info(path);
    // Some file systems give no birth time; the model is then expected to show "n/a" in the
    // creation row rather than a date.
    const QString created = info.birthTime().isValid() ? InfoPaneValuesModel::formatDate(info.birthTime()) : u"n/a"_s;
    EXPECT_EQ(descriptions(),
              (QStringList{path, created, InfoPaneValuesModel::formatDate(info.lastModified()),
                           InfoPaneValuesModel::formatDate(QDateTime(QDate(2021, 6, 1), QTime(14, 3, 22), Qt::UTC))}));
    EXPECT_EQ(values.rows()[3].name, u"Shot on"_s);

    // The shooting-date sources follow while the Advanced Options step is selected.
    values.setAdvancedOptionsSelected(true);
    EXPECT_GT(values.rows().size(), 4);
    values.setAdvancedOptionsSelected(false);

    values.clearFile(); // two files, or none
    EXPECT_EQ(descriptions(), (QStringList{u"n/a"_s, u"n/a"_s, u"n/a"_s, u"n/a"_s}));
    // A file that has gone keeps its path and has no dates.
    values.setFile(folder.path() + u"/gone.jpg"_s, nullptr);
    // The path row is skipped: it still holds the missing path. Each of the three date rows falls
    // back to "n/a".
    EXPECT_EQ(descriptions().mid(1), (QStringList{u"n/a"_s, u"n/a"_s, u"n/a"_s}));
}

// A name that looks like markup shows as the name in the tool tip of its row, not as a picture.
TEST_F(InfoPaneTest, ToolTipsShowPathsAsTheyAre)
{
    for (const QString& name :
         {u"<img src=\":usr:share:pixmaps:debian-logo.png\" width=\"400\">.jpg"_s,
          u"<a href=\"https:::example.invalid\">x<:a> real.jpg"_s, u"Tom &amp; Jerry & co.jpg"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString hostile = folder.path() + u'/' + name;
        QFile file(hostile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        values.setTabIndex(0);
        values.setFile(hostile, nullptr);
        // The tool tip goes through the shownToolTip helper, so the check is on the text a user
        // would see. That text must equal the raw path character for character.
        EXPECT_EQ(test::shownToolTip(values.index(0, 1).data(Qt::ToolTipRole).toString()), hostile);
    }
}

TEST_F(InfoPaneTest, TabsNameTheirCategoryAndFirstColumnWidth)
{
    EXPECT_EQ(InfoPaneValuesModel::categoryStringFromTabIndex(0), u"subclass_decides"_s);
    EXPECT_EQ(InfoPaneValuesModel::categoryStringFromTabIndex(3), u"date"_s);
    // Index 7 lies past the known tabs and gives a null string, not an empty one.
    EXPECT_TRUE(InfoPaneValuesModel::categoryStringFromTabIndex(7).isNull());
    EXPECT_EQ(InfoPaneValuesModel::widthOfFirstColumnForCategory(u"subclass_decides"_s), 90);
    EXPECT_EQ(InfoPaneValuesModel::widthOfFirstColumnForCategory(u"date"_s), 220);
}

// The shooting-date sources' label is longer than the first tab's narrow column: it shows whole.
TEST_F(InfoPaneTest, TheFirstColumnShowsEveryLabelWhole)
{
    InfoPane pane;
    pane.resize(600, 200);
    pane.show();
    InfoPaneValuesModel& model = pane.values();
    model.setSources({&helper, nullptr});
    model.setTabIndex(0);
    model.setAdvancedOptionsSelected(true);
    model.setFile(path, nullptr);
    auto* table = pane.findChild<QTableView*>();
    ASSERT_TRUE(table);
    const QFontMetrics metrics(table->font());
    // The test allows for a focus-frame margin plus one point on each side of the cell text. The
    // space a label really has is therefore the column width less twice that.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    ASSERT_GT(model.rowCount(), 4);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString label = model.index(row, 0).data().toString();
        // elidedText returns a label that fits unchanged, so any label that had to be shortened
        // would differ here and fail.
        EXPECT_EQ(metrics.elidedText(label, Qt::ElideMiddle, table->columnWidth(0) - margins), label);
    }
    EXPECT_EQ(model.index(4, 0).data().toString(), u"Additional Info"_s);
}

TEST_F(InfoPaneTest, APictureIsDecodedForTheLatestPathOnly)
{
    const QString picture = folder.path() + u"/red.png"_s;
    QImage red(400, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    FilePreviewView view;
    view.resize(120, 110);
    int arrived = 0;
    QEventLoop loop;
    // Counts every arrival. A second arrival would mean the replaced, undecodable path also
    // produced a thumbnail.
    QObject::connect(&view, &FilePreviewView::thumbnailArrived, &loop, [&] {
        ++arrived;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a guard only; the arrival ends the wait
    view.setPath(path); // not decodable: replaced at once
    view.setPath(picture);
    loop.exec();
    EXPECT_TRUE(view.hasThumbnail());
    // Exactly one arrival shows that only the latest path was decoded.
    EXPECT_EQ(arrived, 1);
    // An empty path is expected to drop the thumbnail at once, with no event loop needed.
    view.setPath(QString());
    EXPECT_FALSE(view.hasThumbnail());
}

} // namespace
} // namespace corvantis
