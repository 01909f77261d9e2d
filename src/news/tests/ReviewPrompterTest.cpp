/*
 * Tests ReviewPrompter, which counts successful rename batches and distinct local days in the
 * standard user defaults. It asks its requester for a review at most once per run. This happens
 * only in the store edition, marked by the sandbox environment variable, and only once a user has
 * enough tenure. Each test gets fresh defaults, a clock it moves by assigning now, and a requester
 * that counts calls.
 */
#include "news/ReviewPrompter.h"

#include "platform/UserDefaults.h"
#include "toolkit/commons/UserDefaultsVariable.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class CountingRequester : public ReviewRequester {
public:
    // Each review request is only counted, so tests can check how many were asked.
    void requestReview() override { ++requests; }
    int requests = 0;
};

// A fresh defaults domain, a movable clock and a counting requester for each test.
class ReviewPrompterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults file is installed as the standard domain before the prompter is made, so
        // the prompter reads this test's keys.
        UserDefaults::installStandard(new UserDefaults(m_folder.filePath(u"defaults.plist"_s)));
        // A sandbox variable left from an earlier test would switch on the store edition.
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        m_prompter = std::make_unique<ReviewPrompter>();
        m_prompter->setRequester(m_requester);
        // The prompter reads the now field on each call, so assigning now moves its clock.
        m_prompter->setNowSource([this] { return now; });
    }
    void TearDown() override
    {
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        m_prompter.reset();
        // The prompter goes before the defaults it uses are uninstalled.
        UserDefaults::installStandard(nullptr);
    }
    void batches(int count, qint64 renamed = 3)
    {
        for (int i = 0; i < count; ++i)
            m_prompter->renameBatchSucceededWithRenamedCount(renamed);
    }

    // A fixed local noon, so day counts do not depend on the real date.
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    QTemporaryDir m_folder;
    std::shared_ptr<CountingRequester> m_requester = std::make_shared<CountingRequester>();
    std::unique_ptr<ReviewPrompter> m_prompter;
};

TEST_F(ReviewPrompterTest, ABatchThatRenamedNothingChangesNothing)
{
    batches(1, 0);
    EXPECT_EQ(m_prompter->successfulBatches(), 0);
    EXPECT_EQ(m_prompter->distinctDays(), 0);
    EXPECT_FALSE(UserDefaults::standard().hasObject(u"reviewPrompter.firstUseDate"_s));
}

TEST_F(ReviewPrompterTest, CountsBatchesAndLocalDaysAcrossMidnight)
{
    batches(5);
    EXPECT_EQ(m_prompter->successfulBatches(), 5);
    EXPECT_EQ(m_prompter->distinctDays(), 1);
    EXPECT_EQ(m_prompter->lastCountedDay(), u"2026-03-10"_s);

    now = QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59), Qt::LocalTime);
    batches(1);
    // 23:59:59 plus 2 seconds is 00:00:01 on the 11th, a second counted day.
    now = now.addSecs(2);
    batches(1);
    EXPECT_EQ(m_prompter->distinctDays(), 2);
    EXPECT_EQ(m_prompter->lastCountedDay(), u"2026-03-11"_s);
}

TEST_F(ReviewPrompterTest, AnExistingUserIsAskedOnTheFifthBatchOfTheThirdDayOnlyInTheStoreEdition)
{
    // A stored first-launch version makes the user an existing one at startup, with tenure at
    // once.
    UserDefaults::standard().setObject(u"firstLaunchVersion"_s, 80001);
    m_prompter->registerAtStartup();
    m_prompter->recordFirstUseDateIfNeeded();
    EXPECT_TRUE(m_prompter->hasMinimumTenure());

    // Direct edition: counters grow, no request.
    batches(3);
    now = now.addDays(1);
    batches(1);
    now = now.addDays(1);
    batches(1);
    EXPECT_EQ(m_prompter->successfulBatches(), 5);
    EXPECT_EQ(m_prompter->distinctDays(), 3);
    EXPECT_EQ(m_requester->requests, 0);

    // Setting the variable selects the store edition, where 8 batches over 3 days qualify. The
    // three batches still bring only one request.
    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    batches(3);
    EXPECT_EQ(m_requester->requests, 1) << "once per run";

    // The next run asks again on its first qualifying batch.
    ReviewPrompter nextRun;
    // A fresh prompter reads the same stored counters, but its once-per-run limit starts anew.
    auto requester = std::make_shared<CountingRequester>();
    nextRun.setRequester(requester);
    nextRun.setNowSource([this] { return now; });
    nextRun.renameBatchSucceededWithRenamedCount(1);
    EXPECT_EQ(requester->requests, 1);
}

TEST_F(ReviewPrompterTest, ANewUserWaitsNinetyDaysToTheSecond)
{
    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    m_prompter->registerAtStartup();
    EXPECT_FALSE(m_prompter->wasExistingUserAtStartup());
    const QDateTime firstUse = now;
    m_prompter->recordFirstUseDateIfNeeded();
    // Twenty batches over ten days meet the counts, but not the tenure.
    for (int day = 0; day < 10; ++day) {
        batches(2);
        now = now.addDays(1);
    }
    EXPECT_EQ(m_requester->requests, 0);

    // 7776000 seconds is 90 days of 86400 seconds. One second short still asks nothing.
    now = firstUse.addSecs(7776000 - 1);
    batches(1);
    EXPECT_EQ(m_requester->requests, 0);
    now = firstUse.addSecs(7776000);
    batches(1);
    EXPECT_EQ(m_requester->requests, 1);
}

TEST_F(ReviewPrompterTest, AFirstUseDateThatIsNoDateGivesNoTenure)
{
    // A string where the first-use date belongs.
    UserDefaults::standard().setObject(u"reviewPrompter.firstUseDate"_s, u"long ago"_s);
    EXPECT_FALSE(m_prompter->hasMinimumTenure());
    m_prompter->recordFirstUseDateIfNeeded();
    // The unreadable value is left in place rather than replaced by today.
    EXPECT_EQ(UserDefaults::standard().object(u"reviewPrompter.firstUseDate"_s).toString(), u"long ago"_s);
}

// The counters live under their keys: what other code stores there is what the prompter counts on
// from, and each batch writes each key once, seen by any watcher of the key.
TEST_F(ReviewPrompterTest, TheStoredKeysDriveTheCounters)
{
    UserDefaultsVariable<qint64> watchedBatches(u"reviewPrompter.successfulBatches"_s, 0);
    UserDefaultsVariable<QString> watchedDay(u"reviewPrompter.lastCountedDay"_s, QString());
    QList<qint64> batchesSeen;
    QStringList daysSeen;
    watchedBatches.addColdListener([&](const qint64& value) { batchesSeen.append(value); });
    watchedDay.addColdListener([&](const QString& value) { daysSeen.append(value); });

    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(u"reviewPrompter.successfulBatches"_s, qint64(4));
    defaults.setObject(u"reviewPrompter.distinctDays"_s, qint64(2));
    defaults.setObject(u"reviewPrompter.lastCountedDay"_s, u"2026-03-09"_s);
    EXPECT_EQ(m_prompter->successfulBatches(), 4);
    EXPECT_EQ(m_prompter->distinctDays(), 2);
    EXPECT_EQ(m_prompter->lastCountedDay(), u"2026-03-09"_s);

    batches(1);
    EXPECT_EQ(defaults.object(u"reviewPrompter.successfulBatches"_s).toLongLong(), 5);
    EXPECT_EQ(defaults.object(u"reviewPrompter.distinctDays"_s).toLongLong(), 3);
    // Cold listeners see only changes, so each list holds the value set above and then the one
    // written by the batch.
    EXPECT_EQ(batchesSeen, (QList<qint64>{4, 5}));
    EXPECT_EQ(daysSeen, (QStringList{u"2026-03-09"_s, u"2026-03-10"_s}));

    // A key that holds no number counts as its default.
    defaults.setObject(u"reviewPrompter.distinctDays"_s, u"many"_s);
    EXPECT_EQ(m_prompter->distinctDays(), 0);
}

} // namespace
} // namespace corvantis
