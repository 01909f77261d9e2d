// Numbering from a persistent counter across runs of the rename command.
#include "commands/tests/CommandTestSupport.h"
#include "platform/BuildInfo.h"
#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// On a full volume the rename still happens, but the counters cannot move on: the run says so and
// fails, and the settings file keeps what it held (it used to be emptied). Needs a tiny tmpfs for the
// settings folder, mounted in a user namespace of its own.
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
    EXPECT_TRUE(err.contains(u"the settings could not be saved, the old ones are kept"_s))
        << err.toStdString();
    EXPECT_TRUE(err.contains(u"the volume is full"_s)) << err.toStdString();
    EXPECT_EQ(QDir(files).entryList(QDir::Files, QDir::Name), (QStringList{u"41a.txt"_s, u"42b.txt"_s}));
    const auto kept = plist::readFile(after);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().toMap(), stored);
}

// A settings folder that cannot be made (its volume is read-only) is told once, with that reason, not
// as a missing file at every try to save. Needs a read-only tmpfs, mounted in a user namespace.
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
    EXPECT_EQ(err.count(u"Could not save user defaults"_s), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(u"the settings could not be saved, the old ones are kept: Cannot make the folder "_s))
        << err.toStdString();
    EXPECT_TRUE(err.contains(u"the volume is read-only"_s)) << err.toStdString();
    EXPECT_FALSE(err.contains(u"No such file or directory"_s)) << err.toStdString();
    EXPECT_NE(QDir(files).entryList(QDir::Files, QDir::Name), QStringList{u"a.txt"_s}) << "renamed all the same";
}

} // namespace
