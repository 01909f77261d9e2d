// The preview table at 100,000 store rows: how long until the model is ready to show its first page,
// and how long one repaint of a full page of rows takes while scrolling (the marks drawn with text
// layouts). Targets: ready within 0.5 s, a page repainted within 16 ms.
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableColumnLayout.h"
#include "window/ui/PreviewTableView.h"
#include "store/FileMO.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "BenchRatio.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace corvantis;

namespace {

constexpr int kRows = 100000;

// Builds one store of kRows file rows, each with a new name and a diff, numbered by manual order
// so that the request's sort by manualOrder gives the rows in the order they were inserted.
struct Fixture {
    QTemporaryDir folder;
    std::unique_ptr<StoreStack> stack;
    FetchRequest request{Entity::File, Predicate(), {SortDescriptor::by(u"manualOrder"_s)}};

    Fixture()
    {
        stack = std::move(StoreStack::open({folder.path() + u"/support"_s, folder.path() + u"/runtime"_s, true}))
                    .value();
        StoreContext& context = stack->managedObjectContext();
        for (int i = 0; i < kRows; ++i) {
            auto file = context.insertFile();
            // For i = 42 this gives "IMG_000042.JPG", and the final name below is "Trip
            // 000043.JPG".
            const QString name = u"IMG_%1.JPG"_s.arg(i, 6, 10, QChar(u'0'));
            const QString finalName = u"Trip %1.JPG"_s.arg(i + 1, 6, 10, QChar(u'0'));
            file->setFullPath(u"/data/camera/"_s + name);
            file->setName(name);
            file->setFinalName(finalName);
            file->setDiff(true);
            file->setRoot(true);
            file->setManualOrder(quint64(i));
            // The names hold only letters, digits, underscores, spaces and dots, so splicing them
            // in unescaped keeps each script valid JSON.
            file->setSourceNameChangeScript("[[{\"name\":\"" + name.toUtf8() + "\"},{\"deletionRange\":[0,4]}]]");
            file->setResultNameChangeScript("[[{\"name\":\"" + finalName.toUtf8() + "\"},{\"range\":[0,4]},"
                                            "{\"position\":5}]]");
            file->setChangeScriptSequence("[0]");
        }
        // Both benchmarks read these saved rows, so a failed save stops the run instead of timing
        // an empty table.
        if (!context.save())
            std::abort();
    }
};

Fixture& fixture()
{
    // Static, so the rows are built once and shared by both benchmarks. The first call, made
    // before a benchmark's timing loop, builds them outside the measured time.
    static Fixture made;
    return made;
}

void BM_ModelReadyAt100000Rows(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // A fresh controller in each iteration, so every timed pass refreshes from the store from
        // the start.
        PreviewTableArrayController rows;
        rows.refresh(f.stack->managedObjectContext(), f.request);
        benchmark::DoNotOptimize(rows.rowAt(0)); // the first page is read
    }
}
BENCHMARK(BM_ModelReadyAt100000Rows)->Unit(benchmark::kMillisecond);

void BM_RepaintAFullPageWhileScrolling(benchmark::State& state)
{
    Fixture& f = fixture();
    PreviewTableView table;
    table.resize(1000, 900); // 44 rows
    table.rows().refresh(f.stack->managedObjectContext(), f.request);
    table.show();
    table.columnLayout().updateWithRegExColumnCount(0);
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = table.verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Each step scrolls down by one viewport height and wraps at the scroll bar's maximum, so
        // every repaint shows a different full page.
        position = (position + table.viewport()->height()) % bar->maximum();
        bar->setValue(position);
        table.viewport()->render(&image);
    }
    // Reports the rows as the viewport height over 20: an 880-pixel viewport gives 44.
    state.counters["rows"] = table.viewport()->height() / 20;
}
BENCHMARK(BM_RepaintAFullPageWhileScrolling)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    // Set before the QApplication is made, so Qt picks the offscreen platform and the table paints
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
