// "Rename to date" with the shooting date under the default priority order, over 2,000 JPEG files
// end to end (`corvantis preview` as a child process, metadata extraction included), against a single
// batch run of `exiftool -fast -DateTimeOriginal` over the same files in the same run. Target: at most
// the time of the batch run. Processor time (user and system) of each run is printed too, the
// helpers' included: the preview's extraction processes as well as its own threads.
#include "platform/PropertyList.h"

#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchNames.h"
#include "ExifToolRun.h"
#include "BenchRatio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFiles = 2000;
constexpr double kTargetRatio = 1.0;
constexpr int kRounds = 3;

using corvantis::bench::runExifTool;
using corvantis::bench::secondsFor;

// The preview's output, or none when it failed. Each run gets program folders of its own, so no run
// finds another's settings or store.
std::optional<QString> runPreview(const QString& home, const QString& actions, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_s, u"UTC"_s);
    for (const auto& [variable, name] : {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                         std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
        const QString path = QDir(home).filePath(QString::fromLatin1(name));
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        environment.insert(QString::fromLatin1(variable), path);
    }
    QFile::setPermissions(QDir(home).filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess preview;
    preview.setProcessEnvironment(environment);
    preview.setStandardErrorFile(QProcess::nullDevice());
    preview.start(QStringLiteral(CORVANTIS_BINARY), {u"preview"_s, u"--metadata"_s, u"--subfolders"_s, u"--process"_s,
                                                     u"files"_s, u"--actions"_s, actions, folder});
    if (!preview.waitForFinished(-1) || preview.exitStatus() != QProcess::NormalExit || preview.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(preview.readAllStandardOutput());
}

// Processor seconds of every child process this one has waited for, and of theirs that they waited for.
double childrenProcessorSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const corvantis::bench::LoadReport load;
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString folder = root.path() + u"/photos"_s;
    QDir().mkpath(folder);

    const QString original = root.path() + u"/original.jpg"_s;
    {
        QFile file(original);
        if (!file.open(QIODevice::WriteOnly) || file.write(corvantis::test::minimalJpeg()) < 0)
            return 1;
    }
    if (!runExifTool({u"-q"_s, u"-overwrite_original"_s, u"-EXIF:Make=Canon"_s,
                      u"-EXIF:DateTimeOriginal=2021:03:04 05:06:07"_s, u"-EXIF:SubSecTimeOriginal=12"_s,
                      u"-EXIF:OffsetTimeOriginal=+01:00"_s, original},
                     false)) {
        std::fprintf(stderr, "dates: exiftool could not tag the sample file\n");
        return 1;
    }
    QFile originalFile(original);
    if (!originalFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray tagged = originalFile.readAll();
    // Every copy gets a shooting time of its own (the text has a fixed width), so the new names do not
    // all collide.
    const qsizetype time = tagged.indexOf("2021:03:04 05:06:07") + 11;
    if (time < 11)
        return 1;
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        QByteArray bytes = tagged;
        const QByteArray clock = QByteArray::number(10 + i / 3600).rightJustified(2, '0') + ':' +
                                 QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ':' +
                                 QByteArray::number(i % 60).rightJustified(2, '0');
        bytes.replace(time, 8, clock);
        const QString path = folder + u"/IMG_%1.jpg"_s.arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        paths << path;
    }
    const QString argumentFile = root.path() + u"/files.txt"_s;
    {
        QFile file(argumentFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(paths.join(u'\n').toUtf8() + '\n') < 0)
            return 1;
    }
    const QString actions = root.path() + u"/actions.plist"_s;
    const QVariantMap renameToShootingDate{{u"mode"_s, qint64(2)},
                                           {u"datePatternIndex"_s, qint64(40)},
                                           {u"timePatternIndex"_s, qint64(20)},
                                           {u"separatorMode"_s, qint64(3)},
                                           {u"fragmentSelection"_s, qint64(1)}};
    const QVariantMap list{
        {u"currentActionIndex"_s, qint64(0)},
        {u"composite actions array"_s,
         QVariantList{QVariantMap{{u"action name"_s, u"Rename to date"_s},
                                  {u"action parameter list"_s, renameToShootingDate}}}}};
    if (!corvantis::plist::writeFile(actions, list).ok())
        return 1;

    // The machine is shared: the two runs alternate and each keeps its best round.
    double batch = 0;
    double preview = 0;
    double batchProcessor = 0;
    double previewProcessor = 0;
    int named = 0;
    for (int round = 0; round < kRounds; ++round) {
        bool batchOk = false;
        double processorBefore = childrenProcessorSeconds();
        const double batchRound = secondsFor([&] {
            batchOk = runExifTool({u"-fast"_s, u"-DateTimeOriginal"_s, u"-@"_s, argumentFile}, true);
        });
        const double batchProcessorRound = childrenProcessorSeconds() - processorBefore;
        if (!batchOk) {
            std::fprintf(stderr, "dates: the exiftool batch run failed\n");
            return 1;
        }
        batch = round == 0 ? batchRound : std::min(batch, batchRound);
        batchProcessor = round == 0 ? batchProcessorRound : std::min(batchProcessor, batchProcessorRound);

        std::optional<QString> output;
        processorBefore = childrenProcessorSeconds();
        const double previewRound = secondsFor([&] { output = runPreview(root.path(), actions, folder); });
        const double previewProcessorRound = childrenProcessorSeconds() - processorBefore;
        if (!output) {
            std::fprintf(stderr, "dates: the preview failed\n");
            return 1;
        }
        named = int(output->count(u"\t20210304_"_s));
        preview = round == 0 ? previewRound : std::min(preview, previewRound);
        previewProcessor =
            round == 0 ? previewProcessorRound : std::min(previewProcessor, previewProcessorRound);
    }

    const double ratio = batch > 0 ? preview / batch : 0.0;
    std::printf("dates: \"Rename to date\" by shooting date, %d JPEG files end to end, %d named: %.3f s\n", kFiles,
                named, preview);
    std::printf("dates: exiftool -fast -DateTimeOriginal batch run: %.3f s\n", batch);
    std::printf(
        "dates: processor time, helpers included: the preview %.3f s, the batch run %.3f s, ratio %.2fx\n",
        previewProcessor, batchProcessor, batchProcessor > 0 ? previewProcessor / batchProcessor : 0.0);
    std::printf("dates: ratio %.2fx (target %.1fx: %s)\n", ratio, kTargetRatio,
                ratio <= kTargetRatio && named == kFiles ? "met" : "missed");
    return 0;
}
