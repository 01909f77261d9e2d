/*
 * Runs posted work on a fixed set of threads, each work wrapped in a Job whose atomic flag lets
 * exactly one thread run it, whether a pool thread or one calling `wait`. `post` queues the job
 * under the mutex and wakes one thread, and `serve` takes jobs from the front of the queue. `wait`
 * either claims the job and runs it on the calling thread, or blocks on the job's condition
 * variable until the thread that claimed it is done. The destructor sets `m_stopping` and joins
 * the threads, each of which empties the queue before it returns.
 */
#include "platform/WorkerPool.h"

#include "platform/WorkerThreads.h"

#include <atomic>
#include <system_error>

namespace corvantis {

class WorkerPool::Job {
public:
    explicit Job(std::function<void()> work) : m_work(std::move(work)) {}

    // Runs the work unless another thread took it; answers whether this one did.
    bool runIfFree() noexcept
    {
        bool expected = false;
        // Only the first caller turns the flag from false to true; every later caller, pool thread
        // or waiter alike, gets false and leaves the work alone.
        if (!m_taken.compare_exchange_strong(expected, true))
            return false;
        m_work();
        m_work = nullptr; // what it holds goes with the job's run
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        return true;
    }

    void waitUntilDone()
    {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wake-ups and against a notify that came before
        // this wait began.
        m_finished.wait(lock, [this] { return m_done; });
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_taken{false};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
};

WorkerPool::WorkerPool(unsigned threads)
{
    for (unsigned i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break; // the waiting threads run what the pool cannot
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

WorkerPool& WorkerPool::shared()
{
    // Never destroyed: a job may still run while the process ends.
    static WorkerPool* const pool = new WorkerPool(workerThreadCount(6));
    return *pool;
}

WorkerPool::Handle WorkerPool::post(std::function<void()> work)
{
    auto job = std::make_shared<Job>(std::move(work));
    // With no threads the job is never queued: only `wait` runs it.
    if (m_threads.empty())
        return job;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(job);
    }
    m_wake.notify_one();
    return job;
}

void WorkerPool::wait(const Handle& job)
{
    if (job && !job->runIfFree())
        job->waitUntilDone();
}

void WorkerPool::serve()
{
    for (;;) {
        Handle job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Reached only when stopping, because the wait ends otherwise only when the queue is
            // non-empty; jobs still queued at shutdown are run first.
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // A waiter may already have claimed the job, and then this call does nothing.
        job->runIfFree();
    }
}

} // namespace corvantis
