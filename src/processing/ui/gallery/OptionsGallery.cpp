// Writes the Advanced Options step's panel (every section closed, then every section open), a
// numbering step's panel with its counter strip in both faces and the counter pop-over, light and
// dark, for a person to look at.
#include "actions/classic/ActionList.h"
#include "actions/classic/BaseAction.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/CompositeRenameAction.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "options/AutoIncrementCounterManager.h"
#include "options/ui/AutoIncrementCounterControls.h"
#include "platform/UserDefaults.h"
#include "processing/AdvancedOptionsAction.h"
#include "processing/ProcessingActions.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionListEditor.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/AdvancedOptionsPanel.h"
#include "processing/ui/StackedView.h"
#include "processing/ui/gallery/GallerySession.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace corvantis;

namespace {

// The widget as shown on a window of the given size, with a title above it.
QImage framed(QWidget& widget, const QString& title, const QPalette& palette, QSize size = {})
{
    // A window of its own that paints its Window colour from `palette` behind the caption and the
    // widget.
    QWidget window;
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QLabel(title);
    caption->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(caption);
    // The caller's widget is only borrowed: it sits in this window just for the grab.
    widget.setParent(&window);
    layout->addWidget(&widget);
    // The stretch takes any height beyond the widget's, keeping caption and widget at the top.
    layout->addStretch(1);
    // A default QSize is invalid and leaves the window at its own size; {600, 0} is valid and asks
    // for a width of 600.
    if (size.isValid())
        window.resize(size);
    window.show();
    // The constraint layouts settle over a few passes.
    for (int pass = 0; pass < 3; ++pass) {
        QApplication::processEvents();
        window.adjustSize();
        if (size.isValid())
            window.resize(size.expandedTo(window.sizeHint()));
    }
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    // Taken out before the window is destroyed on return, since Qt deletes a widget's children
    // with it and the caller still owns this one.
    widget.setParent(nullptr);
    return image;
}

// Stacks the images top to bottom, each followed by an 8-pixel band of `gap`, as wide as the
// widest: heights 200 and 300 make a sheet 516 high, and narrower images leave `gap` showing to
// their right.
QImage column(const QList<QImage>& images, const QColor& gap)
{
    int width = 0;
    int height = 0;
    for (const QImage& image : images) {
        width = std::max(width, image.width());
        height += image.height() + 8;
    }
    QImage sheet(width, height, QImage::Format_ARGB32);
    sheet.fill(gap);
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage& image : images) {
        painter.drawImage(0, y, image);
        y += image.height() + 8;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    GallerySession session(argc, argv, "advanced-options-gallery");
    if (session.status() != 0)
        return session.status();
    const QDir& folder = session.folder;
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerClassicParameterViews(registry);
    registerProcessingActions(registry);
    registerAdvancedOptionsPanel();
    // Seeds the counter the numbering step picks below, so its counter face refers to an existing
    // counter.
    AutoIncrementCounterManager::sharedInstance()->setWithCurrentValue(1250, u"counter#2"_s);

    QStringList written;
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? darkPalette() : lightPalette();
        QApplication::setPalette(palette);
        const QString suffix = dark ? u"dark"_s : u"light"_s;

        // The options panel, closed and open.
        {
            auto step = createAction<AdvancedOptionsAction>();
            std::unique_ptr<QWidget> panel(makeActionPanel(*step));
            // The step as created, before any of its sections is switched on.
            const QImage closed = framed(*panel, u"Advanced Options: every section off"_s, palette, {600, 0});
            // These keys change on the step while `panel` stays the same widget, which is then
            // framed again.
            step->setValueForKey(AdvancedOptionsAction::kCustomConflictResolutionActive, true);
            step->setValueForKey(AdvancedOptionsAction::kPairingActive, true);
            step->setValueForKey(AdvancedOptionsAction::kPairingOutgoingPairs, QString());
            step->setValueForKey(AdvancedOptionsAction::kCustomShootingDateOrderActive, true);
            // Three entries for the shooting-date order list, differing in active, priority and
            // hidden.
            step->setCustomShootingDateOrderList(
                {QVariantMap{{u"active"_s, true}, {u"priority"_s, qint64(3)}, {u"hidden"_s, false}},
                 QVariantMap{{u"active"_s, false}, {u"priority"_s, qint64(4)}, {u"hidden"_s, false}},
                 QVariantMap{{u"active"_s, true}, {u"priority"_s, qint64(0)}, {u"hidden"_s, true}}});
            const QImage open = framed(*panel, u"Advanced Options: every section on"_s, palette, {600, 0});
            // As the main window's panel host shows it, scrolling what does not fit.
            step->setParameterView(std::make_unique<ParameterPanel>(panel.release()));
            StackedView host;
            // The host goes into the frame like any widget; removeAllViews below takes the step's
            // panel back out before the host goes at the end of the block.
            host.activateWithActionFrontEnd(*step);
            const QImage hosted = framed(host, u"Advanced Options in the panel host"_s, palette, {600, 420});
            host.removeAllViews();
            const QString path = folder.filePath(u"advanced-options-panel-%1.png"_s.arg(suffix));
            // A failed save ends the run with status 1, with no message.
            if (!column({closed, open, hosted}, palette.color(QPalette::Mid)).save(path))
                return 1;
            written.append(path);
        }

        // The options step's row, selected and not, the step on and off.
        {
            CompositeRenameAction list(registry);
            list.initialize();
            const auto entry = [](const QString& name, const QVariantMap& parameters) {
                return QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
            };
            // Index 0 makes the options step current to begin with.
            list.setFlatParameterList(QVariantMap{
                {u"currentActionIndex"_s, 0},
                 {u"composite actions array"_s,
                  QVariantList{entry(u"Advanced Options"_s, {}), entry(u"Add to front"_s, {{u"string"_s, u"IMG_"_s}})}}});
            QUndoStack undo;
            ActionListEditor editor(list, registry, undo);
            ActionListController controller(editor);
            QList<QImage> rows;
            // Four grabs in order: step on with row 0, then row 1 selected, then step off with the
            // same two.
            for (const bool active : {true, false}) {
                // Switched directly on the list, not through the editor, so nothing goes on the
                // undo stack.
                list.actionAtIndex(0)->setIsActive(active);
                for (const int selected : {0, 1}) {
                    ActionTableView view(controller);
                    view.setPalette(palette);
                    view.resize(280, 90);
                    view.show();
                    view.setCurrentIndex(controller.index(selected));
                    view.doItemsLayout();
                    QApplication::processEvents();
                    rows.append(view.grab().toImage());
                }
            }
            const QString path = folder.filePath(u"advanced-options-row-%1.png"_s.arg(suffix));
            // Four grabs of the 90-high view stack to 4 × (90 + 8) = 392 pixels.
            if (!column(rows, palette.color(QPalette::Mid)).save(path))
                return 1;
            written.append(path);
        }

        // A numbering step: the strip's manual face, its counter face, and the pop-over.
        {
            std::unique_ptr<Action> step = registry.newActionForName(u"Add number to end"_s);
            // Throws std::bad_cast if the created step is not a BaseAction; the keys below are set
            // through it.
            auto& base = dynamic_cast<BaseAction&>(*step);
            base.setValueForKey(u"startValue"_s, qint64(42));
            // Used by pointer only; framed gives it back without a parent after each grab.
            QWidget* panel = parameterWidgetOf(*step);
            const QImage manual = framed(*panel, u"Add number to end: counting by hand"_s, palette, {600, 0});
            // The same panel is framed again after switching to the counter seeded at the start of
            // main.
            base.setValueForKey(u"useAutoincrementCounter"_s, qint64(1));
            base.setValueForKey(u"autoIncrementCounterName"_s, u"counter#2"_s);
            const QImage counter = framed(*panel, u"Add number to end: using a counter"_s, palette, {600, 0});
            AutoIncrementCounterPopUpController popUp;
            // The pop-over changes the step through this setter, which writes through `base`;
            // `step` and `popUp` both end with this block, `popUp` first.
            popUp.setStep({step.get(), [&base](const QString& key, const QVariant& value) { base.setValueForKey(key, value); },
                           {}});
            // Prepared before its view is framed.
            popUp.prepareForPopover();
            // No size given, so the pop-over is framed at its own size.
            const QImage popover = framed(*popUp.view(), u"The counter pop-over"_s, palette);
            const QString path = folder.filePath(u"counter-controls-%1.png"_s.arg(suffix));
            if (!column({manual, counter, popover}, palette.color(QPalette::Mid)).save(path))
                return 1;
            written.append(path);
        }
    }
    for (const QString& path : written)
        QTextStream(stdout) << path << "\n";
    return 0;
}
