// The object store at the size of a large list: 1,000 folders of 100 files (101,000 records).
// Measures inserting them in one transaction, a pass that reads and writes one attribute and its
// stamp on every record (ids fetched once, records loaded in batches, saved and reset per batch), and
// a case-insensitive full-path look-up. Each figure is printed with its target and its ratio to the
// same work done with bare SQLite statements on a three-column table in the same run, so the ratios
// hold on a busy machine.
#include "store/FileMO.h"
#include "store/Node.h"
#include "store/RecordBatches.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr int kRecords = kFolders * (kFilesPerFolder + 1);
constexpr int kBatch = 1000;
constexpr int kLookups = 20000;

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

struct Figures {
    double insert = 0;
    double pass = 0;
    double lookup = 0; // seconds per look-up
};

// The same work with prepared statements on a bare table (path, lower-cased path, name).
class Bare {
public:
    explicit Bare(const QString& file)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &m_db);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
             "CREATE TABLE t (id INTEGER PRIMARY KEY, path TEXT, fold TEXT, name TEXT);"
             "CREATE INDEX t_fold ON t(fold);");
    }
    ~Bare() { sqlite3_close(m_db); }

    Figures run(const std::vector<QString>& paths, const std::vector<QString>& probes)
    {
        Figures figures;
        sqlite3_stmt* insert = prepare("INSERT INTO t (path, fold, name) VALUES (?, ?, ?)");
        figures.insert = secondsFor([&] {
            exec("BEGIN");
            for (const QString& path : paths) {
                bindText(insert, 1, path);
                bindText(insert, 2, path.toLower());
                bindText(insert, 3, path.section(u'/', -1));
                step(insert);
            }
            exec("COMMIT");
        });
        sqlite3_stmt* read = prepare("SELECT name FROM t WHERE id = ?");
        sqlite3_stmt* write = prepare("UPDATE t SET name = ? WHERE id = ?");
        figures.pass = secondsFor([&] {
            for (qint64 first = 1; first <= qint64(paths.size()); first += kBatch) {
                exec("BEGIN");
                for (qint64 id = first; id < first + kBatch && id <= qint64(paths.size()); ++id) {
                    sqlite3_bind_int64(read, 1, id);
                    QString name;
                    if (sqlite3_step(read) == SQLITE_ROW)
                        name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
                    sqlite3_reset(read);
                    bindText(write, 1, name + u'_');
                    sqlite3_bind_int64(write, 2, id);
                    step(write);
                }
                exec("COMMIT");
            }
        });
        sqlite3_stmt* lookup = prepare("SELECT id, path, name FROM t WHERE fold = ?");
        figures.lookup = secondsFor([&] {
                             for (const QString& probe : probes) {
                                 bindText(lookup, 1, probe);
                                 while (sqlite3_step(lookup) == SQLITE_ROW) {
                                 }
                                 sqlite3_reset(lookup);
                             }
                         }) /
                         double(probes.size());
        for (sqlite3_stmt* statement : {insert, read, write, lookup})
            sqlite3_finalize(statement);
        return figures;
    }

private:
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        return statement;
    }
    static void bindText(sqlite3_stmt* statement, int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    static void step(sqlite3_stmt* statement)
    {
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }

    sqlite3* m_db = nullptr;
};

Figures runStore(StoreStack& stack, const std::vector<QString>& paths, const std::vector<QString>& probes,
                 int& visited, int& found)
{
    Figures figures;
    StoreContext& main = stack.managedObjectContext();
    figures.insert = secondsFor([&] {
        quint64 manualOrder = 0;
        std::shared_ptr<Node> folder;
        for (size_t i = 0; i < paths.size(); ++i) {
            const QString& path = paths[i];
            if (i % (kFilesPerFolder + 1) == 0) {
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
        if (auto saved = main.save(); !saved)
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.error().describe()));
    });

    StoreContext worker(stack.persistentStoreCoordinator());
    figures.pass = secondsFor([&] {
        const QString stamp = u"0002"_s;
        RecordBatches<Node> batches(
            worker, FetchRequest(Entity::Node, Predicate::notEqual(u"stageFlag"_s, stamp)), kBatch);
        std::vector<std::shared_ptr<Node>> batch;
        while (batches.next(batch)) {
            for (const auto& node : batch) {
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
                             const auto files = worker.fetch<FileMO>(FetchRequest(
                                 Entity::File, Predicate::equalIgnoringCase(u"fullPath"_s, probe)));
                             found += files ? int(files.value().size()) : 0;
                         }
                     }) /
                     double(probes.size());
    return figures;
}

void report(const char* what, double value, double bare, const char* unit, double target)
{
    std::printf("%-52s %9.3f %-2s (target %.3f %s: %s; bare SQLite %.3f %s, ratio %.1f)\n", what, value, unit,
                target, unit, value <= target ? "met" : "missed", bare, unit, value / bare);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    auto stack = StoreStack::open({folder.path() + u"/support", folder.path() + u"/runtime", false});
    if (!stack) {
        std::fprintf(stderr, "store: %s\n", qPrintable(stack.error().describe()));
        return 1;
    }
    const std::vector<QString> paths = allPaths();
    std::vector<QString> probes;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyFolder(0, kFolders - 1);
    std::uniform_int_distribution<int> anyFile(0, kFilesPerFolder - 1);
    for (int i = 0; i < kLookups; ++i)
        probes.push_back(filePath(anyFolder(random), anyFile(random)).toLower());

    int visited = 0;
    int found = 0;
    const Figures store = runStore(*stack.value(), paths, probes, visited, found);
    const Figures bare = Bare(folder.path() + u"/bare.db").run(paths, probes);

    std::printf("object store, %d records (%d folders of %d files)\n", kRecords, kFolders, kFilesPerFolder);
    report("insert all records in one transaction", store.insert, bare.insert, "s", 0.5);
    report("pass: read and write one attribute and the stamp", store.pass, bare.pass, "s", 1.0);
    report("case-insensitive full-path look-up", store.lookup * 1e6, bare.lookup * 1e6, "us", 50.0);
    std::printf("records visited by the pass: %d of %d; look-ups that found their file: %d of %d\n", visited,
                kRecords, found, kLookups);
    return visited == kRecords && found == kLookups ? 0 : 1;
}
