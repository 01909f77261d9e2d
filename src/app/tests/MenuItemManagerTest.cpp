/*
 * Tests how MenuItemManager splits a menu bar into keyed runs of items, the rules that turn a
 * title into a key, and how groups are inserted after a run. It also tests how
 * MenuPlaceHolderHelper swaps placeholder actions and which values of NEWS_STARTUP_TRACE turn on
 * StartupInstrumentation log lines. Two helpers write menus from title lists and read them back,
 * with "-" standing for a separator. Titles are read back through plainTitle.
 */
#include "app/MenuItemManager.h"
#include "core/StartupInstrumentation.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace corvantis {
namespace {

// A "-" entry adds a separator and any other entry adds an action with that title.
QMenu* addMenu(QMenuBar& bar, const QString& title, const QStringList& items)
{
    QMenu* menu = bar.addMenu(title);
    for (const QString& item : items) {
        if (item == u"-") {
            menu->addSeparator();
        } else {
            menu->addAction(item);
        }
    }
    return menu;
}

QStringList titles(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions()) {
        // Separators read back as "-", so expected lists can be written the same way they are
        // built.
        result << (action->isSeparator() ? u"-"_s : MenuItemManager::plainTitle(action));
    }
    return result;
}

TEST(MenuItemManager, FindsTheStandardRunsByTheirFirstTitle)
{
    QMenuBar bar;
    addMenu(bar, u"Corvantis"_s,
            {u"About Corvantis"_s, u"-"_s, u"Preferences\u2026"_s, u"-"_s, u"Services"_s, u"-"_s,
             u"Hide Corvantis"_s, u"Hide Others"_s, u"Show All"_s, u"-"_s, u"Quit Corvantis"_s});
    addMenu(bar, u"&Edit"_s, {u"&Undo"_s, u"Redo"_s, u"-"_s, u"-"_s, u"Start Dictation\u2026"_s});
    addMenu(bar, u"Help"_s, {u"Corvantis Help"_s});
    MenuItemManager manager(&bar);

    // The keys join the menu title and the first item's title with ampersands, spaces and the
    // ellipsis dropped: "&Edit" plus "Start Dictation…" gives EditStartDictation.
    for (const char16_t* key : {u"About", u"Preferences", u"Services", u"Hide", u"Quit", u"EditUndo",
                                u"EditStartDictation", u"Help"}) {
        EXPECT_TRUE(manager.menuItemGroups().contains(QString::fromUtf16(key)))
            << QString::fromUtf16(key).toStdString();
    }
    // The Hide run covers Hide Corvantis, Hide Others and Show All, up to the next separator: 3
    // items.
    EXPECT_EQ(manager.hideGroup()->items().size(), 3);
    // Undo and Redo give 2 items; the two adjacent separators after them enclose nothing.
    EXPECT_EQ(manager.editUndoGroup()->items().size(), 2);
    EXPECT_EQ(manager.menuItemGroups().size(), 8) << "an empty run between separators makes no group";
    // The bar has no File menu, so no FileSave group is found.
    EXPECT_FALSE(manager.fileSaveGroup());
}

TEST(MenuItemManager, TitleRules)
{
    const struct {
        QString title;
        QString key;
    } rows[] = {
        {u"Aide Corvantis"_s, u"Help"_s},
        {u"Help"_s, u"Help"_s},
        {u"Corvantis-Hilfe"_s, u"Corvantis-Hilfe"_s},
        {u"Settings\u2026"_s, u"Settings\u2026"_s},
        {u"Schließen"_s, u"FileClose"_s},
        {u"Afficher la barre d'outils"_s, u"Afficher la barre d'outils"_s},
        {u"Hide Toolbar"_s, u"View"_s},
        {u"\u00c0 propos de Corvantis"_s, u"About"_s},
        {u"Einstellungen\u2026"_s, u"Preferences"_s},
        {u"Quit Corvantis"_s, u"Quit"_s},
        {u"Print\u2026"_s, u"FilePrint"_s},
        {u"Start Dictation"_s, u"EditStartDictation"_s},
    };
    // Recognized titles in several languages map to a standard key, such as Einstellungen… to
    // Preferences. Unrecognized ones, such as Settings… or Corvantis-Hilfe, become their own key
    // unchanged.
    for (const auto& row : rows) {
        EXPECT_EQ(MenuItemManager::keyForTitle(row.title), row.key) << row.title.toStdString();
    }
}

TEST(MenuItemManager, GroupsInsertedAfterTheHelpRunFollowIt)
{
    QMenuBar bar;
    // The menu is titled in German, yet a help group is still found from the run's first item.
    QMenu* help = addMenu(bar, u"Hilfe"_s, {u"Corvantis Help"_s, u"Tips"_s});
    MenuItemManager manager(&bar);
    ASSERT_TRUE(manager.helpGroup());
    auto* separator = new QAction(help);
    separator->setSeparator(true);
    // Each insert goes directly after the help run, so News, inserted second, lands ahead of the
    // separator and Contact group inserted first.
    manager.insertGroup(*manager.helpGroup(), MenuItemGroup({separator, new QAction(u"Contact"_s, help)}),
                        u"developer contact"_s);
    manager.insertGroup(*manager.helpGroup(), MenuItemGroup({new QAction(u"News"_s, help)}), u"news"_s);
    EXPECT_EQ(titles(help), (QStringList{u"Corvantis Help"_s, u"Tips"_s, u"News"_s, u"-"_s, u"Contact"_s}));
    EXPECT_TRUE(manager.menuItemGroups().contains(u"news"_s));

    // Appending through a copy still changes the menu: More goes right after the run's last item,
    // at index 2.
    MenuItemGroup group = *manager.helpGroup();
    group.appendItem(new QAction(u"More"_s, help));
    EXPECT_EQ(titles(help).at(2), u"More"_s);
}

TEST(MenuPlaceHolderHelper, ReplacesTheFirstPlaceholderOfEachKey)
{
    QMenu menu;
    menu.addAction(u"A"_s);
    menu.addAction(u"contact.key"_s);
    // There are two placeholders with the same title, and only the first is replaced.
    menu.addAction(u"contact.key"_s);
    MenuPlaceHolderHelper helper;
    helper.registerFactory(u"contact.key"_s, [&] { return new QAction(u"Contact the Developer"_s, &menu); });
    // This key has no matching item and its factory returns null; the menu must come out unchanged
    // apart from the first replacement.
    helper.registerFactory(u"missing"_s, [] { return nullptr; });
    helper.replacePlaceHolders(&menu);
    EXPECT_EQ(titles(&menu), (QStringList{u"A"_s, u"Contact the Developer"_s, u"contact.key"_s}));
}

TEST(StartupInstrumentation, TracesOnlyWhenSwitchedOnExactly)
{
    test::LogCapture log;
    // Only the exact value "1" switches tracing on; "true", "01" and an empty value all leave the
    // log empty.
    for (const char* value : {"true", "01", ""}) {
        qputenv("NEWS_STARTUP_TRACE", value);
        const double start = StartupInstrumentation::begin(u"step"_s);
        // begin still returns a positive start time when tracing is off, so callers can always
        // pass it on to end.
        EXPECT_GT(start, 0.0);
        StartupInstrumentation::end(u"step"_s, start);
    }
    EXPECT_TRUE(log.lines().isEmpty());
    qputenv("NEWS_STARTUP_TRACE", "1");
    const double start = StartupInstrumentation::begin(u"step"_s);
    StartupInstrumentation::end(u"step"_s, start);
    StartupInstrumentation::mark(u"here"_s);
    // The variable is unset before the assertions, so a failed ASSERT below cannot leave tracing
    // on for later tests.
    qunsetenv("NEWS_STARTUP_TRACE");
    ASSERT_EQ(log.lines().size(), 3);
    // Lines are "{Startup} <name> | since-start=… ms | thread=main". BEGIN prefixes the name for
    // begin, end adds a duration field, and mark writes just the name.
    EXPECT_TRUE(log.lines()[0].startsWith(u"{Startup} BEGIN step | since-start="_s));
    EXPECT_TRUE(log.lines()[0].endsWith(u" ms | thread=main"_s));
    EXPECT_TRUE(log.lines()[1].contains(u"| duration="_s));
    EXPECT_TRUE(log.lines()[2].startsWith(u"{Startup} here | since-start="_s));
}

} // namespace
} // namespace corvantis
