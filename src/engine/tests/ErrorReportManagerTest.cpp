/*
 * Tests the report file that ErrorReportManager writes and the diagnostics script it runs. The
 * fixture swaps the report presenter for one that records each presented path, and restores an
 * empty presenter afterwards. report reads whatever sits at reportFilePath as UTF-8. The tests
 * check three things: the layout of a requested report, that a later exception report overwrites
 * the earlier one, and that the script is run by path with no shell interpretation.
 */
#include "engine/ErrorReportManager.h"
#include "store/tests/StoreTestSupport.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ErrorReportManager::setReportPresenter([this](const QString& path) { presented.append(path); });
    }
    void TearDown() override { ErrorReportManager::setReportPresenter({}); }

    static QString report()
    {
        QFile file(ErrorReportManager::reportFilePath());
        // A missing or unreadable file reads as an empty string, so the checks that follow fail
        // instead of crashing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList presented;
};

TEST_F(ErrorReportTest, ARequestedReportHoldsTitleVersionDumpAndDiagnostics)
{
    StoreFixture store;
    // Makes the fixture's main context current for this thread, so the dump has a store to read.
    CurrentContextScope scope(&store.main());
    (void)addFile(store.main(), u"/data/holiday.jpg"_s);
    ErrorReportManager::writeErrorReport();

    const QString text = report();
    // The title is followed directly by the version line.
    ASSERT_TRUE(text.startsWith(ErrorReportManager::requestTitle() + u"Version: "_s)) << text.toStdString();
    // No description: the version line is followed directly by the dump.
    EXPECT_TRUE(text.contains(
        QRegularExpression(u" Time: [^\n]+\n\n----- Database Dump ---------\n\nEngineControl: "_s)))
        << text.toStdString();
    // The added file shows up in the database dump.
    EXPECT_TRUE(text.contains(u"File at /data/holiday.jpg\n"_s));
    EXPECT_TRUE(text.contains(u"----- System -----"_s)) << "the diagnostics script's output";
    // The presenter was called exactly once, with the report's path.
    EXPECT_EQ(presented, QStringList{ErrorReportManager::reportFilePath()});
}

TEST_F(ErrorReportTest, ASecondReportReplacesTheFirstAndAThreadWithoutAStoreSaysTheDumpFailed)
{
    // No context is made current here, so the dump section reads "database dump failed.".
    ErrorReportManager::writeErrorReportWithException(u"NSRangeException"_s, u"first"_s, {});
    ErrorReportManager::writeErrorReportWithException(u"NSInternalInconsistencyException"_s, u"second"_s,
                                                      {{u"stage"_s, u"PerformRenameStage"_s}});
    const QString text = report();
    EXPECT_TRUE(text.startsWith(ErrorReportManager::exceptionTitle()));
    EXPECT_FALSE(text.contains(u"first"_s));
    // The extra info map is written inside braces as "key = value" after the exception name and
    // reason.
    EXPECT_TRUE(text.contains(
        u"Exception caught:\nNSInternalInconsistencyException: second\n{stage = PerformRenameStage}\n\n"
        u"----- Database Dump ---------\n\ndatabase dump failed.\n\n"_s))
        << text.toStdString();
    // The report folder holds a single file, so the second report replaced the first instead of
    // adding a second file.
    EXPECT_EQ(QDir(QFileInfo(ErrorReportManager::reportFilePath()).path()).entryList(QDir::Files),
              QStringList{QString::fromUtf16(ErrorReportManager::kReportFileName)});
    // Each of the two reports was presented.
    EXPECT_EQ(presented.size(), 2);
}

TEST_F(ErrorReportTest, TheScriptRunsByItsPathAloneAndItsOutputIsReadAsUtf8)
{
    TempTree tree;
    // Quotes, a command substitution and a leading dash in the path change nothing.
    const QString script = tree.fileWithContents(u"-x \"$(touch pwned)\" `touch pwned2`.sh"_s,
                                                 "printf 'Gr\\303\\274\\303\\237e \\342\\234\\223\\n'\n"
                                                 "echo oops >&2\n");
    // Only standard output is returned, read as UTF-8; the "oops" written to standard error is
    // left out.
    EXPECT_EQ(ErrorReportManager::runDiagnosticsScript(script), u"Grüße ✓\n"_s);
    EXPECT_FALSE(QFile::exists(tree.path(u"pwned"_s)));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(u"pwned"_s)));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(u"pwned2"_s)));
    // A script that does not exist yields an empty string.
    EXPECT_TRUE(ErrorReportManager::runDiagnosticsScript(tree.path(u"missing.sh"_s)).isEmpty());
}

} // namespace
