/*
 * Checks the value transformers that convert values for display, looking each one up by name in a
 * registry. SetUp registers the processing actions first, then the transformers, with a getter for
 * the current action list, a resource root of "/res" and a getter for the selected preset count.
 * The getters are lambdas over fixture members, so later makeList calls and changes to
 * m_selectedPresets reach transformers that are already registered. The tests cover plain forward
 * and reverse conversions, the formatting of date intervals, the action-list button states, and
 * lookups of action categories.
 */
#include "processing/ValueTransformers.h"

#include "actions/classic/CompositeRenameAction.h"
#include "actions/tests/ActionsTestSupport.h"
#include "processing/ProcessingActions.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class ValueTransformersTest : public test::ActionsTest {
protected:
    void SetUp() override
    {
        test::ActionsTest::SetUp();
        registerProcessingActions(registry());
        // The list getter returns null until makeList runs, so the first state checks cover the
        // case with no list.
        registerValueTransformers(
            m_transformers, registry(), [this] { return m_list.get(); }, u"/res"_s,
            [this] { return m_selectedPresets; });
    }

    QVariant forward(const QString& name, const QVariant& value = {})
    {
        const ValueTransformer* transformer = m_transformers.valueTransformerForName(name);
        EXPECT_NE(transformer, nullptr) << name.toStdString();
        // A missing transformer fails the expectation and yields an invalid QVariant, so the test
        // keeps running.
        return transformer ? transformer->transformedValue(value) : QVariant();
    }
    QVariant reverse(const QString& name, const QVariant& value)
    {
        return m_transformers.valueTransformerForName(name)->reverseTransformedValue(value);
    }

    // Each call replaces the list. Every step gets an empty parameter list, and currentActionIndex
    // is stored as a qint64.
    void makeList(const QStringList& names, int current)
    {
        m_list = std::make_unique<CompositeRenameAction>(registry());
        m_list->initialize();
        QVariantList steps;
        for (const QString& name : names)
            steps.append(QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, QVariantMap{}}});
        m_list->setFlatParameterList(
            QVariantMap{{u"currentActionIndex"_s, qint64(current)}, {u"composite actions array"_s, steps}});
    }

    ValueTransformerRegistry m_transformers;
    std::unique_ptr<CompositeRenameAction> m_list;
    std::optional<int> m_selectedPresets;
};

struct Case {
    const char* name;
    QVariant input;
    QVariant expected;
};

TEST_F(ValueTransformersTest, PlainConversions)
{
    const QVariant none;
    // Numbers are truncated toward zero before they are compared, so 2.9 counts as 2, and 0.4 and
    // -0.9 both count as 0. A string "0" is not a number and gives no value.
    const std::vector<Case> cases{
        {"NumberIsOneTransformer", 1, qint64(1)},
        {"NumberIsOneTransformer", 2, qint64(0)},
        {"NumberIsOneTransformer", none, none},
        {"NumberIsTwoTransformer", 2.9, qint64(1)},
        {"NumberIsZeroTransformer", 0.4, qint64(1)},
        {"NumberIsZeroTransformer", -0.9, qint64(1)},
        {"NumberIsZeroTransformer", u"0"_s, none},
        {"MoreThanOneObjectInTableTransformer", QVariantList{1, 2}, true},
        {"MoreThanOneObjectInTableTransformer", QVariantList{1}, false},
        {"MoreThanOneObjectInTableTransformer", none, none},
        {"ExactlyOneItemTransformer", QStringList{u"a"_s}, true},
        {"ExactlyOneItemTransformer", none, none},
        {"ArrayIsEmptyTransformer", none, true},
        {"ArrayIsEmptyTransformer", QVariantList{}, true},
        {"ArrayIsEmptyTransformer", QVariantList{1}, false},
        {"ArrayIsNotEmptyTransformer", none, false},
        {"ArrayIsNotEmptyTransformer", QVariantList{1}, true},
        {"IntToIndexSetTransformer", 3, QVariantList{qint64(3)}},
        {"IntToIndexSetTransformer", none, none},
        {"PathTransformer", u"help/index.html"_s, u"/res/help/index.html"_s},
        {"PathTransformer", none, none},
        {"MultiStepDrawerTransformer", true, u"Hide Advanced Sidebar"_s},
        {"MultiStepDrawerTransformer", none, u"Show Advanced Sidebar"_s},
        {"StringToTokenArrayTransformer", u"a<Year>b"_s, QStringList{u"a"_s, u"<Year>"_s, u"b"_s}},
        {"StringToTokenArrayTransformer", u""_s, none},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(forward(name, c.input), c.expected) << c.name << " of " << c.input.toString().toStdString();
    }
    // The reverse of an index set holding 5 and 3 gives 3; an empty set gives kNotFound.
    EXPECT_EQ(reverse(u"IntToIndexSetTransformer"_s, QVariantList{qint64(5), qint64(3)}),
              QVariant(qint64(3)));
    EXPECT_EQ(reverse(u"IntToIndexSetTransformer"_s, QVariantList{}), QVariant(qint64(kNotFound)));
    EXPECT_EQ(reverse(u"StringToTokenArrayTransformer"_s, QStringList{u"a"_s, u"<Year>"_s}),
              QVariant(u"a<Year>"_s));
    EXPECT_EQ(reverse(u"StringToTokenArrayTransformer"_s, QVariant()), QVariant(QString()));
    EXPECT_FALSE(
        m_transformers.valueTransformerForName(u"NumberIsZeroTransformer"_s)->allowsReverseTransformation());
    // This transformer exists, but nothing registers it at launch.
    EXPECT_EQ(m_transformers.valueTransformerForName(u"TimeIntervalToDateTransformer"_s), nullptr)
        << "registered by nobody at launch";
}

TEST_F(ValueTransformersTest, TimeIntervalsBecomeLocalDates)
{
    EXPECT_EQ(ValueTransformers::timeIntervalToDate(ValueTransformers::distantPastInterval()),
              QVariant(u"n/a"_s));
    EXPECT_FALSE(ValueTransformers::timeIntervalToDate(QVariant()).isValid());
    // Interval 0 corresponds to 2001-01-01 00:00 UTC, and the expected text is built in local
    // time.
    const QDateTime local = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toLocalTime();
    const QString text = ValueTransformers::timeIntervalToDate(0.0).toString();
    EXPECT_TRUE(text.endsWith(local.toString(u"yyyy HH:mm:ss"_s))) << text.toStdString();
    // The day is printed in a two-character field padded with a space; the month between day and
    // year is not checked.
    EXPECT_TRUE(text.startsWith(QString::asprintf("%2d ", local.date().day()))) << text.toStdString();
}

// The four button states of the action list, and their answers before there is a list.
TEST_F(ValueTransformersTest, ActionListButtonStates)
{
    const QString canAdd = u"CanAddActionListNodeTransformer"_s;
    const QString canAddOptions = u"CanAddAdvancedOptionsActionListNodeTransformer"_s;
    const QString canDelete = u"CanDeleteActionListNodeTransformer"_s;
    const QString canClear = u"CanClearActionListNodeTransformer"_s;
    const auto states = [&] {
        return QList<bool>{forward(canAdd).toBool(), forward(canAddOptions).toBool(),
                           forward(canDelete).toBool(), forward(canClear).toBool()};
    };
    // With no list, only adding is possible.
    EXPECT_EQ(states(), (QList<bool>{true, false, false, false}));

    makeList({u"Add to front"_s}, 0);
    EXPECT_EQ(states(), (QList<bool>{true, true, false, false}));
    makeList({u"Add to front"_s, u"Add to end"_s}, 1);
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true}));
    makeList({u"Advanced Options"_s, u"Add to front"_s}, 0);
    // With "Advanced Options" as the first step and current, adding and adding options are both
    // off, but deleting is on.
    EXPECT_EQ(states(), (QList<bool>{false, false, true, false}));
    makeList({u"Add to front"_s, u"Filter"_s}, 1);
    EXPECT_EQ(states(), (QList<bool>{true, true, true, false}));

    EXPECT_FALSE(forward(u"SinglePresetIsSelectedTransformer"_s).toBool());
    // The selected preset count is read on each call, so changing it takes effect without
    // registering again.
    m_selectedPresets = 1;
    EXPECT_TRUE(forward(u"SinglePresetIsSelectedTransformer"_s).toBool());
}

TEST_F(ValueTransformersTest, CategoryLookups)
{
    // Follows an action name to its menu index and then to its category, and collects that
    // category's item names for comparison.
    const qsizetype actionIndex = registry().popUpMenuIndexForName(u"Add to end"_s);
    const int category = registry().translateActionIndexToCategoryIndex(actionIndex);
    const QStringList names = registry().getItemNamesForCategory(category);
    ASSERT_FALSE(names.isEmpty());

    EXPECT_EQ(forward(u"CategoryListTransformer"_s, qint64(actionIndex)), QVariant(names));
    EXPECT_EQ(forward(u"CategoryListItemEnabledStatusTransformer"_s, qint64(actionIndex)), QVariant(true));
    const QVariantList nodes =
        forward(u"ActionNodesFromCategoryIndexTransformer"_s, qint64(actionIndex)).toList();
    // Each node carries its item's localized name and reports enabled as false, although the
    // status transformer returns true.
    ASSERT_EQ(nodes.size(), names.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].toMap().value(u"localizedName"_s), QVariant(names[i]));
        EXPECT_EQ(nodes[i].toMap().value(u"enabled"_s), QVariant(false));
    }
    EXPECT_EQ(forward(u"CategoryTransformer"_s, qint64(actionIndex)), QVariant(category));

    // A numeric string, an invalid value and a negative index all give an invalid result.
    for (const QVariant& notANumber : {QVariant(u"3"_s), QVariant(), QVariant(qint64(-5))}) {
        EXPECT_FALSE(forward(u"CategoryListTransformer"_s, notANumber).isValid());
        EXPECT_FALSE(forward(u"CategoryListItemEnabledStatusTransformer"_s, notANumber).isValid());
        EXPECT_FALSE(forward(u"ActionNodesFromCategoryIndexTransformer"_s, notANumber).isValid());
    }
}

} // namespace
} // namespace corvantis
