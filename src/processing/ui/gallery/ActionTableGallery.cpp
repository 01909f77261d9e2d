// Writes the action table as a person sees it, light and dark, with every kind of row: the options
// step, ordinary steps with their fragment samples, inactive steps and filters starting colour groups.
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/CompositeRenameAction.h"
#include "platform/UserDefaults.h"
#include "processing/ProcessingActions.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionListEditor.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/gallery/GallerySession.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace corvantis;

namespace {

QPalette paletteFor(bool dark)
{
    // Both appearances start from Fusion's standard palette; the light one returns it unchanged.
    QPalette palette = QStyleFactory::create(u"Fusion"_s)->standardPalette();
    if (!dark)
        return palette;
    // Only these roles change for dark; every role not set here keeps Fusion's light value.
    const QColor text(0xe6, 0xe6, 0xe6);
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
    palette.setColor(QPalette::Base, QColor(0x3c, 0x3c, 0x3f));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9e, 0x9e, 0xa3));
    return palette;
}

QVariantMap step(const QString& name, const QVariantMap& parameters)
{
    // One entry of "composite actions array" in the shape setFlatParameterList reads: the step's
    // name and its parameter map.
    return {{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
}

} // namespace

int main(int argc, char** argv)
{
    GallerySession session(argc, argv, "action-table-gallery");
    if (session.status() != 0)
        return session.status();
    const QDir& folder = session.folder;
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerProcessingActions(registry);

    CompositeRenameAction list(registry);
    // Initialized before the flat list below replaces its steps.
    list.initialize();
    const QVariantList steps{
        step(u"Advanced Options"_s, {}),
        // Two sentences, the second on a line of its own, selected.
        step(u"Add number to start"_s, {}),
        step(u"Add to front"_s, {{u"string"_s, u"IMG_"_s}}),
        step(u"Insert at position"_s, {{u"text"_s, u"-draft"_s}, {u"fragmentSelection"_s, 1}}),
        step(u"Filter"_s, {}),
        step(u"Add to end"_s,
             {{u"string"_s, u" (copy)"_s}, {u"active"_s, false}, {u"fragmentSelection"_s, 2}}),
        step(u"Filter"_s, {{u"active"_s, false}}),
        step(u"Add to end"_s, {{u"string"_s, u"_final"_s}, {u"fragmentSelection"_s, 3}}),
    };
    // The index counts from zero, so row 1, "Add number to start", right after the options step,
    // is the selected one.
    list.setFlatParameterList(
        QVariantMap{{u"currentActionIndex"_s, 1}, {u"composite actions array"_s, steps}});

    // The editor records its changes on this undo stack; the controller reads the list through the
    // editor and each table reads the controller.
    QUndoStack undo;
    ActionListEditor editor(list, registry, undo);
    ActionListController controller(editor);
    QStringList written;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(paletteFor(dark));
        // A new table for each appearance, built after the application palette changes and given
        // the same palette directly.
        ActionTableView view(controller);
        view.setPalette(paletteFor(dark));
        view.resize(280, 480);
        view.show();
        // Lays out the rows now instead of on a later event pass, so the grab below sees every
        // row.
        view.doItemsLayout();
        QApplication::processEvents();
        const QString path = folder.filePath(dark ? u"action-table-dark.png"_s : u"action-table-light.png"_s);
        // A failed save ends the run with status 1; a light picture already written is then not
        // printed.
        if (!view.grab().save(path)) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
        written.append(path);
    }
    for (const QString& path : written)
        QTextStream(stdout) << path << "\n";
    return 0;
}
