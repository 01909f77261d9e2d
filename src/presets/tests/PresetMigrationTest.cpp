/*
 * Tests moving presets from older editions and from droplets into the store. Folder lookups are
 * pointed into a temporary tree, so the old edition folders, which sit beside the
 * application-support folder, are made inside that tree. MigrationManager copies their preset
 * files into the store, refusing files that are links or hold no steps, and reports its results
 * through the fake prompter's alerts. The droplet tests build bundles with a Settings.plist,
 * convert them into numbered presets, and rewrite a droplet only when its default location names
 * an edition of this application.
 */
#include "presets/tests/PresetsTestSupport.h"

#include "core/SandboxHelper.h"
#include "platform/Folders.h"
#include "platform/PropertyList.h"
#include "presets/MigrationManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace corvantis::test {
namespace {

class PresetMigration : public PresetsFixture {
protected:
    void SetUp() override
    {
        // Folder lookups resolve under the tree's "folders" directory; this is set before the base
        // SetUp runs.
        setFolderOverrideRoot(tree.path(u"folders"_s));
        PresetsFixture::SetUp();
    }
    void TearDown() override { setFolderOverrideRoot(QString()); }

    QString oldEdition(const QString& edition)
    {
        // An older edition's folder shares a parent with the current application-support folder
        // and has the edition name as its last component.
        return QFileInfo(SandboxHelper::getApplicationSupportFolderPath()).absolutePath() + u'/' + edition;
    }

    QString makeDroplet(const QString& name, const QString& location, const QVariant& composite)
    {
        // Builds a droplet bundle whose Settings.plist holds the default location under "Droplet
        // Settings" and the action list under "Host Application Settings"; composite may be any
        // variant, so damaged droplets can be built too.
        const QString path = tree.folder(u"droplets/"_s + name);
        QDir().mkpath(path + u"/Contents/Resources");
        const QVariantMap settings{
            {u"Droplet Settings"_s,
             QVariantMap{{u"default location"_s, location}, {u"location key"_s, u"x"_s}}},
            {u"Host Application Settings"_s, QVariantMap{{u"composite action"_s, composite}}}};
        EXPECT_TRUE(plist::writeFile(path + u"/Contents/Resources/Settings.plist", settings).ok());
        return path;
    }
};

TEST_F(PresetMigration, TakesOnlyPresetsContinuesAfterAFailureAndSaysSo)
{
    const QString edition = oldEdition(u"Corvantis 10"_s);
    // A stray order file in the old Presets folder, which must not turn into a preset.
    tree.fileWithContents(edition.mid(tree.root().size() + 1) + u"/Presets/order.txt", "x\n");
    const QString presets = edition + u"/Presets/";
    // A dotted name checks that only the preset suffix is cut, leaving "My.Work".
    ASSERT_TRUE(PresetsManager::writePresetFile(presets + u"My.Work.cvts_preset", actionListNamed(u"1"_s)));
    // The older ".cvts8preset.plist" form is taken under the name "Trip".
    ASSERT_TRUE(
        PresetsManager::writePresetFile(presets + u"Trip.cvts8preset.plist", actionListNamed(u"2"_s)));
    ASSERT_TRUE(PresetsManager::writePresetFile(presets + u"Zoo.cvts_preset", actionListNamed(u"3"_s)));
    putPreset(u"Trip"_s); // makes the second copy fail

    // One copy failed, yet the run still returns true: one alert covers the failure and a second
    // reports success.
    EXPECT_TRUE(MigrationManager::migratePresets(*store));
    QStringList sorted = names();
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{u"My.Work"_s, u"Trip"_s, u"Zoo"_s}));
    ASSERT_EQ(prompter.alerts.size(), 2);
    EXPECT_TRUE(prompter.alerts[0].messageText.startsWith(u"At least one of the preset files found at"_s));
    EXPECT_EQ(prompter.alerts[1].messageText, u"Presets were successfully migrated."_s);

    prompter.alerts.clear();
    // Once the old edition is gone, the run gives only the "no presets found" alert.
    QDir(edition).removeRecursively();
    EXPECT_TRUE(MigrationManager::migratePresets(*store));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"No Presets were found."_s);
}

TEST_F(PresetMigration, OnlyFilesHoldingStepsAreTakenLinksAreNotFollowedAndTheRefusedAreNamed)
{
    const QString edition = oldEdition(u"Vantigo 9"_s);
    const QString presets = edition + u"/Presets/";
    QDir().mkpath(presets);
    ASSERT_TRUE(PresetsManager::writePresetFile(presets + u"Good.cvts_preset", actionListNamed(u"g"_s)));
    const QString relative = edition.mid(tree.root().size() + 1) + u"/Presets/"_s;
    // Random bytes under a preset name are refused as damaged.
    tree.fileWithContents(relative + u"Noise.cvts_preset"_s, QByteArray("\x00\xff\x13random bytes", 15));
    // A property list with no composite action is refused.
    ASSERT_TRUE(plist::writeFile(presets + u"Junk.vntg8preset.plist"_s, QVariantMap{{u"x"_s, 1}}).ok());
    const QString secret = tree.fileWithContents(u"secret.txt"_s, "user:x:1000:1000\n");
    // A link to a file that is not a preset; the check below requires it to be refused without
    // being followed.
    ASSERT_TRUE(QFile::link(secret, presets + u"Passwd.cvts_preset"_s));
    // Even a link to a real preset is not followed.
    ASSERT_TRUE(QFile::link(presets + u"Good.cvts_preset"_s, presets + u"Alias.cvts_preset"_s));

    EXPECT_TRUE(MigrationManager::migratePresets(*store));
    EXPECT_EQ(names(), QStringList{u"Good"_s});
    // Only Good is taken; a single alert names each refused file in curly quotes and gives the
    // reasons.
    ASSERT_EQ(prompter.alerts.size(), 2);
    const AlertRequest& refused = prompter.alerts[0];
    EXPECT_TRUE(refused.messageText.startsWith(u"At least one of the preset files found at"_s));
    for (const QString& file : {u"Noise.cvts_preset"_s, u"Junk.vntg8preset.plist"_s, u"Passwd.cvts_preset"_s,
                                u"Alias.cvts_preset"_s}) {
        EXPECT_TRUE(refused.informativeText.contains(u'\u201c' + file + u'\u201d')) << file.toStdString();
    }
    EXPECT_TRUE(refused.informativeText.contains(u"links are not followed"_s));
    EXPECT_TRUE(refused.informativeText.contains(u"damaged or is not a preset file"_s));
    EXPECT_EQ(prompter.alerts[1].messageText, u"Presets were successfully migrated."_s);

    // A folder of damaged files only: one alert, no success, and nothing changes.
    QFile::remove(presets + u"Good.cvts_preset"_s);
    store->deletePresetAtPath(store->pathForPresetNamed(u"Good"_s));
    store->loadPresets();
    prompter.alerts.clear();
    EXPECT_TRUE(MigrationManager::migratePresets(*store));
    EXPECT_TRUE(names().isEmpty());
    ASSERT_EQ(prompter.alerts.size(), 1);
    // With nothing taken, the run gives a single warning and no success alert.
    EXPECT_EQ(prompter.alerts[0].style, AlertRequest::Style::Warning);
    // QDir::System also lists dangling links, so this shows that no link was copied in either.
    EXPECT_TRUE(QDir(folder()).entryList({u"*.cvts_preset"_s}, QDir::Files | QDir::System).isEmpty());
}

TEST_F(PresetMigration, ADropletConvertsThreeTimesUnderNumberedNames)
{
    const QString droplet = makeDroplet(u"Rename Photos.app"_s, u"/Applications/Corvantis 12.app"_s,
                                        actionListNamed(u"droplet"_s));
    TavinMigrationManager converter(*store);
    for (int round = 0; round < 3; ++round) {
        // Each round queues the droplet as the panel's answer, so the converter picks it up
        // without a dialog.
        prompter.panelAnswers.push_back(QStringList{droplet});
        converter.migrateDropletToPreset();
    }
    QStringList sorted = names();
    sorted.sort();
    // A taken name gets a numbered suffix, 1 and then 2, with no space before it.
    EXPECT_EQ(sorted, (QStringList{u"Rename Photos"_s, u"Rename Photos1"_s, u"Rename Photos2"_s}));
    // The newest converted preset comes first in the store's order.
    EXPECT_EQ(names().first(), u"Rename Photos2"_s);
    EXPECT_EQ(*PresetsManager::readCompositeAction(store->pathForPresetNamed(u"Rename Photos"_s)),
              actionListNamed(u"droplet"_s));

    // A composite that is a string, not a list, fails with an alert and leaves the three presets
    // untouched.
    const QString damaged = makeDroplet(u"Damaged.app"_s, u"x"_s, u"not a list"_s);
    prompter.panelAnswers.push_back(QStringList{damaged});
    converter.migrateDropletToPreset();
    EXPECT_EQ(prompter.alerts.last().messageText, u"Your Droplet could not be converted into a Preset."_s);
    EXPECT_EQ(store->count(), 3);
}

TEST_F(PresetMigration, DropletMigrationRewritesOwnDropletsAndRestoresOnFailure)
{
    const QString foreign =
        makeDroplet(u"Foreign.app"_s, u"/Applications/Other.app"_s, actionListNamed(u"f"_s));
    // A droplet whose default location is another application is not migrated, and its settings
    // file stays.
    EXPECT_FALSE(MigrationManager::migrateDroplet(*store, foreign));
    EXPECT_TRUE(QFileInfo::exists(foreign + u"/Contents/Resources/Settings.plist"));

    const QString own =
        makeDroplet(u"Mine.app"_s, u"/Applications/Corvantis 11.app"_s, actionListNamed(u"m"_s));
    // When the droplet write fails, the original is put back and no "old" copy is left.
    host.dropletWriteSucceeds = false;
    EXPECT_FALSE(MigrationManager::migrateDroplet(*store, own));
    EXPECT_TRUE(QFileInfo::exists(own + u"/Contents/Resources/Settings.plist")) << "the droplet is back";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(own).absolutePath() + u"/old Mine.app"));

    host.dropletWriteSucceeds = true;
    // On success the original is kept beside the droplet as "old Mine.app", and the settings point
    // at the current edition with its location key.
    ASSERT_TRUE(MigrationManager::migrateDroplet(*store, own));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(own).absolutePath() + u"/old Mine.app"));
    const auto settings = plist::readFile(own + u"/Contents/Resources/Settings.plist");
    ASSERT_TRUE(settings.ok());
    const QVariantMap dropletSettings = settings.value().toMap().value(u"Droplet Settings"_s).toMap();
    EXPECT_EQ(dropletSettings.value(u"default location"_s).toString(), u"/Applications/Corvantis 12.app"_s);
    EXPECT_EQ(dropletSettings.value(u"location key"_s).toString(), u"net.quorvel.cvts12"_s);
}

} // namespace
} // namespace corvantis::test
