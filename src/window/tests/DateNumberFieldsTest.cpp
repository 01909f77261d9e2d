// The number fields of the date panel reach their step as typed: the step's row, the preview and, after
// Return, the disk. A number past the field's range is refused on the digit that passes it, and the
// field and the step keep agreeing; an emptied field, once left, shows the number the step goes on with.
#include "dates/DateOptions.h"
#include "toolkit/CommonUIElements.h"
#include "window/tests/WindowWithSteps.h"

#include <QDateTime>

#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Types the text over the field's whole text, as a person does after clicking into it.
void typeOver(IntegerTextField* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

qint64 parameter(const Action& step, const QString& key)
{
    return step.parameterList().value(key).toLongLong();
}

TEST(DateNumberFields, AtPositionReachesTheStepTheRowThePreviewAndTheDisk)
{
    WindowWithSteps window;
    QWidget* panel = window.open(u"position"_s, {u"abcdef.txt"_s},
                                 stepList({stepEntry(u"Add date at position"_s)}));
    ASSERT_NE(panel, nullptr);
    const QStringList atFront = window.previewRows();
    ASSERT_EQ(atFront.size(), 1);
    ASSERT_TRUE(atFront.first().endsWith(u"abcdef.txt"_s)) << atFront.first().toStdString();
    const QString date = atFront.first().chopped(u"abcdef.txt"_s.size());
    ASSERT_FALSE(date.isEmpty());

    IntegerTextField* field = nullptr;
    for (auto* candidate : panel->findChildren<IntegerTextField*>())
        if (candidate->isVisible())
            field = candidate;
    ASSERT_NE(field, nullptr);

    // 256 is the largest position: the third digit of "300" is refused.
    typeOver(field, u"300"_s);
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(field->text(), u"30"_s);
    EXPECT_EQ(parameter(window.selectedStep(), u"position"_s), 30);
    EXPECT_TRUE(window.stepRowText(0).contains(u"position 30"_s)) << window.stepRowText(0).toStdString();
    EXPECT_EQ(window.previewRows(), QStringList{u"abcdef.txt"_s}) << "a name shorter than the position";

    typeOver(field, u"3"_s);
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(parameter(window.selectedStep(), u"position"_s), 3);
    EXPECT_TRUE(window.stepRowText(0).contains(u"position 3"_s)) << window.stepRowText(0).toStdString();
    const QStringList shown = window.previewRows();
    ASSERT_EQ(shown, QStringList{u"abc"_s + date + u"def.txt"_s});

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(window.waitForRename({u"abcdef.txt"_s}));
    EXPECT_EQ(window.namesOnDisk(), shown);
}

TEST(DateNumberFields, TheCustomHoursToAddReachTheStepThePreviewAndTheDisk)
{
    WindowWithSteps window;
    const QVariantMap custom{
        {u"panelOption"_s, qint64(int(DatePanelMainSelectionEnum::advanced))},
        {u"advanced.whichDate"_s, qint64(int(WhichDateEnum::fileModification))},
        {u"advanced.timeZoneAdjustmentMode"_s, qint64(int(TimeZoneAdjustmentChoiceEnum::addHours))},
    };
    window.tree.folder(u"hours"_s);
    window.tree.file(u"hours/clip.mov"_s);
    window.tree.setModificationDate(u"hours/clip.mov"_s, QDateTime(QDate(2020, 7, 4), QTime(10, 30)));
    QWidget* panel = window.open(u"hours"_s, {u"clip.mov"_s}, stepList({stepEntry(u"Rename to date"_s, custom)}));
    ASSERT_NE(panel, nullptr);
    auto* hours = panel->findChild<IntegerTextField*>(u"timeZoneNumberField"_s);
    ASSERT_NE(hours, nullptr);
    ASSERT_TRUE(hours->isVisible());
    // The second line of the pattern shows the hour, the minutes and the seconds.
    const auto showsTime = [&](const QString& time) {
        const QStringList rows = window.previewRows();
        return rows.size() == 1 && rows.first().contains(time);
    };
    ASSERT_TRUE(showsTime(u"11-30-00"_s)) << window.previewRows().join(u',').toStdString();

    typeOver(hours, u"5"_s);
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(parameter(window.selectedStep(), u"advanced.timeZoneAdjustmentNumber"_s), 5);
    EXPECT_TRUE(showsTime(u"15-30-00"_s)) << window.previewRows().join(u',').toStdString();

    // 23 is the most: the "0" of "30" is refused and 3 stays, in the field and in the step.
    typeOver(hours, u"30"_s);
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(hours->text(), u"3"_s);
    EXPECT_EQ(parameter(window.selectedStep(), u"advanced.timeZoneAdjustmentNumber"_s), 3);
    EXPECT_TRUE(showsTime(u"13-30-00"_s)) << window.previewRows().join(u',').toStdString();

    const QStringList shown = window.previewRows();
    QTest::keyClick(hours, Qt::Key_Return);
    ASSERT_TRUE(window.waitForRename({u"clip.mov"_s}));
    EXPECT_EQ(window.namesOnDisk(), shown);
}

// A field emptied and left shows the number its step goes on with, as the preview does: by Tab, and by
// a click into another field.
TEST(DateNumberFields, AnEmptiedFieldShowsTheNumberItsStepGoesOnWith)
{
    struct Case {
        const char* label;
        QString step;
        QVariantMap parameters;
        QString field;
        QString key;
        qint64 number;
    };
    const std::vector<Case> cases{
        {"at position", u"Add date at position"_s, {{u"position"_s, qint64(3)}}, QString(), u"position"_s, 3},
        {"hours",
         u"Rename to date"_s,
         {{u"panelOption"_s, qint64(int(DatePanelMainSelectionEnum::advanced))},
          {u"advanced.timeZoneAdjustmentMode"_s, qint64(int(TimeZoneAdjustmentChoiceEnum::addHours))},
          {u"advanced.timeZoneAdjustmentNumber"_s, qint64(5)}},
         u"timeZoneNumberField"_s,
         u"advanced.timeZoneAdjustmentNumber"_s,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WindowWithSteps window;
        QWidget* panel =
            window.open(u"emptied"_s, {u"abcdef.txt"_s}, stepList({stepEntry(c.step, c.parameters)}));
        ASSERT_NE(panel, nullptr);
        IntegerTextField* field = nullptr;
        for (auto* candidate : panel->findChildren<IntegerTextField*>())
            if (candidate->isVisible() && (c.field.isEmpty() || candidate->objectName() == c.field))
                field = candidate;
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->text(), QString::number(c.number));
        const QStringList shown = window.previewRows();

        for (const bool byTab : {true, false}) {
            typeOver(field, QString());
            QTest::keyClick(field, Qt::Key_Backspace);
            ASSERT_TRUE(field->hasFocus());
            ASSERT_EQ(field->text(), QString());
            if (byTab) {
                QTest::keyClick(field, Qt::Key_Tab);
            } else {
                // The step's own row in the step list.
                ActionTableView& table = *window.window().actionTable;
                QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                                  table.visualRect(table.model()->index(0, 0)).center());
            }
            EXPECT_FALSE(field->hasFocus());
            EXPECT_EQ(field->text(), QString::number(c.number));
            ASSERT_TRUE(window.settle());
            EXPECT_EQ(parameter(window.selectedStep(), c.key), c.number);
            EXPECT_EQ(window.previewRows(), shown);
        }
    }
}

} // namespace
} // namespace corvantis::test
