/*
 * Tests BricksLayoutValidator on a panel with one correctly constrained label and several typical
 * layout mistakes. The tests check the reported issues per phase, their order, hints and details,
 * and the severity filter. They also check the JSON-lines and boxed human-readable output and the
 * fatal-on-error behaviour. Each test that changes a global BricksValidation setting sets it back
 * to warning, humanReadable or log afterwards, so later tests see the defaults.
 */
#include "toolkit/BricksLayoutValidator.h"

#include "toolkit/ConstraintLayout.h"
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/LayoutTag.h"
#include "toolkit/Walls.h"

#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using Kind = BricksLayoutValidator::IssueKind;

// A panel with one well-placed label and the usual mistakes.
struct BrokenPanel {
    Wall root;
    // Placed with top and left alignment and with autoresizing translation turned off, so it
    // should produce no issue.
    QLabel* fine = new QLabel(u"Fine"_s);
    Wall* forgotten = new Wall(); // no constraints at all
    // Parented directly rather than through addSubview. It gets a width constraint while still
    // translating its mask, which the tests expect to be reported as translates_misuse with frame
    // {{10, 40}, {80, 20}}.
    QLabel* autoresizing = new QLabel(u"Old style"_s, &root);
    Wall* hidden = new Wall();
    Wall* exempt = new Wall();

    BrokenPanel()
    {
        root.resize(200, 100);
        addSubview(&root, fine, [](LayoutConstraintMaker& m) {
            m.superview()
                .smartAlign(SmartLayoutDirectionsType::top, 8)
                .smartAlign(SmartLayoutDirectionsType::left, 8);
        });
        setTranslatesAutoresizingMaskIntoConstraints(fine, false);
        addSubview(&root, forgotten);
        // The d1 tag appears as "Wall[d1]" in the issue paths and as the issue's viewIdentifier.
        applyTags({LayoutTag::d1()}, forgotten);
        autoresizing->setGeometry(10, 40, 80, 20);
        addLayoutConstraints(autoresizing, [](LayoutConstraintMaker& m) { m.widthEqual(80); });
        addSubview(&root, hidden);
        // Neither the hidden view nor the exempt view appears in the expected issues.
        hidden->hide();
        addSubview(&root, exempt);
        setValidationExemptions(exempt, {ValidationExemptions::all});
    }
};

} // namespace

// Formats a QStringList for gtest failure output as one line joined by " | ".
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << list.join(u" | "_s).toStdString();
}

TEST(BricksLayoutValidator, ReportsABrokenPanel)
{
    BrokenPanel panel;
    const auto issues = BricksLayoutValidator::validate(&panel.root, BricksLayoutValidator::Phase::both);
    QStringList found;
    // Each issue becomes "path kind", for example "Wall[2]/Wall[d1] zero_size".
    for (const auto& issue : issues)
        found << issue.viewPath + u' ' + BricksLayoutValidator::rawValue(issue.kind);
    EXPECT_EQ(found,
              QStringList({u"Wall[0]/QLabel translates_misuse"_s, u"Wall[2]/Wall[d1] ambiguous_layout"_s,
                           u"Wall[2]/Wall[d1] zero_size"_s, u"Wall[2]/Wall[d1] outside_bounds"_s,
                           u"Wall[2]/Wall[d1] no_size_source"_s}));
    // Indexing relies on the order checked just above, where zero_size is the third issue.
    const auto& zero = issues[2];
    EXPECT_EQ(zero.hints.size(), 6);
    EXPECT_EQ(zero.hints.first(), u"View has zero height"_s);
    EXPECT_EQ(issues[1].details.value(u"ambiguousAxes"_s).toStringList(),
              QStringList({u"horizontal"_s, u"vertical"_s}));
    EXPECT_EQ(issues[1].viewIdentifier, u"d1"_s);

    // Raising the minimum severity to error leaves 2 of the 5 issues. EXPECT failures do not
    // return early, so the reset below always runs.
    BricksValidation::minimumSeverity = BricksLayoutValidator::Severity::error;
    EXPECT_EQ(BricksLayoutValidator::validate(&panel.root, BricksLayoutValidator::Phase::both).size(), 2u);
    BricksValidation::minimumSeverity = BricksLayoutValidator::Severity::warning;
}

TEST(BricksLayoutValidator, WritesJsonLinesAndABoxedReport)
{
    BrokenPanel panel;
    // The postActivate phase alone yields only the translates_misuse issue.
    const auto issues =
        BricksLayoutValidator::validate(&panel.root, BricksLayoutValidator::Phase::postActivate);
    ASSERT_EQ(issues.size(), 1u);
    test::LogCapture log;
    // In both mode the first captured line is the JSON record and the boxed report follows. The
    // mode is reset before any ASSERT can return early.
    BricksValidation::outputMode = BricksValidation::OutputMode::both;
    BricksLayoutValidator::report(issues);
    BricksValidation::outputMode = BricksValidation::OutputMode::humanReadable;
    const QStringList lines = log.lines();
    ASSERT_GE(lines.size(), 2);
    const QJsonObject json = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(json.value(u"tool"_s).toString(), u"BricksLayoutValidator"_s);
    EXPECT_EQ(json.value(u"kind"_s).toString(), u"translates_misuse"_s);
    EXPECT_EQ(json.value(u"frame"_s).toString(), u"{{10, 40}, {80, 20}}"_s);
    // The label has no tag, so the record carries no viewId key.
    EXPECT_FALSE(json.contains(u"viewId"_s));
    EXPECT_TRUE(lines.contains(u"║ BricksLayoutValidator found 1 issue(s)"_s));
    EXPECT_TRUE(lines.contains(u"║ Errors: 0, Warnings: 1, Info: 0"_s));
    EXPECT_TRUE(lines.contains(u"║ ⚠️ WARNING: translates_misuse"_s));
    EXPECT_TRUE(lines.contains(u"║   → This often causes constraint conflicts"_s));
}

TEST(BricksLayoutValidatorDeathTest, StopsOnErrorsWhenAskedTo)
{
    // The threadsafe style reruns the test binary in the child process, so the panel and the fatal
    // setting are rebuilt there before report runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BrokenPanel panel;
    const auto issues =
        BricksLayoutValidator::validate(&panel.root, BricksLayoutValidator::Phase::postLayout);
    BricksValidation::behavior = BricksValidation::Behavior::fatalOnError;
    EXPECT_DEATH(BricksLayoutValidator::report(issues),
                 "Found 2 layout error\\(s\\) - see log above for details");
    BricksValidation::behavior = BricksValidation::Behavior::log;
}

} // namespace corvantis
