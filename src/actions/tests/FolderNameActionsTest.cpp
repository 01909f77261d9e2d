/*
 * Tests the classic actions that put the enclosing folder name, or a chain of parent folder names,
 * into a file name. Most rows go through expectRows. It builds each action by name from the shared
 * registry and runs it with kTripPath as the file's path. It then checks the new name and both
 * change scripts, with exclusion ranges removed. Further tests cover how paths split into
 * components, space keys that hold no value, and the descriptions shown to users.
 */
#include "ClassicTransformTestSupport.h"
#include "actions/classic/AddFolderNameAction.h"
#include "actions/classic/AddPathComponentsAction.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class FolderNameActionsTest : public ActionsTest {};

// The enclosing folder is "Trip" (4 characters), with "Photos", "user" and "Users" above it.
const QString kTripPath = u"/Users/user/Photos/Trip/img.jpg"_s;

TEST_F(FolderNameActionsTest, SplitPathsAsTheFileSystemDoes)
{
    EXPECT_EQ(AddFolderNameAction::pathComponents(kTripPath),
              (QStringList{u"/"_s, u"Users"_s, u"user"_s, u"Photos"_s, u"Trip"_s, u"img.jpg"_s}));
    // Repeated and trailing slashes give no empty components, and the root is its own "/"
    // component.
    EXPECT_EQ(AddFolderNameAction::pathComponents(u"/a//b/"_s), (QStringList{u"/"_s, u"a"_s, u"b"_s}));
    // For a file in the root the folder name is "/". The two flags add a leading and a trailing
    // space, and a bare name with no folder gives only the space.
    EXPECT_EQ(AddFolderNameAction::folderNameText(u"/img.jpg"_s, false, false), u"/"_s);
    EXPECT_EQ(AddFolderNameAction::folderNameText(u"img.jpg"_s, true, false), u" "_s);
    EXPECT_EQ(AddFolderNameAction::folderNameText(u"/x/a:b/img.jpg"_s, false, true), u"a:b "_s);
}

TEST_F(FolderNameActionsTest, PlaceTheContainingFolderName)
{
    // The result range marks the inserted text: for example, " Trip" (5 characters) inserted at 3
    // gives range(3,5). The source position marks where text went into the old name and is empty
    // when text is added at the front or end. "G" with ignoreCase 0 finds no match, so nothing
    // changes. By default case is ignored, so "G" matches the "g" at index 2. Position 4 lies past
    // the 3-character stem "img", and the name is left as it is.
    expectRows(
        {
            {"Add folder name to front", {}, u"img.jpg"_s, u"Tripimg.jpg"_s, {}, {range(0, 4)}},
            {"Add folder name to end",
             {{u"leadingSpace"_s, 1}},
             u"img.jpg"_s,
             u"img Trip.jpg"_s,
             {},
             {range(3, 5)}},
            {"Add folder name to front",
             {{u"leadingSpace"_s, 1}, {u"trailingSpace"_s, 1}},
             u"img.jpg"_s,
             u" Trip img.jpg"_s,
             {},
             {range(0, 6)}},
            {"Insert folder name after existing text",
             {{u"searchTerm"_s, u"_"_s}},
             u"IMG_001.jpg"_s,
             u"IMG_Trip001.jpg"_s,
             {position(4)},
             {range(4, 4)}},
            {"Insert folder name in front of existing text",
             {{u"searchTerm"_s, u"G"_s}, {u"ignoreCase"_s, 0}},
             u"img_g.jpg"_s,
             u"img_g.jpg"_s,
             {},
             {}},
            {"Insert folder name in front of existing text",
             {{u"searchTerm"_s, u"G"_s}},
             u"img_g.jpg"_s,
             u"imTripg_g.jpg"_s,
             {position(2)},
             {range(2, 4)}},
            {"Insert folder name at position",
             {{u"position"_s, 1}},
             u"img.jpg"_s,
             u"iTripmg.jpg"_s,
             {position(1)},
             {range(1, 4)}},
            {"Insert folder name at position", {{u"position"_s, 4}}, u"img.jpg"_s, u"img.jpg"_s, {}, {}},
        },
        kTripPath);
}

TEST_F(FolderNameActionsTest, PlacePathComponents)
{
    // By default only "Trip" is taken, with "_" before it. Each extra level adds one more parent:
    // levels 3 gives "_Users_user_Photos_Trip", 23 characters. Levels 4 asks for more folders than
    // exist and gives the same result, unless exceptionMode is 1, which then leaves the name
    // unchanged. Levels -1 changes nothing. ":" replaces the separator only between folders, so
    // the range length stays 12.
    expectRows(
        {
            {"Add path components to end", {}, u"img.jpg"_s, u"img_Trip.jpg"_s, {}, {range(3, 5)}},
            {"Add path components to end",
             {{u"levels"_s, 1}},
             u"img.jpg"_s,
             u"img_Photos_Trip.jpg"_s,
             {},
             {range(3, 12)}},
            {"Add path components to end",
             {{u"levels"_s, 3}},
             u"img.jpg"_s,
             u"img_Users_user_Photos_Trip.jpg"_s,
             {},
             {range(3, 23)}},
            {"Add path components to end",
             {{u"levels"_s, 4}},
             u"img.jpg"_s,
             u"img_Users_user_Photos_Trip.jpg"_s,
             {},
             {range(3, 23)}},
            {"Add path components to end",
             {{u"levels"_s, 4}, {u"exceptionMode"_s, 1}},
             u"img.jpg"_s,
             u"img.jpg"_s,
             {},
             {}},
            {"Add path components to end", {{u"levels"_s, -1}}, u"img.jpg"_s, u"img.jpg"_s, {}, {}},
            {"Add path components to end",
             {{u"levels"_s, 1}, {u"pathSeparator"_s, u":"_s}},
             u"img.jpg"_s,
             u"img_Photos:Trip.jpg"_s,
             {},
             {range(3, 12)}},
            {"Add path components to front", {}, u"img.jpg"_s, u"Trip_img.jpg"_s, {}, {range(0, 5)}},
            {"Insert path components in front of existing text",
             {{u"searchTerm"_s, u"g"_s}},
             u"img.jpg"_s,
             u"im_Trip_g.jpg"_s,
             {position(2)},
             {range(2, 6)}},
            {"Insert path components after existing text",
             {{u"searchTerm"_s, u"q"_s}},
             u"img.jpg"_s,
             u"img.jpg"_s,
             {},
             {}},
            {"Insert path components at position",
             {{u"leadingSpace"_s, 1}, {u"trailingSpace"_s, 1}},
             u"img.jpg"_s,
             u" _Trip_ img.jpg"_s,
             {position(0)},
             {range(0, 8)}},
        },
        kTripPath);

    // An item directly in the root folder has no enclosing folder to take.
    expectRows(
        {{"Add path components to front", {}, u"img.jpg"_s, u"img.jpg"_s, {}, {}},
         {"Insert path components at position", {{u"leadingSpace"_s, 1}}, u"img.jpg"_s, u"img.jpg"_s, {}, {}},
         {"Add folder name to front", {}, u"img.jpg"_s, u"/img.jpg"_s, {}, {range(0, 1)}}},
        u"/img.jpg"_s);
}

TEST_F(FolderNameActionsTest, MissingSpaceKeysCountAsSpaces)
{
    auto action = createAction<AddFolderNameAtFront>();
    // Keys that are present but hold invalid variants count as set, so both spaces are added.
    action->setParameterList({{u"leadingSpace"_s, QVariant()}, {u"trailingSpace"_s, QVariant()}});
    EXPECT_EQ(runAction(*action, u"img.jpg"_s, kTripPath).newName, u" Trip img.jpg"_s);
}

TEST_F(FolderNameActionsTest, DescribeWhatTheyWillDo)
{
    // Levels 2 is described as "3 levels", counting parents beyond the enclosing folder; mode 6 is
    // described as the last occurrence.
    expectDescriptions({
        {"Add folder name to front", {}, u"Add folder name to the beginning."_s},
        {"Add folder name to end",
         {{u"leadingSpace"_s, 1}},
         u"Add folder name with a leading space to the end."_s},
        {"Insert folder name in front of existing text",
         {{u"searchTerm"_s, u"_"_s}, {u"leadingSpace"_s, 1}, {u"trailingSpace"_s, 1}},
         u"Insert folder name with both a leading and a trailing space in front of the first occurrence of "
         u"'_' "
         u"while ignoring case."_s},
        {"Insert folder name at position",
         {{u"position"_s, 3}},
         u"Insert folder name at position 3 from the start."_s},
        {"Add path components to end",
         {{u"levels"_s, 2}},
         u"Add 3 levels of parent folders to the end with prefix '_', suffix '' and using '_' as separator."_s},
        {"Insert path components after existing text",
         {{u"searchTerm"_s, u"a"_s}, {u"mode"_s, 6}},
         u"Insert the parent folder after the last occurrence of of 'a' while ignoring case, with prefix "
         u"'_', "
         u"suffix '_' and using '_' as separator."_s},
    });
}

} // namespace
} // namespace corvantis::test
