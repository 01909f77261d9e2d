/*
 * Exercises the action registry: the table of known names and their classes, the pop-up menu and
 * how separator lines map it to categories, the factories that make back-ends and front-ends, and
 * the handoff of front-end creation to the main thread. Most tests use the shared registry, which
 * the fixture fills with the classic family. Tests that need an empty or hand-made table build a
 * local ActionList, either with no factories or from explicit menu, item and category lists. The
 * round-trip test sends each creatable action through changed parameters, a flat parameter list, a
 * property-list file and a fresh composite back-end.
 */
#include "actions/classic/ActionList.h"

#include "ActionsTestSupport.h"
#include "actions/classic/BaseAction.h"
#include "actions/classic/CategoryManager.h"
#include "actions/classic/CompositeActionBackend.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"

#include <QEventLoop>
#include <QSet>
#include <QThread>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class ActionListTest : public ActionsTest {};

TEST_F(ActionListTest, KnowsEveryStoredNameWithItsClassAndTheSpecialCases)
{
    ActionList tables;
    const QStringList known = tables.knownActionNames();
    // Building a set from the list and comparing sizes catches any name that appears twice.
    EXPECT_EQ(QSet<QString>(known.begin(), known.end()).size(), known.size());
    // The count is fixed, so a name added to or removed from the table must be matched here.
    EXPECT_EQ(known.size(), 97 + 3) << "the class table and Filter, LexicalCaseConversion, Advanced Options";
    EXPECT_EQ(tables.classNameForActionName(u"Insert at end of text"_s),
              u"InsertTextAfterExistingTextAction"_s);
    EXPECT_EQ(tables.classNameForActionName(u"Filter"_s), u"FilterAction"_s);
    // Both capitalisations of the options name are accepted as known.
    for (const QString& name :
         {u"Advanced options"_s, u"Advanced Options"_s, u"Filter"_s, u"Make sentencecase"_s})
        EXPECT_TRUE(tables.isKnownActionName(name)) << name.toStdString();
    // A misspelt real name is refused, so lookup is exact rather than approximate.
    EXPECT_FALSE(tables.isKnownActionName(u"Add to frnot"_s));

    // Every name of the action menu is a known name, and the menu lists each only once.
    for (const QString& name : tables.nameArray()) {
        // Separator lines of the menu are not action names, so they are skipped.
        if (!ActionList::isSeparatorName(name)) {
            EXPECT_TRUE(tables.isKnownActionName(name)) << name.toStdString();
        }
    }
}

// A fresh ActionList knows the names but has no factories, so creation fails until
// registerActionFactory supplies one; the lower-case alias then reaches the same factory.
TEST_F(ActionListTest, CreatesBackendsOnlyForBuiltFamiliesAndAnswersTheAliasOfTheOptionsStep)
{
    // A minimal action that reports itself as the options step and sets no parameters of its own.
    class FakeOptions : public BaseAction {
    public:
        [[nodiscard]] QString actionName() const override { return u"Advanced Options"_s; }
        [[nodiscard]] bool isAdvancedOptions() const override { return true; }
    };
    ActionList local;
    EXPECT_FALSE(local.newActionBackendForName(u"Advanced Options"_s)) << "known, but not built yet";
    EXPECT_FALSE(local.newActionBackendForName(u"Nonsense"_s));
    local.registerActionFactory(u"Advanced Options"_s, [] { return std::make_unique<FakeOptions>(); });
    for (const QString& name : {u"Advanced options"_s, u"Advanced Options"_s}) {
        std::unique_ptr<Action> created = local.newActionBackendForName(name);
        ASSERT_TRUE(created) << name.toStdString();
        EXPECT_TRUE(created->isAdvancedOptions());
        // The factory sets no parameters, so the active flag of 1 must come from the registry
        // initialising the new back-end.
        EXPECT_EQ(created->parameterList().value(u"active"_s).toInt(), 1) << "initialized by the registry";
    }
}

// Each lookup outside the menus returns a sentinel instead of failing: the text Error, kNotFound,
// an empty name, or -1 for category lookups.
TEST_F(ActionListTest, AnswersErrorAndNotFoundOutsideItsMenus)
{
    EXPECT_EQ(registry().popUpMenuItemStringForName(u"Nonsense"_s), u"Error"_s);
    EXPECT_EQ(registry().popUpMenuIndexForName(u"Nonsense"_s), kNotFound);
    EXPECT_EQ(registry().nameForPopUpIndex(-1), QString());
    // count() is one past the last valid pop-up index.
    EXPECT_EQ(registry().nameForPopUpIndex(registry().count()), QString());
    EXPECT_EQ(registry().translateActionIndexToCategoryIndex(9999), -1);
    EXPECT_EQ(registry().getFirstActionIndexForCategoryIndex(-3), -1);
    EXPECT_TRUE(registry().getItemNamesForCategory(9999).isEmpty());
    EXPECT_TRUE(ActionList::isSeparatorName(u"<doNotTranslateSeparatorToken>"_s));
}

// The k-th separator line ends category k; separator lines of the category menu count as categories.
TEST_F(ActionListTest, MapsActionsToCategoriesBySeparatorLines)
{
    {
        // Arguments are the pop-up names, their item strings and the category titles. The empty
        // entry at index 2 is a separator line that closes category 0, so index 2 still maps to 0
        // and index 3 is the first action of category 1.
        ActionList list({u"A"_s, u"B"_s, u""_s, u"C"_s}, {u"a"_s, u"b"_s, u""_s, u"c"_s}, {u"X"_s, u"Y"_s});
        EXPECT_EQ(list.translateActionIndexToCategoryIndex(0), 0);
        EXPECT_EQ(list.translateActionIndexToCategoryIndex(1), 0);
        EXPECT_EQ(list.translateActionIndexToCategoryIndex(2), 0);
        EXPECT_EQ(list.translateActionIndexToCategoryIndex(3), 1);
        EXPECT_EQ(list.getFirstActionIndexForCategoryIndex(1), 3);
        // Item names leave out the separator line, so category 0 holds only a and b.
        EXPECT_EQ(list.getItemNamesForCategory(0), (QStringList{u"a"_s, u"b"_s}));
        EXPECT_EQ(list.getItemNamesForCategory(1), QStringList{u"c"_s}) << "the last category is closed too";
        EXPECT_EQ(list.categoryNameForActionName(u"C"_s), u"Y"_s);

        // The transformers convert a pop-up index into a category index, or into a position within
        // its category, and return qint64 variants.
        const CategoryTransformer category(list);
        const CategoryItemTransformer item(list);
        EXPECT_EQ(category.transformedValue(3), QVariant(qint64(1)));
        EXPECT_EQ(category.reverseTransformedValue(1), QVariant(qint64(3)));
        // Index 3 is the first item of category 1, so its position is 0; index 1 is second in
        // category 0, so its position is 1.
        EXPECT_EQ(item.transformedValue(3), QVariant(qint64(0)));
        EXPECT_EQ(item.transformedValue(1), QVariant(qint64(1)));
        EXPECT_EQ(item.reverseTransformedValue(3), QVariant(qint64(1)));
        // A null variant, an index past the menu and a negative index all give an invalid variant.
        for (const QVariant& absent : {QVariant(), QVariant(9), QVariant(-1)}) {
            EXPECT_FALSE(category.transformedValue(absent).isValid());
            EXPECT_FALSE(item.transformedValue(absent).isValid());
        }
        // A category's default action is its first action, here index 3.
        EXPECT_EQ(CategoryManager(list).defaultActionForCategory(1), 3);
    }
    {
        // The separator line in the category menu takes a category index of its own, so the second
        // menu section becomes category 2, not 1.
        ActionList list({u"A"_s, u""_s, u"B"_s}, {u"a"_s, u""_s, u"b"_s},
                        {u"X"_s, u"<doNotTranslateSeparatorToken>"_s, u"Y"_s});
        EXPECT_EQ(list.translateActionIndexToCategoryIndex(0), 0);
        EXPECT_EQ(list.translateActionIndexToCategoryIndex(2), 2);
        ASSERT_EQ(list.categories().size(), 3u);
        EXPECT_TRUE(list.categories()[1].isSeparator);
        // The separator category owns no actions, so it answers -1 and no item names.
        EXPECT_EQ(list.getFirstActionIndexForCategoryIndex(1), -1);
        EXPECT_TRUE(list.getItemNamesForCategory(1).isEmpty());
        EXPECT_EQ(list.categoryNameForActionName(u"B"_s), u"Y"_s);
    }
}

// Every action this build can create: a unique name that it answers, parameters that survive the flat
// list through a property-list file, and the category its menu line puts it in.
TEST_F(ActionListTest, EveryRegisteredActionRoundTripsAndSitsInItsCategory)
{
    // Each pass writes the same file name in this folder, replacing the previous action's list.
    QTemporaryDir folder;
    QStringList seen;
    for (const QString& name : registry().knownActionNames()) {
        std::unique_ptr<Action> action = registry().newActionBackendForName(name);
        // Names the table knows but that have no factory in this build are skipped.
        if (!action)
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(action->actionName(), ActionList::canonicalActionName(name));
        // No two known names may create actions that report the same name.
        EXPECT_FALSE(seen.contains(action->actionName()));
        seen.append(action->actionName());

        // Change every parameter to a value other than its default, of the same kind.
        QVariantMap changed;
        const QVariantMap defaults = action->defaultParameters();
        // Strings get non-ASCII text and an astral character appended, so the file round trip must
        // keep surrogate pairs. Booleans are flipped. Any other value becomes -3 if it was 0 and 0
        // otherwise, so it always differs from its default.
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            if (it.value().typeId() == QMetaType::QString)
                changed.insert(it.key(), QString(it.value().toString() + u"é\U0001F600"_s));
            else if (it.value().typeId() == QMetaType::Bool)
                changed.insert(it.key(), !it.value().toBool());
            else
                changed.insert(it.key(), qint64(it.value().toLongLong() == 0 ? -3 : 0));
        }
        action->setParameterList(changed);
        const QVariantMap flat =
            FlatParameterList::make({{action->actionName(), action->parameterList()}}, 0);
        const QString path = folder.filePath(u"list.plist"_s);
        ASSERT_TRUE(plist::writeFile(path, flat).ok());
        const Result<QVariant> read = plist::readFile(path);
        ASSERT_TRUE(read.ok());
        CompositeActionBackend backend(registry());
        // A fresh back-end on the same registry must read the single step back, and the report
        // must say every step was read.
        const FlatParameterListReport report = backend.initializeBackendWithFlatParameterList(read.value());
        EXPECT_TRUE(report.allStepsRead());
        ASSERT_EQ(backend.count(), 1);
        // The comparison uses parameterList rather than the changed map, because setParameterList
        // merges into the keys the action already holds.
        EXPECT_EQ(backend.actionAtIndex(0)->parameterList(), action->parameterList());

        // Its category: the title after as many separator lines as precede it, skipping the
        // separator lines of the category menu.
        const qsizetype index = registry().popUpMenuIndexForName(name);
        ASSERT_NE(index, kNotFound);
        // Counting the separator lines above the action's menu index gives its category number k,
        // since the k-th separator ends category k.
        int separatorsBefore = 0;
        for (qsizetype i = 0; i < index; ++i)
            separatorsBefore += ActionList::isSeparatorName(registry().nameArray().at(i)) ? 1 : 0;
        // Category-menu separators are dropped so that the k-th remaining title is the action's
        // category, the same rule the hand-made lists show.
        QStringList titles;
        for (const QString& title : registry().categoryPopUpMenuItems()) {
            if (!ActionList::isSeparatorName(title))
                titles.append(title);
        }
        ASSERT_LT(separatorsBefore, titles.size());
        EXPECT_EQ(registry().categoryNameForActionName(name), titles.at(separatorsBefore));
        EXPECT_EQ(registry().popUpMenuItemStringForName(name), registry().popUpMenuItems().at(index));
    }
    // At least five actions must be creatable, so an empty registration cannot let the loop pass
    // without checking anything.
    EXPECT_GE(seen.size(), 5);
}

// Front-ends from newActionForName restore the parameters last saved to the user defaults, while
// back-ends ignore them and start from defaults.
TEST_F(ActionListTest, FrontendsBringBackTheLastParametersAndBackendsStartFromDefaults)
{
    std::unique_ptr<Action> first = registry().newActionForName(u"Add to front"_s);
    ASSERT_TRUE(first);
    first->setParameterList({{u"string"_s, u"saved"_s}});
    // This saves into the fixture's own defaults file, so the value cannot carry into other tests.
    registry().saveActionParametersToPreferences(*first);

    std::unique_ptr<Action> again = registry().newActionForName(u"Add to front"_s);
    EXPECT_EQ(again->parameterList().value(u"string"_s), QVariant(u"saved"_s));
    std::unique_ptr<Action> backend = registry().newActionBackendForName(u"Add to front"_s);
    EXPECT_EQ(backend->parameterList().value(u"string"_s), QVariant(QString()));
}

// A front-end gets the view made by the factory registered for its name, and its parameter changes
// reach the frontend observer.
TEST_F(ActionListTest, FrontendsGetTheirViewAndTheFrontendObserver)
{
    class FocusRecorder : public ActionParameterView {
    public:
        explicit FocusRecorder(int& focused)
            : m_focused(focused)
        {
        }
        // Counts through a reference into the test, so the count outlives the view the action
        // owns.
        void focusFirstTextField() override { ++m_focused; }

    private:
        int& m_focused;
    };
    ActionList local;
    // The classic registration supplies the action factories; the view factory and observer below
    // are added on top.
    registerClassicActions(local);
    int focused = 0;
    QStringList observed;
    local.registerParameterViewFactory(
        u"Add to end"_s, [&focused](Action&) { return std::make_unique<FocusRecorder>(focused); });
    local.setFrontendObserver(
        [&](const QString& key, const QVariant&, const QVariant&) { observed.append(key); });

    std::unique_ptr<Action> action = local.newActionForName(u"Add to end"_s);
    ASSERT_NE(action->parameterView(), nullptr);
    // activate() focuses the first text field of the view, which the recorder counts once.
    action->activate();
    EXPECT_EQ(focused, 1);
    // The cast reaches BaseAction's setValueForKey and relies on the classic factory having made a
    // BaseAction.
    static_cast<BaseAction&>(*action).setValueForKey(u"string"_s, u"x"_s);
    EXPECT_EQ(observed, QStringList{u"string"_s});
    // Only the name with a registered view factory gets a view.
    EXPECT_EQ(local.newActionForName(u"Add to front"_s)->parameterView(), nullptr);
}

// newActionForName called off the main thread must run the factory on the main thread and hand the
// result back to the calling thread.
TEST_F(ActionListTest, AFrontendRequestedFromAnotherThreadIsMadeOnTheMainThread)
{
    ActionList local;
    std::atomic<QThread*> madeOn{nullptr};
    // The factory records the thread it runs on and takes a back-end from the shared registry,
    // which the fixture filled with the classic family.
    local.registerActionFactory(u"Add to front"_s, [&madeOn] {
        madeOn = QThread::currentThread();
        auto made = ActionList::sharedActionList().newActionBackendForName(u"Add to front"_s);
        return made;
    });

    // The main thread must run an event loop while the worker waits, or the factory call sent to
    // it could never run; the worker quits the loop once its call has returned.
    QEventLoop loop;
    std::unique_ptr<Action> created;
    std::thread worker([&] {
        created = local.newActionForName(u"Add to front"_s);
        postToMainThread([&loop] { loop.quit(); });
    });
    loop.exec();
    // Joining after the loop ends makes the worker's write to created visible here.
    worker.join();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->actionName(), u"Add to front"_s);
    // The factory ran on the thread running this test body, which is the main thread.
    EXPECT_EQ(madeOn.load(), QThread::currentThread());
}

} // namespace
} // namespace corvantis::test
