// Numbering from a persistent counter across runs of the rename command.
#include "commands/tests/CommandTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/BuildInfo.h"
#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class CounterRenameCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir().mkpath(m_home.filePath(u"config/corvantis"_s)));
        defaults = m_home.filePath(u"config/corvantis/"_s + QString::fromUtf8(BuildInfo::bundleIdentifier) +
                                   u".plist"_s);
        list = m_home.filePath(u"list.plist"_s);
        const QVariantMap fromCounter{{u"useAutoincrementCounter"_s, 1},
                                      {u"autoIncrementCounterName"_s, u"counter#2"_s},
                                      {u"sortingMode"_s, 0}};
        ASSERT_TRUE(plist::writeFile(list, actionList({step(u"Add number to start"_s, fromCounter)})).ok());
    }

    CommandRun rename(const QStringList& paths)
    {
        return runCommand(m_home.path(), u"rename"_s, QStringList{u"--yes"_s, u"--actions"_s, list} + paths);
    }

    [[nodiscard]] QVariant counter(const QString& name) const
    {
        const auto stored = plist::readFile(defaults);
        return stored ? stored.value().toMap().value(u"autoIncrementCounters"_s).toMap().value(name)
                      : QVariant();
    }

    // The program's folders in the run's home, the configuration folder too.
    QProcessEnvironment folderEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [variable, name] :
             {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
              std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
            QDir().mkpath(m_home.filePath(QString::fromLatin1(name)));
            environment.insert(QString::fromLatin1(variable), m_home.filePath(QString::fromLatin1(name)));
        }
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        QFile::setPermissions(m_home.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return environment;
    }

    TempTree tree;
    QString defaults;
    QString list;
    QTemporaryDir m_home;
};

TEST_F(CounterRenameCommandTest, TheNextRunContinuesTheNumbering)
{
    ASSERT_TRUE(plist::writeFile(defaults, QVariantMap{{u"autoIncrementCounters"_s,
                                                        QVariantMap{{u"counter#2"_s, qint64(41)}}}})
                    .ok());
    const QString files = tree.folder(u"files"_s);
    CommandRun run =
        rename({tree.file(u"files/c.txt"_s), tree.file(u"files/a.txt"_s), tree.file(u"files/b.txt"_s)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name),
              (QStringList{u"41a.txt"_s, u"42b.txt"_s, u"43c.txt"_s}));
    EXPECT_EQ(counter(u"counter#2"_s), qint64(44));

    run = rename({tree.file(u"files/e.txt"_s), tree.file(u"files/d.txt"_s)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name),
              (QStringList{u"41a.txt"_s, u"42b.txt"_s, u"43c.txt"_s, u"44d.txt"_s, u"45e.txt"_s}));
    EXPECT_EQ(counter(u"counter#2"_s), qint64(46));
    EXPECT_EQ(counter(u"counter#1"_s), qint64(0)) << "the other counters are stored unchanged";
}

// On a full volume the counters cannot take the run's numbers: nothing is renamed (the next run would
// use the same numbers), the run says why and fails, and the settings file keeps what it held. Needs
// a tiny tmpfs for the settings folder, mounted in a user namespace of its own.
TEST_F(CounterRenameCommandTest, AFullVolumeKeepsTheSettingsAndFailsTheRun)
{
    if (QProcess::execute(u"unshare"_s, {u"-rm"_s, u"true"_s}) != 0)
        GTEST_SKIP() << "user namespaces (unshare -rm) are not available here, so no tmpfs can be mounted";
    const QVariantMap stored{{u"autoIncrementCounters"_s, QVariantMap{{u"counter#2"_s, qint64(41)}}},
                             {u"showInvisibles"_s, true}};
    const QString before = m_home.filePath(u"before.plist"_s);
    const QString after = m_home.filePath(u"after.plist"_s);
    ASSERT_TRUE(plist::writeFile(before, stored).ok());
    const QString files = tree.folder(u"files"_s);
    const QString script = uR"(settings="$3"
mount -t tmpfs -o size=16k tmpfs "$1" || exit 77
cp "$2" "$settings" || exit 77
head -c 1048576 /dev/zero > "$1/filler" 2>/dev/null
shift 4
"$@"
status=$?
cp "$settings" "$AFTER"
exit $status)"_s;
    QProcessEnvironment environment = folderEnvironment();
    environment.insert(u"AFTER"_s, after);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(u"unshare"_s,
                  {u"-rm"_s, u"sh"_s, u"-c"_s, script, u"sh"_s, m_home.filePath(u"config/corvantis"_s),
                   before, defaults, u"--"_s, QStringLiteral(CORVANTIS_BINARY), u"rename"_s, u"--yes"_s,
                   u"--actions"_s, list, tree.file(u"files/a.txt"_s), tree.file(u"files/b.txt"_s)});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitCode() == 77)
        GTEST_SKIP() << "no tmpfs could be mounted: " << err.toStdString();
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains(u"corvantis: nothing was renamed: the counter's numbers could not be reserved: "_s))
        << err.toStdString();
    EXPECT_TRUE(err.contains(u"the volume is full"_s)) << err.toStdString();
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    const auto kept = plist::readFile(after);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().toMap(), stored);
}

// Overlapping runs never share a number: each takes its numbers under the settings lock as its
// renaming starts, and where another run took them since its preview, it names its files anew. The
// counter then counts every file renamed.
TEST_F(CounterRenameCommandTest, OverlappingRunsNeverShareANumber)
{
    constexpr int kProcesses = 8;
    constexpr int kRounds = 30;
    constexpr int kFilesEach = 2;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    for (const auto& [variable, name] :
         {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
          std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
        QDir().mkpath(m_home.filePath(QString::fromLatin1(name)));
        environment.insert(QString::fromLatin1(variable), m_home.filePath(QString::fromLatin1(name)));
    }
    QFile::setPermissions(m_home.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The folders are made first: the runs then go in eight lanes, each starting its next run as
    // soon as its last one ends, so that eight overlap all the time.
    QStringList folders;
    std::vector<QStringList> runs;
    for (int run = 0; run < kProcesses * kRounds; ++run) {
        const QString folder = tree.folder(u"run%1"_s.arg(run));
        folders.append(folder);
        QStringList arguments{u"rename"_s, u"--yes"_s, u"--actions"_s, list};
        for (int file = 0; file < kFilesEach; ++file)
            arguments.append(tree.file(QDir(tree.root()).relativeFilePath(folder) + u"/f%1.txt"_s.arg(file)));
        runs.push_back(arguments);
    }
    std::mutex failuresMutex;
    QStringList failures;
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kProcesses; ++lane) {
        lanes.emplace_back([&, lane] {
            for (size_t run = size_t(lane); run < runs.size(); run += kProcesses) {
                QProcess process;
                process.setProcessEnvironment(environment);
                process.start(QStringLiteral(CORVANTIS_BINARY), runs[run]);
                if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
                    process.exitCode() != 0) {
                    const std::lock_guard lock(failuresMutex);
                    failures.append(QString::fromUtf8(process.readAllStandardError()));
                }
            }
        });
    }
    for (std::thread& lane : lanes)
        lane.join();
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u"\n---\n"_s).toStdString();

    QMap<qint64, QString> numbers;
    int renamed = 0;
    for (const QString& folder : std::as_const(folders)) {
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            const QString digits = name.left(name.indexOf(u'f'));
            bool ok = false;
            const qint64 number = digits.toLongLong(&ok);
            ASSERT_TRUE(ok) << name.toStdString() << " was not numbered";
            EXPECT_FALSE(numbers.contains(number))
                << number << " was given to " << numbers.value(number).toStdString() << " and "
                << QString(folder + u'/' + name).toStdString();
            numbers.insert(number, folder + u'/' + name);
            ++renamed;
        }
    }
    EXPECT_EQ(renamed, kProcesses * kRounds * kFilesEach);
    EXPECT_EQ(counter(u"counter#2"_s), qint64(renamed));
}

// Another process holding the settings lock (stopped in a terminal, a stalled home folder) makes no
// run hang: the preview does not wait at all, and a rename that cannot take its numbers within the
// bound renames nothing and says so, every time.
TEST_F(CounterRenameCommandTest, AHeldSettingsLockMakesNoRunHangAndRenamesNothing)
{
    ASSERT_TRUE(plist::writeFile(defaults, QVariantMap{{u"showInvisibles"_s, true}}).ok());
    const auto held = FileLock::acquire(defaults, FileLock::Wait::DontWait);
    ASSERT_TRUE(held.ok());
    const QStringList shortWait{u"CORVANTIS_LOCK_WAIT_MS=200"_s};

    const QString a = tree.file(u"files/a.txt"_s);
    const QString b = tree.file(u"files/b.txt"_s);
    const CommandRun preview = runCommand(m_home.path(), u"preview"_s, {u"--actions"_s, list, a, b}, {},
                                          {u"CORVANTIS_LOCK_WAIT_MS=600000"_s});
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    EXPECT_EQ(preview.out, a + u"\t00a.txt\n"_s + b + u"\t01b.txt\n"_s);

    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const CommandRun renamed =
            runCommand(m_home.path(), u"rename"_s, {u"--yes"_s, u"--actions"_s, list, a, b}, {}, shortWait);
        EXPECT_EQ(renamed.exitCode, 1) << renamed.err.toStdString();
        EXPECT_EQ(renamed.out, QString());
        EXPECT_EQ(renamed.err.trimmed().section(u'\n', -1),
                  u"corvantis: nothing was renamed: the counter's numbers could not be "
                  u"reserved: another process kept the file locked for 0.2 seconds: "_s +
                      defaults)
            << renamed.err.toStdString();
        EXPECT_EQ(QDir(tree.path(u"files"_s)).entryList(QDir::Files, QDir::Name),
                  (QStringList{u"a.txt"_s, u"b.txt"_s}));
    }
    const auto kept = plist::readFile(defaults);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().toMap(), (QVariantMap{{u"showInvisibles"_s, true}}))
        << "the old settings are kept";
}

// Where the settings lock cannot be had at all (here a folder stands in the lock file's place; a home
// over NFS without its lock service fails alike), a run takes no numbers without it: it renames
// nothing and says why.
TEST_F(CounterRenameCommandTest, ARunThatCannotLockTheSettingsRenamesNothing)
{
    ASSERT_TRUE(plist::writeFile(defaults, QVariantMap{{u"autoIncrementCounters"_s,
                                                        QVariantMap{{u"counter#2"_s, qint64(250)}}}})
                    .ok());
    ASSERT_TRUE(QDir().mkdir(defaults + u".lock"_s));
    const QString files = tree.folder(u"files"_s);
    const CommandRun run = rename({tree.file(u"files/a.txt"_s), tree.file(u"files/b.txt"_s)});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(u"corvantis: nothing was renamed: the counter's numbers could not be reserved: "
                         u"Cannot lock the file: Is a directory"_s))
        << run.err.toStdString();
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    EXPECT_EQ(counter(u"counter#2"_s), qint64(250));
}

// A run stopped at its first question renamed nothing: the numbers it took are given back, and the
// next preview numbers from where the counter stood. One stopped later keeps what it took.
TEST_F(CounterRenameCommandTest, AStopAtTheFirstQuestionGivesTheNumbersBack)
{
    ASSERT_TRUE(plist::writeFile(defaults, QVariantMap{{u"autoIncrementCounters"_s,
                                                        QVariantMap{{u"counter#2"_s, qint64(13)}}}})
                    .ok());
    const QString files = tree.folder(u"files"_s);
    const QString a = tree.file(u"files/a.txt"_s);
    const QString b = tree.file(u"files/b.txt"_s);
    const QStringList arguments{u"--ask"_s, u"--actions"_s, list, a, b};
    CommandRun run = runCommand(m_home.path(), u"rename"_s, arguments, "n\n");
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name), (QStringList{u"a.txt"_s, u"b.txt"_s}))
        << run.err.toStdString();
    EXPECT_EQ(counter(u"counter#2"_s), qint64(13));
    run = runCommand(m_home.path(), u"preview"_s, {u"--actions"_s, list, a, b});
    EXPECT_EQ(run.out, a + u"\t13a.txt\n"_s + b + u"\t14b.txt\n"_s) << run.err.toStdString();

    run = runCommand(m_home.path(), u"rename"_s, arguments, "y\nn\n");
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name), (QStringList{u"13a.txt"_s, u"b.txt"_s}))
        << run.err.toStdString();
    EXPECT_EQ(counter(u"counter#2"_s), qint64(15)) << "13 is on disk: it is never handed out again";
}

// A settings folder that cannot be made (its volume is read-only) is told once, with that reason, not
// as a missing file at every try to save; the counter's numbers cannot be reserved there, so nothing
// is renamed. Needs a read-only tmpfs, mounted in a user namespace.
TEST_F(CounterRenameCommandTest, ASettingsFolderThatCannotBeMadeIsToldOnceWithItsReason)
{
    if (QProcess::execute(u"unshare"_s, {u"-rm"_s, u"true"_s}) != 0)
        GTEST_SKIP() << "user namespaces (unshare -rm) are not available here, so no tmpfs can be mounted";
    const QString config = m_home.filePath(u"config"_s);
    ASSERT_TRUE(QDir(config).removeRecursively() && QDir().mkpath(config));
    const QString files = tree.folder(u"files"_s);
    const QString script = uR"(mount -t tmpfs -o ro tmpfs "$1" || exit 77
shift 2
exec "$@")"_s;
    QProcess process;
    process.setProcessEnvironment(folderEnvironment());
    process.start(u"unshare"_s, {u"-rm"_s, u"sh"_s, u"-c"_s, script, u"sh"_s, config, u"--"_s,
                                 QStringLiteral(CORVANTIS_BINARY), u"rename"_s, u"--yes"_s, u"--actions"_s, list,
                                 tree.file(u"files/a.txt"_s)});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitCode() == 77)
        GTEST_SKIP() << "no tmpfs could be mounted: " << err.toStdString();
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    // Once, each path where it reads naturally.
    EXPECT_EQ(err.count(u"Cannot make the folder"_s), 1) << err.toStdString();
    EXPECT_TRUE(err.endsWith(u"corvantis: nothing was renamed: the counter's numbers could not be reserved: "
                             u"Cannot make the folder "_s +
                             config + u"/corvantis: the volume is read-only\n"_s))
        << err.toStdString();
    EXPECT_FALSE(err.contains(u"No such file or directory"_s)) << err.toStdString();
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name), QStringList{u"a.txt"_s})
        << "its numbers could not be reserved";
}

} // namespace
