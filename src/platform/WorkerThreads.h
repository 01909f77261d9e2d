#pragma once

#include <algorithm>
#include <thread>

namespace corvantis {

// How many threads a job that splits into independent shares should use: one per processor, less
// `reserved` for threads that already have work (the caller's own, say), at least one and at most
// `most`. A machine that cannot tell its processors counts as one.
inline unsigned workerThreadCount(unsigned most, unsigned reserved = 0)
{
    const int processors = int(std::thread::hardware_concurrency());
    return unsigned(std::clamp(processors - int(reserved), 1, std::max(1, int(most))));
}

} // namespace corvantis
