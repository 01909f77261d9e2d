// Writes the parameter panel of every older action as the panel host shows it, light and dark, on
// contact sheets for a person to look at. The main window's fragment control and tag library are
// stood in for by simple look-alikes.
#include "processing/ui/gallery/GallerySession.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/ui/ParameterPanel.h"
#include "platform/UserDefaults.h"
#include "processing/ui/StackedView.h"
#include "toolkit/SystemAppearance.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace corvantis;

namespace {

constexpr int kColumns = 3;
constexpr int kRows = 5;
constexpr QSize kCell(440, 260);
constexpr int kTitleHeight = 22;

QWidget* fragmentStandIn(const QString& title)
{
    auto* row = new QWidget;
    row->setObjectName(title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 8);
    layout->addWidget(new QLabel(u"Apply to:"_s));
    auto* choice = new QComboBox;
    choice->addItems({u"Name without extension"_s, u"Extension"_s, u"Whole name"_s});
    layout->addWidget(choice);
    layout->addStretch(1);
    return row;
}

QWidget* tagLibraryStandIn()
{
    auto* list = new QListWidget;
    list->addItems({u"<ImageWidth>"_s, u"<ImageHeight>"_s, u"<Artist>"_s, u"<Album>"_s, u"<Title>"_s});
    return list;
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
    for (const QString& name : registry.knownActionNames()) {
        if (registry.canCreateActionForName(name))
            names.append(name);
    }

    StackedViewSources sources;
    std::unique_ptr<QWidget> fragment(fragmentStandIn(u"fragment"_s));
    std::unique_ptr<QWidget> condensed(fragmentStandIn(u"condensed fragment"_s));
    std::unique_ptr<QWidget> tags(tagLibraryStandIn());
    sources.fragmentSelectionView = fragment.get();
    sources.condensedFragmentSelectionView = condensed.get();
    sources.condensedMiniFragmentSelectionView = condensed.get();
    sources.tagLibraryView = tags.get();
    sources.mp3TagLibraryView = tags.get();

    QStringList written;
    const int perSheet = kColumns * kRows;
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? darkPalette() : lightPalette();
        QApplication::setPalette(palette);
        for (int first = 0; first < names.size(); first += perSheet) {
            QImage sheet(kColumns * kCell.width(), kRows * kCell.height(), QImage::Format_ARGB32);
            sheet.fill(palette.color(QPalette::Mid));
            QPainter painter(&sheet);
            for (int i = first; i < std::min<qsizetype>(names.size(), first + perSheet); ++i) {
                std::unique_ptr<Action> action = registry.newActionForName(names[i]);
                if (!action)
                    continue;
                StackedView host;
                host.setSources(sources);
                host.resize(kCell.width() - 2, kCell.height() - kTitleHeight - 2);
                host.activateWithActionFrontEnd(*action);
                host.show();
                QApplication::processEvents();
                const int cell = i - first;
                const QPoint origin((cell % kColumns) * kCell.width(), (cell / kColumns) * kCell.height());
                painter.fillRect(QRect(origin, QSize(kCell.width() - 2, kTitleHeight)),
                                 palette.color(QPalette::Window));
                painter.setPen(palette.color(QPalette::WindowText));
                painter.drawText(QRect(origin + QPoint(8, 0), QSize(kCell.width() - 16, kTitleHeight)),
                                 Qt::AlignVCenter, names[i]);
                painter.drawPixmap(origin + QPoint(0, kTitleHeight), host.grab());
                host.hide();
                host.removeAllViews();
            }
            painter.end();
            const QString path = folder.filePath(
                u"action-panels-%1-%2.png"_s.arg(first / perSheet + 1).arg(dark ? u"dark"_s : u"light"_s));
            if (!sheet.save(path)) {
                QTextStream(stderr) << "cannot write " << path << "\n";
                return 1;
            }
            written.append(path);
        }
    }
    for (const QString& path : written)
        QTextStream(stdout) << path << "\n";
    return 0;
}
