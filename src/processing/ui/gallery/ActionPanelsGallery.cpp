// Writes the parameter panel of every older action as the panel host shows it, light and dark, on
// contact sheets for a person to look at, and the tag steps larger, with their tag libraries. The main
// window's fragment control is stood in for by a simple look-alike.
#include "actions/classic/ActionList.h"
#include "actions/classic/BaseAction.h"
#include "actions/classic/ClassicActions.h"
#include "actions/ui/ParameterPanel.h"
#include "platform/UserDefaults.h"
#include "processing/ui/FragmentSelectionView.h"
#include "processing/ui/StackedView.h"
#include "processing/ui/gallery/GallerySession.h"
#include "tags/ui/TagArrayController.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace corvantis;

namespace {

// Fifteen steps per sheet, 3 columns by 5 rows; with 440 by 460 cells a sheet is 1320 by 2300
// pixels, and 20 steps make two sheets per appearance, the second holding five.
constexpr int kColumns = 3;
constexpr int kRows = 5;
// Tall enough for the tag steps: their parameters, a few rows of their library and the fragment control.
constexpr QSize kCell(440, 460);
// The host gets what is left of the cell below this strip, less 2: 460 − 22 − 2 = 436 pixels high.
constexpr int kTitleHeight = 22;

// A step in a host of the given size, drawn under its title at `origin`.
void drawStep(QPainter& painter, const QPoint& origin, const QSize& cell, const QString& title, Action& action,
              const StackedViewSources& sources, const QPalette& palette)
{
    // A fresh host for each step, so nothing from one step's layout carries into the next; the
    // shared views in `sources` are only borrowed.
    StackedView host;
    host.setSources(sources);
    // Two pixels smaller than the cell each way, so a strip of the sheet's Mid fill shows between
    // neighbouring cells: a 440 by 460 cell gets a 438 by 436 host.
    host.resize(cell.width() - 2, cell.height() - kTitleHeight - 2);
    host.activateWithActionFrontEnd(action);
    host.show();
    // Lets the queued show and layout events run, so the grab below paints the settled panel.
    QApplication::processEvents();
    painter.fillRect(QRect(origin, QSize(cell.width() - 2, kTitleHeight)), palette.color(QPalette::Window));
    painter.setPen(palette.color(QPalette::WindowText));
    // The title starts 8 pixels in and stops 8 pixels short of the strip's right edge.
    painter.drawText(QRect(origin + QPoint(8, 0), QSize(cell.width() - 16, kTitleHeight)), Qt::AlignVCenter, title);
    painter.drawPixmap(origin + QPoint(0, kTitleHeight), host.grab());
    host.hide();
    // Takes the shared fragment and tag-library views out of this host's containers before the
    // host is destroyed, so the next call can place them in its own host.
    host.removeAllViews();
}

} // namespace

int main(int argc, char** argv)
{
    GallerySession session(argc, argv, "action-panels-gallery");
    if (session.status() != 0)
        return session.status();
    const QDir& folder = session.folder;
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerClassicParameterViews(registry);

    QStringList names;
    // Only names the registry can create are kept, in the order knownActionNames gives them.
    for (const QString& name : registry.knownActionNames()) {
        if (registry.canCreateActionForName(name))
            names.append(name);
    }

    StackedViewSources sources;
    // One fragment control per form the host can ask for; main owns them for the whole run and the
    // hosts reach them through `sources`.
    auto fragment = std::make_unique<FragmentSelectionView>(FragmentSelectionView::Form::Normal);
    auto condensed = std::make_unique<FragmentSelectionView>(FragmentSelectionView::Form::Condensed);
    auto condensedMini = std::make_unique<FragmentSelectionView>(FragmentSelectionView::Form::CondensedMini);
    // Every form shows the same selection, so the fragment controls match from cell to cell.
    for (FragmentSelectionView* view : {fragment.get(), condensed.get(), condensedMini.get()})
        view->setSelection(int(FragmentSelection::NameWithoutExtension));
    UserDefaults::standard().registerDefaults(
        {{u"tagLibraryTabIndex"_s, qint64(0)}, {u"mp3TagLibraryTabIndex2"_s, qint64(4)}});
    std::unique_ptr<QWidget> tags = TagLibraryPanel::makeTagLibraryView();
    std::unique_ptr<QWidget> musicTags = TagLibraryPanel::makeMP3TagLibraryView();
    sources.fragmentSelectionView = fragment.get();
    sources.condensedFragmentSelectionView = condensed.get();
    sources.condensedMiniFragmentSelectionView = condensedMini.get();
    sources.tagLibraryView = tags.get();
    sources.mp3TagLibraryView = musicTags.get();

    QStringList written;
    const int perSheet = kColumns * kRows;
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? darkPalette() : lightPalette();
        QApplication::setPalette(palette);
        for (int first = 0; first < names.size(); first += perSheet) {
            QImage sheet(kColumns * kCell.width(), kRows * kCell.height(), QImage::Format_ARGB32);
            sheet.fill(palette.color(QPalette::Mid));
            QPainter painter(&sheet);
            // The last sheet stops at the end of the list: with 20 names, first = 15 runs i from
            // 15 to 19 only.
            for (int i = first; i < std::min<qsizetype>(names.size(), first + perSheet); ++i) {
                std::unique_ptr<Action> action = registry.newActionForName(names[i]);
                // A name that creation still refuses leaves its cell in the Mid fill instead of
                // moving later steps up.
                if (!action)
                    continue;
                const int cell = i - first;
                // Column is the cell modulo 3 and row the cell divided by 3: cell 7 lands at (440,
                // 920).
                const QPoint origin((cell % kColumns) * kCell.width(), (cell / kColumns) * kCell.height());
                drawStep(painter, origin, kCell, names[i], *action, sources, palette);
            }
            painter.end();
            const QString path = folder.filePath(
                u"action-panels-%1-%2.png"_s.arg(first / perSheet + 1).arg(dark ? u"dark"_s : u"light"_s));
            if (!sheet.save(path)) {
                QTextStream(stderr) << "cannot write " << path << "\n";
                // The first file that cannot be written ends the run with status 1, before any
                // path is printed.
                return 1;
            }
            written.append(path);
        }
    }
    // The tag steps as the main window shows them: patterns with tokens above their libraries.
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? darkPalette() : lightPalette();
        QApplication::setPalette(palette);
        // Larger cells than the grid's, two side by side on a 1200 by 520 sheet, to give the tag
        // libraries room below the patterns.
        const QSize cell(600, 520);
        QImage sheet(2 * cell.width(), cell.height(), QImage::Format_ARGB32);
        sheet.fill(palette.color(QPalette::Mid));
        QPainter painter(&sheet);
        const struct {
            QString name;
            QVariantMap parameters;
        } steps[] = {
            {u"Rename from tag"_s, {{u"pattern"_s, u"IMG_<ImageWidth>x<ImageHeight>_<Foo>"_s}}},
            {u"MP3 rename"_s, {}},
        };
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<Action> action = registry.newActionForName(steps[i].name);
            if (!action)
                continue;
            // Parameters are set only when given; the MP3 step keeps the ones it is created with.
            if (!steps[i].parameters.isEmpty())
                action->setParameterList(steps[i].parameters);
            drawStep(painter, QPoint(i * cell.width(), 0), cell, steps[i].name, *action, sources, palette);
        }
        painter.end();
        const QString path = folder.filePath(u"tag-library-%1.png"_s.arg(dark ? u"dark"_s : u"light"_s));
        if (!sheet.save(path)) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
        written.append(path);
    }
    for (const QString& path : written)
        QTextStream(stdout) << path << "\n";
    return 0;
}
