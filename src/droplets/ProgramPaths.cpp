/*
 * Answers the executable named kProgramName beside the running program when that is an executable
 * file, and the running program's own path otherwise.
 */
#include "droplets/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace corvantis::app {

QString commandProgramPath()
{
    const QString own = QCoreApplication::applicationFilePath();
    const QFileInfo beside(QFileInfo(own).dir(), QString::fromLatin1(kProgramName));
    return beside.isFile() && beside.isExecutable() ? beside.absoluteFilePath() : own;
}

} // namespace corvantis::app
