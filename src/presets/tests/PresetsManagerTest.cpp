/*
 * Tests for PresetsManager run against a fake host and a scripted prompter, with the presets
 * folder inside the fixture's tree. Each test writes preset files with putPreset and calls
 * loadPresets so the store reads the folder and its order file. It then drives one store operation
 * and checks names(), orderText() or the counters and values the fake host recorded. The store is
 * built once in SetUp, so any test that changes the folder afterwards must call loadPresets again
 * before it checks. Prompter answers are queued before the call that will ask for them.
 */
#include "presets/tests/PresetsTestSupport.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "presets/OutsideListFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace corvantis::test {

bool FakePresetsHost::writeDropletWithDictionary(const QVariantMap& settings, const QString& path)
{
    // Every requested path is recorded, including failed ones. When dropletWriteSucceeds is false,
    // only a bare folder is left behind, as a failed bundle write could leave.
    dropletsWritten << path;
    if (!dropletWriteSucceeds) {
        QDir().mkpath(path); // a half-made bundle
        return false;
    }
    // The settings go to Contents/Resources/Settings.plist, the same path readDroplet reads, so a
    // droplet written here reads back as its settings map.
    QDir().mkpath(path + u"/Contents/Resources");
    return plist::writeFile(path + u"/Contents/Resources/Settings.plist", settings).ok();
}

Result<QVariantMap> FakePresetsHost::readDroplet(const QString& path) const
{
    // A read error is passed on unchanged; a property list whose root is not a dictionary comes
    // back as an empty map through toMap.
    const auto settings = plist::readFile(path + u"/Contents/Resources/Settings.plist");
    if (!settings.ok())
        return settings.error();
    return settings.value().toMap();
}

QVariantMap actionListNamed(const QString& marker)
{
    // The single step carries the marker as its text, so two lists compare equal exactly when they
    // were built from the same marker; tests use this to tell whose content reached the host or a
    // file.
    const QVariantMap step{
        {QStringLiteral("action name"), QStringLiteral("Add to end")},
        {QStringLiteral("action parameter list"),
         QVariantMap{{QStringLiteral("text"), marker}, {QStringLiteral("active"), qint64{1}}}}};
    return QVariantMap{{QStringLiteral("currentActionIndex"), qint64{0}},
                       {QStringLiteral("composite actions array"), QVariantList{step}}};
}

void PresetsFixture::SetUp()
{
    // The folder exists before the manager is built on its path.
    QDir().mkpath(folder());
    store = std::make_unique<PresetsManager>(host, prompter, folder());
}

QStringList PresetsFixture::names() const
{
    QStringList result;
    // Names follow the store's current row order, not the file listing.
    for (const auto& preset : store->presetArray()) {
        result << preset->name();
    }
    return result;
}

QString PresetsFixture::putPreset(const QString& name, const QString& marker)
{
    // The file name is the preset name plus the store's extension. An empty marker means the name
    // itself is used as the marker. EXPECT rather than ASSERT lets the test go on after a failed
    // write. The store is not reloaded here.
    const QString path = folder() + u'/' + name + PresetsManager::presetsFileExtension();
    EXPECT_TRUE(PresetsManager::writePresetFile(path, actionListNamed(marker.isEmpty() ? name : marker)));
    return path;
}

QString PresetsFixture::orderText() const
{
    QFile file(store->orderFilePath());
    // An unreadable or absent order file yields "<missing>", so comparing it with expected text
    // fails visibly instead of matching an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

namespace {

using PresetsStore = PresetsFixture;

TEST_F(PresetsStore, OrderFileDecidesTheOrderAndNewPresetsComeFirst)
{
    const QString a = putPreset(QStringLiteral("A"));
    const QString b = putPreset(QStringLiteral("B"));
    const QString c = putPreset(QStringLiteral("C"));
    QFile::remove(store->orderFilePath());
    store->loadPresets();
    // Without an order file the listing order stands, and the file is written with every path.
    ASSERT_EQ(store->count(), 3);
    // The expected text is built from the store's own rows, because the listing order is whatever
    // the file system returns; each path ends with a newline.
    QString expected;
    for (const auto& preset : store->presetArray()) {
        expected += preset->path() + u'\n';
    }
    EXPECT_EQ(orderText(), expected);

    // The file's order holds; a line naming no preset (here a bare name) is dropped at the next write.
    QFile order(store->orderFilePath());
    ASSERT_TRUE(order.open(QIODevice::WriteOnly));
    // Order text is C's path, a bare "A", then A's and B's full paths. Lines match only by full
    // path, so the bare line names nothing.
    order.write((c + u"\nA\n" + a + u'\n' + b + u'\n').toUtf8());
    order.close();
    store->loadPresets();
    EXPECT_EQ(names(), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
    EXPECT_EQ(orderText(), c + u'\n' + a + u'\n' + b + u'\n');

    // A preset added since comes first.
    putPreset(QStringLiteral("D"));
    // D is in no line of the order file, so it is new and goes to row 0, ahead of the remembered
    // C, A, B.
    store->loadPresets();
    EXPECT_EQ(names(), (QStringList{u"D"_s, u"C"_s, u"A"_s, u"B"_s}));
}

// A preset name may hold a line break (a file put into the folder, an imported file): its line of the
// order file stays one line, so it keeps its place, and the other lines are paths as before.
TEST_F(PresetsStore, ALineBreakInANameNeitherSplitsNorCorruptsTheOrderFile)
{
    const QString a = putPreset(QStringLiteral("A"));
    const QString broken = putPreset(u"two\nlines"_s);
    const QString leading = putPreset(u"\nleading"_s);
    const QString b = putPreset(QStringLiteral("B"));
    store->loadPresets();
    ASSERT_EQ(store->count(), 4);
    // Finds the row by full path with a linear search, giving -1 if no row has it.
    const auto rowOf = [&](const QString& path) {
        for (qsizetype row = 0; row < store->count(); ++row) {
            if (store->presetAtIndex(row)->path() == path)
                return row;
        }
        return qsizetype(-1);
    };
    // Order A, B, then the two names with line breaks, last of all.
    store->movePresets({rowOf(a)}, 0);
    store->movePresets({rowOf(b)}, 1);
    store->movePresets({rowOf(broken)}, 4);
    store->movePresets({rowOf(leading)}, 4);
    const QStringList wanted{u"A"_s, u"B"_s, u"two\nlines"_s, u"\nleading"_s};
    ASSERT_EQ(names(), wanted);

    // Splitting on newlines gives five parts: A's path, B's path, one line for each name with a
    // break, and the empty tail after the final newline. Six or more parts would mean a break had
    // split a line.
    const QStringList lines = orderText().split(u'\n');
    ASSERT_EQ(lines.size(), 5) << orderText().toStdString();
    EXPECT_EQ(lines[0], a);
    EXPECT_EQ(lines[1], b);
    EXPECT_TRUE(lines[4].isEmpty());
    store->loadPresets();
    EXPECT_EQ(names(), wanted);
    // A fresh manager over the same folder reads the same order, so the order survives
    // construction as well as loadPresets.
    PresetsManager again(host, prompter, folder());
    QStringList reread;
    for (const auto& preset : again.presetArray())
        reread << preset->name();
    EXPECT_EQ(reread, wanted);
}

// With an empty order file every preset counts as new, and new presets go first. Listing A, B, C
// is therefore expected to load as C, B, A.
TEST_F(PresetsStore, AnEmptyOrderFileReversesTheListing)
{
    for (const char* name : {"A", "B", "C"}) {
        putPreset(QString::fromLatin1(name));
    }
    QFile::remove(store->orderFilePath());
    store->loadPresets();
    const QStringList listing = names();
    QFile order(store->orderFilePath());
    ASSERT_TRUE(order.open(QIODevice::WriteOnly | QIODevice::Truncate));
    order.close();
    store->loadPresets();
    QStringList reversed(listing.rbegin(), listing.rend());
    EXPECT_EQ(names(), reversed);
}

TEST_F(PresetsStore, UniqueNamesAndSanitisedFiles)
{
    putPreset(QStringLiteral("A"));
    putPreset(QStringLiteral("A 1"));
    store->loadPresets();
    // "A" and "A 1" are taken, so the next free suffix is 2; "B" is free as given.
    EXPECT_EQ(store->uniqueName(QStringLiteral("A")), u"A 2"_s);
    EXPECT_EQ(store->uniqueName(QStringLiteral("B")), u"B"_s);
    // Canonically equivalent names are one name.
    putPreset(QStringLiteral("Caf\u00e9"));
    store->loadPresets();
    // The precomposed é and the e with a combining accent are canonically equivalent, so the
    // decomposed spelling is taken.
    EXPECT_FALSE(store->isNameAvailable(QStringLiteral("Cafe\u0301")));

    // The slash becomes a colon and the dot an underscore in the file name, for example "a/b.c"
    // gives "a:b_c.cvts_preset".
    EXPECT_EQ(QFileInfo(store->pathForPresetNamed(QStringLiteral("a/b.c"))).fileName(),
              u"a:b_c.cvts_preset"_s);
    host.actionList = actionListNamed(QStringLiteral("x"));
    ASSERT_TRUE(store->savePresetNamed(QStringLiteral("a/b.c")));
    store->loadPresets();
    EXPECT_TRUE(names().contains(u"a:b_c"_s));
    // "a_b_c" would write the same file: it is not free, so a save never replaces another preset.
    EXPECT_FALSE(store->isNameAvailable(QStringLiteral("a:b_c")));
    EXPECT_FALSE(store->isNameAvailable(QStringLiteral("a/b_c")));
    // "a/b.c" maps to the file that now exists, so a suffix is added to the name as typed.
    EXPECT_EQ(store->uniqueName(QStringLiteral("a/b.c")), u"a/b.c 1"_s);
    // The empty name would be a hidden file.
    EXPECT_FALSE(store->savePresetNamed(QString()));
}

// Saving over an existing path keeps the row order, and the bytes written must equal the golden
// fixture exactly, so any change in the file format fails here.
TEST_F(PresetsStore, SavingReplacesInPlaceAndMatchesTheGoldenFile)
{
    putPreset(QStringLiteral("A"));
    const QString b = putPreset(QStringLiteral("B"));
    store->loadPresets();
    const QStringList before = names();
    host.actionList = actionListNamed(QStringLiteral("golden"));
    ASSERT_TRUE(store->savePresetToPath(b));
    store->loadPresets();
    EXPECT_EQ(names(), before);

    QFile saved(b);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QFile golden(QStringLiteral(CORVANTIS_PRESETS_FIXTURES "/golden.cvts_preset"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), golden.readAll());
}

TEST_F(PresetsStore, AFailedSaveKeepsTheOldPreset)
{
    const QString a = putPreset(QStringLiteral("A"), QStringLiteral("kept"));
    // A null value cannot be written to a property list, so the save fails; applying the file
    // afterwards must still give the "kept" list.
    host.actionList = QVariantMap{{QStringLiteral("unstorable"), QVariant::fromValue(std::nullptr_t{})}};
    EXPECT_FALSE(store->savePresetToPath(a));
    ASSERT_TRUE(store->applyPresetAtPath(a));
    EXPECT_EQ(host.actionList, actionListNamed(QStringLiteral("kept")));
}

// A compositeAction that is a string, and a missing file, are both refused without touching the
// host's list or switching panels. A file without a version is accepted, and each successful apply
// switches to the action panel once, giving 2. Index 99 is past the last row.
TEST_F(PresetsStore, ApplyingTakesOnlyAnActionList)
{
    const QString good = putPreset(QStringLiteral("Good"));
    const QString stringComposite = folder() + u"/Bad.cvts_preset";
    ASSERT_TRUE(plist::writeFile(stringComposite,
                                 QVariantMap{{QStringLiteral("compositeAction"), QStringLiteral("x")}})
                    .ok());
    const QString noVersion = folder() + u"/Old.cvts_preset";
    ASSERT_TRUE(plist::writeFile(noVersion,
                                 QVariantMap{{QStringLiteral("compositeAction"), actionListNamed(u"old"_s)}})
                    .ok());
    store->loadPresets();

    host.actionList = actionListNamed(QStringLiteral("current"));
    EXPECT_FALSE(store->applyPresetAtPath(stringComposite));
    EXPECT_FALSE(store->applyPresetAtPath(folder() + u"/missing.cvts_preset"));
    EXPECT_EQ(host.actionList, actionListNamed(QStringLiteral("current")));
    EXPECT_EQ(host.actionPanelSwitches, 0);

    EXPECT_TRUE(store->applyPresetAtPath(noVersion));
    EXPECT_EQ(host.actionList, actionListNamed(QStringLiteral("old")));
    EXPECT_TRUE(store->applyPresetAtPath(good));
    EXPECT_EQ(host.actionList, actionListNamed(QStringLiteral("Good")));
    EXPECT_EQ(host.actionPanelSwitches, 2);
    EXPECT_FALSE(store->applyPresetAtIndex(99));
}

TEST_F(PresetsStore, MovingRowsRewritesTheOrder)
{
    // Each case starts from A, B, C, D. Rows {0, 1} moved to 3 land before D, giving C, A, B, D.
    // Row 3 moved to 0 gives D, A, B, C. Row 1 moved to 4, the end, gives A, C, D, B.
    const struct {
        QSet<qsizetype> rows;
        qsizetype target;
        QStringList expected;
    } cases[] = {
        {{0, 1}, 3, {u"C"_s, u"A"_s, u"B"_s, u"D"_s}},
        {{3}, 0, {u"D"_s, u"A"_s, u"B"_s, u"C"_s}},
        {{1}, 4, {u"A"_s, u"C"_s, u"D"_s, u"B"_s}},
    };
    for (const auto& row : cases) {
        QString order;
        for (const char* name : {"A", "B", "C", "D"}) {
            // Rewriting the files and the order file each pass resets the store to A, B, C, D, so
            // the cases do not depend on each other.
            order += putPreset(QString::fromLatin1(name)) + u'\n';
        }
        QFile file(store->orderFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(order.toUtf8());
        file.close();
        store->loadPresets();
        store->movePresets(row.rows, row.target);
        EXPECT_EQ(names(), row.expected);
        store->loadPresets();
        EXPECT_EQ(names(), row.expected) << "the order file holds the move";
    }
}

TEST_F(PresetsStore, ExportAsksBeforeOverwritingAndSkipsStaleRows)
{
    putPreset(QStringLiteral("A"), QStringLiteral("new A"));
    putPreset(QStringLiteral("B"), QStringLiteral("new B"));
    store->loadPresets();
    const QString target = tree.folder(QStringLiteral("export"));
    ASSERT_TRUE(PresetsManager::writePresetFile(target + u"/A.cvts_preset", actionListNamed(u"old A"_s)));
    ASSERT_TRUE(PresetsManager::writePresetFile(target + u"/B.cvts_preset", actionListNamed(u"old B"_s)));
    // Row 7 is past the two presets and is skipped without a question, so only two clashes are
    // asked about.
    host.selection = {0, 1, 7};
    prompter.panelAnswers.push_back(QStringList{target});
    prompter.alertAnswers = {1, 0}; // the first clash is skipped, the second overwritten
    store->exportSelectedPresets();

    ASSERT_EQ(prompter.alerts.size(), 2);
    EXPECT_TRUE(prompter.alerts[0].messageText.contains(folder())) << "names the full source path";
    const QString first = store->presetAtIndex(0)->name();
    const QString second = store->presetAtIndex(1)->name();
    // The first clash was skipped, so its file keeps "old"; the second was overwritten, so it
    // holds "new".
    EXPECT_EQ(*PresetsManager::readCompositeAction(target + u'/' + first + u".cvts_preset"),
              actionListNamed(u"old "_s + first));
    EXPECT_EQ(*PresetsManager::readCompositeAction(target + u'/' + second + u".cvts_preset"),
              actionListNamed(u"new "_s + second));
    EXPECT_EQ(host.reloads, 1);
}

TEST_F(PresetsStore, ImportNeverOverwritesAndRefusesJunk)
{
    putPreset(QStringLiteral("Work"));
    store->loadPresets();
    const QString outside = tree.folder(QStringLiteral("outside"));
    ASSERT_TRUE(
        PresetsManager::writePresetFile(outside + u"/Work.cvts_preset", actionListNamed(u"imported"_s)));
    ASSERT_TRUE(
        PresetsManager::writePresetFile(outside + u"/Trip.cvts8preset.plist", actionListNamed(u"old"_s)));
    // Files ending in .cvts8preset.plist (XML) and .vntg8preset.plist (binary) are imported too,
    // under their base names.
    const QString binaryOld = outside + u"/Bin.vntg8preset.plist";
    {
        QFile file(binaryOld);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            plist::toBinary(QVariantMap{{QStringLiteral("compositeAction"), actionListNamed(u"bin"_s)}})
                .value());
    }
    const QString junk =
        tree.fileWithContents(QStringLiteral("outside/Junk.cvts_preset"), "not a property list");
    const QString plain = tree.fileWithContents(QStringLiteral("outside/Other.plist"), "<plist/>");
    prompter.panelAnswers.push_back(QStringList{
        outside + u"/Work.cvts_preset", outside + u"/Trip.cvts8preset.plist", binaryOld, junk, plain});
    store->importPresets();

    QStringList sorted = names();
    sorted.sort();
    // "Work" clashes with the existing preset and is imported as "Work 1" rather than overwriting
    // it; Junk and Other are refused.
    EXPECT_EQ(sorted, (QStringList{u"Bin"_s, u"Trip"_s, u"Work"_s, u"Work 1"_s}));
    EXPECT_EQ(*PresetsManager::readCompositeAction(store->pathForPresetNamed(u"Work 1"_s)),
              actionListNamed(u"imported"_s));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"One or more presets could not be imported."_s);
    // Each refused file with its reason.
    EXPECT_EQ(
        prompter.alerts[0].informativeText,
        u"\u201cJunk.cvts_preset\u201d is damaged or is not a preset file.\n\u201cOther.plist\u201d is not a preset file."_s);
    // Both refused files are reported in a single alert, and the presets panel is shown once.
    EXPECT_EQ(host.presetPanelShows, 1);
}

TEST_F(PresetsStore, OpenedFilesInsideApplyWithoutAQuestion)
{
    const QString inside = putPreset(QStringLiteral("Inside"));
    store->loadPresets();
    store->handleDoubleClickedPresetFile(inside);
    EXPECT_TRUE(prompter.alerts.isEmpty());
    EXPECT_EQ(host.actionList, actionListNamed(u"Inside"_s));

    // A folder whose name only begins like the presets folder's is outside.
    const QString lookalike = tree.folder(QStringLiteral("Presets Old"));
    ASSERT_TRUE(
        PresetsManager::writePresetFile(lookalike + u"/Near.cvts_preset", actionListNamed(u"near"_s)));
    prompter.alertAnswers = {1}; // "Load"
    store->handleDoubleClickedPresetFile(lookalike + u"/Near.cvts_preset");
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(host.actionList, actionListNamed(u"near"_s));
    // "Load" applies the file without adding it to the presets.
    EXPECT_FALSE(names().contains(u"Near"_s));

    prompter.alertAnswers = {0}; // "Import & Load"
    store->handleDoubleClickedPresetFile(lookalike + u"/Near.cvts_preset");
    // "Import & Load" adds it, and as a new preset it takes row 0.
    EXPECT_EQ(names().first(), u"Near"_s);
}

} // namespace
} // namespace corvantis::test

namespace corvantis::test {
namespace {

using PresetsStore = PresetsFixture;

// Fails every write the way a full disk does: errno is set to ENOSPC and -1 is returned.
ssize_t fullVolume(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

// A preset someone else made names list files whose lines would become file names: the user sees them
// and keeps them, or they go.
TEST_F(PresetsStore, ImportingShowsTheListFilesAPresetReadsAndKeepsThemOnlyWhenAsked)
{
    const QString outside = tree.folder(u"outside"_s);
    const auto listStep = [](const QString& listFile) {
        return QVariantMap{{u"action name"_s, u"Rename from list"_s},
                           {u"action parameter list"_s, QVariantMap{{u"listFilePath"_s, listFile}}}};
    };
    // Three steps: one reading a list file path, one whose list path is "<no file>", and an
    // ordinary step. Only the first counts as a list file read.
    const QVariantMap crafted{
        {u"currentActionIndex"_s, qint64(0)},
        {u"composite actions array"_s,
         QVariantList{listStep(u"/root/.ssh/id_ed25519"_s), listStep(u"<no file>"_s),
                      actionListNamed(u"x"_s)[u"composite actions array"_s].toList().first()}}};
    ASSERT_TRUE(PresetsManager::writePresetFile(outside + u"/Crafted.cvts_preset", crafted));
    EXPECT_EQ(OutsideListFiles::listFilesReadBy(crafted), QStringList{u"/root/.ssh/id_ed25519"_s});

    prompter.panelAnswers.push_back(QStringList{outside + u"/Crafted.cvts_preset"});
    store->importPresets(); // the first button: remove them
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_TRUE(prompter.alerts[0].messageText.contains(u"Crafted.cvts_preset"_s));
    EXPECT_TRUE(prompter.alerts[0].informativeText.contains(u"/root/.ssh/id_ed25519"_s));
    const auto imported = PresetsManager::readCompositeAction(store->pathForPresetNamed(u"Crafted"_s));
    ASSERT_TRUE(imported.has_value());
    EXPECT_TRUE(OutsideListFiles::listFilesReadBy(*imported).isEmpty());
    // Removing the list files stores exactly what withoutListFiles gives for the crafted list.
    EXPECT_EQ(*imported, OutsideListFiles::withoutListFiles(crafted));

    prompter.alertAnswers = {1}; // keep them
    prompter.panelAnswers.push_back(QStringList{outside + u"/Crafted.cvts_preset"});
    store->importPresets();
    // Keeping them stores the list unchanged; "Crafted" is already taken, so this import is named
    // "Crafted 1".
    EXPECT_EQ(*PresetsManager::readCompositeAction(store->pathForPresetNamed(u"Crafted 1"_s)), crafted);

    // Loading one from outside reads its lists as much as importing does.
    prompter.alertAnswers = {1, 0}; // "Load", then remove the list files
    // Two alerts are answered in turn: the first chooses to load without importing, the second
    // removes the list files before the list reaches the host.
    store->handleDoubleClickedPresetFile(outside + u"/Crafted.cvts_preset");
    EXPECT_EQ(host.actionList, OutsideListFiles::withoutListFiles(crafted));
}

TEST_F(PresetsStore, AFullVolumeKeepsTheOrderFileAndSaysSoOnce)
{
    for (const char* name : {"A", "B", "C"})
        putPreset(QString::fromLatin1(name));
    store->loadPresets();
    const QString before = orderText();
    setWriteFunctionForTesting(&fullVolume);
    // Moving row 0 to 3 tries to rewrite the order file through the failing write function.
    store->movePresets({0}, 3);
    store->loadPresets();
    // The normal writer is restored before the checks, so failed expectations do not leave later
    // writes failing.
    setWriteFunctionForTesting(nullptr);
    EXPECT_EQ(orderText(), before);
    ASSERT_EQ(prompter.alerts.size(), 1);
    // Only one alert is expected across the failed move and the reload that follows.
    EXPECT_EQ(prompter.alerts[0].messageText, u"The order of the presets could not be saved."_s);
    EXPECT_TRUE(prompter.alerts[0].informativeText.contains(u"the volume is full"_s));
    // Three presets plus the order file make four; a fifth file would be a temporary left by the
    // failed write.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 4) << "no temporary file is left";
}

} // namespace
} // namespace corvantis::test
