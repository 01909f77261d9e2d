/*
 * Checks how global settings are built from the user defaults, and how the headless engine host
 * answers and writes. Settings read from a temporary defaults file first give their built-in
 * defaults, then take what is stored under the "actions" map's settings entry, key by key. The
 * host answers every confirmation and problem according to its policy. It writes each problem,
 * each pipeline failure and the run's counts to the error stream it was given, one plain line
 * each.
 */
#include "store/EngineControl.h"
#include "engine/GlobalSettings.h"
#include "engine/HeadlessEngineHost.h"
#include "store/ProcessingError.h"
#include "engine/ProcessingPipeline.h"
#include "store/tests/StoreTestSupport.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

TEST(GlobalSettingsTest, StoredSettingsOverTheDefaults)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(u"defaults.plist"_s));
    GlobalSettings fresh = GlobalSettings::fromUserDefaults(defaults);
    // A fresh defaults file holds nothing, so each answer here is a built-in default.
    EXPECT_TRUE(fresh.shouldProcessFiles());
    EXPECT_TRUE(fresh.shouldProcessFolders());
    EXPECT_FALSE(fresh.shouldProcessSubfolders());
    EXPECT_TRUE(fresh.shouldPreviewConflictResolution());
    EXPECT_FALSE(fresh.shouldAllowFilesOnReadOnlyVolumes());
    EXPECT_TRUE(fresh.shouldPreventAccidentalITunesLibraryDamage());
    EXPECT_TRUE(fresh.shouldInteract());
    EXPECT_EQ(fresh.getRenameMode(), 0);
    EXPECT_EQ(fresh.conflictResolutionScheme(), 9);
    EXPECT_FALSE(fresh.conflictResolutionDontChangeFirst());
    EXPECT_EQ(fresh.conflictResolutionOrder3(), 10);

    // Only the four stored keys change; processFiles is absent from the map and keeps its default,
    // as the checks below show.
    defaults.setObject(u"actions"_s,
                       QVariantMap{{u"CVTS global settings"_s,
                                    QVariantMap{{u"processSubfolders"_s, qint64(1)},
                                                {u"processFolders"_s, qint64(0)},
                                                {u"interactiveMode"_s, qint64(2)},
                                                {u"conflictResolutionDontChangeFirst"_s, true}}}});
    GlobalSettings stored = GlobalSettings::fromUserDefaults(defaults);
    EXPECT_TRUE(stored.shouldProcessSubfolders());
    EXPECT_FALSE(stored.shouldProcessFolders());
    EXPECT_TRUE(stored.shouldProcessFiles());
    // An interactiveMode of 2 turns interaction off.
    EXPECT_FALSE(stored.shouldInteract());
    EXPECT_TRUE(stored.conflictResolutionDontChangeFirst());

    // Clearing the stored value makes getRenameMode answer 2, not the 0 that the fresh object
    // answered.
    stored.setValue(u"renameMode"_s, QVariant());
    EXPECT_EQ(stored.getRenameMode(), 2);
}

TEST(HeadlessEngineHostTest, AnswersByPolicyAndWritesProblems)
{
    struct Row {
        HeadlessEngineHost::Policy policy;
        ConfirmationChoice answer;
    };
    // Each policy gives one answer to every question: ContinueWithoutAsking answers
    // ThisAndAllLater, and Stop answers Stop.
    for (const Row row :
         {Row{HeadlessEngineHost::Policy::ContinueWithoutAsking, ConfirmationChoice::ThisAndAllLater},
          Row{HeadlessEngineHost::Policy::Stop, ConfirmationChoice::Stop}}) {
        QString written;
        QTextStream errors(&written);
        // No store is given; none of these calls needs one.
        HeadlessEngineHost host(nullptr, EngineSnapshot{}, row.policy);
        host.setErrorStream(&errors);
        EXPECT_EQ(host.confirmRename({}), row.answer);
        EXPECT_EQ(host.confirmSwap({}), row.answer);
        EXPECT_EQ(host.confirmNameCycle({}), row.answer);
        EXPECT_FALSE(host.reportedProblems());
        // A problem is written as "title: message (fullPath)" on one line, and its answer is also
        // kept as the dialog choice.
        EXPECT_EQ(host.reportProblem({{u"title"_s, u"Rename failed"_s},
                                      {u"message"_s, u"Access denied"_s},
                                      {u"fullPath"_s, u"/a/b"_s}}),
                  row.answer);
        EXPECT_EQ(host.confirmationDialogChoice(), row.answer);
        EXPECT_TRUE(host.reportedProblems());
        EXPECT_EQ(written, u"Rename failed: Access denied (/a/b)\n"_s);

        written.clear();
        // The count of 1 in the failure gives the singular "1 item had been renamed".
        host.reportPipelineFailure(PipelineFailure{PipelineKind::Renaming, u"PerformRenameStage"_s,
                                                   u"std::logic_error"_s, u"broken"_s, 1, true});
        EXPECT_TRUE(host.reportedFailure());
        EXPECT_EQ(written, u"The PerformRenameStage stage failed (std::logic_error: broken). 1 item had been "
                           u"renamed.\n"_s);
    }
}

TEST(HeadlessEngineHostTest, WritesTheCountsAndTheProblemsOfTheRun)
{
    StoreFixture store;
    ASSERT_TRUE(store.stack);
    StoreContext& main = store.main();
    auto error = main.insertProcessingError();
    error->setTitle(u"Name not valid"_s);
    error->setMessage(u"The name is not valid UTF-8."_s);
    error->setPath(u"/photos"_s);
    auto sentence = main.insertProcessingError();
    sentence->setTitle(u"Could not undo a temporary rename while resolving a dependency chain."_s);
    sentence->setMessage(u"The volume is full."_s);
    sentence->setPath(u"/photos/a"_s);
    // The counts come from the store's EngineControl record; the fixture supplies that record, and
    // the test only changes its values.
    auto control = valueOf(main.fetch<EngineControl>(FetchRequest(Entity::EngineControl))).front();
    control->setTotalNumberOfFilesSelectedOrNot(12);
    control->setTotalNumberOfFiles(10);
    control->setNumberOfFilesThatNeedRenaming(4);
    control->setNumberOfFolders(2);
    control->setNumberOfActuallyRenamedFiles(3);
    expectOk(main.save());

    QString written;
    QTextStream errors(&written);
    HeadlessEngineHost host(store.stack.get(), EngineSnapshot{});
    host.setErrorStream(&errors);
    // showStats writes the line of counts; showCompletionDialog writes the renamed count and then
    // the stored processing errors.
    host.showStats();
    host.showCompletionDialog();
    // The second title ends in a period, which is left out before the colon.
    EXPECT_EQ(written, u"12 items read, 10 selected, 4 to be renamed, 2 folders\n3 items renamed\n"
                       u"Name not valid: The name is not valid UTF-8. (/photos)\n"
                       u"Could not undo a temporary rename while resolving a dependency chain: The volume is "
                       u"full. (/photos/a)\n"_s);
    EXPECT_TRUE(host.reportedProblems());

    // One of a kind is named in the singular.
    control->setTotalNumberOfFilesSelectedOrNot(1);
    control->setNumberOfFolders(1);
    control->setNumberOfActuallyRenamedFiles(1);
    expectOk(main.save());
    written.clear();
    host.showStats();
    host.showCompletionDialog();
    // Only the start is checked, because the stored errors are written again after the counts; "10
    // selected" and "4 to be renamed" keep the same wording.
    EXPECT_TRUE(written.startsWith(u"1 item read, 10 selected, 4 to be renamed, 1 folder\n1 item renamed\n"_s))
        << written.toStdString();
}

} // namespace
} // namespace corvantis::test
