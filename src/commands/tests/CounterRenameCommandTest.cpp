// Numbering from a persistent counter across runs of the rename command.
#include "commands/tests/CommandTestSupport.h"
#include "platform/BuildInfo.h"
#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QDir>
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

    TempTree tree;
    QString defaults;
    QString list;

private:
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

} // namespace
