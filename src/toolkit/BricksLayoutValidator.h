#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class QWidget;

namespace corvantis {

// Checks that can be switched off for one view (not for its subviews).
struct ValidationExemptions {
    int rawValue = 0;
    static constexpr int zeroSize = 1;
    static constexpr int outsideBounds = 2;
    static constexpr int ambiguousLayout = 4;
    static constexpr int noSizeSource = 8;
    static constexpr int all = -1;
};
void setValidationExemptions(QWidget* view, ValidationExemptions exemptions);
[[nodiscard]] ValidationExemptions validationExemptions(const QWidget* view);

// A diagnostic for panels: walks a view tree and reports ambiguous, empty, misplaced and unsized views.
class BricksLayoutValidator {
public:
    enum class Severity { info = 0, warning = 1, error = 2 };
    enum class IssueKind {
        ambiguousLayout,
        zeroSize,
        outsideBounds,
        noSizeSource,
        translatesAutoresizingMaskMisuse,
        excessiveSize
    };
    enum class Phase { postActivate, postLayout, both };

    struct Issue {
        Severity severity = Severity::warning;
        IssueKind kind = IssueKind::zeroSize;
        QString viewPath;
        QString viewIdentifier; // empty when the view has none
        QString viewClass;
        QRectF frame;
        QVariantMap details;
        QStringList hints;
    };

    [[nodiscard]] static QString rawValue(IssueKind kind);
    [[nodiscard]] static std::vector<Issue> validate(QWidget* root, Phase phase);
    static void validateAndReport(QWidget* root, Phase phase);
    static void report(const std::vector<Issue>& issues);
};

// The validator's switches, process-wide, main thread only.
struct BricksValidation {
    enum class OutputMode { json, humanReadable, both };
    // assertOnError continues like log: there is no debugging configuration that would stop.
    enum class Behavior { log, assertOnError, fatalOnError };

    static inline bool isEnabled = false;
    static inline OutputMode outputMode = OutputMode::humanReadable;
    static inline BricksLayoutValidator::Severity minimumSeverity = BricksLayoutValidator::Severity::warning;
    static inline Behavior behavior = Behavior::log;
};

} // namespace corvantis
