/*
 * Builds and writes the plain-text error report, and hands the written file to whatever presenter
 * is installed. A report is put together in a fixed order: title, version and UTC time, the
 * description, a dump of the calling thread's store context, and the diagnostics script's output.
 * The whole text is then written atomically to one fixed path. Both presenters are function-local
 * statics guarded by one mutex, so they can be installed from any thread while a report is written
 * on another.
 */
#include "engine/ErrorReportManager.h"

#include "engine/ProgressInfo.h"
#include "engine/RenameEngineUtilities.h"
#include "store/StoreContext.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/Resources.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Put in place of the "%@" marker in both report titles.
constexpr char16_t kProductName[] = u"Corvantis 12";

QMutex& presenterMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString&)>& installedPresenter()
{
    static std::function<void(const QString&)> function;
    return function;
}

std::function<void(const QString&, const QString&)>& installedFailurePresenter()
{
    static std::function<void(const QString&, const QString&)> function;
    return function;
}

// The presenter is copied under the lock and called after the lock is released, so a presenter
// that installs another presenter cannot deadlock on the mutex.
void reportNotWritten(const QString& path, const QString& failure)
{
    std::function<void(const QString&, const QString&)> show;
    {
        QMutexLocker lock(&presenterMutex());
        show = installedFailurePresenter();
    }
    if (show)
        show(path, failure);
}

// When no presenter is installed, the report's path is only written to the log.
void reportPresent(const QString& path)
{
    std::function<void(const QString&)> show;
    {
        QMutexLocker lock(&presenterMutex());
        show = installedPresenter();
    }
    if (show)
        show(path);
    else
        logLine("error report written to %@", path);
}

// Any exception from the dump becomes the failure line, so a broken store never stops the rest of
// the report.
QString storeDump()
{
    StoreContext* context = StoreContext::current();
    if (!context)
        return u"database dump failed.\n"_s;
    try {
        return RenameEngineUtilities::contentsOfDatabaseAsString(*context);
    } catch (...) {
        return u"database dump failed.\n"_s;
    }
}

} // namespace

QString ErrorReportManager::requestTitle()
{
    QString title =
        u"This report contains information designed to make it easier for us to track down problems "
        u"and make %@ an even better product.\n\nWhen you report a problem to us, we may ask you to "
        u"create and send us this report to help us see exactly what happened on this computer and what "
        u"your configuration is like. This will save you having to laboriously assemble the "
        u"information from different sources.\n\n---------\n\n"_s;
    return title.replace(u"%@"_s, QString::fromUtf16(kProductName));
}

QString ErrorReportManager::exceptionTitle()
{
    QString title =
        u"This is an error report that contains information about the problem you just "
        u"encountered.\n\nWe would appreciate it if you could email this file or its contents "
        u"to us at "_s +
        supportAddress() +
        u".\n\nThe information can help us track down problems and make %@ an even better "
        u"product.\n\nOf course, we can only fix problems that we know about...\n\n---------\n\n"_s;
    title.replace(u"%@"_s, QString::fromUtf16(kProductName));
    return title;
}

QString ErrorReportManager::reportFilePath()
{
    return QDir(folderPath(StandardFolder::ApplicationSupport)).filePath(QString::fromUtf16(kReportFileName));
}

void ErrorReportManager::writeErrorReport()
{
    writeErrorReportWithString(QString(), requestTitle());
}

void ErrorReportManager::writeErrorReportWithException(const QString& name, const QString& reason,
                                                       const QVariantMap& userInfo)
{
    writeErrorReportWithString(u"Exception caught:\n"_s + name + u": "_s + reason + u"\n"_s +
                                   log::toLogText(QVariant(userInfo)) + u"\n\n"_s,
                               exceptionTitle());
}

QString ErrorReportManager::writeErrorReportWithString(const QString& description, const QString& title,
                                                       ProgressInfo* progressInfo)
{
    if (progressInfo)
        announceProgress(*progressInfo);
    // The platform's usual date description: UTC with its offset.
    const QString time = QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
    QString report = title + u"Version: "_s + applicationVersion() + u" Time: "_s + time + u"\n\n"_s;
    report += description;
    // The dump runs on the calling thread and can take long; that is the reason `announceProgress`
    // is called first.
    report += u"----- Database Dump ---------\n\n"_s + storeDump() + u"\n"_s;
    report +=
        u"\n"_s + runDiagnosticsScript(resourcePath(QString::fromUtf16(kDiagnosticsScriptName))) + u"\n"_s;

    const QString path = reportFilePath();
    // On failure the reason is logged and passed to the failure presenter, and the empty path
    // tells the caller that no report exists.
    if (auto written = writeFileAtomically(path, report.toUtf8()); !written) {
        logLine("could not write the error report %@: %@", path, written.error().message);
        reportNotWritten(path, written.error().message);
        return {};
    }
    reportPresent(path);
    return path;
}

void ErrorReportManager::announceProgress(ProgressInfo& progressInfo)
{
    progressInfo.updateStageText(u"Writing comprehensive error report..."_s);
    progressInfo.updateCurrentActionDescription(
        u"It may take several minutes to assemble all the information that will allow us to track down "
        u"and fix the bug..."_s);
}

QString ErrorReportManager::runDiagnosticsScript(const QString& scriptPath, int timeoutMs)
{
    // A missing script, or a path that is not a regular file, gives an empty section without
    // starting any process.
    if (scriptPath.isEmpty() || !QFileInfo(scriptPath).isFile())
        return {};
    QProcess process;
    // Standard input is the null device, so a script that reads input gets end of file at once
    // instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A path beginning with "-" must not read as an option of the shell.
    process.start(u"/bin/sh"_s, {u"--"_s, scriptPath});
    if (!process.waitForStarted(timeoutMs))
        return {};
    // On timeout the script is killed and given one more second to end; whatever it wrote before
    // that is still returned.
    if (!process.waitForFinished(timeoutMs)) {
        logLine("the diagnostics script did not finish in time");
        process.kill();
        process.waitForFinished(1000);
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void ErrorReportManager::setReportPresenter(std::function<void(const QString&)> presenter)
{
    QMutexLocker lock(&presenterMutex());
    // An empty function stored here restores the default, because `reportPresent` tests whether a
    // presenter is set.
    installedPresenter() = std::move(presenter);
}

void ErrorReportManager::setFailurePresenter(std::function<void(const QString&, const QString&)> presenter)
{
    QMutexLocker lock(&presenterMutex());
    installedFailurePresenter() = std::move(presenter);
}

} // namespace corvantis
