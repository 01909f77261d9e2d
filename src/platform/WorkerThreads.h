#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace corvantis {

// How many threads a job that splits into independent shares should use: one per processor, less
// `reserved` for threads that already have work (the caller's own, say), at least one and at most
// `most`. A machine that cannot tell its processors counts as one.
inline unsigned workerThreadCount(unsigned most, unsigned reserved = 0)
{
    const int processors = int(std::thread::hardware_concurrency());
    return unsigned(std::clamp(processors - int(reserved), 1, std::max(1, int(most))));
}

// Runs `work(index)` for every index below `count` on up to `threads` threads, the calling one among
// them, each taking the next index in turn; returns when every index is done. Threads that cannot be
// started leave their share to the others.
template <class Work> void forEachOnThreads(size_t count, unsigned threads, const Work& work)
{
    std::atomic<size_t> next{0};
    const auto share = [&] {
        for (size_t index = next++; index < count; index = next++)
            work(index);
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads && i < count; ++i) {
        try {
            helpers.emplace_back(share);
        } catch (const std::system_error&) {
            break;
        }
    }
    share();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace corvantis
