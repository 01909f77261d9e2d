/*
 * Tests three persistent stores. The file presence store keeps a JSON object that maps bundle IDs
 * to last-seen seconds, and it adds bundles found by a background scan. The user-defaults presence
 * store treats every key with a fixed prefix as a present bundle. The marker-file signal store
 * records each signal as an empty file, with a percent-encoded name, in a folder per bundle. Each
 * store is written, then reopened on the same paths to show that its state survives.
 */
#include "news/AppPresenceStore.h"
#include "news/FeatureSignalStore.h"

#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

using namespace corvantis;
using corvantis::test::LogCapture;
using corvantis::test::TempTree;

namespace {

// Installed-applications callback that finds nothing, so only recorded presence shows up.
QSet<QString> none()
{
    return {};
}

} // namespace

TEST(FilePresenceStoreTest, LogIsRecordedOnceWithTheLatestDateAndReadBack)
{
    TempTree tree;
    const QString folder = tree.path(QStringLiteral("news"));
    auto store = std::make_shared<FilePresenceStore>(folder, tree.path(QStringLiteral("prefs")), none);
    EXPECT_TRUE(store->presentBundleIDs().isEmpty());
    store->recordPresence(QStringLiteral("net.quorvel.cvts12"));
    // The first date is taken before the second record, so that the later one can be compared with
    // it.
    const QDateTime first = *store->lastSeenDate(QStringLiteral("net.quorvel.cvts12"));
    store->recordPresence(QStringLiteral("net.quorvel.cvts12"));
    EXPECT_EQ(store->presentBundleIDs(), QSet<QString>{QStringLiteral("net.quorvel.cvts12")});
    // Greater-or-equal, since both records may fall within the same clock tick.
    EXPECT_GE(*store->lastSeenDate(QStringLiteral("net.quorvel.cvts12")), first);

    QFile file(store->fileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    // Recording twice keeps a single key, whose value is the date in seconds since the epoch. The
    // 0.001 tolerance covers millisecond rounding.
    EXPECT_EQ(stored.keys(), QStringList{QStringLiteral("net.quorvel.cvts12")});
    EXPECT_NEAR(stored.value(QStringLiteral("net.quorvel.cvts12")).toDouble(),
                store->lastSeenDate(QStringLiteral("net.quorvel.cvts12"))->toMSecsSinceEpoch() / 1000.0,
                0.001);

    // A second store on the same folders reads the file back to the same date.
    FilePresenceStore reopened(folder, tree.path(QStringLiteral("prefs")), none);
    EXPECT_EQ(reopened.lastSeenDate(QStringLiteral("net.quorvel.cvts12")),
              store->lastSeenDate(QStringLiteral("net.quorvel.cvts12")));
}

TEST(FilePresenceStoreTest, ScanAddsInstalledApplicationsAndPreferenceFilesOfTheCatalogueOnly)
{
    TempTree tree;
    tree.file(QStringLiteral("system/applications/net.quorvel.tavin7.desktop"));
    tree.file(QStringLiteral("system/applications/org.example.other.desktop"));
    tree.file(QStringLiteral("system/applications/nested/net.quorvel.brennic3.desktop"));
    tree.file(QStringLiteral("user/applications/net.quorvel.tavin7.desktop"));
    tree.folder(QStringLiteral("config/net.quorvel.ostrel5"));
    // Of the two preference files, only halden13 is expected to count, while
    // org.example.other.plist is left out.
    tree.file(QStringLiteral("prefs/net.quorvel.halden13.plist"));
    tree.file(QStringLiteral("prefs/org.example.other.plist"));
    const QSet<QString> candidates = {QStringLiteral("net.quorvel.tavin7"),
                                      QStringLiteral("net.quorvel.brennic3"),
                                      QStringLiteral("net.quorvel.ostrel5")};
    // tavin7 appears in two folders but is reported once. brennic3 sits only in a nested folder
    // and is not found. ostrel5 is found through its configuration folder. The missing folder does
    // not stop the scan.
    EXPECT_EQ(ApplicationScanner::installedBundleIdentifiers(
                  candidates,
                  {tree.path(QStringLiteral("system/applications")),
                   tree.path(QStringLiteral("user/applications")), tree.path(QStringLiteral("missing"))},
                  tree.path(QStringLiteral("config"))),
              (QSet<QString>{QStringLiteral("net.quorvel.tavin7"), QStringLiteral("net.quorvel.ostrel5")}));

    auto store = std::make_shared<FilePresenceStore>(
        tree.path(QStringLiteral("news")), tree.path(QStringLiteral("prefs")),
        [] { return QSet<QString>{QStringLiteral("net.quorvel.tavin7")}; });
    store->recordPresence(QStringLiteral("net.quorvel.cvts12"));
    store->scheduleDirectPresenceScan();
    // The scan runs on the global thread pool, so the test waits for it before reading.
    QThreadPool::globalInstance()->waitForDone();
    // The result is the recorded ID, plus the callback's ID, plus the catalogue's preference file.
    EXPECT_EQ(store->presentBundleIDs(),
              (QSet<QString>{QStringLiteral("net.quorvel.cvts12"), QStringLiteral("net.quorvel.tavin7"),
                             QStringLiteral("net.quorvel.halden13")}));
    EXPECT_FALSE(store->lastSeenDate(QStringLiteral("net.quorvel.tavin7"))) << "the scan gives no dates";
}

TEST(FilePresenceStoreTest, UnreadableLogStartsEmptyAndIsKept)
{
    TempTree tree;
    // Valid JSON, but an array, not an object, so loading fails.
    tree.fileWithContents(QStringLiteral("news/presence.json"), "[1, 2]");
    LogCapture log;
    FilePresenceStore store(tree.path(QStringLiteral("news")), tree.path(QStringLiteral("prefs")), none);
    EXPECT_TRUE(
        log.contains(QStringLiteral("{Kelvary} AppPresenceStore: failed to load ") + store.fileURL()));
    EXPECT_TRUE(store.presentBundleIDs().isEmpty());
    // The unreadable file is moved aside to exactly one name matching presence.json.unreadable-*
    // rather than overwritten.
    EXPECT_EQ(QDir(tree.path(QStringLiteral("news")))
                  .entryList({QStringLiteral("presence.json.unreadable-*")})
                  .size(),
              1);
}

TEST(UserDefaultsPresenceStoreTest, KeysWithThePrefixArePresentWhateverTheirValue)
{
    TempTree tree;
    auto defaults = std::make_shared<UserDefaults>(tree.path(QStringLiteral("suite.plist")));
    UserDefaultsPresenceStore store(defaults);
    // Recording writes a "news.lastSeen." key with a date, the same prefix the next line uses
    // directly.
    store.recordPresence(QStringLiteral("net.quorvel.cvts.subscription"));
    defaults->setObject(QStringLiteral("news.lastSeen.net.quorvel.tavin.mas"), QStringLiteral("not a date"));
    // Without the "news.lastSeen." prefix this key names no bundle.
    defaults->setObject(QStringLiteral("news.other"), 1);
    EXPECT_EQ(store.presentBundleIDs(), (QSet<QString>{QStringLiteral("net.quorvel.cvts.subscription"),
                                                       QStringLiteral("net.quorvel.tavin.mas")}));
    EXPECT_TRUE(store.lastSeenDate(QStringLiteral("net.quorvel.cvts.subscription")));
    // A prefixed key whose value is no date still marks presence, but gives no date.
    EXPECT_FALSE(store.lastSeenDate(QStringLiteral("net.quorvel.tavin.mas")));
}

TEST(FeatureSignalStoreTest, MarkersAreRecordedOnceAndReadBackAfterARestart)
{
    TempTree tree;
    const QString root = tree.path(QStringLiteral("signals"));
    const QString bundle = QStringLiteral("net.quorvel.cvts12");
    {
        MarkerFileFeatureSignalStore store(root);
        // An empty bundle or an empty signal name records nothing, so the root folder stays empty.
        store.recordSignal(QString(), QStringLiteral("x"));
        store.recordSignal(bundle, QString());
        EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_FALSE(store.hasSignal(QString(), QStringLiteral("x")));
        EXPECT_TRUE(store.signals(QString()).isEmpty());

        store.recordSignal(bundle, QStringLiteral("used/batch rename"));
        store.recordSignal(bundle, QStringLiteral(".hidden"));
        store.recordSignal(bundle, QStringLiteral("Ünïcode"));
        store.recordSharedSignal(QStringLiteral("shared one"));
        EXPECT_TRUE(store.hasSharedSignal(QStringLiteral("shared one")));
        EXPECT_FALSE(store.hasSharedSignal(QString()));
    }
    // The slash and space of "used/batch rename" are escaped as %2F and %20, so the name stays one
    // file inside the bundle folder.
    const QString marker = root + u"/net.quorvel.cvts12/used%2Fbatch%20rename.signal";
    const QFileInfo info(marker);
    ASSERT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    // The marker is empty, readable by all, and writable only by its owner.
    EXPECT_EQ(info.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                               QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_TRUE(QFile::exists(root + u"/net.quorvel.cvts12/%2Ehidden.signal"));
    // Shared signals live in their own "__shared__" folder.
    EXPECT_TRUE(QFile::exists(root + u"/__shared__/shared%20one.signal"));
    tree.file(QStringLiteral("signals/net.quorvel.cvts12/notes.txt"));
    // A file without the .signal suffix, and a marker whose name does not decode, are both left
    // out when reading.
    tree.file(QStringLiteral("signals/net.quorvel.cvts12/bad%ZZ.signal"));

    MarkerFileFeatureSignalStore reopened(root);
    EXPECT_EQ(reopened.signals(bundle),
              (QSet<QString>{QStringLiteral("used/batch rename"), QStringLiteral(".hidden"),
                             QStringLiteral("Ünïcode")}));
    EXPECT_EQ(reopened.sharedSignals(), QSet<QString>{QStringLiteral("shared one")});

    // A marker another process made first counts as recorded.
    tree.file(QStringLiteral("signals/other.app/early.signal"));
    MarkerFileFeatureSignalStore third(root);
    EXPECT_TRUE(third.signals(QStringLiteral("other.app")).contains(QStringLiteral("early")));
    (void)third.signals(bundle); // the cache is filled before the other process's marker appears
    // The marker is made after the cache was filled, so recording finds the file already there and
    // still counts the signal.
    tree.file(QStringLiteral("signals/net.quorvel.cvts12/late.signal"));
    third.recordSignal(bundle, QStringLiteral("late"));
    EXPECT_TRUE(third.hasSignal(bundle, QStringLiteral("late")));
}

TEST(FeatureSignalStoreTest, NamesThatCouldEscapeOrHideAreEncoded)
{
    // Names that could climb out of the folder or be hidden are escaped so that they start with no
    // dot and hold no slash. Each must decode back to the same name.
    for (const char* name : {".", "..", "../x", ".hidden", "a/b", "a b", "x%y"}) {
        const QString encoded = MarkerFileFeatureSignalStore::encodedName(QString::fromUtf8(name));
        EXPECT_FALSE(encoded.startsWith(u'.')) << name;
        EXPECT_FALSE(encoded.contains(u'/')) << name;
        EXPECT_EQ(MarkerFileFeatureSignalStore::decodedName(encoded), QString::fromUtf8(name));
    }
    // Letters, digits, dots after the first character, hyphens and underscores stay as they are.
    EXPECT_EQ(MarkerFileFeatureSignalStore::encodedName(QStringLiteral("net.quorvel-x_1")),
              QStringLiteral("net.quorvel-x_1"));
    // A lone 0xFF byte is not valid UTF-8, and "%4" is a cut-off escape, so both fail to decode.
    EXPECT_FALSE(MarkerFileFeatureSignalStore::decodedName(QStringLiteral("%FF")));
    EXPECT_FALSE(MarkerFileFeatureSignalStore::decodedName(QStringLiteral("%4")));
}

TEST(FeatureSignalStoreTest, AFailedMarkerLeavesTheSignalUnrecorded)
{
    TempTree tree;
    // A plain file takes the place of the "blocked" bundle folder, so making that folder fails.
    tree.file(QStringLiteral("signals/blocked"));
    MarkerFileFeatureSignalStore store(tree.path(QStringLiteral("signals")));
    LogCapture log;
    store.recordSignal(QStringLiteral("blocked"), QStringLiteral("s"));
    EXPECT_FALSE(store.hasSignal(QStringLiteral("blocked"), QStringLiteral("s")));
    EXPECT_TRUE(log.contains(QStringLiteral("{Kelvary} FeatureSignalStore: failed to create directory")));
    // A ".." group name is refused, while a team-prefixed group identifier gives a store.
    EXPECT_FALSE(MarkerFileFeatureSignalStore::forApplicationGroup(QStringLiteral("..")));
    EXPECT_TRUE(
        MarkerFileFeatureSignalStore::forApplicationGroup(QStringLiteral("K3ZP8QW2VN.net.quorvel.appnews")));
}
