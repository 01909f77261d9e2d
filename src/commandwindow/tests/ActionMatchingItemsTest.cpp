/*
 * Tests that the action pop-up builds one item per action from the registry, with names, synonyms,
 * weights and kinds taken from the search-terms table, and ranks the whole registry as the user
 * types. Further tests check that executing an item hands its action name to the host, that the
 * table covers the registry, that a translation replaces the synonym words, and that the collector
 * builds weighted items directly. The fixture opens each list in the order a pop-up needs: page
 * size, items, evaluators, then an initial search.
 */
#include "commandwindow/ActionListHelper.h"
#include "commandwindow/CommandWindowHost.h"
#include "commandwindow/MatchingItemCollector.h"
#include "commandwindow/tests/CommandWindowTestSupport.h"

#include "actions/classic/ActionList.h"
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class FakeHost : public CommandWindowHost {
public:
    // Records every action name it is given, in order, so a test can count how often execution
    // reached the host.
    QStringList chosen;
    void setCurrentAction(const QString& actionName) override { chosen.append(actionName); }
};

QString tablePath()
{
    return resourcePath(u"commandwindow/actionSearchTerms.json"_s);
}

class ActionMatchingItemsTest : public ::testing::Test {
protected:
    TraceCapture trace;
    FakeHost host;
    // The list asks for the host through a callback each time, so a test can take the host away
    // after the list is open.
    bool hostPresent = true;
    ActionListHelper helper{tablePath()};

    std::shared_ptr<BrennicMatchingItemList> openList(ActionList& registry)
    {
        auto list = std::make_shared<BrennicMatchingItemList>(
            [this]() -> CommandWindowHost* { return hostPresent ? &host : nullptr; }, &registry, &helper);
        list->setNumberOfDisplayedMatches(8);
        // Items before evaluators, and both before resetSearch, whose updateMatches ranks them.
        list->prepareMatchingItems();
        list->prepareEvaluators();
        list->resetSearch();
        return list;
    }
};

TEST_F(ActionMatchingItemsTest, OneItemPerActionOfTheMenu)
{
    // Five names go in; the test expects the "<separator>" and empty names to yield no item,
    // leaving three.
    ActionList registry(
        {u"Add to front"_s, u"<separator>"_s, u""_s, u"Make lowercase"_s, u"Advanced options"_s},
        {u"Add at the front"_s, u"-"_s, u"-"_s, u"lower case"_s, u"Advanced"_s},
        {u"Add"_s, u"Case"_s, u"Special"_s});
    auto list = openList(registry);
    const auto& items = list->allMatchingOptionsAsMatchingItems();
    ASSERT_EQ(items.size(), 3u);
    const auto* front = dynamic_cast<const ActionMatchingItem*>(items[0].get());
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->pString(), u"Add at the front"_s);
    EXPECT_EQ(front->category(), registry.categoryNameForActionName(u"Add to front"_s));
    const QStringList eStrings = front->eStrings();
    // The category comes first in eStrings, followed by the table's synonyms for the action.
    EXPECT_EQ(eStrings.first(), front->category());
    EXPECT_EQ(eStrings.mid(1), helper.nameToAdditionalSearchTerms().value(u"Add to front"_s));
    EXPECT_TRUE(eStrings.contains(u"at beginning"_s));
    // The identifier is the display name and each secondary word, joined by ">".
    EXPECT_EQ(front->identifier(), u"Add at the front>"_s + eStrings.join(u'>'));
    EXPECT_EQ(front->intrinsicScore(), 10.0);
    EXPECT_EQ(front->kind(), MatchingItemKind::item);
    EXPECT_TRUE(front->isEnabled());
    EXPECT_TRUE(front->shouldDismissBeforeExecution());
    EXPECT_FALSE(front->keyCombo().has_value());
    // The item's weak reference locks to the very list that made it.
    EXPECT_EQ(front->matchingItemList().lock(), list);

    EXPECT_EQ(items[1]->pString(), u"lower case"_s);
    const auto& advanced = dynamic_cast<const ActionMatchingItem&>(*items[2]);
    // "Advanced options", which the coverage test skips, gets only its category as eStrings and a
    // weight of 0.
    EXPECT_EQ(advanced.eStrings(), QStringList{advanced.category()});
    EXPECT_EQ(advanced.intrinsicScore(), 0.0);
}

TEST_F(ActionMatchingItemsTest, TypingRanksTheWholeRegistry)
{
    ActionList registry;
    auto list = openList(registry);
    qsizetype actions = 0;
    // The expected count leaves out every separator name.
    for (const QString& name : registry.nameArray())
        actions += ActionList::isSeparatorName(name) ? 0 : 1;
    EXPECT_EQ(qsizetype(list->matchingItems().size()), actions);
    // Empty search: by weight, then alphabetically.
    EXPECT_EQ(list->matchingItems().front()->title(), u"Add to end"_s);

    list->appendToSearchString(u"add"_s);
    ASSERT_GE(list->matchingItems().size(), 2u);
    // "Add to end" is expected ahead of "Add to front" when the term "add" is typed.
    EXPECT_EQ(list->matchingItems()[0]->title(), u"Add to end"_s);
    EXPECT_EQ(list->matchingItems()[1]->title(), u"Add to front"_s);

    // A word of the folder family only: found through synonyms alone, also with a weight of 0.
    list->resetSearch();
    list->appendToSearchString(u"hierachy"_s);
    QStringList found;
    for (const MatchingItemPtr& item : list->matchingItems())
        found.append(item->title());
    // Expects at least ten matches, among them the menu title of "Insert folder name at position".
    EXPECT_GE(found.size(), 10);
    EXPECT_TRUE(found.contains(registry.popUpMenuItemStringForName(u"Insert folder name at position"_s)));
}

TEST_F(ActionMatchingItemsTest, ChoosingPutsTheActionNameIntoTheSelectedStep)
{
    ActionList registry({u"Add to front"_s, u"Make lowercase"_s}, {u"Add at the front"_s, u"lower case"_s},
                        {u"All"_s});
    auto list = openList(registry);
    list->appendToSearchString(u"lower"_s);
    ASSERT_EQ(list->selectedItem()->title(), u"lower case"_s);
    list->executeSelectedItem(false);
    list->executeSelectedItem(true);
    // Plain and shifted execution each hand the name to the host once, giving two entries.
    EXPECT_EQ(host.chosen, (QStringList{u"Make lowercase"_s, u"Make lowercase"_s}));

    hostPresent = false;
    // With the callback returning no host, execution leaves the recorded names unchanged.
    list->executeSelectedItem(false);
    EXPECT_EQ(host.chosen.size(), 2);

    // Items refer to their list weakly.
    const std::weak_ptr<MatchingItemList> weak = list;
    // A kept item does not keep its list alive: the list expires once its last owner is reset.
    const MatchingItemPtr kept = list->selectedItem();
    list.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ActionMatchingItemsTest, SearchTableCoversTheRegistry)
{
    const ActionList registry;
    for (const QString& name : registry.nameArray()) {
        if (ActionList::isSeparatorName(name) || name == u"Advanced options"_s)
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(helper.nameToIntrinsicSearchValue().contains(name));
        EXPECT_FALSE(helper.nameToAdditionalSearchTerms().value(name).isEmpty());
    }
    // Expects 97 weighted entries, each naming an action the registry knows.
    EXPECT_EQ(helper.nameToIntrinsicSearchValue().size(), 97);
    for (auto it = helper.nameToIntrinsicSearchValue().cbegin();
         it != helper.nameToIntrinsicSearchValue().cend(); ++it)
        EXPECT_TRUE(registry.isKnownActionName(it.key())) << it.key().toStdString();
    // Sample weights from the table, read as doubles.
    EXPECT_EQ(helper.nameToIntrinsicSearchValue().value(u"Rename from tag"_s), 9.0);
    EXPECT_EQ(helper.nameToIntrinsicSearchValue().value(u"Convert to Mac OS 9"_s), 1.0);
}

TEST_F(ActionMatchingItemsTest, EnglishWordsMendSlipsOfTheKeys)
{
    const QStringList dimensions =
        helper.nameToAdditionalSearchTerms().value(u"Add dimensions in front of existing text"_s);
    EXPECT_TRUE(dimensions.contains(u"symbols"_s));
    EXPECT_TRUE(dimensions.contains(u"image"_s));
    // Expects the separate words, not the run-together form.
    EXPECT_FALSE(dimensions.contains(u"symbolsimage"_s));
    // The trailing comma leaves an empty word, which matches nothing.
    EXPECT_EQ(dimensions.last(), u""_s);
    const QStringList removeFront = helper.nameToAdditionalSearchTerms().value(u"Remove text at front"_s);
    EXPECT_TRUE(removeFront.contains(u"characters"_s));
    EXPECT_FALSE(removeFront.contains(u"chararacters"_s));
}

TEST_F(ActionMatchingItemsTest, TranslationReplacesTheWords)
{
    class Translator : public QTranslator {
    public:
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // Only this one source string is translated; returning an empty string for every other
            // one leaves it untranslated.
            if (QByteArray(context) == "ActionListHelper" &&
                QByteArray(source).startsWith("convert, low, lower"))
                return u"kleinschreibung, klein ,buchstaben"_s;
            return {};
        }
        // Reports itself non-empty so that Qt consults it.
        bool isEmpty() const override { return false; }
    } translator;
    QCoreApplication::installTranslator(&translator);
    // The words are read while the translator is installed, so removing it afterwards does not
    // change this helper.
    const ActionListHelper translated(tablePath());
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(translated.nameToAdditionalSearchTerms().value(u"Make lowercase"_s),
              (QStringList{u"kleinschreibung"_s, u"klein"_s, u"buchstaben"_s}));
    // An entry the translator leaves alone keeps the same words as the untranslated helper.
    EXPECT_EQ(translated.nameToAdditionalSearchTerms().value(u"Add to end"_s),
              helper.nameToAdditionalSearchTerms().value(u"Add to end"_s));
}

TEST(MatchingItemCollectorTest, BuildsWeightedActionItems)
{
    // An empty list reference: the collector and its items work without any list.
    MatchingItemCollector collector{std::weak_ptr<MatchingItemList>()};
    int runs = 0;
    collector.add(
        u"Truncate"_s, {u"Text"_s, u"cut"_s}, u"Text"_s, [&] { ++runs; }, 5.0);
    ASSERT_EQ(collector.matchingItems().size(), 1u);
    const auto& item = dynamic_cast<ActionMatchingItem&>(*collector.matchingItems()[0]);
    // The identifier joins the name and eStrings only; the category is not added on its own.
    EXPECT_EQ(item.identifier(), u"Truncate>Text>cut"_s);
    EXPECT_EQ(item.intrinsicScore(), 5.0);
    // contextDescription lists eStrings last first, joined by " ← ": ["Text", "cut"] gives "cut ←
    // Text".
    EXPECT_EQ(item.contextDescription(), u"cut \u2190 Text"_s);
    collector.matchingItems()[0]->execute();
    EXPECT_EQ(runs, 1);
}

} // namespace
