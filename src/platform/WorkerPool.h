#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvantis {

// A fixed set of threads, started once, that take posted jobs in turn: work that recurs many times in
// one run (every batch of a long list) costs no new thread each time. A job that no pool thread has
// started by the time someone waits for it runs on the waiting thread, so a job may post and wait for
// jobs of its own without ever waiting for a free thread, and a pool without threads still runs
// everything.
class WorkerPool {
public:
    class Job;
    using Handle = std::shared_ptr<Job>;

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process's pool of a few threads, started on first use and kept until the process ends.
    static WorkerPool& shared();

    Handle post(std::function<void()> work);
    // Returns once the job has run: here, if no pool thread started it yet.
    static void wait(const Handle& job);

    unsigned threadCount() const { return unsigned(m_threads.size()); }

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Handle> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace corvantis
