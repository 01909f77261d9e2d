#pragma once

// One batch run of the exiftool program, the baseline the metadata benchmarks measure against.

#include <QProcess>
#include <QStringList>

namespace corvantis::bench {

inline bool runExifTool(const QStringList& arguments, bool discardOutput)
{
    QProcess exiftool;
    if (discardOutput)
        exiftool.setStandardOutputFile(QProcess::nullDevice());
    exiftool.start(QStringLiteral("exiftool"), arguments);
    return exiftool.waitForFinished(-1) && exiftool.exitStatus() == QProcess::NormalExit &&
           exiftool.exitCode() == 0;
}

} // namespace corvantis::bench
