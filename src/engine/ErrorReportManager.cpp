#include "engine/ErrorReportManager.h"

#include "platform/AppInfo.h"
#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ErrorReportManager::exceptionTitle()
{
    QString title =
        u"This is an error report that contains information about the problem you just "
        u"encountered.\n\nWe would appreciate it if you could email this file or its contents "
        u"to us at "_s +
        supportAddress() +
        u".\n\nThe information can help us track down problems and make %@ an even better "
        u"product.\n\nOf course, we can only fix problems that we know about...\n\n---------\n\n"_s;
    title.replace(u"%@"_s, u"Corvantis 12"_s);
    return title;
}

void ErrorReportManager::writeErrorReportWithString(const QString& description, const QString& title)
{
    logLine("error report: %@%@", title, description);
}

} // namespace corvantis
