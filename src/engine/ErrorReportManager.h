#pragma once

#include <QString>

namespace corvantis {

// The error report. For now it writes the report's title and description to the log; the full report
// (version line, store dump, diagnostics) replaces this body.
class ErrorReportManager {
public:
    // The title of a report about an internal error, naming the product and the support address.
    [[nodiscard]] static QString exceptionTitle();
    static void writeErrorReportWithString(const QString& description, const QString& title);
};

} // namespace corvantis
