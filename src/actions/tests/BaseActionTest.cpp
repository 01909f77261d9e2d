/*
 * Tests BaseAction, the shared base of the classic actions. It covers how the base cuts a name
 * into the fragment the subclass sees under each fragment selection mode, the source and result
 * change scripts and exclusion ranges it records, Unicode composition before and after the action,
 * and the facts it reports about the new name. It also covers how parameters are merged,
 * converted, read and observed. UpperCaseProbe marks its whole fragment in both scripts and counts
 * calls and preparations; IdentityProbe returns its fragment unchanged. Most cases go through
 * runAction; the store case passes a file record so the ranges are written into it.
 */
#include "actions/classic/BaseAction.h"

#include "ActionsTestSupport.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "store/StoreSchema.h"
#include "store/tests/StoreTestSupport.h"
#include "support/LogCapture.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Upper-cases its fragment and marks it, and remembers what it was given.
class UpperCaseProbe : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override { return u"Probe"_s; }
    // Adds one text parameter and one integer parameter to the base defaults, so the typed
    // empty-value rules can be checked on both kinds.
    [[nodiscard]] QVariantMap defaultParameters() const override
    {
        QVariantMap parameters = BaseAction::defaultParameters();
        parameters.insert(u"searchTerm"_s, QString());
        parameters.insert(u"count"_s, qint64(0));
        return parameters;
    }
    QString processName(const QString& fragment, const QString&, InputContext&,
                        OutputContext& output) override
    {
        ++calls;
        seen = fragment;
        // Marks the whole fragment in both scripts with offsets relative to the fragment; the
        // expected ranges show the base shifting them to positions in the full name.
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, fragment.size(), output);
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, fragment.size(), output);
        return fragment.toUpper();
    }
    int prepared = 0;
    int calls = 0;
    QString seen;

protected:
    void prepareParameters() override
    {
        BaseAction::prepareParameters();
        // Counts how often the base reads parameters into typed fields.
        ++prepared;
    }
};

// Returns its fragment unchanged, so the name counts as unchanged.
class IdentityProbe : public UpperCaseProbe {
public:
    // Adds no ranges and does not bump calls, so an unchanged name yields only the exclusion
    // entry.
    QString processName(const QString& fragment, const QString&, InputContext&, OutputContext&) override
    {
        seen = fragment;
        return fragment;
    }
};

class BaseActionTest : public ActionsTest {};

TEST_F(BaseActionTest, CutsTheNameByFragmentSelectionAndShiftsTheMarks)
{
    // Each case gives the name, the stored mode, the fragment the probe must see, the new name and
    // both expected scripts.
    struct Case {
        const char16_t* name;
        int mode;
        const char16_t* fragment; // null: the action is not called
        const char16_t* newName;
        ChangeScript source;
        ChangeScript result;
    };
    // Mode 0 is the whole name with exclusion 0,0. Mode 1 is the part before the last dot:
    // archive.tar is 11 units, so the range is 0,11 and the kept .gz becomes exclusion 11,3. Mode
    // 2 is the part after the last dot, excluding the first 12 units, and mode 3 includes the dot.
    // For README in mode 1 the result script shows exclusion 0,0 because upper-casing leaves
    // README unchanged.
    const Case cases[] = {
        {u"archive.tar.gz",
         0,
         u"archive.tar.gz",
         u"ARCHIVE.TAR.GZ",
         {range(0, 14), exclusion(0, 0)},
         {range(0, 14), exclusion(0, 0)}},
        {u"archive.tar.gz",
         1,
         u"archive.tar",
         u"ARCHIVE.TAR.gz",
         {range(0, 11), exclusion(11, 3)},
         {range(0, 11), exclusion(11, 3)}},
        {u"archive.tar.gz",
         2,
         u"gz",
         u"archive.tar.GZ",
         {range(12, 2), exclusion(0, 12)},
         {range(12, 2), exclusion(0, 12)}},
        {u"archive.tar.gz",
         3,
         u".gz",
         u"archive.tar.GZ",
         {range(11, 3), exclusion(0, 11)},
         {range(11, 3), exclusion(0, 11)}},
        {u".profile",
         0,
         u".profile",
         u".PROFILE",
         {range(0, 8), exclusion(0, 0)},
         {range(0, 8), exclusion(0, 0)}},
        // The last "." is the first character: an empty fragment, the whole name kept after it.
        {u".profile", 1, u"", u".profile", {range(0, 0), exclusion(0, 8)}, {range(0, 0), exclusion(0, 0)}},
        {u".profile",
         2,
         u"profile",
         u".PROFILE",
         {range(1, 7), exclusion(0, 1)},
         {range(1, 7), exclusion(0, 1)}},
        // Nothing before the ".": no exclusion range.
        {u".profile", 3, u".profile", u".PROFILE", {range(0, 8)}, {range(0, 8)}},
        {u"README", 0, u"README", u"README", {range(0, 6), exclusion(0, 0)}, {range(0, 6), exclusion(0, 0)}},
        {u"README", 1, u"README", u"README", {range(0, 6), exclusion(6, 0)}, {range(0, 6), exclusion(0, 0)}},
        {u"README", 2, nullptr, u"README", {}, {}},
        {u"README", 3, nullptr, u"README", {}, {}},
        // A stored mode outside 0 to 3 works like the default.
        {u"a.txt", 9, u"a", u"A.txt", {range(0, 1), exclusion(1, 4)}, {range(0, 1), exclusion(1, 4)}},
    };
    // A new probe for each case keeps calls and seen from leaking between cases.
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString() + " mode " + std::to_string(c.mode));
        auto action = createAction<UpperCaseProbe>();
        action->setFragmentSelectionMode(c.mode);
        const OutputContext output = runAction(*action, name);
        // Modes that need an extension skip the action entirely when the name has no dot.
        EXPECT_EQ(action->calls, c.fragment ? 1 : 0);
        if (c.fragment) {
            EXPECT_EQ(action->seen, QString::fromUtf16(c.fragment));
        }
        EXPECT_EQ(output.newName, QString::fromUtf16(c.newName));
        EXPECT_EQ(output.sourceNameChangeScript, c.source);
        EXPECT_EQ(output.resultNameChangeScript, c.result);
    }
}

// With a file record in the input, the base writes the original and final exclusion ranges into
// the record and resets the distinguisher range to zero.
TEST_F(BaseActionTest, WritesTheExclusionRangesAndClearsTheDistinguisherOnTheRecord)
{
    StoreFixture store;
    ASSERT_TRUE(store.stack);
    auto ranges = [](FileMO& file) {
        QList<quint64> values;
        for (int attribute : {NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly,
                              NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly,
                              NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly,
                              NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly,
                              NodeAttr::distinguisherRangeLocation, NodeAttr::distinguisherRangeLength})
            values.append(file.unsignedAt(attribute));
        return values;
    };
    struct Case {
        QString name;
        int mode;
        QList<quint64> expected;
    };
    // For README in mode 1 the original exclusion is 6,0 but the final one is 0,0, because the
    // name came out unchanged.
    const Case cases[] = {
        {u"archive.tar.gz"_s, 1, {11, 3, 11, 3, 0, 0}},
        {u"archive.tar.gz"_s, 2, {0, 12, 0, 12, 0, 0}},
        {u"README"_s, 1, {6, 0, 0, 0, 0, 0}},
        // Nothing to work on: the record keeps what it had.
        {u"README"_s, 3, {9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " mode " + std::to_string(c.mode));
        auto file = addFile(store.main(), u"/tmp/"_s + c.name);
        // Every attribute from the distinguisher location up to count starts at 9, so a value
        // still at 9 shows that nothing was written.
        for (int attribute = NodeAttr::distinguisherRangeLocation; attribute < NodeAttr::count; ++attribute)
            file->setValueAt(attribute, quint64(9));
        auto action = createAction<UpperCaseProbe>();
        action->setFragmentSelectionMode(c.mode);
        InputContext input;
        input.currentName = c.name;
        input.fileMo = file.get();
        OutputContext output;
        action->executeWithInputContext(input, output);
        EXPECT_EQ(ranges(*file), c.expected);
    }
}

TEST_F(BaseActionTest, ComposesTheNameBeforeAndAfterTheAction)
{
    // E followed by a combining acute accent, which composes to é.
    const QString decomposed = u"Cafe\u0301.txt"_s;
    auto identity = createAction<IdentityProbe>();
    const OutputContext unchanged = runAction(*identity, decomposed);
    // The probe already receives the composed fragment, and the output stays composed.
    EXPECT_EQ(identity->seen, u"Café"_s);
    EXPECT_EQ(unchanged.newName, u"Café.txt"_s);
    // A composed copy of the same name is no change: the final exclusion range says so.
    EXPECT_EQ(unchanged.resultNameChangeScript, ChangeScript{exclusion(0, 0)});

    // A result that starts with a combining mark composes with the kept part before it.
    class AccentProbe : public UpperCaseProbe {
    public:
        QString processName(const QString&, const QString&, InputContext&, OutputContext&) override
        {
            return u"\u0301x"_s;
        }
    };
    // Mode 3 makes the fragment .gz; the returned text starts with a combining acute, which joins
    // the r kept before it to give ŕ.
    auto accent = createAction<AccentProbe>();
    accent->setFragmentSelectionMode(3);
    EXPECT_EQ(runAction(*accent, u"archive.tar.gz"_s).newName, u"archive.taŕx"_s);

    auto upper = createAction<UpperCaseProbe>();
    EXPECT_EQ(runAction(*upper, decomposed).newName, u"CAFÉ.txt"_s);
    // Upper-casing a decomposed e with its accent must still give a composed result.
    EXPECT_TRUE(isComposedForm(runAction(*upper, u"e\u0301"_s).newName));
}

// The engine takes the action's word for whether a new name holds a ":" or surrogate halves, so that
// word must cover the kept parts as well as the fragment, in every fragment mode.
TEST_F(BaseActionTest, SaysWhetherTheNewNameHoldsColonsOrSurrogates)
{
    // Colons and astral characters sit sometimes in the fragment and sometimes in the kept part,
    // and the last case needs composition across the dot.
    const struct {
        QString name;
        int mode;
    } cases[] = {
        {u"plain.txt"_s, 1}, {u"a:b.txt"_s, 1}, {u"ab.t:t"_s, 1}, {u"a:b.c"_s, 2},    {u"a.b:c"_s, 3},
        {u"x😀.txt"_s, 1},    {u"x.😀"_s, 1},     {u"é:.txt"_s, 0}, {u"xØ3D.txt"_s, 1}, {u"café.t́"_s, 3},
    };
    auto identity = createAction<IdentityProbe>();
    auto upper = createAction<UpperCaseProbe>();
    for (const auto& c : cases) {
        // Each case runs through both probes: one keeps the fragment and the other upper-cases it.
        for (UpperCaseProbe* action : {static_cast<UpperCaseProbe*>(identity.get()), upper.get()}) {
            SCOPED_TRACE(c.name.toStdString() + " mode " + std::to_string(c.mode));
            action->setFragmentSelectionMode(c.mode);
            const OutputContext output = runAction(*action, c.name);
            // The facts must always be present and must agree with a scan of the final name.
            ASSERT_TRUE(output.newNameFacts.has_value());
            EXPECT_EQ(output.newNameFacts->colon, output.newName.contains(u':'));
            EXPECT_EQ(output.newNameFacts->surrogate,
                      std::any_of(output.newName.cbegin(), output.newName.cend(),
                                  [](QChar unit) { return unit.isSurrogate(); }));
            EXPECT_TRUE(output.newNameIsComposed);
            EXPECT_TRUE(isComposedForm(output.newName));
        }
    }
}

// prepareParameters runs once before the first execution and again only after a parameter changes,
// not once per name.
TEST_F(BaseActionTest, ReadsParametersIntoTypedFieldsOnlyAfterTheyChange)
{
    auto action = createAction<UpperCaseProbe>();
    for (int i = 0; i < 5; ++i)
        (void)runAction(*action, u"name.txt"_s);
    EXPECT_EQ(action->prepared, 1);
    action->setValueForKey(u"count"_s, 3);
    (void)runAction(*action, u"name.txt"_s);
    EXPECT_EQ(action->prepared, 2);
}

// setParameterList merges into the current parameters instead of replacing them, so keys not given
// keep their values; fragmentSelection stays at its default of 1.
TEST_F(BaseActionTest, MergesParametersAndConvertsOldStyleKeys)
{
    auto action = createAction<UpperCaseProbe>();
    action->setParameterList({{u"active"_s, 0}});
    EXPECT_FALSE(action->isActive());
    EXPECT_EQ(action->getParamInt(u"fragmentSelection"_s, -1), 1);
    EXPECT_TRUE(action->parameterList().contains(u"searchTerm"_s));

    // Old-style keys with spaces become the camel-case key, and when both forms are given the
    // new-style key wins.
    action->setParameterList({{u"search term"_s, u"a"_s}});
    EXPECT_EQ(action->getParamString(u"searchTerm"_s), u"a"_s);
    action->setParameterList({{u"search term"_s, u"old"_s}, {u"searchTerm"_s, u"new"_s}});
    EXPECT_EQ(action->getParamString(u"searchTerm"_s), u"new"_s);

    // Doubled and trailing spaces do not disturb the conversion.
    EXPECT_EQ(BaseAction::internalKeyToExternalKey(u"search  term "_s), u"searchTerm"_s);
    EXPECT_EQ(BaseAction::internalKeyToExternalKey(u"plain"_s), u"plain"_s);
}

// getParamInt reads the leading number of a text, clamps 64-bit values to the 32-bit range, maps
// true to 1 and drops the fraction of 2.9; for example, 2^40 becomes the largest qint32.
TEST_F(BaseActionTest, ReadsIntegersAndTextsLeniently)
{
    auto action = createAction<UpperCaseProbe>();
    struct Case {
        QVariant value;
        qint32 expected;
    };
    const Case cases[] = {
        {u"12abc"_s, 12},
        {u"  -3"_s, -3},
        {u"abc"_s, 0},
        {qint64(1) << 40, std::numeric_limits<qint32>::max()},
        {-(qint64(1) << 40), std::numeric_limits<qint32>::min()},
        {true, 1},
        {2.9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        action->setValueForKey(u"value"_s, c.value);
        EXPECT_EQ(action->getParamInt(u"value"_s, 77), c.expected);
    }
    // A missing key gives the caller's fallback for integers and an empty text for strings.
    EXPECT_EQ(action->getParamInt(u"missing"_s, 77), 77);
    EXPECT_TRUE(action->getParamString(u"missing"_s).isEmpty());
    action->setValueForKey(u"value"_s, 5);
    // An integer read as text is written in decimal.
    EXPECT_EQ(action->getParamString(u"value"_s), u"5"_s);
}

// A null stored through setValueForKey becomes the empty value of the type the key already holds:
// an empty string, or a zero that stays a 64-bit integer.
TEST_F(BaseActionTest, NullThroughTheKeyBridgeStoresTheEmptyValueOfTheCurrentType)
{
    auto action = createAction<UpperCaseProbe>();
    action->setValueForKey(u"searchTerm"_s, u"x"_s);
    action->setValueForKey(u"searchTerm"_s, QVariant());
    EXPECT_EQ(action->parameterList().value(u"searchTerm"_s), QVariant(QString()));
    action->setValueForKey(u"count"_s, QVariant());
    EXPECT_EQ(action->parameterList().value(u"count"_s).toLongLong(), 0);
    EXPECT_EQ(action->parameterList().value(u"count"_s).typeId(), QMetaType::LongLong);

    // A list has no empty value here, so the old list is kept and a message is logged; a null for
    // a key that does not exist stores nothing.
    LogCapture log;
    action->setValueForKey(u"list"_s, QVariantList{1});
    action->setValueForKey(u"list"_s, QVariant());
    EXPECT_EQ(action->parameterList().value(u"list"_s), QVariant(QVariantList{1}));
    EXPECT_TRUE(log.contains(u"unrecognized null value put into BaseAction"_s));
    action->setValueForKey(u"absent"_s, QVariant());
    EXPECT_FALSE(action->parameterList().contains(u"absent"_s));
}

// Limiting to one character keeps a whole surrogate pair, or a base letter with its combining
// mark, and writes the cut value back to the parameter.
TEST_F(BaseActionTest, CutsOneCharacterParametersToAWholeCharacter)
{
    auto action = createAction<UpperCaseProbe>();
    struct Case {
        QString value;
        QString expected;
    };
    const Case cases[] = {{u"ab"_s, u"a"_s},
                          {u""_s, u""_s},
                          {u"\U0001F600x"_s, u"\U0001F600"_s},
                          {u"e\u0301x"_s, u"e\u0301"_s}};
    for (const Case& c : cases) {
        action->setValueForKey(u"separator"_s, c.value);
        EXPECT_EQ(action->limitTextFieldInputTo1Character(u"separator"_s), c.expected);
        EXPECT_EQ(action->getParamString(u"separator"_s), c.expected);
    }
}

// Value observers get the key with its old and new value. Changes that touch the description also
// notify the userDescription2 observer. The empty default of searchTerm prints as nothing, hence
// searchTerm=>x.
TEST_F(BaseActionTest, AnnouncesParameterAndDescriptionChangesToObservers)
{
    auto action = createAction<UpperCaseProbe>();
    QStringList changes;
    action->registerObserverForAllValues(
        [&](const QString& key, const QVariant& before, const QVariant& after) {
            changes.append(key + u'=' + before.toString() + u'>' + after.toString());
        });
    action->addObserver(u"userDescription2"_s,
                        [&](const QString& key, const QVariant&, const QVariant&) { changes.append(key); });
    action->setValueForKey(u"searchTerm"_s, u"x"_s);
    action->setFragmentSelectionMode(0);
    action->setActive(false);
    action->setIsActive(true);
    EXPECT_EQ(changes, (QStringList{u"searchTerm=>x"_s, u"userDescription2"_s, u"fragmentSelection=1>0"_s,
                                    u"userDescription2"_s, u"active=1>0"_s}));
}

// A probe with no menu entry describes itself as Error, description() begins with the action name,
// and manual sorting throws InternalInconsistency.
TEST_F(BaseActionTest, DescribesItselfByTheMenuTextOrError)
{
    auto action = createAction<UpperCaseProbe>();
    EXPECT_EQ(action->userDescription2(), u"Error"_s);
    EXPECT_TRUE(action->description().startsWith(u"Action: Probe param: "_s));
    EXPECT_THROW(action->activateManualSorting(), InternalInconsistency);
}

#ifdef QT_NO_DEBUG
// Built only when QT_NO_DEBUG is defined: an action that does not override processName leaves the
// name as it was.
TEST_F(BaseActionTest, AnActionWithoutATransformLeavesTheNameUnchanged)
{
    class NoTransform : public BaseAction {
    public:
        [[nodiscard]] QString actionName() const override { return u"None"_s; }
    };
    auto action = createAction<NoTransform>();
    EXPECT_EQ(runAction(*action, u"keep.txt"_s).newName, u"keep.txt"_s);
}
#endif

} // namespace
} // namespace corvantis::test
