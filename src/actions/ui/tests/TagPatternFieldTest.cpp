/*
 * Tests the token fields that hold tag patterns in classic parameter views. A stored pattern shows
 * as tokens; typing and a drop from the tag library update the step's pattern parameter; a backend
 * of the same step renames a file by that pattern; and the music steps offer ready-made pattern
 * sets and help anchors. The fixture registers the classic parameter views and installs a fake
 * metadata cache as the file metadata source, removing it again on tear-down. The store fixture
 * supplies the file record the backend reads, and tag values come from the cache's entries keyed
 * by file path.
 */
#include "actions/classic/BaseAction.h"
#include "actions/tests/ActionsTestSupport.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "store/tests/FakeMetadataCache.h"
#include "store/tests/StoreTestSupport.h"
#include "tags/StringToTokenArrayTransformer.h"
#include "tags/TagItem.h"
#include "tags/ui/QVMixedTokenField.h"
#include "tags/ui/TagArrayController.h"
#include "toolkit/Buttons.h"
#include "toolkit/PopUpButton.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class TagPatternFieldTest : public ActionsTest {
protected:
    // The base set-up runs first, since the registration below uses its registry.
    void SetUp() override
    {
        ActionsTest::SetUp();
        registerClassicParameterViews(registry());
        // From here on, tag values for files are read from the fake cache the tests fill.
        FileMetadataSource::install(cache);
    }
    void TearDown() override
    {
        // Removes the source before the fixture and its cache are destroyed.
        FileMetadataSource::install(nullptr);
        ActionsTest::TearDown();
    }

    // Drops what a drag from the library carries at the end of the field, the way a user's drop
    // arrives.
    static void dropAtEnd(QVMixedTokenField& field, const QMimeData& dragged)
    {
        // A point 40 pixels right of the cursor; after the typing the cursor is at the end of the
        // text, so the drop lands after it.
        const QPoint end = field.cursorRect(field.textCursor()).center() + QPoint(40, 0);
        // The drag events go to the field's viewport, where its drops are received.
        QWidget* target = field.viewport();
        // Enter, move and drop are sent in the order a user's drag delivers them, all with the
        // same data and point.
        QDragEnterEvent enter(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }

    StoreFixture store;
    // Shared, so the installed source and the tests see the same values map.
    std::shared_ptr<FakeMetadataCache> cache = std::make_shared<FakeMetadataCache>();
};

TEST_F(TagPatternFieldTest, ATagDraggedFromTheLibraryBecomesATokenAndNamesTheFile)
{
    std::unique_ptr<Action> step = registry().newActionForName(u"Rename from tag"_s);
    ASSERT_TRUE(step);
    // The classic step has its parameter view from creation, so no panel needs to be made.
    QWidget* view = parameterWidgetOf(*step);
    ASSERT_TRUE(view);
    view->show();
    auto* field = view->findChild<QVMixedTokenField*>(u"pattern"_s);
    ASSERT_TRUE(field);
    // The stored pattern shows as tokens.
    EXPECT_EQ(field->content(), (QStringList{u"<ImageWidth>"_s, u"x"_s, u"<ImageHeight>"_s}));

    // Selecting all and deleting clears the stored pattern before the new text is typed.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, u"IMG_"_s);
    // Plain typed text goes into the step's pattern parameter unchanged.
    EXPECT_EQ(step->parameterList().value(u"pattern"_s), u"IMG_"_s);

    auto library = TagLibraryPanel::makeTagLibraryView();
    const TagArrayController& rows = library->controller();
    int row = 0;
    // A linear search for the library row whose name is the width tag.
    while (row < rows.rowCount() && rows.content().at(row)->name() != u"<ImageWidth>"_s)
        ++row;
    // Reaching rowCount would mean the tag is not in the library.
    ASSERT_LT(row, rows.rowCount());
    // The data a drag of that one row carries; the test owns it.
    std::unique_ptr<QMimeData> dragged(rows.mimeData({rows.index(row, 0)}));
    ASSERT_TRUE(dragged);
    dropAtEnd(*field, *dragged);

    // The dropped tag is appended as a token after the typed text.
    EXPECT_EQ(field->content(), (QStringList{u"IMG_"_s, u"<ImageWidth>"_s}));
    EXPECT_TRUE(field->isToken(u"<ImageWidth>"_s));
    EXPECT_EQ(step->parameterList().value(u"pattern"_s), u"IMG_<ImageWidth>"_s);

    // The step's new name uses the file's value.
    const QString path = u"/p/beach.jpg"_s;
    // The value the cache returns for this path, under the key the cache uses.
    cache->values[path] = {{u"ImageWidth#"_s, u"4000"_s}};
    std::shared_ptr<FileMO> record = addFile(store.main(), path);
    // A separate backend of the same step, given the view step's parameters, does the renaming.
    std::unique_ptr<Action> backend = registry().newActionBackendForName(u"Rename from tag"_s);
    ASSERT_TRUE(backend);
    backend->setParameterList(step->parameterList());
    InputContext input;
    input.inputPath = path;
    input.currentName = u"beach.jpg"_s;
    // This file is the first of the input.
    input.rank = 1;
    input.fileMo = record.get();
    OutputContext output;
    backend->executeWithInputContext(input, output);
    // The pattern gives IMG_ plus 4000, and the original extension .jpg is kept.
    EXPECT_EQ(output.newName, u"IMG_4000.jpg"_s);

    // A pattern set elsewhere (an undo, a preset) shows in the open field.
    dynamic_cast<BaseAction&>(*step).setValueForKey(u"pattern"_s, u"<Artist> - <Song>"_s);
    // The field splits the new pattern into two tokens with the literal " - " between them.
    EXPECT_EQ(field->content(), (QStringList{u"<Artist>"_s, u" - "_s, u"<Song>"_s}));
}

TEST_F(TagPatternFieldTest, EveryPatternOfTheMusicStepsIsATokenField)
{
    std::unique_ptr<Action> step = registry().newActionForName(u"MP3 rename"_s);
    ASSERT_TRUE(step);
    QWidget* view = parameterWidgetOf(*step);
    ASSERT_TRUE(view);
    QStringList fields;
    for (const auto* field : view->findChildren<QVMixedTokenField*>())
        fields.append(field->objectName());
    // Sorted, so the check does not depend on the order findChildren returns.
    fields.sort();
    EXPECT_EQ(fields,
              (QStringList{u"pattern"_s, u"pattern1"_s, u"pattern2"_s, u"pattern3"_s, u"pattern4"_s}));
    // Steps that insert no tags keep plain fields.
    std::unique_ptr<Action> plain = registry().newActionForName(u"Add to front"_s);
    // A step that inserts no tags has no token field.
    EXPECT_TRUE(parameterWidgetOf(*plain)->findChildren<QVMixedTokenField*>().isEmpty());
}

TEST_F(TagPatternFieldTest, MusicStepsOfferReadyMadePatternsAndTagStepsTheirHelp)
{
    QStringList anchors;
    // Records the requested help anchors instead of opening help; reset at the end of the test.
    setHelpAnchorHandler([&anchors](const QString& anchor) { anchors.append(anchor); });
    std::unique_ptr<Action> music = registry().newActionForName(u"Add MP3 to end"_s);
    ASSERT_TRUE(music);
    QWidget* view = parameterWidgetOf(*music);
    view->show();
    auto* sets = view->findChild<PullDownButtonBrick*>(u"selectPattern"_s);
    ASSERT_TRUE(sets);
    // A pull-down's first item is its face; the five sets follow.
    const QList<QAction*> items = sets->menu()->actions().mid(1);
    // Five pattern sets after the face item.
    ASSERT_EQ(items.size(), 5);
    // Picks the fourth set.
    items.at(3)->trigger();
    const QVariantMap parameters = music->parameterList();
    // One pick writes every pattern parameter of the step: pattern and pattern3 both change.
    EXPECT_EQ(parameters.value(u"pattern"_s).toString(), u"<Artist> - <Album> - <Song> (<TrackNum>)"_s);
    EXPECT_EQ(parameters.value(u"pattern3"_s).toString(), u"<Song>"_s);
    // The token fields show the set at once.
    EXPECT_EQ(StringToTokenArrayTransformer::reverseTransformedValue(
                  view->findChild<QVMixedTokenField*>(u"pattern2"_s)->content()),
              u"<Artist> - <Song>"_s);
    // The music step's help button asks for the first recorded anchor.
    QTest::mouseClick(view->findChild<PushButtonBrick*>(u"helpButton"_s), Qt::LeftButton);

    std::unique_ptr<Action> tags = registry().newActionForName(u"Rename from tag"_s);
    QWidget* tagView = parameterWidgetOf(*tags);
    tagView->show();
    // The tag step has no pattern sets to offer.
    EXPECT_FALSE(tagView->findChild<PullDownButtonBrick*>(u"selectPattern"_s));
    QTest::mouseClick(tagView->findChild<PushButtonBrick*>(u"helpButton"_s), Qt::LeftButton);
    // One anchor per click, in click order.
    EXPECT_EQ(anchors, (QStringList{u"MusicTags"_s, u"TagBasedRenaming"_s}));
    // Clears the handler so later tests do not record into this list.
    setHelpAnchorHandler({});
}

} // namespace
} // namespace corvantis::test
