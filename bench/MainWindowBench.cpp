// The main window at the size of a large list: 100,000 files in 1,000 folders of 100 (make_tree.sh, or
// the tree given as the first argument) handed to the window as 100,000 paths, until the first preview
// shows them all. Targets: within 0.8 s, with the window answering input throughout: the longest gap
// between two ticks of a 5 ms main-thread timer (the longest stall) under 50 ms. Then every row is
// selected and removed, with its own time and stall (under 50 ms too). With `--million` (or a tree of
// 1,000,000 files given), 1,000,000 files in 10,000 folders of 100: rows shown within 5 s, peak memory
// under 600 MB; with `--one-folder-million`, 1,000,000 files in one folder, peak memory under 600 MB.
// With `--folder`, the tree is added as one folder with its subfolders' contents (as a drop of the
// folder does), and selecting every row but the folder's own (rows the user did not add, which the
// Remove button may not remove) must take under 50 ms too.
// Usage: bench_mainwindow [--million | --one-folder-million | --folder] [TREE]
#include "window/HeapSettings.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableView.h"
#include "engine/RenameEngine.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "BenchTree.h"
#include "BenchRatio.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

class SilentPrompter : public Prompter {
public:
    int runAlert(const AlertRequest& request) override
    {
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.messageText));
        return 0;
    }
    std::optional<QStringList> runOpenPanel(const OpenPanelRequest&) override { return std::nullopt; }
};

// Handles the events there are, or sleeps until one comes (the window's own loop never spins): the
// main thread leaves the processors to the workers, as it does in the program.
void waitForEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The process's peak resident memory in MiB, from the kernel's accounting.
double peakMemoryMiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    // Settings, store and runtime folders of its own.
    QTemporaryDir home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The heap as the window program sets it up: the stalls measured here depend on it.
    corvantis::applyWindowHeapSettings();
    QApplication app(argc, argv);

    // The large cases are asked for: making their trees alone takes a minute.
    const bool million = argc > 1 && std::strcmp(argv[1], "--million") == 0;
    const bool oneFolderMillion = argc > 1 && std::strcmp(argv[1], "--one-folder-million") == 0;
    const bool asFolder = argc > 1 && std::strcmp(argv[1], "--folder") == 0;
    const int shift = million || oneFolderMillion || asFolder ? 1 : 0;
    QTemporaryDir made;
    const QString tree = bench::benchTree(bench::givenTree(argc - shift, argv + shift), made.filePath(u"tree"_s),
                                          million            ? QStringList{u"10000"_s, u"100"_s}
                                          : oneFolderMillion ? QStringList{u"1"_s, u"1000000"_s}
                                                             : QStringList{});
    if (tree.isEmpty())
        return 1;
    // The paths in name order, listed without a file-information record each: a folder of a million
    // files would otherwise hold hundreds of megabytes in this harness, counted in the window's peak.
    QStringList paths;
    // With `--folder` only the files are counted: the folder alone is handed over.
    qsizetype folderRows = 0;
    for (const QString& folder : QDir(tree).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QStringList files;
        for (QDirIterator it(tree + u'/' + folder, QDir::Files); it.hasNext();) {
            if (asFolder) {
                it.next();
                ++folderRows;
            } else {
                files.append(it.next());
            }
        }
        std::sort(files.begin(), files.end());
        paths.append(files);
    }
    if (asFolder)
        paths = QStringList{tree};
    paths.squeeze();

    // As the program starts: settings are saved on a thread of their own, never by the interface.
    UserDefaults::standard().saveOffOwnThread();
    SilentPrompter prompter;
    MainController controller(prompter, UserDefaults::standard(), {StoreStack::defaultOptions(), {}, {}});
    UserDefaults::standard().setObject(u"actions"_s, QVariantMap{
        {u"CVTS global settings"_s,
         QVariantMap{{u"retrieveEXIFInformation"_s, false}, {u"processSubfolders"_s, qint64(asFolder ? 1 : 0)}}}});
    controller.applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    controller.window().show();
    controller.engine().waitUntilIdle();
    QCoreApplication::processEvents();

    qint64 longestStall = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QElapsedTimer clock;
    // The removal's stalls over 20 ms: when each ended, and how long it was.
    std::vector<std::pair<qint64, qint64>> longStalls;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 stall = sinceTick.restart();
        longestStall = std::max(longestStall, stall);
        if (stall > 20)
            longStalls.emplace_back(clock.elapsed(), stall);
    });

    const int previewsBefore = controller.previewRequestCount();
    clock.start();
    sinceTick.start();
    ticker.start();
    const qsizetype expected = asFolder ? folderRows : paths.size();
    // Handed over, as a drop hands them: the window keeps what it needs of them, this harness nothing.
    controller.applicationOpenFiles(std::exchange(paths, QStringList()));
    const QDeadlineTimer deadline(120000);
    qint64 added = -1;
    while (controller.window().previewRowCount() < expected && !deadline.hasExpired()) {
        waitForEvents();
        if (added < 0 && !controller.isAddingFiles())
            added = clock.elapsed();
    }
    const qint64 elapsed = clock.elapsed();
    ticker.stop();
    // The stall that the call itself caused counts as well.
    longestStall = std::max(longestStall, sinceTick.elapsed());

    std::printf("%lld paths added and previewed in %.3f s (target 0.8 s at 100,000); rows shown: %d\n",
                static_cast<long long>(expected), double(elapsed) / 1000.0,
                controller.window().previewRowCount());
    std::printf("  of which adding the paths to the list: %.3f s\n", double(added) / 1000.0);
    std::printf("longest main-thread stall: %lld ms (target 50 ms)\n", static_cast<long long>(longestStall));
    std::printf("%s\n", qPrintable(controller.statsText()));
    const double peak = peakMemoryMiB() * 1024.0 * 1024.0 / 1e6;
    if (expected >= 1000000)
        std::printf("peak resident memory with the rows shown: %.0f MB (target 600 MB: %s)\n", peak,
                    peak < 600 ? "met" : "MISSED");
    else
        std::printf("peak resident memory with the rows shown: %.0f MB\n", peak);
    // A folder shows itself and its subfolders beside the files.
    const bool shown = asFolder ? controller.window().previewRowCount() >= expected
                                : controller.window().previewRowCount() == expected;

    // Until the window is at rest: a preview that changed nothing must not have asked for another.
    do {
        controller.engine().waitUntilIdle();
        waitForEvents();
    } while ((controller.isPreviewPending() || controller.isAddingFiles()) && !deadline.hasExpired());
    controller.engine().waitUntilIdle();
    std::printf("window at rest after %.3f s; previews run for the new list: %d (target 1)\n",
                double(clock.elapsed()) / 1000.0, controller.previewRequestCount() - previewsBefore);

    if (asFolder) {
        auto* view = controller.window().previewTableView;
        auto* model = view->model();
        // The added folder's row, found before the clock starts.
        const int last = model->rowCount() - 1;
        int folderRow = 0;
        while (folderRow < last && !(controller.window().nodeController().rowAt(folderRow) &&
                                     controller.window().nodeController().rowAt(folderRow)->root))
            ++folderRow;
        QItemSelection inside;
        if (folderRow > 0)
            inside.select(model->index(0, 0), model->index(folderRow - 1, 0));
        if (folderRow < last)
            inside.select(model->index(folderRow + 1, 0), model->index(last, 0));
        QElapsedTimer t;
        t.start();
        // One selection of all the rows inside the folder, as a shift-click makes it.
        view->selectionModel()->select(inside, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        std::printf("selecting every row but the added folder's (the Remove button asks whether it may "
                    "remove them): %lld ms (target 50 ms); Remove %s\n",
                    static_cast<long long>(t.elapsed()),
                    controller.window().removeButton->isEnabled() ? "enabled (wrongly)" : "disabled");
        view->clearSelection();
        QCoreApplication::processEvents();
    }
    // Then every row selected and removed, until the preview shows the empty list.
    QCoreApplication::processEvents();
    longestStall = 0;
    longStalls.clear();
    clock.restart();
    sinceTick.restart();
    ticker.start();
    controller.window().previewTableView->selectAll();
    const qint64 selected = clock.elapsed();
    controller.removeFile();
    const qint64 asked = clock.elapsed();
    while ((controller.isAddingFiles() || controller.isPreviewPending() ||
            controller.window().previewRowCount() > 0) &&
           !deadline.hasExpired())
        waitForEvents();
    ticker.stop();
    longestStall = std::max(longestStall, sinceTick.elapsed());
    std::printf("every row removed in %.3f s; rows shown: %d; longest main-thread stall: %lld ms\n",
                double(clock.elapsed()) / 1000.0, controller.window().previewRowCount(),
                static_cast<long long>(longestStall));
    std::printf("  of which selecting every row: %lld ms; asking for their removal: %lld ms\n",
                static_cast<long long>(selected), static_cast<long long>(asked - selected));
    for (const auto& [at, stall] : longStalls)
        std::printf("  a stall of %lld ms ended at %lld ms\n", static_cast<long long>(stall),
                    static_cast<long long>(at));
    return shown && controller.window().previewRowCount() == 0 ? 0 : 1;
}
