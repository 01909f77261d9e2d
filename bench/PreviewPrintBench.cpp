// What the preview command does after the pipeline, on 100,000 files in 1,000 folders made by
// make_tree.sh (or the tree given as the first argument): printing every item beside its new name and
// checking the new names on disk. Measured in process, around that part alone of a whole
// `preview --subfolders` run with one "Add to end" step: under 0.08 s.
#include "commands/PreviewCommand.h"
#include "platform/AppInfo.h"
#include "platform/PropertyList.h"
#include "BenchTree.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRepeats = 3;

// The preview command, timing its work after the pipeline.
class TimedPreview : public app::PreviewCommand {
public:
    using PreviewCommand::PreviewCommand;
    double seconds = -1;

protected:
    bool afterPreview(RenameEngine& engine, HeadlessEngineHost& host, ProgressInfo& progress,
                      StoreContext& mainContext, const GlobalSettings& settings) override
    {
        const auto start = std::chrono::steady_clock::now();
        const bool done = PreviewCommand::afterPreview(engine, host, progress, mainContext, settings);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return done;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    QTemporaryDir scratch;
    // The program's folders, in the scratch folder.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = scratch.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(applicationName());
    const QString tree = bench::benchTree(bench::givenTree(argc, argv), scratch.filePath(u"tree"_s));
    if (tree.isEmpty())
        return 1;
    const QString list = scratch.filePath(u"list.plist"_s);
    bench::writeAddToEndList(list);

    std::FILE* devNull = std::fopen("/dev/null", "w");
    std::FILE* errors = std::fopen(QFile::encodeName(scratch.filePath(u"errors.txt"_s)).constData(), "w");
    double best = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        TimedPreview preview({"--subfolders", "--actions", QFile::encodeName(list), QFile::encodeName(tree)},
                             devNull, errors);
        if (preview.run() > app::PreviewCommand::kProblem || preview.seconds < 0) {
            std::fprintf(stderr, "the preview failed\n");
            return 1;
        }
        best = std::min(best, preview.seconds);
    }
    std::fclose(devNull);
    std::fclose(errors);
    std::printf("%-62s %9.3f s  (target 0.080 s: %s)\n", "preview printing and checks (best of 3)", best,
                best <= 0.08 ? "met" : "MISSED");
    return 0;
}
