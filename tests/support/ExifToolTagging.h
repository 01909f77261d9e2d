#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace corvantis::test {

// Writes tags into a test file with the exiftool command, e.g. {"-EXIF:Make=Canon"}; the test fails
// when exiftool does. ExifTool adds tags to existing files only, so the file starts from a fixture.
inline void tagWithExifTool(const QString& path, const QStringList& assignments)
{
    if (assignments.isEmpty())
        return;
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + assignments +
                       QStringList{path});
    EXPECT_TRUE(exiftool.waitForFinished(60000));
    EXPECT_EQ(exiftool.exitCode(), 0) << exiftool.readAllStandardError().toStdString();
}

} // namespace corvantis::test
