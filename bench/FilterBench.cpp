// What a filter step costs: `corvantis preview` over 100,000 files (1,000 folders of 100, made by
// make_tree.sh, or the tree given as the first argument) with one "Add to end" step, against the same
// preview with a filter of three conditions before that step. Every file passes the filter, so both
// runs rename the same files; the difference is the filter's pass. Target: at most 15 % more time.
#include "platform/PropertyList.h"

#include "ChildRun.h"
#include "BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRepeats = 3;

QVariantMap step(const QString& name, const QVariantMap& parameters)
{
    return {{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
}

QVariantMap condition(const QString& selector, const QString& op, const QString& text)
{
    return {{u"selector"_s, selector}, {u"subSelector"_s, op}, {u"text"_s, text}};
}

QString writeList(const QString& path, const QVariantList& steps)
{
    (void)plist::writeFile(
        path, QVariantMap{{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, steps}});
    return path;
}

// Seconds of one preview run as a child process with its folders in `home`, output thrown away;
// negative when it failed.
double runPreview(const QString& home, const QString& list, const QString& tree)
{
    const bench::ChildRun run =
        bench::runProgram(CORVANTIS_BINARY, home,
                          {u"preview"_s, u"--subfolders"_s, u"--no-metadata"_s, u"--actions"_s, list, tree});
    return run.status >= 0 && run.status <= 1 ? run.seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString tree = bench::benchTree(bench::givenTree(argc, argv), scratch.filePath(u"tree"_s));
    if (tree.isEmpty())
        return 1;

    const QVariantMap addEnd = step(u"Add to end"_s, {{u"string"_s, u"_x"_s}});
    const QVariantMap filter = step(
        u"Filter"_s, {{u"active"_s, true},
                      {u"anyOrAll"_s, u"All"_s},
                      {u"filesFoldersOrBoth"_s, u"Both"_s},
                      {u"conditions"_s, QVariantList{condition(u"FileName"_s, u"StartsWith"_s, u"img"_s),
                                                     condition(u"FileExtension"_s, u"Is"_s, u".jpg"_s),
                                                     condition(u"FileName"_s, u"NotContains"_s, u"~"_s)}}});
    const QString plain = writeList(scratch.filePath(u"plain.plist"_s), {addEnd});
    const QString filtered = writeList(scratch.filePath(u"filtered.plist"_s), {filter, addEnd});

    // Alternating runs, so that both lists see the same state of the machine.
    double without = 1e9;
    double with = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        const double a = runPreview(scratch.filePath(u"plain%1"_s.arg(i)), plain, tree);
        const double b = runPreview(scratch.filePath(u"filtered%1"_s.arg(i)), filtered, tree);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "corvantis preview failed\n");
            return 1;
        }
        without = std::min(without, a);
        with = std::min(with, b);
    }
    const double ratio = with / without;
    std::printf("tree: %s\n", qPrintable(tree));
    std::printf("%-62s %9.3f s\n", "corvantis preview, \"Add to end\" (best of 3)", without);
    std::printf("%-62s %9.3f s\n", "the same with a filter of three conditions (best of 3)", with);
    std::printf("%-62s %9.3f x  (target 1.150 x: %s)\n", "with filter / without", ratio,
                ratio <= 1.15 ? "met" : "MISSED");
    return 0;
}
