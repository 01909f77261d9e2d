// Writes the Filter step as a person sees it, light and dark: its panel in the panel host with
// conditions of every type, and action tables whose filter rows are selected, unselected and off.
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/CompositeRenameAction.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "platform/UserDefaults.h"
#include "processing/ProcessingActions.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionListEditor.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/FilterPanel.h"
#include "processing/ui/StackedView.h"
#include "processing/ui/gallery/GallerySession.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace corvantis;

namespace {

// One condition of a Filter step: what it looks at, how it compares and the text it compares with,
// which may be empty, as for CanBeRead below.
QVariantMap condition(const QString& selector, const QString& subSelector, const QString& text)
{
    return {{u"selector"_s, selector}, {u"subSelector"_s, subSelector}, {u"text"_s, text}};
}

QVariantMap step(const QString& name, const QVariantMap& parameters)
{
    return {{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
}

// Built once, on the first call; the first Filter step and the inactive copy both take these four
// conditions, each on a different selector.
const QVariantMap& filterParameters()
{
    static const QVariantMap parameters{
        {u"anyOrAll"_s, u"All"_s},
        {u"filesFoldersOrBoth"_s, u"Files"_s},
        {u"conditions"_s, QVariantList{condition(u"FileName"_s, u"StartsWith"_s, u"IMG_"_s),
                                       condition(u"FileExtension"_s, u"Is"_s, u""_s),
                                       condition(u"ShootingDate"_s, u"CanBeRead"_s, u""_s),
                                       condition(u"ImageUserComment"_s, u"NotContains"_s, u"draft"_s)}}};
    return parameters;
}

// Reports a failed write on stderr and returns false so main ends with status 1; a path is added
// to `written` only once it is saved.
bool save(const QPixmap& picture, const QString& path, QStringList& written)
{
    if (!picture.save(path)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    written.append(path);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    GallerySession session(argc, argv, "filter-gallery");
    if (session.status() != 0)
        return session.status();
    const QDir& folder = session.folder;
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerProcessingActions(registry);
    // Registered before makeActionPanel is asked for the filter's panel below.
    registerFilterPanel();

    // A copy of the full filter with "active" set false, for a filter row that is off.
    QVariantMap inactive = filterParameters();
    inactive.insert(u"active"_s, false);
    // Filters sit at indices 1, 3 and 5, each after an ordinary step; the second sets only its
    // conditions.
    const QVariantList steps{
        step(u"Add to front"_s, {{u"string"_s, u"IMG_"_s}}),
        step(u"Filter"_s, filterParameters()),
        step(u"Add to end"_s, {{u"string"_s, u"_final"_s}}),
        step(u"Filter"_s, {{u"conditions"_s, QVariantList{condition(u"FileExtension"_s, u"EndsWith"_s, u"jpg"_s)}}}),
        step(u"Add to end"_s, {{u"string"_s, u" (copy)"_s}}),
        step(u"Filter"_s, inactive),
    };
    CompositeRenameAction list(registry);
    list.initialize();
    QUndoStack undo;
    ActionListEditor editor(list, registry, undo);
    // The tables below read `list` through this controller, so they show whatever
    // setFlatParameterList last loaded.
    ActionListController controller(editor);

    QStringList written;
    for (const bool dark : {false, true}) {
        const QString appearance = dark ? u"dark"_s : u"light"_s;
        QApplication::setPalette(dark ? darkPalette() : lightPalette());

        // The panel of the first filter, as the host below the action list shows it.
        list.setFlatParameterList(QVariantMap{{u"currentActionIndex"_s, 1}, {u"composite actions array"_s, steps}});
        {
            // The steps were just reloaded with index 1 current; in the dark pass this undoes the
            // index 4 the light pass's last table left, so this is the first filter again.
            Action& filter = list.getCurrentAction();
            // The host shows the step's parameter view, so the filter's panel is wrapped and given
            // to the step first.
            filter.setParameterView(std::make_unique<ParameterPanel>(makeActionPanel(filter)));
            // Lives only in this block, so it is gone before the tables are drawn.
            StackedView host;
            host.resize(620, 230);
            host.activateWithActionFrontEnd(filter);
            host.show();
            QApplication::processEvents();
            if (!save(host.grab(), folder.filePath(u"filter-panel-%1.png"_s.arg(appearance)), written))
                return 1;
            // Takes the filter's panel back out of the host's containers before the host is
            // destroyed at the end of the block.
            host.removeAllViews();
        }

        // Three tables side by side: the first filter selected, the second, and an ordinary step.
        const QList<int> selections{1, 3, 4};
        const QSize tableSize(280, 560);
        // Three 280-wide tables placed at x = 0, 288 and 576; the 16 extra pixels are the two
        // 8-pixel gaps, so the sheet is 856 wide and the last table ends at its edge.
        QPixmap sheet(tableSize.width() * int(selections.size()) + 16, tableSize.height());
        sheet.fill(QApplication::palette().color(QPalette::Mid));
        QPainter painter(&sheet);
        for (int i = 0; i < selections.size(); ++i) {
            // Reloading with the next index selects that row: 1 and 3 are the two active filters,
            // 4 the "Add to end" step after the second.
            list.setFlatParameterList(
                QVariantMap{{u"currentActionIndex"_s, selections[i]}, {u"composite actions array"_s, steps}});
            // A new table per selection, built after the reload; without its own palette it takes
            // the application's.
            ActionTableView view(controller);
            view.resize(tableSize);
            view.show();
            // Rows are laid out before the grab rather than on a later pass.
            view.doItemsLayout();
            QApplication::processEvents();
            painter.drawPixmap(i * (tableSize.width() + 8), 0, view.grab());
        }
        painter.end();
        if (!save(sheet, folder.filePath(u"filter-rows-%1.png"_s.arg(appearance)), written))
            return 1;
    }
    for (const QString& path : written)
        QTextStream(stdout) << path << "\n";
    return 0;
}
