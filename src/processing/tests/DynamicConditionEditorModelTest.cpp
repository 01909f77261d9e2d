/*
 * Checks the model behind the condition editor: the fixed type and operator menus, how choosing a
 * type or operator rewrites a line, adding and removing lines, and loading from stored parameters.
 * Each test flattens the editor's lines into "selector/operator/text" strings so a whole state
 * compares in one expectation. The fixture counts calls to the change callback, and that count
 * shows which calls are edits and which are loads. setParameters never adds to the count; user
 * actions add one per call, even when nothing changes.
 */
#include "processing/DynamicConditionEditorModel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using Line = DynamicConditionEditorModel::Line;

// Builds one condition in the dictionary shape that parameters() writes and setParameters() reads
// under the "conditions" key.
QVariantMap condition(const QString& selector, const QString& op, const QString& text)
{
    return {{u"selector"_s, selector}, {u"subSelector"_s, op}, {u"text"_s, text}};
}

// Joins the three fields with '/', so a fresh editor reads as "FileName/Contains/".
QStringList selectors(const DynamicConditionEditorModel& editor)
{
    QStringList keys;
    for (const Line& line : editor.items())
        keys.append(line.currentSelector + u'/' + line.subSelector + u'/' + line.text);
    return keys;
}

class DynamicConditionEditorModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback runs once for each user edit; the tests compare the count against the
        // number of edit calls made.
        editor.setSomethingChangedFunc([this] { ++edits; });
    }

    DynamicConditionEditorModel editor;
    int edits = 0;
};

TEST_F(DynamicConditionEditorModelTest, OffersTheMenusOfEachType)
{
    EXPECT_EQ(DynamicConditionEditorModel::typeSelectorLabels(),
              (QStringList{u"Name"_s, u"File extension"_s, u"Digital camera EXIF date"_s,
                           u"Image User Comment"_s}));
    EXPECT_EQ(DynamicConditionEditorModel::operatorKeys(u"FileName"_s),
              (QStringList{u"Is"_s, u"NotIs"_s, u"Contains"_s, u"NotContains"_s, u"StartsWith"_s,
                           u"NotStartsWith"_s, u"EndsWith"_s, u"NotEndsWith"_s}));
    EXPECT_EQ(DynamicConditionEditorModel::operatorLabels(u"ShootingDate"_s),
              (QStringList{u"can be read"_s, u"cannot be read"_s}));
    EXPECT_TRUE(DynamicConditionEditorModel::operatorKeys(u"Bogus"_s).isEmpty());
    EXPECT_EQ(DynamicConditionEditorModel::textPlaceholder(u"ImageUserComment"_s), u"text"_s);
    EXPECT_EQ(DynamicConditionEditorModel::textPlaceholder(u"FileExtension"_s), u".txt"_s);
    EXPECT_EQ(DynamicConditionEditorModel::textPlaceholder(u"ShootingDate"_s), std::nullopt);
}

TEST_F(DynamicConditionEditorModelTest, ChoosingATypeKeepsTheTextAndPicksItsFirstOperator)
{
    // A new editor already holds one default line, FileName with Contains and empty text.
    ASSERT_EQ(selectors(editor), QStringList{u"FileName/Contains/"_s});
    editor.setText(0, u"IMG"_s);
    editor.chooseTypeItem(0, 1);
    EXPECT_EQ(selectors(editor), QStringList{u"FileExtension/StartsWith/IMG"_s});
    // StartsWith sits at position 4 of the eight-entry text operator menu (Is, NotIs, Contains,
    // NotContains, StartsWith, …).
    EXPECT_EQ(editor.selectedOperatorItem(0), 4);
    editor.chooseTypeItem(0, 2);
    EXPECT_EQ(editor.parameters().value(u"conditions"_s).toList(),
              (QVariantList{condition(u"ShootingDate"_s, u"CanBeRead"_s, u"IMG"_s)}));
    editor.chooseOperatorItem(0, 1);
    EXPECT_EQ(editor.items()[0].subSelector, u"CannotBeRead"_s);
    // setText, two chooseTypeItem calls and chooseOperatorItem each count once, giving 4.
    EXPECT_EQ(edits, 4);
}

TEST_F(DynamicConditionEditorModelTest, AddsAndRemovesLinesButKeepsTheLastOne)
{
    // Removing the only line leaves it in place and is not reported as an edit.
    editor.removeLineItem(0);
    EXPECT_EQ(editor.items().size(), 1u);
    EXPECT_EQ(edits, 0);

    editor.setParameters({{u"conditions"_s, QVariantList{condition(u"FileName"_s, u"Is"_s, u"a"_s),
                                                         condition(u"FileName"_s, u"Is"_s, u"b"_s),
                                                         condition(u"FileName"_s, u"Is"_s, u"c"_s)}}});
    EXPECT_EQ(edits, 0); // loading is no edit
    editor.addLineItemAfter(1);
    EXPECT_EQ(selectors(editor), (QStringList{u"FileName/Is/a"_s, u"FileName/Is/b"_s, u"FileName/Contains/"_s,
                                              u"FileName/Is/c"_s}));
    editor.addLineItemAfter(17); // not a line: nothing added, still reported
    EXPECT_EQ(editor.items().size(), 4u);
    editor.removeLineItem(0);
    EXPECT_EQ(editor.items().front().text, u"b"_s);
    // The three edits are the two addLineItemAfter calls, including the out-of-range one, and the
    // removal.
    EXPECT_EQ(edits, 3);
}

TEST_F(DynamicConditionEditorModelTest, LoadsWhatItCanOfDamagedParameters)
{
    // The second condition has only a selector, and the third names a type the menus do not offer.
    editor.setParameters(
        {{u"anyOrAll"_s, u"All"_s},
         {u"filesFoldersOrBoth"_s, u"Folders"_s},
         {u"conditions"_s,
          QVariantList{condition(u"ImageUserComment"_s, u"NotEndsWith"_s, u"x"_s),
                       QVariantMap{{u"selector"_s, u"FileName"_s}}, condition(u"Size"_s, u"Is"_s, u"1"_s)}}});
    EXPECT_EQ(editor.selectedAnyOrAllItem(), 1);
    EXPECT_EQ(editor.selectedFilesFoldersOrBothItem(), 1);
    // The incomplete condition gets Contains and empty text; the unknown "Size" line is kept
    // exactly as stored.
    EXPECT_EQ(selectors(editor),
              (QStringList{u"ImageUserComment/NotEndsWith/x"_s, u"FileName/Contains/"_s, u"Size/Is/1"_s}));
    EXPECT_EQ(editor.selectedOperatorItem(0), 7);
    // A selector outside the type menu has no menu position.
    EXPECT_EQ(editor.selectedTypeItem(2), std::nullopt);

    // Header values of another type stay; conditions that are not dictionaries of texts leave one
    // default line, so the filter can still be edited.
    for (const QVariant& damaged : {QVariant(u"x"_s), QVariant(QVariantList{QVariantMap{{u"text"_s, 4}}}),
                                    QVariant(QVariantList{u"x"_s}), QVariant()}) {
        // anyOrAll arrives as a number here, so the "All" loaded earlier survives each pass.
        editor.setParameters({{u"anyOrAll"_s, 1}, {u"conditions"_s, damaged}});
        EXPECT_EQ(editor.anyOrAll(), u"All"_s);
        EXPECT_EQ(selectors(editor), QStringList{u"FileName/Contains/"_s});
    }
    // QVariantMap keeps its keys sorted, so this compares the full set of keys that parameters()
    // writes.
    EXPECT_EQ(editor.parameters().keys(),
              (QStringList{u"anyOrAll"_s, u"conditions"_s, u"filesFoldersOrBoth"_s}));
    EXPECT_EQ(edits, 0);
}

} // namespace
} // namespace corvantis
