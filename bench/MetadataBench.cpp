// Extracts 2,000 JPEG files through the metadata cache and reads each one's DateTimeOriginal, against a
// single batch run of `exiftool -fast -DateTimeOriginal` over the same files in the same run. Target:
// at most 1.5 times the batch run.
#include "metadata/ExifToolHelper.h"
#include "metadata/MetadataStorage.h"
#include "metadata/ModernExifExtraction.h"
#include "platform/Folders.h"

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

using namespace Qt::StringLiterals;

namespace {

// Number of copies made of the tagged sample; the final verdict also requires that every one of
// them yields a DateTimeOriginal.
constexpr int kFiles = 2000;
// Upper bound on cached seconds divided by batch seconds.
constexpr double kTargetRatio = 1.5;
// Each side runs this many times, alternating, and only its fastest round is kept.
constexpr int kRounds = 3;

using corvantis::bench::runExifTool;
using corvantis::bench::secondsFor;

} // namespace

int main(int argc, char** argv)
{
    const corvantis::bench::LoadReport load;
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    corvantis::setFolderOverrideRoot(root.path());
    const QString folder = root.path() + u"/photos"_s;
    QDir().mkpath(folder);

    // One tagged file, copied: ExifTool reads every copy in full either way.
    const QString original = root.path() + u"/original.jpg"_s;
    {
        QFile file(original);
        if (!file.open(QIODevice::WriteOnly) || file.write(corvantis::test::minimalJpeg()) < 0)
            return 1;
    }
    // Tags the original once before copying, so every copy carries the DateTimeOriginal that the
    // cached pass looks up.
    if (!runExifTool({u"-q"_s, u"-overwrite_original"_s, u"-EXIF:Make=Canon"_s, u"-EXIF:Model=EOS R5"_s,
                      u"-EXIF:DateTimeOriginal=2021:03:04 05:06:07"_s, u"-EXIF:SubSecTimeOriginal=12"_s,
                      u"-IPTC:Keywords=bench"_s, original},
                     false)) {
        std::fprintf(stderr, "metadata: exiftool could not tag the sample file\n");
        return 1;
    }
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        // Pads the index to four digits: i = 7 gives IMG_0007.jpg, so the 2,000 names run from
        // IMG_0000 to IMG_1999.
        const QString path = folder + u"/IMG_%1.jpg"_s.arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(original, path))
            return 1;
        paths << path;
    }
    const QString argumentFile = root.path() + u"/files.txt"_s;
    {
        QFile file(argumentFile);
        // One path per line with a trailing newline, the form the batch run reads through its -@
        // option.
        if (!file.open(QIODevice::WriteOnly) || file.write(paths.join(u'\n').toUtf8() + '\n') < 0)
            return 1;
    }

    // The machine is shared: the two runs alternate and each keeps its best round.
    double batch = 0;
    double cached = 0;
    int found = 0;
    for (int round = 0; round < kRounds; ++round) {
        bool batchOk = false;
        // The lambda only records success, so a failed run is detected after its time has been
        // taken.
        const double batchRound = secondsFor([&] {
            batchOk = runExifTool({u"-fast"_s, u"-DateTimeOriginal"_s, u"-@"_s, argumentFile}, true);
        });
        if (!batchOk) {
            std::fprintf(stderr, "metadata: the exiftool batch run failed\n");
            return 1;
        }
        // The first round is taken as is, because batch starts at 0 and std::min would otherwise
        // keep that 0.
        batch = round == 0 ? batchRound : std::min(batch, batchRound);

        // New storage and helpers every round, so no round reuses values stored by an earlier one.
        corvantis::MetadataStorage storage;
        corvantis::ModernExifExtraction extraction(storage);
        corvantis::ExifToolHelper helper(extraction, storage);
        helper.setWhiteList(corvantis::applicationTagWhiteList());
        helper.setRawWhiteList(corvantis::applicationRawTagWhiteList());
        // Reset each round, so the printed count comes from the last round alone.
        found = 0;
        const double cachedRound = secondsFor([&] {
            for (const QString& path : std::as_const(paths)) {
                helper.obtainMetaDataForPath(path, false);
                // Counts a file only when the storage returns a preferred DateTimeOriginal for its
                // full path.
                if (storage.getPreferredStringValueWithFullPath(path, u"DateTimeOriginal"_s))
                    ++found;
            }
        });
        cached = round == 0 ? cachedRound : std::min(cached, cachedRound);
    }

    // Guards the division; with no measurable batch time the ratio is reported as 0.
    const double ratio = batch > 0 ? cached / batch : 0.0;
    std::printf("metadata: %d JPEG files through the cache, DateTimeOriginal read for %d: %.3f s\n", kFiles,
                found, cached);
    std::printf("metadata: exiftool -fast -DateTimeOriginal batch run: %.3f s\n", batch);
    // Both conditions must hold: for example 3.0 s cached against 2.5 s batch gives 1.20x, met
    // only if found is 2000.
    std::printf("metadata: ratio %.2fx (target %.1fx: %s)\n", ratio, kTargetRatio,
                ratio <= kTargetRatio && found == kFiles ? "met" : "missed");
    // Exits 0 whether or not the target was met; the outcome appears only in the printed line.
    return 0;
}
