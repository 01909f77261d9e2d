// The object store at the size of a large list: 1,000 folders of 100 files (101,000 records).
// Measures inserting them in one transaction, a pass that reads and writes one attribute and its
// stamp on every record (ids fetched once, records loaded in batches, saved and reset per batch), and
// a case-insensitive full-path look-up. Each figure is printed with its target and its ratio to the
// same work done on bare structures (a vector of three-text rows and a hash) in the same run, so the
// ratios hold on a busy machine.
#include "store/FileMO.h"
#include "store/Node.h"
#include "store/RecordBatches.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
// Each folder is a record of its own next to its files: 1,000 × (100 + 1) = 101,000.
constexpr int kRecords = kFolders * (kFilesPerFolder + 1);
// Records per loaded batch in the pass; 101,000 records make 101 batches.
constexpr int kBatch = 1000;
// Look-up time is divided by this count, so the figure is per look-up.
constexpr int kLookups = 20000;

// Wall time on the monotonic clock, in seconds, including whatever else the machine does
// meanwhile.
template <typename F> double secondsFor(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString folderPath(int folder)
{
    return u"/Volumes/Photos/Trip %_"_s + QString::number(folder);
}

QString filePath(int folder, int file)
{
    // Files are numbered across folders, so every name is distinct; folder 3, file 7 gives
    // "IMG_307.JPG".
    return folderPath(folder) + u"/IMG_" + QString::number(folder * kFilesPerFolder + file) + u".JPG";
}

// Every record's path in insertion order: each folder, then its files.
std::vector<QString> allPaths()
{
    std::vector<QString> paths;
    paths.reserve(kRecords);
    for (int folder = 0; folder < kFolders; ++folder) {
        paths.push_back(folderPath(folder));
        for (int file = 0; file < kFilesPerFolder; ++file)
            paths.push_back(filePath(folder, file));
    }
    return paths;
}

// Insert and pass are total seconds; only the look-up is per operation.
struct Figures {
    double insert = 0;
    double pass = 0;
    double lookup = 0; // seconds per look-up
};

// The same work on bare structures: one row of three texts per record (path, lower-cased path, name)
// and a hash of the lower-cased paths, copied out and back in batches as a pass does.
class Bare {
public:
    Figures run(const std::vector<QString>& paths, const std::vector<QString>& probes)
    {
        Figures figures;
        figures.insert = secondsFor([&] {
            m_rows.reserve(paths.size());
            for (const QString& path : paths) {
                // The lower-cased path is the hash key and the last path section is the name.
                m_rows.push_back(Row{path, path.toLower(), path.section(u'/', -1)});
                // A multimap keeps every row under a repeated key, and `count` then counts them
                // all.
                m_byFold.emplace(m_rows.back().fold, m_rows.size() - 1);
            }
        });
        figures.pass = secondsFor([&] {
            std::vector<Row> batch;
            // Copying each batch out, editing it and moving it back stands in for the store's
            // load, change and save per batch; `std::min` clamps the final batch.
            for (size_t first = 0; first < m_rows.size(); first += kBatch) {
                const size_t end = std::min(m_rows.size(), first + kBatch);
                batch.assign(m_rows.begin() + qsizetype(first), m_rows.begin() + qsizetype(end));
                for (Row& row : batch)
                    row.name += u'_';
                std::move(batch.begin(), batch.end(), m_rows.begin() + qsizetype(first));
            }
        });
        size_t found = 0;
        figures.lookup = secondsFor([&] {
                             for (const QString& probe : probes)
                                 found += m_byFold.count(probe.toLower());
                         }) /
                         double(probes.size());
        // A miss is only printed; the bare figures are reported anyway.
        if (found != probes.size())
            std::fprintf(stderr, "bare look-ups found %zu of %zu\n", found, probes.size());
        return figures;
    }

private:
    struct Row {
        QString path;
        QString fold;
        QString name;
    };
    std::vector<Row> m_rows;
    std::unordered_multimap<QString, size_t> m_byFold;
};

Figures runStore(StoreStack& stack, const std::vector<QString>& paths, const std::vector<QString>& probes,
                 int& visited, int& found)
{
    Figures figures;
    StoreContext& main = stack.managedObjectContext();
    figures.insert = secondsFor([&] {
        // Counts files only, so the file orders run from 0 to 99,999 across all folders.
        quint64 manualOrder = 0;
        std::shared_ptr<Node> folder;
        for (size_t i = 0; i < paths.size(); ++i) {
            const QString& path = paths[i];
            // `allPaths` emits a folder and then its 100 files, so every 101st path is a folder:
            // index 101 is folder 1.
            if (i % (kFilesPerFolder + 1) == 0) {
                // Kept so the files that follow get this folder as their parent.
                folder = main.insertGhostNode();
                folder->setFullPath(path);
                folder->setName(path.section(u'/', -1));
                continue;
            }
            auto file = main.insertFile();
            file->setManualOrder(manualOrder++);
            file->setFullPath(path);
            file->setName(path.section(u'/', -1));
            file->setFinalName(file->name());
            file->setParent(folder.get());
        }
        // One save for all 101,000 records; a failure is printed and its time still counted.
        if (auto saved = main.save(); !saved)
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.error().describe()));
    });

    // A second context on the same coordinator reads what the main context saved.
    StoreContext worker(stack.persistentStoreCoordinator());
    figures.pass = secondsFor([&] {
        const QString stamp = u"0002"_s;
        // Only records without the stamp are selected, so `visited` reaches `kRecords` only when
        // no record carried it before the pass.
        RecordBatches<Node> batches(
            worker, FetchRequest(Entity::Node, Predicate::notEqual(u"stageFlag"_s, stamp)), kBatch);
        std::vector<std::shared_ptr<Node>> batch;
        while (batches.next(batch)) {
            for (const auto& node : batch) {
                // Folders are edited as well as files, as the bare pass edits every row.
                node->setFinalName(node->name() + u'_');
                node->setStageFlag(stamp);
                ++visited;
            }
            (void)worker.save();
            worker.reset();
        }
    });

    figures.lookup = secondsFor([&] {
                         for (const QString& probe : probes) {
                             // The probes are lower-cased while stored paths keep
                             // "/Volumes/Photos", so only a case-insensitive match finds them.
                             const auto files = worker.fetch<FileMO>(FetchRequest(
                                 Entity::File, Predicate::equalIgnoringCase(u"fullPath"_s, probe)));
                             // A failed fetch counts as nothing found.
                             found += files ? int(files.value().size()) : 0;
                         }
                     }) /
                     double(probes.size());
    return figures;
}

void report(const char* what, double value, double bare, const char* unit, double target)
{
    // The ratio is store time over bare time; "met" means at or under the target.
    std::printf("%-52s %9.3f %-2s (target %.3f %s: %s; bare structures %.3f %s, ratio %.1f)\n", what, value, unit,
                target, unit, value <= target ? "met" : "missed", bare, unit, value / bare);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    auto stack = StoreStack::open({folder.path() + u"/support", folder.path() + u"/runtime", false});
    if (!stack) {
        std::fprintf(stderr, "store: %s\n", qPrintable(stack.error().describe()));
        return 1;
    }
    const std::vector<QString> paths = allPaths();
    std::vector<QString> probes;
    // A fixed seed gives the same probes in every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyFolder(0, kFolders - 1);
    std::uniform_int_distribution<int> anyFile(0, kFilesPerFolder - 1);
    for (int i = 0; i < kLookups; ++i)
        probes.push_back(filePath(anyFolder(random), anyFile(random)).toLower());

    int visited = 0;
    int found = 0;
    // Both runs use the same paths and probes in one process, so the ratios compare like with
    // like.
    const Figures store = runStore(*stack.value(), paths, probes, visited, found);
    const Figures bare = Bare().run(paths, probes);

    std::printf("object store, %d records (%d folders of %d files)\n", kRecords, kFolders, kFilesPerFolder);
    report("insert all records, one save", store.insert, bare.insert, "s", 0.5);
    report("pass: read and write one attribute and the stamp", store.pass, bare.pass, "s", 1.0);
    // Per-look-up seconds are scaled to microseconds against a 50 µs target.
    report("case-insensitive full-path look-up", store.lookup * 1e6, bare.lookup * 1e6, "us", 50.0);
    std::printf("records visited by the pass: %d of %d; look-ups that found their file: %d of %d\n", visited,
                kRecords, found, kLookups);
    // The exit code checks only completeness, not the time targets.
    return visited == kRecords && found == kLookups ? 0 : 1;
}
