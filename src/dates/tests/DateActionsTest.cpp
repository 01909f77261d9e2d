/*
 * Runs the date actions end to end through executeWithInputContext. Each test builds an action
 * from its defaults with today's date as the source, gives it a name and a CVTSFileManager fixed
 * at a chosen moment, and checks the new name, the problem text, the change-script marks and the
 * user description. The fixture sets the host zone to UTC before each test, so instants built by
 * utc() read back as the same wall clock. insertStringAtPosition and insertStringAtOccurrence are
 * checked table by table before the actions that use them are run. One test hooks statx to give a
 * real file a chosen birth time, then removes the hook.
 */
#include "core/CVTSFileManager.h"
#include "dates/DateOptions.h"
#include "dates/InsertDateNextToExistingTextAction.h"
#include "dates/ModernAddDateToEndAction.h"
#include "dates/ModernAddDateToFrontAction.h"
#include "shootingdate/HostTimeZone.h"
#include "support/TempTree.h"

#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Builds an instant in UTC; with the host zone set to UTC, the date actions split it back into
// exactly these fields. Seconds default to 0.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// One mark of a change script: a Range entry starting at `location` with `length` UTF-16 units.
// The tests expect it to cover the inserted date only, not any space added next to it.
ChangeScriptEntry range(qint64 location, qint64 length)
{
    return {ChangeScriptEntry::Kind::Range, location, length};
}

// Today's date as the source: a file manager made with a fixed "now" gives every pane a known date.
const QVariantMap kToday{{u"mode"_s, rawValue(WhichDateEnum::today)},
                         {u"advanced.whichDate"_s, rawValue(WhichDateEnum::today)},
                         {u"nightMode.whichDate"_s, rawValue(WhichDateEnum::today)}};

class DateActionsTest : public ::testing::Test {
protected:
    // Each test starts in UTC because SetUp runs again before every test. A test that switches to
    // another zone, as the Night Mode test does, cannot pass that zone on to the next one.
    void SetUp() override { HostTimeZone::setOverrideForTesting(u"UTC"_s); }
    void TearDown() override { HostTimeZone::setOverrideForTesting({}); }

    // An action with its defaults, the date source "today", and `parameters` laid over them.
    template <typename A> static std::unique_ptr<A> make(const QVariantMap& parameters = {})
    {
        auto action = createAction<A>();
        // Order matters: the defaults come first, then kToday, then the caller's map. Later
        // inserts replace earlier keys, so a test can override "mode" and keep the panes' own
        // "today" sources. setParameterList always receives a complete list.
        QVariantMap all = action->defaultParameters();
        all.insert(kToday);
        all.insert(parameters);
        action->setParameterList(all);
        return action;
    }

    static OutputContext run(Action& action, const QString& name, const QDateTime& now,
                             const QString& path = QString(), bool withFileManager = true)
    {
        // The file manager lives only for this call. input.fileManager points at it during
        // executeWithInputContext and must not be used after run returns.
        const CVTSFileManager files(now);
        InputContext input;
        // An empty path becomes "/photos/<name>". No file exists there, so only sources that need
        // no file, such as today, give a date.
        input.inputPath = path.isEmpty() ? u"/photos/"_s + name : path;
        input.currentName = name;
        // withFileManager false leaves the input with no file manager. This is the first "no date"
        // case in WithoutADateTheNameStays.
        input.fileManager = withFileManager ? &files : nullptr;
        OutputContext output;
        action.executeWithInputContext(input, output);
        return output;
    }
};

// The Simple pane's shapes, as its labels name them, for every date and time pattern.
TEST_F(DateActionsTest, EverySimplePatternWritesTheShapeItsLabelNames)
{
    auto action = make<ModernDateAction>();
    const QDateTime afternoon = utc(2007, 3, 5, 17, 6, 7);
    // The loop starts at 1, so pattern index 0 is not checked here. Each label is turned into the
    // expected text by swapping its tokens for the fields of 2007-03-05 17:06:07.
    for (int date = 1; date < kDatePatternCount; ++date) {
        const auto pattern = static_cast<DatePatternEnum>(date);
        SCOPED_TRACE(label(pattern).toStdString());
        action->datePatternIndex->setValue(pattern);
        action->timePatternIndex->setValue(TimePatternEnum::doNotIncludeTime);
        QString expected = label(pattern);
        // "YYYY" must be replaced before "YY". Otherwise "YYYY" would first become "0707" and the
        // year would never read 2007.
        expected.replace(u"YYYY"_s, u"2007"_s).replace(u"YY"_s, u"07"_s).replace(u"MM"_s, u"03"_s);
        expected.replace(u"DD"_s, u"05"_s);
        EXPECT_EQ(run(*action, u"x"_s, afternoon).newName, expected);
    }
    for (int time = 1; time < kTimePatternCount; ++time) {
        const auto pattern = static_cast<TimePatternEnum>(time);
        SCOPED_TRACE(label(pattern).toStdString());
        action->datePatternIndex->setValue(DatePatternEnum::doNotIncludeDate);
        action->timePatternIndex->setValue(pattern);
        QString expected = label(pattern);
        // A label ending in " (am/pm)" is a 12-hour pattern. 17:06:07 then gives hour "05" and
        // suffix " PM", upper case because uppercaseAmPm defaults to true. In time labels "MM"
        // stands for minutes, hence "06".
        const bool twelve = expected.endsWith(u" (am/pm)"_s);
        expected.replace(u" (am/pm)"_s, u" PM"_s).replace(u" (24 hour clock)"_s, QString());
        expected.replace(u"HH"_s, twelve ? u"05"_s : u"17"_s)
            .replace(u"MM"_s, u"06"_s)
            .replace(u"SS"_s, u"07"_s);
        EXPECT_EQ(run(*action, u"x"_s, afternoon).newName, expected);
    }
}

TEST_F(DateActionsTest, SimplePaneDefaultsSeparatorsAndLetterCase)
{
    auto action = make<ModernDateAction>();
    // The defaults give MM/DD, a space, then "HH MM am/pm". At 00:15 the 12-hour clock reads 12,
    // which gives "06/01 12 15 AM".
    EXPECT_EQ(run(*action, u"photo.jpg"_s, utc(2021, 6, 1, 0, 15)).newName, u"06/01 12 15 AM"_s);
    EXPECT_EQ(action->userDescription2(), u"Rename to the current date in the format 'MM/DD HH MM am/pm'."_s);

    action->uppercaseAmPm->setValue(false);
    // Lower-case am/pm with the time first and "_" between: 13:15 on 06/01 gives "01 15 pm_06/01".
    action->separatorMode->setValue(DateFormatSeparatorModeEnum::Time_underscore_Date);
    EXPECT_EQ(run(*action, u"photo.jpg"_s, utc(2021, 6, 1, 13, 15)).newName, u"01 15 pm_06/01"_s);

    // Neither pattern leaves the fragment empty, but never the whole name.
    action->datePatternIndex->setValue(DatePatternEnum::doNotIncludeDate);
    action->timePatternIndex->setValue(TimePatternEnum::doNotIncludeTime);
    // Both patterns are off and the whole name is the fragment, so the output would be empty. The
    // name stays and a problem text is set.
    OutputContext output = run(*action, u"photo.jpg"_s, utc(2021, 6, 1, 13, 15));
    EXPECT_EQ(output.newName, u"photo.jpg"_s);
    EXPECT_FALSE(output.problem.isEmpty());
    // With fragment mode 1 the result ".jpg" shows the extension was outside the fragment.
    // Emptying only the base leaves a name, so no problem is reported.
    action->setFragmentSelectionMode(1);
    output = run(*action, u"photo.jpg"_s, utc(2021, 6, 1, 13, 15));
    EXPECT_EQ(output.newName, u".jpg"_s);
    EXPECT_TRUE(output.problem.isEmpty());
}

TEST_F(DateActionsTest, CustomPaneShiftsHoursForChosenExtensions)
{
    const QVariantMap custom{
        {u"panelOption"_s, rawValue(DatePanelMainSelectionEnum::advanced)},
        {u"advanced.timeZoneAdjustmentMode"_s, rawValue(TimeZoneAdjustmentChoiceEnum::addHours)},
        {u"advanced.timeZoneAdjustmentNumber"_s, qint64(3)},
        {u"advanced.timeZoneFileExtensionMode"_s,
         rawValue(TimeZoneAdjustmentFileExtensionMode::specificFileExtensions)},
        {u"advanced.timeZoneFileExtensions"_s, u".MP4, mov"_s}};
    auto action = make<ModernDateAction>(custom);
    const QDateTime evening = utc(2023, 12, 25, 22, 30, 5);
    // The list ".MP4, mov" matches the extension in any case and with or without a dot. 22:30:05
    // plus 3 hours crosses midnight: 01:30:05 on the 26th. The ".jpg" file is not shifted.
    // Subtracting instead gives 19:30:05 on the 25th.
    EXPECT_EQ(run(*action, u"clip.mp4"_s, evening).newName, u"26/12/2023 01-30-05"_s);
    EXPECT_EQ(run(*action, u"clip.MOV"_s, evening).newName, u"26/12/2023 01-30-05"_s);
    EXPECT_EQ(run(*action, u"photo.jpg"_s, evening).newName, u"25/12/2023 22-30-05"_s);
    action->advanced->timeZoneAdjustmentMode->setValue(TimeZoneAdjustmentChoiceEnum::subtractHours);
    EXPECT_EQ(run(*action, u"clip.mp4"_s, evening).newName, u"25/12/2023 19-30-05"_s);
    // A damaged hour count shifts by a bounded amount instead of overflowing.
    action->advanced->timeZoneAdjustmentNumber->setValue(std::numeric_limits<qint64>::max());
    // Only checks that some text is still written; the size of the bounded shift is not pinned
    // here.
    EXPECT_FALSE(run(*action, u"clip.mp4"_s, evening).newName.isEmpty());
    EXPECT_EQ(action->userDescription2(),
              u"Rename to the current date in the format 'DD/MM/YYYY hh-mm-ss'."_s);
}

TEST_F(DateActionsTest, NightModeCountsTheSmallHoursForThePreviousDay)
{
    // Set after SetUp, so it holds for this test only. The dates are split by Berlin wall clock.
    HostTimeZone::setOverrideForTesting(u"Europe/Berlin"_s);
    auto action =
        make<ModernDateAction>({{u"panelOption"_s, rawValue(DatePanelMainSelectionEnum::nightMode)}});
    const struct {
        WhenDoesDayEnd end;
        QDateTime local; // wall clock in Berlin
        const char* name;
    } cases[] = {
        {WhenDoesDayEnd::AM6, QDateTime(QDate(2023, 12, 26), QTime(5, 59)), "25/12/2023 "},
        {WhenDoesDayEnd::AM6, QDateTime(QDate(2023, 12, 26), QTime(6, 0)), "26/12/2023 "},
        {WhenDoesDayEnd::AM1, QDateTime(QDate(2023, 12, 26), QTime(0, 59)), "25/12/2023 "},
        {WhenDoesDayEnd::AM1, QDateTime(QDate(2023, 12, 26), QTime(1, 0)), "26/12/2023 "},
        // The night the clocks go forward: one day back keeps the time of day.
        {WhenDoesDayEnd::AM7, QDateTime(QDate(2023, 3, 26), QTime(4, 30)), "25/03/2023 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        action->nightMode->whenDoesDayEnd->setValue(c.end);
        // Rebuilds the instant from the case's date and time in the Berlin zone. The moment given
        // to the file manager is that Berlin wall-clock time, whatever the host zone is.
        const QDateTime instant(c.local.date(), c.local.time(), QTimeZone("Europe/Berlin"));
        // The Night Mode pane writes only its date line. The separator after it stays as the
        // pattern's end, hence the trailing space. A time earlier than the chosen end hour gives
        // the previous date: 05:59 with a 6 AM end is still the 25th.
        EXPECT_EQ(run(*action, u"x"_s, instant).newName, QString::fromLatin1(c.name));
    }
}

TEST_F(DateActionsTest, WithoutADateTheNameStays)
{
    auto action = make<ModernDateAction>();
    EXPECT_EQ(run(*action, u"keep.jpg"_s, utc(2021, 6, 1, 0, 0), {}, false).newName, u"keep.jpg"_s);
    // No file record for the shooting date.
    action->mode->setValue(WhichDateEnum::contentCreation);
    // The fixed-time file manager has no file record for "/photos/keep.jpg", so there is no
    // content-creation date.
    EXPECT_EQ(run(*action, u"keep.jpg"_s, utc(2021, 6, 1, 0, 0)).newName, u"keep.jpg"_s);
    // A month token with eleven names.
    action->panelOption->setValue(DatePanelMainSelectionEnum::advanced);
    action->advanced->whichDate->setValue(WhichDateEnum::today);
    action->advanced->monthNames->setValue(u"a,b,c,d,e,f,g,h,i,j,k"_s);
    // The Custom pane's own source is today, so a date exists. The eleven-name month list makes
    // formatting give no text, and the name stays.
    EXPECT_EQ(run(*action, u"keep.jpg"_s, utc(2021, 6, 1, 0, 0)).newName, u"keep.jpg"_s);
    // A file that is not there has no modification date.
    action->panelOption->setValue(DatePanelMainSelectionEnum::simple);
    action->mode->setValue(WhichDateEnum::fileModification);
    EXPECT_EQ(run(*action, u"keep.jpg"_s, utc(2021, 6, 1, 0, 0), u"/no/such/keep.jpg"_s).newName,
              u"keep.jpg"_s);
}

TEST_F(DateActionsTest, ModificationAndCreationDatesOfRealFiles)
{
    test::TempTree tree;
    const QString path = tree.file(u"photo.jpg"_s, 10);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A modification time of 2019-04-07 08:09:10 UTC. The run's "now" is set to 2021, so the
    // expected name can only come from the file.
    ASSERT_TRUE(file.setFileTime(utc(2019, 4, 7, 8, 9, 10), QFileDevice::FileModificationTime));
    file.close();
    auto action = make<ModernDateAction>({{u"mode"_s, rawValue(WhichDateEnum::fileModification)},
                                          {u"datePatternIndex"_s, rawValue(DatePatternEnum::YYYYMMDD)},
                                          {u"timePatternIndex"_s, rawValue(TimePatternEnum::HHMMSS_24h)}});
    // YYYYMMDD, the default space, then 24-hour HHMMSS.
    EXPECT_EQ(run(*action, u"photo.jpg"_s, utc(2021, 1, 1, 0, 0), path).newName, u"20190407 080910"_s);

    // A birth time of 1904-01-01 is an unset date.
    CVTSFileManager::setStatxCallForTesting(
        [](int dirfd, const char* name, int flags, unsigned int mask, struct ::statx* buffer) {
            // Calls the real statx first, then marks the birth time as present and overwrites it.
            // The creation source then finds the file-system null date rather than a missing
            // field, so the kept name tests that null-date check.
            const int result = ::statx(dirfd, name, flags, mask, buffer);
            buffer->stx_mask |= STATX_BTIME;
            buffer->stx_btime.tv_sec = -2082844800;
            buffer->stx_btime.tv_nsec = 0;
            return result;
        });
    action->mode->setValue(WhichDateEnum::fileCreation);
    const QString name = run(*action, u"photo.jpg"_s, utc(2021, 1, 1, 0, 0), path).newName;
    // Removed before the check so later tests use the plain statx. The name was already captured.
    CVTSFileManager::setStatxCallForTesting(nullptr);
    EXPECT_EQ(name, u"photo.jpg"_s);
}

TEST_F(DateActionsTest, AddDateToFrontAndToEnd)
{
    const QVariantMap isoDate{{u"datePatternIndex"_s, rawValue(DatePatternEnum::YYYY_minus_MM_minus_DD)},
                              {u"timePatternIndex"_s, rawValue(TimePatternEnum::doNotIncludeTime)}};
    const QDateTime day = utc(2021, 6, 1, 12, 0);
    auto front = make<ModernAddDateToFrontAction>(isoDate);
    auto end = make<ModernAddDateToEndAction>(isoDate);

    OutputContext output = run(*front, u"IMG_0001"_s, day);
    // The trailing space follows the date, so the mark covers units 0 to 9 only.
    EXPECT_EQ(output.newName, u"2021-06-01 IMG_0001"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(0, 10)});
    output = run(*end, u"IMG_0001"_s, day);
    EXPECT_EQ(output.newName, u"IMG_0001 2021-06-01"_s);
    // "IMG_0001" is 8 units, and the leading space puts the date at 9. With the space off, the
    // date starts at 8.
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(9, 10)});

    front->trailingSpace->setValue(0);
    end->addLeadingSpace->setValue(0);
    EXPECT_EQ(run(*front, u"IMG_0001"_s, day).newName, u"2021-06-01IMG_0001"_s);
    output = run(*end, u"IMG_0001"_s, day);
    EXPECT_EQ(output.newName, u"IMG_00012021-06-01"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(8, 10)});

    // Ranges count UTF-16 units; the marks move with the fragment to the whole name.
    end->addLeadingSpace->setValue(1);
    end->setFragmentSelectionMode(1);
    // With fragment mode 1 the date goes after "\U0001F600x" and before ".jpg". The emoji is two
    // UTF-16 units, so "\U0001F600x " is 4 units and the mark, counted in the whole name, starts
    // at 4.
    output = run(*end, u"\U0001F600x.jpg"_s, day);
    EXPECT_EQ(output.newName, u"\U0001F600x 2021-06-01.jpg"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(4, 10)});

    // The space belongs to the Simple pane only; a list without the key turns it off.
    front->panelOption->setValue(DatePanelMainSelectionEnum::advanced);
    front->trailingSpace->setValue(1);
    // The Custom pane ignores trailingSpace: its default pattern "01/06/2021 12-00-00" is joined
    // to "IMG" directly.
    EXPECT_EQ(run(*front, u"IMG"_s, day).newName, u"01/06/2021 12-00-00IMG"_s);
    end->setParameterList({});
    // An empty list sets addLeadingSpace to 0: a missing key means no space, not the previous
    // value.
    EXPECT_EQ(end->addLeadingSpace->value(), 0);

    // No date: no change and no mark.
    front->advanced->whichDate->setValue(WhichDateEnum::contentCreation);
    output = run(*front, u"IMG"_s, day);
    EXPECT_EQ(output.newName, u"IMG"_s);
    EXPECT_TRUE(output.resultNameChangeScript.empty());
}

TEST_F(DateActionsTest, InsertAtPosition)
{
    // fromStart and fromEnd choose which end the position counts from. Position 2 from the end of
    // "abcdef" is index 4.
    const auto F = WhichEndEnum::fromStart;
    const auto E = WhichEndEnum::fromEnd;
    const struct {
        const char16_t* name;
        qint64 position;
        WhichEndEnum end;
        std::optional<DateInsertion> result;
    } cases[] = {
        {u"abcdef", 2, F, DateInsertion{u"ab2021cdef"_s, 2, 4}},
        {u"abcdef", 2, E, DateInsertion{u"abcd2021ef"_s, 4, 4}},
        {u"abcdef", 0, F, DateInsertion{u"2021abcdef"_s, 0, 4}},
        {u"abcdef", 0, E, DateInsertion{u"abcdef2021"_s, 6, 4}},
        {u"abcdef", 6, F, DateInsertion{u"abcdef2021"_s, 6, 4}},
        {u"abcdef", 6, E, DateInsertion{u"2021abcdef"_s, 0, 4}},
        {u"abcdef", 7, F, std::nullopt},
        {u"abcdef", -1, F, std::nullopt},
        {u"\U0001F600bc", 1, F, DateInsertion{u"\U0001F6002021bc"_s, 2, 4}},
        {u"e\u0301e\u0301", 1, E, DateInsertion{u"e\u03012021e\u0301"_s, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(insertStringAtPosition(u"2021"_s, c.position, c.end, QString::fromUtf16(c.name)), c.result);
    }

    auto action =
        make<InsertDateAtPositionAction>({{u"position"_s, qint64(2)},
                                          {u"mode2"_s, rawValue(WhichEndEnum::fromEnd)},
                                          {u"datePatternIndex"_s, rawValue(DatePatternEnum::YYYYMMDD)},
                                          {u"timePatternIndex"_s, qint64(0)}});
    OutputContext output = run(*action, u"abcdef"_s, utc(2021, 6, 1, 0, 0));
    // Position 2 from the end of "abcdef" puts the 8-unit date at 4.
    EXPECT_EQ(output.newName, u"abcd20210601ef"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(4, 8)});
    EXPECT_EQ(action->userDescription2(),
              u"Insert the current date at position 2 from the end in the format 'YYYYMMDD'."_s);
    // Position 9 is past the 6 characters, so nothing is inserted and no mark is left.
    action->position->setValue(9);
    output = run(*action, u"abcdef"_s, utc(2021, 6, 1, 0, 0));
    EXPECT_EQ(output.newName, u"abcdef"_s);
    EXPECT_TRUE(output.resultNameChangeScript.empty());
}

TEST_F(DateActionsTest, InsertNextToExistingText)
{
    using O = OccurenceEnum;
    // For these insertions fromStart means before the found text and fromEnd means after it.
    const auto before = WhichEndEnum::fromStart;
    const auto after = WhichEndEnum::fromEnd;
    const struct {
        const char* name;
        const char* search;
        O occurrence;
        bool ignoreCase;
        WhichEndEnum side;
        std::optional<DateInsertion> result;
    } cases[] = {
        {"Trip-Paris-Trip", "Trip", O::firstOccurence, false, after,
         DateInsertion{u"Trip2021-Paris-Trip"_s, 4, 4}},
        {"Trip-Paris-Trip", "Trip", O::firstOccurence, false, before,
         DateInsertion{u"2021Trip-Paris-Trip"_s, 0, 4}},
        {"Trip-Paris-Trip", "Trip", O::lastOccurence, false, after,
         DateInsertion{u"Trip-Paris-Trip2021"_s, 15, 4}},
        {"Trip-Paris-Trip", "Trip", O::lastOccurence, false, before,
         DateInsertion{u"Trip-Paris-2021Trip"_s, 11, 4}},
        {"Trip-Paris-Trip", "trip", O::firstOccurence, true, after,
         DateInsertion{u"Trip2021-Paris-Trip"_s, 4, 4}},
        {"Trip-Paris-Trip", "trip", O::firstOccurence, false, after, std::nullopt},
        {"aaaaa", "aa", O::secondOccurence, false, after, DateInsertion{u"aaaa2021a"_s, 4, 4}},
        {"a-b", "-", O::thirdOccurence, false, after, std::nullopt},
        {"1-2-3-4-5-6-7", "-", O::sixthToLastOccurence, false, before,
         DateInsertion{u"12021-2-3-4-5-6-7"_s, 1, 4}},
        {"abc", "", O::firstOccurence, false, after, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.search);
        EXPECT_EQ(insertStringAtOccurrence(u"2021"_s, QString::fromLatin1(c.search), c.occurrence,
                                           c.ignoreCase, QString::fromLatin1(c.name), c.side),
                  c.result);
    }
    // A date outside the basic plane reports its UTF-16 length.
    EXPECT_EQ(insertStringAtOccurrence(u"\U0001F4C5"_s, u"-"_s, O::firstOccurence, false, u"a-b"_s, after),
              (DateInsertion{u"a-\U0001F4C5b"_s, 2, 2}));

    auto action =
        make<InsertDateAfterExistingTextAction>({{u"searchTerm"_s, u"trip"_s},
                                                 {u"mode2"_s, rawValue(O::lastOccurence)},
                                                 {u"datePatternIndex"_s, rawValue(DatePatternEnum::YYMMDD)},
                                                 {u"timePatternIndex"_s, qint64(0)}});
    // The lowercase term "trip" finds "Trip", so the parameters used here make the action ignore
    // case. The last "Trip" ends at 15, and the YYMMDD date takes 6 units.
    OutputContext output = run(*action, u"Trip-Paris-Trip"_s, utc(2021, 6, 1, 0, 0));
    EXPECT_EQ(output.newName, u"Trip-Paris-Trip210601"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(15, 6)});
    EXPECT_EQ(action->userDescription2(),
              u"Insert the current date after the last occurrence of 'trip' in the format 'YYMMDD'."_s);
    auto inFront = make<InsertDateInFrontOfExistingTextAction>({{u"searchTerm"_s, u"Paris"_s}});
    EXPECT_EQ(inFront->actionName(), u"Add date in front of existing text"_s);
    // With only a search term set, the Simple defaults apply. The date "06/01 12 00 AM" goes
    // directly in front of "Paris" with no space added.
    EXPECT_EQ(run(*inFront, u"Trip-Paris-Trip"_s, utc(2021, 6, 1, 0, 0)).newName,
              u"Trip-06/01 12 00 AMParis-Trip"_s);
}

} // namespace
} // namespace corvantis
