/*
 * Checks the advanced-options step as the registry and the engine load it. The tests cover its
 * defaults and how stored extension lists, numbers and flags are normalized or repaired. They also
 * cover how edits are announced and round-trip through the parameter list, and how
 * `addAdvancedOptionsAction` and `advancedOptionsPlacementProblems` keep one such step per list.
 * `step` and `flatList` build the stored list format, and `loaded` lays stored values over the
 * defaults, so each repair case sees exactly one damaged key.
 */
#include "processing/AdvancedOptionsAction.h"

#include "actions/classic/CompositeRenameAction.h"
#include "actions/tests/ActionsTestSupport.h"
#include "processing/ProcessingActions.h"

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

QVariantMap step(const QString& name, const QVariantMap& parameters = {})
{
    // Builds one entry of a stored action list: its name and its parameter dictionary, which is
    // empty unless given.
    return {{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
}

QVariantMap flatList(const QVariantList& steps)
{
    // Builds the stored list form read by `setFlatParameterList` and
    // `advancedOptionsPlacementProblems`, with the first step selected.
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, steps}};
}

class AdvancedOptionsActionTest : public test::ActionsTest {
protected:
    void SetUp() override
    {
        test::ActionsTest::SetUp();
        // Registers the two processing steps so that their names in stored lists resolve to them.
        registerProcessingActions(registry());
    }

    // A step as the registry and the engine make it: the stored parameters over the defaults.
    static std::unique_ptr<AdvancedOptionsAction> loaded(const QVariantMap& stored)
    {
        auto action = createAction<AdvancedOptionsAction>();
        QVariantMap parameters = action->defaultParameters();
        // Stored keys win over defaults, and keys the stored map lacks keep their defaults.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            parameters.insert(it.key(), it.value());
        action->setParameterList(parameters);
        return action;
    }
};

TEST_F(AdvancedOptionsActionTest, ANewStepHoldsTheDefaultsAndRenamesNothing)
{
    auto action = createAction<AdvancedOptionsAction>();
    EXPECT_TRUE(action->isActive());
    EXPECT_TRUE(action->isAdvancedOptions());
    EXPECT_FALSE(action->isFilter());
    EXPECT_EQ(action->pairingIncomingPairs(), u"jpg, jpeg"_s);
    EXPECT_EQ(action->pairingOutgoingPairs(), u"cr2, cr3, nef"_s);
    EXPECT_FALSE(action->pairingActive());
    EXPECT_FALSE(action->isCustomConflictResolutionActive());
    EXPECT_FALSE(action->isCustomShootingDatePriorityOrderActive());
    // These are the default conflict-resolution values; some of the repair cases below fall back
    // to them.
    EXPECT_EQ(action->scheme(), 9);
    EXPECT_EQ(action->firstUnchanged(), 1);
    EXPECT_EQ(action->firstSortOrder(), 8);
    EXPECT_EQ(action->secondSortOrder(), 2);
    EXPECT_EQ(action->thirdSortOrder(), 10);
    EXPECT_EQ(action->timezoneBehaviour(), AdvancedOptionsAction::kCameraTime);
    EXPECT_EQ(label(action->customConflictResolutionFirstSortOrder()),
              u"By EXIF digital camera date (from oldest to newest)"_s);

    // The defaults hold 11 keys and lack `kPriorityOrder`, while the made step's parameter list
    // holds 14, so making the step adds three keys.
    EXPECT_EQ(action->defaultParameters().size(), 11);
    EXPECT_FALSE(action->defaultParameters().contains(AdvancedOptionsAction::kPriorityOrder));
    const QVariantMap stored = action->parameterList();
    EXPECT_EQ(stored.size(), 14);
    EXPECT_EQ(stored.value(u"active"_s), QVariant(true));

    // The step renames nothing: the output name equals the input.
    const OutputContext output = test::runAction(*action, u"IMG_0001.JPG"_s);
    EXPECT_EQ(output.newName, u"IMG_0001.JPG"_s);
}

TEST_F(AdvancedOptionsActionTest, NormalizesExtensionLists)
{
    // Each entry is trimmed and loses its dots and capitals, blank entries are dropped, and the
    // rest are joined by ", ". For example, "tar.gz" becomes "targz" and " .JPG, Jpeg,,  .Nef "
    // becomes "jpg, jpeg, nef".
    const std::pair<QString, QString> cases[] = {
        {u" .JPG, Jpeg,,  .Nef "_s, u"jpg, jpeg, nef"_s},
        {u""_s, u""_s},
        {u",,,"_s, u""_s},
        // A blank entry would pair every name without an extension.
        {u"jpg, , jpeg"_s, u"jpg, jpeg"_s},
        {u"   "_s, u""_s},
        {u"tar.gz"_s, u"targz"_s},
        {u"CR2\n,\tnef\n"_s, u"cr2, nef"_s},
        {u". ,jpg"_s, u"jpg"_s},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(normalizeFileExtensionList(input), expected);
    }
}

TEST_F(AdvancedOptionsActionTest, LoadsTheStoredListsNormalizedAndSavesThemSo)
{
    // A stored number in place of a list reads as an empty list.
    auto action = loaded({{u"pairingIncomingPairs"_s, u".JPG,, Jpeg "_s}, {u"pairingOutgoingPairs"_s, 42}});
    EXPECT_EQ(action->pairingIncomingPairs(), u"jpg, jpeg"_s);
    EXPECT_EQ(action->pairingOutgoingPairs(), QString());

    // What the user types stays as typed; what is stored never holds a dot or a capital.
    action->setPairingOutgoingPairs(u".CR2, .Nef"_s);
    EXPECT_EQ(action->pairingOutgoingPairs(), u".CR2, .Nef"_s);
    EXPECT_EQ(action->parameterList().value(u"pairingOutgoingPairs"_s), QVariant(u"cr2, nef"_s));
}

TEST_F(AdvancedOptionsActionTest, RepairsDamagedValues)
{
    struct Case {
        const char* key;
        QVariant stored;
        int (AdvancedOptionsAction::*read)() const;
        int expected;
    };
    // Valid stored values pass through. Out-of-range, fractional or text values fall back: the
    // scheme and the first-unchanged flag to their defaults 9 and 1, and the sort orders and the
    // time-zone choice to 0. The scheme accepts 13 but not 14 or -1, and a sort order accepts 11
    // but not 12.
    const Case cases[] = {
        {"customConflictResolutionScheme", qint64(13), &AdvancedOptionsAction::scheme, 13},
        {"customConflictResolutionScheme", qint64(14), &AdvancedOptionsAction::scheme, 9},
        {"customConflictResolutionScheme", qint64(-1), &AdvancedOptionsAction::scheme, 9},
        {"customConflictResolutionScheme", u"3"_s, &AdvancedOptionsAction::scheme, 9},
        {"customConflictResolutionFirstNameUnchanged", qint64(0), &AdvancedOptionsAction::firstUnchanged, 0},
        {"customConflictResolutionFirstNameUnchanged", qint64(2), &AdvancedOptionsAction::firstUnchanged, 1},
        {"customConflictResolutionFirstSortOrder", qint64(11), &AdvancedOptionsAction::firstSortOrder, 11},
        {"customConflictResolutionFirstSortOrder", qint64(12), &AdvancedOptionsAction::firstSortOrder, 0},
        {"customConflictResolutionSecondSortOrder", 2.5, &AdvancedOptionsAction::secondSortOrder, 0},
        {"customConflictResolutionThirdSortOrder", qint64(-4), &AdvancedOptionsAction::thirdSortOrder, 0},
        {"timezoneBehaviour", qint64(1), &AdvancedOptionsAction::timezoneBehaviour, 1},
        {"timezoneBehaviour", qint64(7), &AdvancedOptionsAction::timezoneBehaviour, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        auto action = loaded({{QString::fromLatin1(c.key), c.stored}});
        // Calls the getter through the member pointer on the loaded step.
        EXPECT_EQ(((*action).*(c.read))(), c.expected);
    }

    // A missing sort order is the first mode.
    auto action = createAction<AdvancedOptionsAction>();
    // Unlike `loaded`, `setParameterList` alone leaves no defaults under the sort-order keys, and
    // a missing key reads as 0, not as the default 8.
    action->setParameterList({{u"customConflictResolutionActive"_s, true}});
    EXPECT_EQ(action->firstSortOrder(), 0);
    EXPECT_EQ(action->thirdSortOrder(), 0);

    // An active flag of another kind leaves the flag as it was; 0 and 1 are older lists' Booleans.
    EXPECT_TRUE(loaded({{u"active"_s, u"NO"_s}})->isActive());
    EXPECT_FALSE(loaded({{u"active"_s, qint64(0)}})->isActive());
}

// Every flag reads a Boolean or the integers 0 and 1 of older lists; other values are off.
TEST_F(AdvancedOptionsActionTest, ReadsFlagsStoredAsIntegers)
{
    using Flag = bool (AdvancedOptionsAction::*)() const;
    const std::pair<const char*, Flag> flags[] = {
        {"pairingActive", &AdvancedOptionsAction::pairingActive},
        {"customConflictResolutionActive", &AdvancedOptionsAction::isCustomConflictResolutionActive},
        {"customShootingDateOrderActive", &AdvancedOptionsAction::isCustomShootingDatePriorityOrderActive},
    };
    // The double 1.0 is off as well, so a flag needs an integer or Boolean type, not just the
    // value 1.
    const std::pair<QVariant, bool> values[] = {
        {true, true},       {false, false},      {qint64(1), true}, {qint64(0), false}, {int(1), true},
        {qint64(2), false}, {qint64(-1), false}, {u"YES"_s, false}, {1.0, false},
    };
    for (const auto& [key, read] : flags) {
        for (const auto& [stored, expected] : values) {
            SCOPED_TRACE(std::string(key) + " = " + stored.toString().toStdString());
            // A fresh step is loaded for every pair, so no case sees another case's value.
            EXPECT_EQ(((*loaded({{QString::fromLatin1(key), stored}})).*read)(), expected);
        }
    }

    // The check boxes of the custom shooting-date order.
    const QVariantList stored{
        QVariantMap{{u"active"_s, qint64(0)}, {u"priority"_s, qint64(4)}, {u"hidden"_s, qint64(1)}},
        QVariantMap{{u"active"_s, qint64(1)}, {u"priority"_s, qint64(0)}, {u"hidden"_s, qint64(0)}},
    };
    const QVariantList expected{
        QVariantMap{{u"active"_s, false}, {u"priority"_s, qint64(4)}, {u"hidden"_s, true}},
        QVariantMap{{u"active"_s, true}, {u"priority"_s, qint64(0)}, {u"hidden"_s, false}},
    };
    // Inside the order list, the integer flags of each entry become Booleans while `priority`
    // stays an integer.
    EXPECT_EQ(loaded({{u"priorityOrder"_s, stored}})->customShootingDateOrderList(), expected);
}

TEST_F(AdvancedOptionsActionTest, KeepsTheCustomShootingDateOrderOfItsParameters)
{
    const QVariantList stored{
        QVariantMap{{u"active"_s, false}, {u"priority"_s, qint64(4)}, {u"hidden"_s, false}},
        u"not an entry"_s,
        QVariantMap{{u"priority"_s, qint64(19)}},
        QVariantMap{{u"priority"_s, u"2"_s}},
        QVariantMap{{u"active"_s, u"no"_s}, {u"priority"_s, qint64(0)}},
    };
    // Besides the well-formed first entry, the test expects the text entry and the entries with
    // priority 19 or a text priority to be dropped. The last entry reads its text "no" as active
    // and its missing `hidden` as true.
    auto action = loaded({{u"priorityOrder"_s, stored}, {u"customShootingDateOrderActive"_s, true}});
    const QVariantList expected{
        QVariantMap{{u"active"_s, false}, {u"priority"_s, qint64(4)}, {u"hidden"_s, false}},
        QVariantMap{{u"active"_s, true}, {u"priority"_s, qint64(0)}, {u"hidden"_s, true}},
    };
    EXPECT_TRUE(action->isCustomShootingDatePriorityOrderActive());
    EXPECT_EQ(action->customShootingDateOrderList(), expected);
    // The repaired list is also what the parameter list stores, so saving writes it cleaned.
    EXPECT_EQ(action->parameterList().value(u"priorityOrder"_s), QVariant(expected));

    // An order that is not a list leaves the one the step has.
    QVariantMap damaged = action->parameterList();
    damaged.insert(u"priorityOrder"_s, u"damaged"_s);
    // A whole dictionary is passed in, so only the damaged key differs from the current state.
    action->setParameterList(damaged);
    EXPECT_EQ(action->customShootingDateOrderList(), expected);

    // Another step's order is its own.
    EXPECT_TRUE(createAction<AdvancedOptionsAction>()->customShootingDateOrderList().isEmpty());
}

TEST_F(AdvancedOptionsActionTest, StoredParametersRoundTripAndEditsAreAnnounced)
{
    auto action = createAction<AdvancedOptionsAction>();
    QStringList announced;
    action->registerObserverForAllValues(
        [&announced](const QString& key, const QVariant&, const QVariant&) { announced.append(key); });
    action->setValueForKey(u"customConflictResolutionActive"_s, true);
    action->setValueForKey(u"customConflictResolutionScheme"_s, qint64(3));
    action->setValueForKey(u"customConflictResolutionFirstNameUnchanged"_s, qint64(0));
    action->setValueForKey(u"customConflictResolutionThirdSortOrder"_s, qint64(7));
    action->setValueForKey(u"pairingActive"_s, true);
    action->setValueForKey(u"timezoneBehaviour"_s, qint64(1));
    // Because of this, the list holds six keys for seven writes.
    action->setValueForKey(u"pairingActive"_s, true); // unchanged: not announced again
    EXPECT_EQ(announced,
              (QStringList{u"customConflictResolutionActive"_s, u"customConflictResolutionScheme"_s,
                           u"customConflictResolutionFirstNameUnchanged"_s,
                           u"customConflictResolutionThirdSortOrder"_s, u"pairingActive"_s,
                           u"timezoneBehaviour"_s}));
    // 0 is a valid first-unchanged value and is kept, unlike 2 in the repair cases.
    EXPECT_EQ(action->firstUnchanged(), 0);

    auto copy = createAction<AdvancedOptionsAction>();
    // Copying through the parameter list reproduces it key for key and restores the edited scheme
    // and sort order.
    copy->setParameterList(action->parameterList());
    EXPECT_EQ(copy->parameterList(), action->parameterList());
    EXPECT_EQ(copy->scheme(), 3);
    EXPECT_EQ(copy->thirdSortOrder(), 7);
}

TEST_F(AdvancedOptionsActionTest, OneStepPerListFoundWhereverItStands)
{
    auto list = createAction<CompositeRenameAction>();
    list->setFlatParameterList(flatList({step(u"Add to front"_s), step(u"Add to end"_s)}));
    EXPECT_EQ(list->advancedOptionsAction(), nullptr);
    // Another step is selected first, so the test sees the selection move to the new step at index
    // 0.
    list->setCurrentActionIndex(1);

    EXPECT_EQ(addAdvancedOptionsAction(*list), AdvancedOptionsAdding::Added);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->actionAtIndex(0)->actionName(), u"Advanced Options"_s);
    EXPECT_EQ(list->advancedOptionsAction(), list->actionAtIndex(0));
    EXPECT_EQ(list->getCurrentActionIndexAsInt(), 0);
    // The list reports advanced options once that step is selected.
    EXPECT_TRUE(list->isAdvancedOptions());

    // The second request is refused: the list stays and the step is selected.
    list->setCurrentActionIndex(2);
    EXPECT_EQ(addAdvancedOptionsAction(*list), AdvancedOptionsAdding::AlreadyPresent);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->getCurrentActionIndexAsInt(), 0);
    EXPECT_EQ(AdvancedOptionsAlreadyPresentNotice::messageText(), u"Advanced Options Already Present"_s);

    // A stored list with the step further down still answers it.
    list->setFlatParameterList(flatList({step(u"Add to front"_s), step(u"Advanced options"_s)}));
    EXPECT_EQ(list->advancedOptionsAction(), list->actionAtIndex(1));
}

TEST_F(AdvancedOptionsActionTest, ReportsMisplacedAndFurtherSteps)
{
    EXPECT_TRUE(
        advancedOptionsPlacementProblems(flatList({step(u"Advanced Options"_s), step(u"Add to end"_s)}))
            .isEmpty());
    // Step 2 is misplaced and step 3 is a further step, so two lines come back in list order.
    const QStringList problems = advancedOptionsPlacementProblems(
        flatList({step(u"Add to end"_s), step(u"Advanced Options"_s), step(u"Advanced options"_s)}));
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(u"step 2"_s));
    EXPECT_TRUE(problems[1].contains(u"step 3"_s));
    // A value that is not a list of steps gives no steps and therefore no problems.
    EXPECT_TRUE(advancedOptionsPlacementProblems(QVariant(u"not a list"_s)).isEmpty());
}

} // namespace
} // namespace corvantis
