/*
 * Tests CompositeRenameAction, the editable list of rename steps, together with
 * CompositeActionBackend, which builds the same steps for running. Both read one flat parameter
 * list: a map whose "composite actions array" holds steps, each with an "action name" and an
 * "action parameter list", next to an optional "currentActionIndex". The tests cover the
 * placeholder step for empty input, defaults for missing keys, older spaced keys and index
 * clamping. They also cover property list round trips, reports on unknown and unavailable steps,
 * moving and replacing steps with undo points, observer notifications, previews through a fake
 * filter, and saving to preferences.
 */
#include "actions/classic/CompositeRenameAction.h"

#include "ActionsTestSupport.h"
#include "actions/RenameActionHelper.h"
#include "actions/classic/CompositeActionBackend.h"
#include "platform/PropertyList.h"
#include "support/LogCapture.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Builds one stored step in the flat list's form; parameters default to an empty map.
QVariantMap step(const QString& name, const QVariantMap& parameters = {})
{
    return {{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
}

// An invalid currentIndex leaves the "currentActionIndex" key out, so tests can check how an
// absent index is handled. The default index 0 is stored as qint64.
QVariantMap flatList(const QVariantList& steps, QVariant currentIndex = qint64(0))
{
    QVariantMap list{{u"composite actions array"_s, steps}};
    if (currentIndex.isValid())
        list.insert(u"currentActionIndex"_s, currentIndex);
    return list;
}

// Lists the steps' action names in order, so whole lists can be compared in one check.
QStringList stepNames(const CompositeRenameAction& list)
{
    QStringList names;
    for (const auto& action : list.getActionDictionaryList())
        names.append(action->actionName());
    return names;
}

// A name the registry knows but this build cannot create yet; none once every family is built.
QString unavailableActionName()
{
    // Separator names are skipped; only a real name that cannot be created counts. Tests skip
    // themselves when the result is empty.
    const ActionList& registry = ActionList::sharedActionList();
    for (const QString& name : registry.knownActionNames()) {
        if (!ActionList::isSeparatorName(name) && !registry.canCreateActionForName(name))
            return name;
    }
    return {};
}

// Lets every name through that does not contain its "pattern"; writes its verdict as the filter does.
class FakeFilter : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override { return u"Filter"_s; }
    [[nodiscard]] bool isFilter() const override { return true; }
    void executeWithInputContext(InputContext& input, OutputContext& output) override
    {
        // The filter change script is flushed before the pass or fail verdict is recorded, and the
        // name passes through unchanged either way.
        RenameActionHelper::flushFilterChangeScriptInContext(output);
        RenameActionHelper::setGlobalFilterPassed(!input.currentName.contains(getParamString(u"pattern"_s)),
                                                  output);
        output.newName = input.currentName;
    }
};

// Counts every time the list asks its owner to register an undo point for a change of step
// selection.
class UndoRecorder : public CompositeRenameActionOwner {
public:
    void registerActionSelectionUndo() override { ++undoPoints; }
    int undoPoints = 0;
};

class CompositeRenameActionTest : public ActionsTest {
protected:
    // Each test gets a fresh list made by the fixture.
    std::unique_ptr<CompositeRenameAction> list = createAction<CompositeRenameAction>();
};

TEST_F(CompositeRenameActionTest, StartsWithOneAddToFrontStep)
{
    // A new list holds one "Add to front" step (active 1, fragmentSelection 1, empty string) at
    // index 0.
    const QVariantMap expected = flatList(
        {step(u"Add to front"_s, {{u"active"_s, 1}, {u"fragmentSelection"_s, 1}, {u"string"_s, QString()}})});
    EXPECT_EQ(list->getFlatParameterList(), expected);
    // With this single step canClose is true; with the three steps of a later test it is false.
    EXPECT_TRUE(list->canClose());
}

TEST_F(CompositeRenameActionTest, AnAbsentOrEmptyListGivesThePlaceholderStepOnBothSides)
{
    // An invalid variant, an empty map, a list with no steps, a map with only an index, and a
    // plain string all count as absent.
    const QVariant absentLists[] = {QVariant(), QVariantMap(), flatList({}),
                                    QVariantMap{{u"currentActionIndex"_s, 3}}, u"not a list"_s};
    for (const QVariant& absent : absentLists) {
        SCOPED_TRACE(absent.toString().toStdString());
        const FlatParameterListReport report = list->setFlatParameterList(absent);
        EXPECT_TRUE(report.usedPlaceholder);
        EXPECT_EQ(stepNames(*list), QStringList{u"Produce numbered list"_s});
        EXPECT_EQ(list->getCurrentActionIndexAsInt(), 0);
    }
    // Given nothing at all, the backend also substitutes "Produce numbered list".
    CompositeActionBackend backend(registry());
    EXPECT_TRUE(backend.initializeBackendWithFlatParameterList(QVariant()).usedPlaceholder);
    ASSERT_EQ(backend.count(), 1);
    EXPECT_EQ(backend.actionAtIndex(0)->actionName(), u"Produce numbered list"_s);

    // A back-end list without steps has no steps, so it renames nothing.
    EXPECT_FALSE(backend.initializeBackendWithFlatParameterList(flatList({})).usedPlaceholder);
    // Asking for an index past the end gives nullptr.
    EXPECT_EQ(backend.count(), 0);
    EXPECT_EQ(backend.actionAtIndex(0), nullptr);
}

TEST_F(CompositeRenameActionTest, AStoredStepGetsDefaultsForMissingKeysNotTheLastUsedValues)
{
    // Last-used values are saved to preferences first, to show that a stored step does not pick
    // them up.
    std::unique_ptr<Action> used = registry().newActionForName(u"Add to front"_s);
    used->setParameterList({{u"string"_s, u"last used"_s}, {u"fragmentSelection"_s, 0}});
    registry().saveActionParametersToPreferences(*used);

    // Only "active" is stored, so string and fragmentSelection must come from the action's
    // defaults: an empty string and 1.
    list->setFlatParameterList(flatList({step(u"Add to front"_s, {{u"active"_s, 0}})}));
    const QVariantMap parameters = list->getCurrentAction().parameterList();
    EXPECT_EQ(parameters.value(u"string"_s), QVariant(QString()));
    EXPECT_EQ(parameters.value(u"fragmentSelection"_s).toInt(), 1);
    EXPECT_EQ(parameters.value(u"active"_s).toInt(), 0);
}

TEST_F(CompositeRenameActionTest, AStoredStepWithOlderSpacedKeysKeepsItsValuesOnBothSides)
{
    // The stored key "search term" has a space; the list reads it back as "searchTerm".
    const QVariantMap stored =
        flatList({step(u"Insert in front of text"_s, {{u"search term"_s, u"b"_s}, {u"text"_s, u"X"_s}})});
    list->setFlatParameterList(stored);
    EXPECT_EQ(list->getCurrentAction().parameterList().value(u"searchTerm"_s), QVariant(u"b"_s));

    CompositeActionBackend backend(registry());
    (void)backend.initializeBackendWithFlatParameterList(stored);
    ASSERT_EQ(backend.count(), 1);
    // Inserting "X" in front of "b" in "abc" gives "aXbc", which shows the backend honoured the
    // spaced key too.
    EXPECT_EQ(runAction(*backend.actionAtIndex(0), u"abc"_s).newName, u"aXbc"_s);
}

TEST_F(CompositeRenameActionTest, ClampsTheStoredCurrentIndex)
{
    const QVariantList steps{step(u"Add to front"_s), step(u"Add to end"_s), step(u"Insert at position"_s)};
    // Each pair is a stored index and the expected one. 7 clamps to 2, the last of three steps; -4
    // clamps to 0; a missing index gives 0; and the string "2" is read as 2.
    const std::pair<QVariant, int> cases[] = {
        {qint64(7), 2}, {qint64(-4), 0}, {qint64(1), 1}, {QVariant(), 0}, {u"2"_s, 2}};
    for (const auto& [stored, current] : cases) {
        SCOPED_TRACE(stored.toString().toStdString());
        list->setFlatParameterList(flatList(steps, stored));
        EXPECT_EQ(list->getCurrentActionIndexAsInt(), current);
        // The written list carries the clamped index, not the stored one.
        EXPECT_EQ(list->getFlatParameterList().value(u"currentActionIndex"_s).toLongLong(), current);
        EXPECT_EQ(list->getCurrentAction().actionName(), steps.at(current).toMap().value(u"action name"_s));
    }
}

TEST_F(CompositeRenameActionTest, RoundTripsEveryValueKindThroughAPropertyListFile)
{
    // Covers every property list value kind: a string with non-ASCII and XML-special characters,
    // an integer beyond 32 bits, a real, a boolean, a date, binary data with a zero byte, nested
    // lists and maps, and an empty map.
    const QVariantMap extras{
        {u"text"_s, u"Grüße \U0001F600 \"<&>\""_s},
        {u"integer"_s, qint64(-9000000000)},
        {u"real"_s, 2.5},
        {u"flag"_s, true},
        {u"date"_s, QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9), QTimeZone::utc())},
        {u"data"_s, QByteArray("\x00\x01\xff", 3)},
        {u"nested"_s,
         QVariantList{qint64(1), QVariantMap{{u"inner"_s, QVariantList{u"a"_s, false}}}, QVariantList()}},
        {u"empty"_s, QVariantMap()},
    };
    const QString unavailable = unavailableActionName();
    // The test needs a step this build cannot create, so it skips when there is none.
    if (unavailable.isEmpty())
        GTEST_SKIP() << "every action family is built";
    QVariantMap first{{u"string"_s, u"A_"_s}};
    first.insert(extras);
    // Index 1 is stored, so the written list must also hold index 1.
    const QVariantMap original = flatList({step(u"Add to front"_s, first),
                                           step(u"Insert in front of text"_s, {{u"ignoreCase"_s, false}}),
                                           step(unavailable, {{u"pattern"_s, u"<Year>"_s}})},
                                          qint64(1));
    list->setFlatParameterList(original);
    const QVariantMap written = list->getFlatParameterList();

    QTemporaryDir folder;
    const QString path = folder.filePath(u"preset.plist"_s);
    // The value read back from the file must equal exactly what was written.
    ASSERT_TRUE(plist::writeFile(path, written).ok());
    const Result<QVariant> read = plist::readFile(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), QVariant(written));

    auto again = createAction<CompositeRenameAction>();
    again->setFlatParameterList(read.value());
    // Loading the read value and writing it again gives the same map, so a second round trip
    // changes nothing.
    EXPECT_EQ(again->getFlatParameterList(), written);
    // The defaults were filled in where the stored entries had no value.
    const QVariantMap firstStep = written.value(u"composite actions array"_s)
                                      .toList()
                                      .at(0)
                                      .toMap()
                                      .value(u"action parameter list"_s)
                                      .toMap();
    EXPECT_EQ(firstStep.value(u"active"_s).toInt(), 1);
    // Extra keys that "Add to front" does not define are still kept, each with its original value.
    for (auto it = extras.cbegin(); it != extras.cend(); ++it)
        EXPECT_EQ(firstStep.value(it.key()), it.value()) << it.key().toStdString();
    // A step of a family this build lacks keeps exactly what was stored.
    EXPECT_EQ(written.value(u"composite actions array"_s).toList().at(2),
              QVariant(step(unavailable, {{u"pattern"_s, u"<Year>"_s}})));
}

TEST_F(CompositeRenameActionTest, LeavesOutUnknownStepsKeepsUnavailableOnesAndNeverRaises)
{
    const QString unavailableName = unavailableActionName();
    if (unavailableName.isEmpty())
        GTEST_SKIP() << "every action family is built";
    // There are five entries: two valid steps, one unknown name, one entry that is a string rather
    // than a step map, and one unavailable step.
    const QVariantMap stored =
        flatList({step(u"Add to end"_s, {{u"string"_s, u"_z"_s}}), step(u"Bogus action"_s), u"not a step"_s,
                  step(unavailableName), step(u"Add to front"_s, {{u"string"_s, u"a_"_s}})});
    LogCapture log;
    FlatParameterListReport report = list->setFlatParameterList(stored);
    // The report keeps unknown names, unavailable names and malformed entries apart; allStepsRead
    // is false when any of them is present.
    EXPECT_EQ(report.unknownActionNames, QStringList{u"Bogus action"_s});
    EXPECT_EQ(report.unavailableActionNames, QStringList{unavailableName});
    EXPECT_EQ(report.malformedStepCount, 1);
    EXPECT_FALSE(report.allStepsRead());
    // Unknown and malformed entries are dropped, while the unavailable step keeps its place
    // between the others.
    EXPECT_EQ(stepNames(*list), (QStringList{u"Add to end"_s, unavailableName, u"Add to front"_s}));
    // The unknown name is also written to the log.
    EXPECT_TRUE(log.contains(u"Bogus action"_s));

    CompositeActionBackend backend(registry());
    report = backend.initializeBackendWithFlatParameterList(stored);
    EXPECT_EQ(report.unknownActionNames, QStringList{u"Bogus action"_s});
    // The backend keeps the same three steps as the list.
    ASSERT_EQ(backend.count(), 3);
    // The unavailable step changes nothing and says so once per run.
    log.clear();
    Action& unavailable = *backend.actionAtIndex(1);
    EXPECT_TRUE(unavailable.isActive());
    EXPECT_EQ(runAction(unavailable, u"x.jpg"_s).newName, u"x.jpg"_s);
    EXPECT_EQ(runAction(unavailable, u"y.jpg"_s).newName, u"y.jpg"_s);
    EXPECT_EQ(log.lines().size(), 1);

    // Only unknown steps: the placeholder takes their place.
    report = list->setFlatParameterList(flatList({step(u"Bogus"_s)}));
    EXPECT_TRUE(report.usedPlaceholder);
    EXPECT_EQ(list->count(), 1);
}

TEST_F(CompositeRenameActionTest, FindsAStepsScriptInTheRecordsOwnSequence)
{
    // changeScriptIndexForActionIndex finds a step's place in the record's sequence, which lists
    // the indices of steps that produced scripts. For example, step 1 in {1} sits at position 0. A
    // step missing from the sequence, or a negative index, gives -1.
    EXPECT_EQ(CompositeRenameAction::changeScriptIndexForActionIndex(0, {0, 1}), 0);
    EXPECT_EQ(CompositeRenameAction::changeScriptIndexForActionIndex(1, {0, 1}), 1);
    // Step 0 inactive, or the file failed the filter at step 0 and skipped step 1.
    EXPECT_EQ(CompositeRenameAction::changeScriptIndexForActionIndex(0, {1}), -1);
    EXPECT_EQ(CompositeRenameAction::changeScriptIndexForActionIndex(1, {1}), 0);
    EXPECT_EQ(CompositeRenameAction::changeScriptIndexForActionIndex(2, {0}), -1);
    EXPECT_EQ(CompositeRenameAction::changeScriptIndexForActionIndex(-1, {0}), -1);
}

TEST_F(CompositeRenameActionTest, MovesAndSelectsStepsWithinTheList)
{
    list->setFlatParameterList(
        flatList({step(u"Add to front"_s), step(u"Add to end"_s), step(u"Insert at position"_s)}));
    // nudgeUp at index 0 changes nothing. nudgeDown then moves the current step down, and the
    // selection follows it to index 1.
    list->nudgeUp();
    EXPECT_EQ(stepNames(*list), (QStringList{u"Add to front"_s, u"Add to end"_s, u"Insert at position"_s}));
    list->nudgeDown();
    EXPECT_EQ(stepNames(*list), (QStringList{u"Add to end"_s, u"Add to front"_s, u"Insert at position"_s}));
    EXPECT_EQ(list->getCurrentActionIndexAsInt(), 1);
    list->selectNextAction();
    // The current step is now last, so this nudgeDown and the following selectNextAction leave
    // both the list and the index as they are.
    list->nudgeDown();
    list->selectNextAction();
    EXPECT_EQ(list->getCurrentActionIndexAsInt(), 2);
    EXPECT_FALSE(list->canSelectNext());
    // Moving from 2 to 0 puts "Insert at position" first; source 7 is out of range and changes
    // nothing.
    list->moveActionFrom(2, 0);
    list->moveActionFrom(7, 0);
    EXPECT_EQ(stepNames(*list), (QStringList{u"Insert at position"_s, u"Add to end"_s, u"Add to front"_s}));
    EXPECT_EQ(list->rowIndexForAction(list->actionAtIndex(1)), 1);
    // A null action has no row and gives kNotFound.
    EXPECT_EQ(list->rowIndexForAction(nullptr), kNotFound);
    EXPECT_FALSE(list->canClose());
}

TEST_F(CompositeRenameActionTest, ReplacingAStepKeepsItsFlagsAndBringsBackTheEarlierParameters)
{
    // The owner counts undo points, showing which changes register one.
    UndoRecorder owner;
    list->setOwner(&owner);
    list->setFlatParameterList(flatList(
        {step(u"Add to end"_s),
         step(u"Add to front"_s, {{u"string"_s, u"mine"_s}, {u"active"_s, 0}, {u"fragmentSelection"_s, 3}})},
        qint64(1)));
    EXPECT_EQ(list->transientActionIndex(), 0);

    // The current step is replaced by the action at that menu index. The new step keeps active 0
    // and fragmentSelection 3 from the step it replaces.
    list->setTransientActionIndex(registry().popUpMenuIndexForName(u"Insert at position"_s));
    EXPECT_EQ(list->getCurrentAction().actionName(), u"Insert at position"_s);
    EXPECT_FALSE(list->getCurrentAction().isActive());
    // The flag carried over stays the integer that stored lists hold.
    EXPECT_EQ(list->getCurrentAction().parameterList().value(u"active"_s), QVariant(qint64(0)));
    EXPECT_EQ(list->fragmentSelection(), 3);
    EXPECT_EQ(list->categoryItem(), 2);

    // Switching back restores "mine", the earlier string, and the two replacements have registered
    // two undo points.
    EXPECT_TRUE(list->setCurrentAction(u"Add to front"_s));
    EXPECT_EQ(list->getCurrentAction().parameterList().value(u"string"_s), QVariant(u"mine"_s));
    EXPECT_EQ(owner.undoPoints, 2);

    // An unknown name fails, and neither index -1 nor category 99 changes the step or adds an undo
    // point.
    EXPECT_FALSE(list->setCurrentAction(u"Bogus"_s));
    list->setTransientActionIndex(-1);
    list->setCategoryItem(99);
    EXPECT_EQ(list->getCurrentAction().actionName(), u"Add to front"_s);
    EXPECT_EQ(owner.undoPoints, 2);
    // A valid category does replace the step, here with "Add to end".
    list->setCategoryItem(1);
    EXPECT_EQ(list->getCurrentAction().actionName(), u"Add to end"_s);
}

TEST_F(CompositeRenameActionTest, AnnouncesTheKeysThatFollowTheCurrentStep)
{
    list->setFlatParameterList(flatList({step(u"Add to front"_s), step(u"Add to end"_s)}));
    QStringList changed;
    for (const QString& key : {u"currentActionIndex"_s, u"transientActionIndex"_s, u"categoryItem"_s,
                               u"fragmentSelection"_s, u"actionList"_s}) {
        // "actionList" is watched as well, so the test can show that it stays silent.
        list->addObserver(
            key, [&changed](const QString& k, const QVariant&, const QVariant&) { changed.append(k); });
    }
    // Changing only the index notifies the four keys tied to the current step, in this order.
    list->setCurrentActionIndex(1);
    EXPECT_EQ(changed, (QStringList{u"currentActionIndex"_s, u"transientActionIndex"_s, u"categoryItem"_s,
                                    u"fragmentSelection"_s}));
}

TEST_F(CompositeRenameActionTest, PreviewsOneNameThroughTheWholeList)
{
    ActionList local;
    registerClassicActions(local);
    // A local registry adds FakeFilter under "Filter", so a filter step can be previewed without
    // touching the shared registry.
    local.registerActionFactory(u"Filter"_s, [] { return std::make_unique<FakeFilter>(); });
    auto withFilter = createAction<CompositeRenameAction>(local);
    withFilter->setFlatParameterList(flatList({
        step(u"Add to front"_s, {{u"string"_s, u"A_"_s}}),
        step(u"Add to end"_s, {{u"string"_s, u"_off"_s}, {u"active"_s, 0}}),
        step(u"Filter"_s, {{u"pattern"_s, u"skip"_s}, {u"active"_s, 0}}),
        step(u"Insert at end of text"_s, {{u"text"_s, u"!"_s}, {u"searchTerm"_s, u"_"_s}}),
    }));
    // With the current step at index 0, the remaining steps still include a real one.
    EXPECT_FALSE(withFilter->atLeastOneRealActionLeft() == false);

    struct Case {
        QString path;
        QString newName;
    };
    // The inactive "Add to end" adds nothing, and "!" goes in after the first "_". A name
    // containing "skip" does not reach the last step, so it gets "A_" but no "!", even though the
    // filter's "active" is 0.
    const Case cases[] = {{u"/photos/img.jpg"_s, u"A_!img.jpg"_s}, {u"/photos/skip.jpg"_s, u"A_skip.jpg"_s}};
    for (const Case& c : cases) {
        InputContext input;
        input.inputPath = c.path;
        // mid(8) drops the 8 characters of "/photos/", leaving the file name.
        input.currentName = c.path.mid(8);
        QVariantMap result;
        withFilter->addPreviewDataFor(c.path, result, input);
        EXPECT_EQ(result.value(u"oldName"_s), QVariant(input.currentName));
        // The preview splits the path into its folder and the old name, and adds no "regex1" key.
        EXPECT_EQ(result.value(u"path"_s), QVariant(u"/photos"_s));
        EXPECT_EQ(result.value(u"newName"_s), QVariant(c.newName));
        EXPECT_FALSE(result.contains(u"regex1"_s));
    }
}

TEST_F(CompositeRenameActionTest, KnowsWhetherDeletingTheCurrentStepLeavesARealOne)
{
    ActionList local;
    registerClassicActions(local);
    local.registerActionFactory(u"Filter"_s, [] { return std::make_unique<FakeFilter>(); });
    auto steps = createAction<CompositeRenameAction>(local);
    steps->setFlatParameterList(flatList({step(u"Add to front"_s), step(u"Filter"_s)}, qint64(0)));
    // With "Add to front" current, deleting it would leave only the filter, so the answer is
    // false. With the filter current, deleting it leaves "Add to front", so the answer is true.
    EXPECT_FALSE(steps->atLeastOneRealActionLeft());
    steps->setCurrentActionIndex(1);
    EXPECT_TRUE(steps->atLeastOneRealActionLeft());
    EXPECT_TRUE(steps->isCurrentActionFilterAction());
    // The fixture's list, whose current step is not a filter, labels its filter operation "n/a".
    EXPECT_EQ(list->currentFilterOperationLabel(), u"n/a"_s);
}

TEST_F(CompositeRenameActionTest, SavesAndLoadsTheUsersList)
{
    list->setFlatParameterList(flatList({step(u"Add to end"_s, {{u"string"_s, u"_1"_s}})}));
    // A new list loaded from preferences must reproduce the saved flat parameter list.
    list->saveToPreferences();
    auto loaded = createAction<CompositeRenameAction>();
    loaded->loadFromPreferences();
    EXPECT_EQ(loaded->getFlatParameterList(), list->getFlatParameterList());
}

} // namespace
} // namespace corvantis::test
