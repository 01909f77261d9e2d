// What a filter step costs: `corvantis preview` over 100,000 files (1,000 folders of 100, made by
// make_tree.sh, or the tree given as the first argument) with one "Add to end" step, against the same
// preview with a filter of three conditions before that step. Every file passes the filter, so both
// runs rename the same files; the difference is the filter's pass. Target: at most 15 % more time, as
// the median of five interleaved pairs (the preview without the filter, then with it, on the same tree);
// the range of the pairs and the machine's load are printed beside it.
#include "platform/PropertyList.h"

#include "ChildRun.h"
#include "BenchRatio.h"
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

constexpr int kPairs = 5;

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
        bench::runProgram(bench::programUnderTest(CORVANTIS_BINARY), home,
                          {u"preview"_s, u"--subfolders"_s, u"--no-metadata"_s, u"--actions"_s, list, tree});
    return run.status >= 0 && run.status <= 1 ? run.seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::printLoad("before");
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

    // Interleaved pairs, so that both lists see the same state of the machine.
    bench::PairedRatio ratio;
    for (int i = 0; i < kPairs; ++i) {
        const double a = runPreview(scratch.filePath(u"plain%1"_s.arg(i)), plain, tree);
        const double b = runPreview(scratch.filePath(u"filtered%1"_s.arg(i)), filtered, tree);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "corvantis preview failed\n");
            return 1;
        }
        ratio.add(b, a);
    }
    std::printf("tree: %s\n", qPrintable(tree));
    ratio.report("with filter / without", 1.15, "with a filter of three conditions", "\"Add to end\" alone");
    bench::printLoad("after");
    return 0;
}
