#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

namespace corvantis {

class ProgressInfo;

// The plain-text report a user can send to the maker: a title, the version and the time, a
// description of the problem, a dump of the object store and the output of the diagnostics script
// shipped with the program. There is one report file; each report replaces the previous one,
// atomically. No step stops a report: what cannot be had is left out or said to have failed.
class ErrorReportManager {
public:
    // The file name of the report in the application-support folder.
    static constexpr char16_t kReportFileName[] = u"CVTS_error_report.txt";
    // The diagnostics script among the resources; a /bin/sh script writing plain text.
    static constexpr char16_t kDiagnosticsScriptName[] = u"error_reporting.sh";

    // The title of a report the user asked for.
    [[nodiscard]] static QString requestTitle();
    // The title of a report about an internal error, naming the product and the support address.
    [[nodiscard]] static QString exceptionTitle();
    [[nodiscard]] static QString reportFilePath();

    // A report on request, with an empty description.
    static void writeErrorReport();
    // A report about an exception: its name, reason and extra information.
    static void writeErrorReportWithException(const QString& name, const QString& reason,
                                              const QVariantMap& userInfo);
    // Writes the report and hands its path to the presenter. The store is dumped through the calling
    // thread's own context (`StoreContext::current()`: the main context on the main thread, the
    // pipeline's on its worker), never through another thread's; without one the dump section says
    // that the dump failed. Progress goes to `progressInfo` when given. Answers the report's path, or
    // the empty string when it could not be written.
    static QString writeErrorReportWithString(const QString& description, const QString& title,
                                              ProgressInfo* progressInfo = nullptr);

    // Tells what a report being written is doing: "Writing comprehensive error report..." and why it
    // takes its time. Any thread.
    static void announceProgress(ProgressInfo& progressInfo);

    // Runs the script with /bin/sh, its path given as an argument (never inside a command text), and
    // answers what it wrote to its standard output, as UTF-8; empty when it could not run. Its error
    // output is dropped; a script that has not finished after `timeoutMs` is stopped.
    [[nodiscard]] static QString runDiagnosticsScript(const QString& scriptPath, int timeoutMs = 60000);

    // What shows a written report: the desktop reveals and opens it; the default writes its path to
    // standard error. An empty function restores the default.
    static void setReportPresenter(std::function<void(const QString& path)> presenter);
    // Told, on the writing thread, the path and the failure of a report that could not be written (a
    // full volume, a folder that cannot be made); without one the failure is only logged.
    static void
    setFailurePresenter(std::function<void(const QString& path, const QString& failure)> presenter);
};

} // namespace corvantis
