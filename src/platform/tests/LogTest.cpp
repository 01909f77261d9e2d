/*
 * Checks the logging helpers. log::format fills each placeholder from its argument's type, and
 * logLine sends one formatted line to the sink that LogCapture intercepts. traceLine writes when
 * its category has debug enabled or while a capture is active.
 */
#include "platform/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(Log, FillsPlaceholdersByArgumentTypeNotByConversion)
{
    struct Row {
        QString produced;
        QString expected;
    };
    // Argument text is inserted as is and never rescanned; unfilled placeholders stay as written,
    // surplus arguments are dropped, and "%.2f" with 12.5 gives 12.5 because the precision is not
    // applied.
    const Row rows[] = {
        {log::format("Checking path: %@", QStringLiteral("/tmp/a%s%n%@b")), u"Checking path: /tmp/a%s%n%@b"_qs},
        {log::format("%d files, %ld folders", 3, qint64(-9000000000)), u"3 files, -9000000000 folders"_qs},
        {log::format("%.2f%% done", 12.5), u"12.5% done"_qs},
        {log::format("flag %@ and %@", true, false), u"flag YES and NO"_qs},
        {log::format("missing %@ and %d", QStringLiteral("x")), u"missing x and %d"_qs},
        {log::format("no placeholders", 1, 2), u"no placeholders"_qs},
        {log::format("100% sure"), u"100% sure"_qs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        EXPECT_EQ(row.produced, row.expected);
    }
}

TEST(Log, WritesOneLineToTheSink)
{
    test::LogCapture capture;
    logLine("Renamed %@ to %@", QStringLiteral("a.txt"), QStringLiteral("b.txt"));
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().first(), u"Renamed a.txt to b.txt"_qs);
}

TEST(Log, TraceLinesAreWrittenOnlyWhenTheirCategoryIsOnOrTheLogIsCaptured)
{
    // Debug output starts disabled, since the category enables only info and more severe messages.
    QLoggingCategory category("corvantis.test.trace", QtInfoMsg);
    EXPECT_FALSE(log::isTracing(category));
    category.setEnabled(QtDebugMsg, true);
    EXPECT_TRUE(log::isTracing(category));
    category.setEnabled(QtDebugMsg, false);
    // Debug is off again here, so the line below is written only because the capture is active.
    test::LogCapture capture;
    traceLine(category, "built %@", QStringLiteral("panel"));
    EXPECT_EQ(capture.lines(), QStringList{u"built panel"_qs});
}

} // namespace corvantis
