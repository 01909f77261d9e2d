/*
 * Tests CVTSGlobalPreferencesPseudoAction and GlobalSettings against user defaults kept in a
 * per-test temporary plist. The fixture installs fresh defaults before each test and removes them
 * after it. reopenDefaults installs a new object on the same file, the way a relaunch would. The
 * tests cover the defaults of new settings, each accessor's fallback for keys that are absent or
 * damaged, survival of values through save, reopen and load, and which setters notify observers.
 */
#include "engine/CVTSGlobalPreferencesPseudoAction.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class GlobalPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary folder the plist path would mean nothing, so the test stops
        // here.
        ASSERT_TRUE(m_folder.isValid());
        reopenDefaults();
    }
    // Clears the installed defaults so nothing carries over into the next test.
    void TearDown() override { UserDefaults::installStandard(nullptr); }

    // Opens the stored defaults again, as the next launch would.
    void reopenDefaults() { UserDefaults::installStandard(new UserDefaults(m_folder.filePath(u"d.plist"_s))); }

    QTemporaryDir m_folder;
};

TEST_F(GlobalPreferencesTest, NewSettingsReadTheirDefaults)
{
    auto prefs = createAction<CVTSGlobalPreferencesPseudoAction>();
    // With nothing stored, loading leaves every setting at its default, as checked below.
    prefs->loadFromPreferences(); // nothing stored yet
    const GlobalSettings settings = prefs->settings();
    EXPECT_EQ(prefs->actionName(), u"CVTS global settings"_s);
    EXPECT_TRUE(settings.shouldProcessFiles());
    EXPECT_TRUE(settings.shouldProcessFolders());
    EXPECT_FALSE(settings.shouldProcessSubfolders());
    EXPECT_TRUE(settings.shouldShowSummary());
    EXPECT_TRUE(settings.shouldInteract());
    EXPECT_TRUE(settings.shouldContinueAfterRename());
    EXPECT_FALSE(settings.shouldQuitAfterRename());
    EXPECT_TRUE(settings.showIntermediateResultsColumn());
    EXPECT_TRUE(settings.shouldShowCurrentName());
    EXPECT_FALSE(settings.shouldShowPath());
    EXPECT_FALSE(settings.shouldShowSidebar());
    EXPECT_FALSE(settings.shouldCreateSilentDroplets());
    EXPECT_FALSE(settings.shouldPreventDropletEditing());
    EXPECT_TRUE(settings.shouldShowQuickLookThumbnail());
    EXPECT_EQ(settings.getRenameMode(), 0);
    EXPECT_FALSE(settings.shouldCalculateAccurateFolderSize());
    EXPECT_EQ(settings.lastAddDirectory(), QDir::homePath());
    EXPECT_EQ(settings.conflictResolutionScheme(), 9);
    EXPECT_FALSE(settings.conflictResolutionDontChangeFirst());
    EXPECT_EQ(settings.getPreviewPaneWidthAsInt(), 450);
    // The selected tab index is not part of the parameter list, and "sidebar" is stored as a Bool.
    EXPECT_FALSE(prefs->parameterList().contains(u"sidebarSelectedTabIndex"_s));
    EXPECT_EQ(prefs->parameterList().value(u"sidebar"_s).typeId(), QMetaType::Bool);
}

TEST_F(GlobalPreferencesTest, AbsentKeysOfAnOlderEntryReadEachAccessorsOwnFallback)
{
    // Some fallbacks differ from the defaults of new settings (rename mode 2, accurate folder size on).
    const GlobalSettings old = GlobalSettings::exactly(QVariantMap{{u"processFiles"_s, qint64(0)}});
    EXPECT_FALSE(old.shouldProcessFiles());
    EXPECT_EQ(old.getRenameMode(), 2);
    EXPECT_TRUE(old.shouldCalculateAccurateFolderSize());
    EXPECT_TRUE(old.shouldProcessFolders());
    EXPECT_TRUE(old.shouldShowCurrentName());
    // These three fall back to 0, and only a stored 1 reads as true.
    EXPECT_FALSE(old.shouldShowSummary()) << "missing reads 0, which is not 1";
    EXPECT_FALSE(old.shouldInteract());
    EXPECT_FALSE(old.shouldContinueAfterRename());
    EXPECT_TRUE(old.lastAddDirectory().isEmpty());
    // Damaged values read as absent rather than as a guess.
    const GlobalSettings damaged = GlobalSettings::exactly(
        QVariantMap{{u"renameMode"_s, QVariantList{}}, {u"lastAddDirectory"_s, qint64(3)}});
    EXPECT_EQ(damaged.getRenameMode(), 2);
    EXPECT_TRUE(damaged.lastAddDirectory().isEmpty());
}

TEST_F(GlobalPreferencesTest, SettingsSurviveARestartExceptManualSorting)
{
    {
        auto prefs = createAction<CVTSGlobalPreferencesPseudoAction>();
        prefs->setShouldProcessFolders(false);
        prefs->setAutomaticSorting(false);
        prefs->setLastAddDirectory(u"/tmp/somewhere"_s);
        prefs->setShouldContinueAfterRename(false);
        prefs->saveToPreferences();
    }
    reopenDefaults();
    auto prefs = createAction<CVTSGlobalPreferencesPseudoAction>();
    prefs->loadFromPreferences();
    const GlobalSettings settings = prefs->settings();
    EXPECT_FALSE(settings.shouldProcessFolders());
    EXPECT_EQ(settings.lastAddDirectory(), u"/tmp/somewhere"_s);
    EXPECT_FALSE(settings.shouldContinueAfterRename());
    // Automatic sorting was saved as off, but every load turns it back on.
    EXPECT_TRUE(settings.automaticSorting()) << "every load switches automatic sorting back on";
    // The engine's copy sees the same values.
    EXPECT_FALSE(GlobalSettings::fromUserDefaults(UserDefaults::standard()).shouldProcessFolders());
}

TEST_F(GlobalPreferencesTest, OnlyTheNotifyingSettersAnnounceTheirKey)
{
    auto prefs = createAction<CVTSGlobalPreferencesPseudoAction>();
    QStringList announced;
    // Registers an observer for each of six keys; each observer appends its own key when called.
    for (const QString& key : {u"processSubfolders"_s, u"renameMode"_s, u"sidebar"_s, u"automaticSorting"_s,
                               u"lastAddDirectory"_s, u"showIntermediateResultsColumn"_s})
        prefs->addObserver(key, [&announced, key](const QString&, const QVariant&, const QVariant&) {
            announced << key;
        });
    prefs->setShouldProcessSubfolders(true);
    prefs->setLionMode();
    prefs->setShowSidebar(true);
    prefs->setAutomaticSorting(false);
    prefs->setLastAddDirectory(u"/x"_s);
    prefs->setShowIntermediateResultsColumn(false);
    // Only the first three setters notify. The other three still change their values, as the
    // checks below show.
    EXPECT_EQ(announced, (QStringList{u"processSubfolders"_s, u"renameMode"_s, u"sidebar"_s}));
    const GlobalSettings settings = prefs->settings();
    EXPECT_TRUE(settings.shouldProcessSubfolders());
    EXPECT_TRUE(settings.shouldShowSidebar());
    EXPECT_FALSE(settings.automaticSorting());
    EXPECT_FALSE(settings.showIntermediateResultsColumn());
    // This value is stored as a 64-bit integer, unlike the Bool stored for "sidebar".
    EXPECT_EQ(prefs->parameterList().value(u"showIntermediateResultsColumn"_s).typeId(), QMetaType::LongLong);
}

} // namespace
} // namespace corvantis
