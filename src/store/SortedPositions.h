#pragma once

#include "platform/WorkerThreads.h"

#include <QtGlobal>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace corvantis {

// Sorting the records a query found, by positions into its list of hits. `before` must be a total
// order (ties broken by id), so that every way of sorting gives the same result.
namespace sortedpositions {

// Below this many records a sort stays on the calling thread.
inline constexpr size_t kParallelMinimum = 32768;

// Asks for the fresh memory of a long list to come in large pages: a sort fills lists of every
// record, and on some machines the first touch of each small page costs more than the work done
// in it. Only whole large pages inside the range are asked for; a refusal changes nothing.
inline void preferLargePages(const void* data, size_t bytes)
{
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    if (bytes < 2 * kLargePage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
template <class T> void preferLargePages(const std::vector<T>& list)
{
    preferLargePages(list.data(), list.capacity() * sizeof(T));
}

[[nodiscard]] inline bool isIdentity(const std::vector<std::uint32_t>& positions)
{
    for (size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] != i)
            return false;
    }
    return true;
}

// Sorts `positions` on up to four threads: each sorts a share, then the shares are merged in pairs.
template <class Before> void sort(std::vector<std::uint32_t>& positions, const Before& before)
{
    const size_t count = positions.size();
    const size_t shares = count >= kParallelMinimum ? workerThreadCount(4) : 1;
    if (shares < 2) {
        std::sort(positions.begin(), positions.end(), before);
        return;
    }
    std::vector<size_t> bounds(shares + 1);
    for (size_t i = 0; i <= shares; ++i)
        bounds[i] = count * i / shares;
    const auto at = [&](size_t bound) { return positions.begin() + qsizetype(bounds[bound]); };
    // Runs `work(i)` for every i in `firsts`, the first on this thread. False when no thread could be
    // started for one of the others; the work started is finished either way.
    const auto inParallel = [](const std::vector<size_t>& firsts, const auto& work) {
        std::vector<std::thread> helpers;
        bool started = true;
        try {
            for (size_t i = 1; i < firsts.size(); ++i)
                helpers.emplace_back([&work, first = firsts[i]] { work(first); });
        } catch (const std::system_error&) {
            started = false;
        }
        if (started && !firsts.empty())
            work(firsts.front());
        for (std::thread& helper : helpers)
            helper.join();
        return started;
    };
    std::vector<size_t> firsts;
    for (size_t i = 0; i < shares; ++i)
        firsts.push_back(i);
    if (!inParallel(firsts, [&](size_t i) { std::sort(at(i), at(i + 1), before); })) {
        std::sort(positions.begin(), positions.end(), before);
        return;
    }
    for (size_t width = 1; width < shares; width *= 2) {
        firsts.clear();
        for (size_t i = 0; i + width < shares; i += 2 * width)
            firsts.push_back(i);
        const bool merged = inParallel(firsts, [&](size_t i) {
            std::inplace_merge(at(i), at(i + width), at(std::min(i + 2 * width, shares)), before);
        });
        if (!merged) {
            std::sort(positions.begin(), positions.end(), before);
            return;
        }
    }
}

// The positions 0 to ids.size() - 1 of records with these (distinct) ids, those that `listed` holds
// first, in its order, then the others in theirs; `known` counts the first. None when the ids spread
// too far for a look-up table (ids are handed out in turn, so a table's ids fill a range little larger
// than their number).
struct Arranged {
    std::vector<std::uint32_t> positions;
    size_t known = 0;
};
[[nodiscard]] inline std::optional<Arranged> arrangedAsListed(const std::vector<qint64>& ids,
                                                              const std::vector<qint64>& listed)
{
    if (ids.empty())
        return Arranged{};
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const quint64 span = quint64(*high - *low) + 1;
    if (span > 4 * quint64(ids.size()) + 1024)
        return std::nullopt;
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> slot(span, kNone);
    for (size_t i = 0; i < ids.size(); ++i)
        slot[size_t(ids[i] - *low)] = std::uint32_t(i);
    Arranged arranged;
    arranged.positions.reserve(ids.size());
    for (const qint64 id : listed) {
        if (id < *low || id > *high)
            continue;
        std::uint32_t& position = slot[size_t(id - *low)];
        if (position != kNone) {
            arranged.positions.push_back(position);
            position = kNone;
        }
    }
    arranged.known = arranged.positions.size();
    if (arranged.known < ids.size()) {
        for (const qint64 id : ids) {
            if (const std::uint32_t position = slot[size_t(id - *low)]; position != kNone)
                arranged.positions.push_back(position);
        }
    }
    return arranged;
}

// Below this many records a sort never looks for groups of equal records.
inline constexpr size_t kGroupedMinimum = 4096;

// The positions 0 to count - 1 sorted by `before`, when many records share their values: the records
// `hashOf` hashes alike and `same` finds equal form a group, one record of each group is sorted, and
// the others follow their group's in position order, which must be the order in which `before` breaks
// ties. None when a sample of the records shows mostly different values (a plain sort is then as
// quick), or when `hashOf` gives no hash for a record.
template <class Before, class Same, class HashOf>
std::optional<std::vector<std::uint32_t>> sortedByGroups(size_t count, const Before& before, const Same& same,
                                                         const HashOf& hashOf)
{
    if (count < kGroupedMinimum || count > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    // A sample spread over the list: at most one record in four with a value of its own.
    {
        constexpr size_t kSample = 1024;
        std::vector<std::uint64_t> sample;
        sample.reserve(kSample);
        for (size_t i = 0; i < kSample; ++i) {
            const std::optional<std::uint64_t> hash = hashOf(i * count / kSample);
            if (!hash)
                return std::nullopt;
            sample.push_back(*hash);
        }
        std::sort(sample.begin(), sample.end());
        const size_t distinct = size_t(std::unique(sample.begin(), sample.end()) - sample.begin());
        if (distinct * 4 > kSample)
            return std::nullopt;
    }

    // The records' hashes, on several threads.
    constexpr size_t kShare = 16384;
    const size_t shares = (count + kShare - 1) / kShare;
    std::vector<std::uint32_t> hashes(count);
    std::atomic<bool> unhashed{false};
    forEachOnThreads(shares, count >= kParallelMinimum ? workerThreadCount(4) : 1, [&](size_t share) {
        const size_t end = std::min(count, (share + 1) * kShare);
        for (size_t i = share * kShare; i < end && !unhashed; ++i) {
            const std::optional<std::uint64_t> hash = hashOf(i);
            if (!hash)
                unhashed = true;
            else
                hashes[i] = std::uint32_t(*hash ^ (*hash >> 32));
        }
    });
    if (unhashed)
        return std::nullopt;

    // Each record's group, found through a table of the groups by hash (open addressing); a group is
    // known by its first record.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> group(count);
    std::vector<std::uint32_t> firsts;
    std::vector<std::uint32_t> slots(1024, kNone);
    size_t mask = slots.size() - 1;
    const auto place = [&](std::uint32_t hash) {
        size_t slot = hash & mask;
        while (slots[slot] != kNone)
            slot = (slot + 1) & mask;
        return slot;
    };
    for (size_t i = 0; i < count; ++i) {
        const std::uint32_t hash = hashes[i];
        size_t slot = hash & mask;
        std::uint32_t found = kNone;
        for (; slots[slot] != kNone; slot = (slot + 1) & mask) {
            const std::uint32_t first = firsts[slots[slot]];
            if (hashes[first] == hash && same(first, i)) {
                found = slots[slot];
                break;
            }
        }
        if (found == kNone) {
            found = std::uint32_t(firsts.size());
            firsts.push_back(std::uint32_t(i));
            slots[slot] = found;
            if (firsts.size() * 2 > slots.size()) {
                slots.assign(slots.size() * 2, kNone);
                mask = slots.size() - 1;
                for (std::uint32_t known = 0; known < firsts.size(); ++known)
                    slots[place(hashes[firsts[known]])] = known;
            }
        }
        group[i] = found;
    }
    hashes = {};
    slots = {};

    // The groups in order, then the records by their group's rank, each group's in position order.
    std::vector<std::uint32_t> ordered = firsts;
    sortedpositions::sort(ordered, before);
    std::vector<std::uint32_t> start(firsts.size() + 1, 0);
    for (size_t i = 0; i < count; ++i)
        ++start[group[i] + 1];
    // The records of each group begin where those of the groups before it in the order end.
    std::vector<std::uint32_t> begins(firsts.size());
    std::uint32_t at = 0;
    for (const std::uint32_t first : ordered) {
        const std::uint32_t index = group[first];
        begins[index] = at;
        at += start[index + 1];
    }
    start = {};
    std::vector<std::uint32_t> positions(count);
    for (size_t i = 0; i < count; ++i)
        positions[begins[group[i]]++] = std::uint32_t(i);
    return positions;
}

// The positions 0 to ids.size() - 1 of records with these (distinct) ids, sorted by `before`.
// `likely` is an order the records probably keep, by id, such as that of the last sort by the same
// keys: the records it holds are taken in that order and checked with one comparison each, and only
// the others are sorted and merged in. When the check fails the whole list is sorted, by `grouped`
// when it gives an order (see `sortedByGroups`).
template <class Before, class Grouped>
std::vector<std::uint32_t> sorted(const std::vector<qint64>& ids, const Before& before,
                                  const std::vector<qint64>* likely, const Grouped& grouped)
{
    std::vector<std::uint32_t> positions(ids.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = std::uint32_t(i);
    // Records mostly come in the order asked for (a walk inserts them by path): one look tells.
    if (std::is_sorted(positions.begin(), positions.end(), before))
        return positions;
    if (likely) {
        // Mostly new records: a sort of all of them is as quick.
        if (auto arranged = arrangedAsListed(ids, *likely); arranged && arranged->known >= ids.size() / 2) {
            const auto known = arranged->positions.begin() + qsizetype(arranged->known);
            if (std::is_sorted(arranged->positions.begin(), known, before)) {
                std::sort(known, arranged->positions.end(), before);
                std::inplace_merge(arranged->positions.begin(), known, arranged->positions.end(), before);
                return std::move(arranged->positions);
            }
        }
    }
    if (std::optional<std::vector<std::uint32_t>> byGroups = grouped())
        return std::move(*byGroups);
    sortedpositions::sort(positions, before);
    return positions;
}

template <class Before>
std::vector<std::uint32_t> sorted(const std::vector<qint64>& ids, const Before& before,
                                  const std::vector<qint64>* likely)
{
    return sorted(ids, before, likely, [] { return std::optional<std::vector<std::uint32_t>>(); });
}

} // namespace sortedpositions

} // namespace corvantis
