#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace corvantis {

namespace {

// Every job posted in `rounds` rounds of `jobs` each; answers the threads that ran them.
std::set<std::thread::id> runRounds(WorkerPool& pool, int rounds, int jobs, std::vector<int>& runs)
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    runs.assign(size_t(rounds * jobs), 0);
    for (int round = 0; round < rounds; ++round) {
        std::vector<WorkerPool::Handle> posted;
        for (int job = 0; job < jobs; ++job) {
            posted.push_back(pool.post([&, at = size_t(round * jobs + job)] {
                ++runs[at];
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }));
        }
        for (const WorkerPool::Handle& job : posted)
            WorkerPool::wait(job);
    }
    return threads;
}

} // namespace

TEST(WorkerPool, RunsEveryJobOnceOnItsOwnThreadsOrTheWaitingOne)
{
    for (const unsigned size : {0u, 1u, 4u}) {
        WorkerPool pool(size);
        std::vector<int> runs;
        const std::set<std::thread::id> threads = runRounds(pool, 200, 5, runs);
        EXPECT_EQ(runs, std::vector<int>(runs.size(), 1)) << size;
        // However many rounds, no thread beyond the pool's and the one that waits.
        EXPECT_LE(threads.size(), size_t(pool.threadCount()) + 1) << size;
        if (size == 0) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

TEST(WorkerPool, AJobThatWaitsForJobsOfItsOwnNeverWaitsForAFreeThread)
{
    // One thread, taken by the outer job: the inner jobs run on the outer job's thread as it waits.
    WorkerPool pool(1);
    std::atomic<int> inner{0};
    const WorkerPool::Handle outer = pool.post([&] {
        std::vector<WorkerPool::Handle> jobs;
        for (int i = 0; i < 4; ++i)
            jobs.push_back(pool.post([&] { ++inner; }));
        for (const WorkerPool::Handle& job : jobs)
            WorkerPool::wait(job);
        EXPECT_EQ(inner.load(), 4);
    });
    WorkerPool::wait(outer);
    EXPECT_EQ(inner.load(), 4);
}

TEST(WorkerPool, TheSharedPoolIsOneAndKeepsItsThreads)
{
    WorkerPool& pool = WorkerPool::shared();
    EXPECT_EQ(&pool, &WorkerPool::shared());
    EXPECT_GE(pool.threadCount(), 1u);
    std::vector<int> runs;
    EXPECT_LE(runRounds(pool, 50, 4, runs).size(), size_t(pool.threadCount()) + 1);
}

} // namespace corvantis
