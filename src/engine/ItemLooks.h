#pragma once

// The looks at the added items: what a look finds, the folder a helper keeps open for them, and the
// looks taken on helper threads ahead of the reading.

#include "engine/ReadItemsDetail.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace corvantis {

// What one look at an added item finds: the name itself (a link, when it is one), and what it leads
// to; the item is read through that.
struct ItemLook : EntryLook {
    bool needed = false; // false: the item needed no look
    bool bundle = false; // a directory that counts as one item
    QByteArray encoded;  // the path as the file system takes it
    QByteArray name;     // its last component, as the file system takes it
    quint64 nameKey = 0; // the name's part of its key among the entries read
    // The item's own record, made ahead when records are made without record objects, and whether
    // its name is one that a rename gives for a moment.
    std::optional<NewNodeRow> row;
    bool temporaryName = false;
};

namespace reading {

// A folder held open by a helper that looks at added items: items come many to a folder, and an
// entry looked at from its folder spares the walk of the whole path. It is opened as the path is
// walked (a link on the way followed) and only for looks whose whole path the system would take.
class ItemFolder {
public:
    ItemFolder() = default;
    ~ItemFolder() { close(); }
    ItemFolder(const ItemFolder&) = delete;
    ItemFolder& operator=(const ItemFolder&) = delete;

    // The folder to look at `name` of `encoded` from, or AT_FDCWD to look at the whole path.
    int descriptorFor(const QByteArray& encoded, const QByteArray& name)
    {
        const qsizetype folderLength = encoded.size() - name.size() - 1;
        if (name.isEmpty() || name == "." || name == ".." || folderLength <= 0 || encoded.size() >= PATH_MAX)
            return AT_FDCWD;
        const QByteArrayView folder(encoded.constData(), folderLength);
        if (m_fd < 0 || folder != m_path) {
            close();
            m_path = folder.toByteArray();
            m_fd = ::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return m_fd >= 0 ? m_fd : AT_FDCWD;
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
};

ItemLook lookAtItem(const QString& path, bool accurateFolderSize, bool makesRow, ItemFolder& folder);

} // namespace reading

// Looks at the added items on a few helper threads, a few shares ahead of the reading thread, which
// then mostly only notes and stores what was found. The paths of a share are asked for on the reading
// thread when the share is handed out; an item whose path comes null needs no look. The helpers take
// a share in runs of neighbouring items, which mostly lie in one folder.
class ItemLooksAhead {
public:
    using PathOf = std::function<QString(size_t index)>;

    ItemLooksAhead(size_t count, PathOf pathOf, bool accurateFolderSize, bool makesRows, unsigned helpers)
        : m_count(count)
        , m_pathOf(std::move(pathOf))
        , m_accurateFolderSize(accurateFolderSize)
        , m_makesRows(makesRows)
    {
        for (size_t i = 0; i < kSharesAhead && m_handedOut < m_count; ++i)
            handOutShare();
        for (unsigned i = 0; i < std::max(1u, helpers) && !m_inFlight.empty(); ++i) {
            try {
                m_helpers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~ItemLooksAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workToDo.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }
    ItemLooksAhead(const ItemLooksAhead&) = delete;
    ItemLooksAhead& operator=(const ItemLooksAhead&) = delete;

    // The look at the item `index`; asked for in ascending order. It stays until a later share is
    // asked for: a share done with goes to the helpers, which empty it for a later share, so that what
    // the looks still hold is freed off the reading thread and their room is not made again.
    ItemLook& take(size_t index)
    {
        while (!m_inFlight.empty() && index >= m_inFlight.front()->first + m_inFlight.front()->looks.size()) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_helpers.empty())
                    m_spent.push_back(std::move(m_inFlight.front()));
                m_inFlight.pop_front();
            }
            m_workToDo.notify_one();
            m_frontDone = false;
            handOutShare();
        }
        if (m_inFlight.empty()) {
            m_none = ItemLook();
            return m_none;
        }
        Share& share = *m_inFlight.front();
        if (!m_frontDone) {
            std::unique_lock lock(m_mutex);
            if (m_helpers.empty()) {
                // No helper could be started: the reading thread looks itself.
                reading::ItemFolder folder;
                while (share.nextRun < share.runs)
                    lookAtRun(share, share.nextRun++, folder, lock);
            }
            m_shareDone.wait(lock, [&] { return share.runsLeft == 0; });
            m_frontDone = true;
        }
        return share.looks[index - share.first];
    }
    // The look at the item `index` when it lies in the share of the last item taken; none otherwise.
    [[nodiscard]] const ItemLook* lookAhead(size_t index) const
    {
        if (m_inFlight.empty() || !m_frontDone)
            return nullptr;
        const Share& share = *m_inFlight.front();
        return index >= share.first && index < share.first + share.looks.size()
                   ? &share.looks[index - share.first]
                   : nullptr;
    }

private:
    // Items a share, shares handed out ahead at most, and items a helper takes at once.
    static constexpr size_t kShare = 2048;
    static constexpr size_t kSharesAhead = 4;
    static constexpr size_t kRun = 64;

    struct Share {
        size_t first = 0;
        std::vector<QString> paths;
        std::vector<ItemLook> looks;
        // With the lock held.
        size_t nextRun = 0;
        size_t runs = 0;
        size_t runsLeft = 0;
    };

    void handOutShare()
    {
        if (m_handedOut >= m_count)
            return;
        // A share let go is used again: its room is there already.
        std::unique_ptr<Share> share;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                share = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!share)
            share = std::make_unique<Share>();
        share->first = m_handedOut;
        share->nextRun = 0;
        const size_t count = std::min(kShare, m_count - m_handedOut);
        m_handedOut += count;
        share->paths.reserve(count);
        bool any = false;
        for (size_t i = share->first; i < share->first + count; ++i) {
            share->paths.push_back(m_pathOf(i));
            any = any || !share->paths.back().isNull();
        }
        share->looks.resize(count);
        share->runs = any ? (count + kRun - 1) / kRun : 0;
        share->runsLeft = share->runs;
        {
            std::lock_guard lock(m_mutex);
            m_inFlight.push_back(std::move(share));
        }
        m_workToDo.notify_all();
    }

    // Looks at the run `run` of the share, without the lock that `lock` holds meanwhile.
    void lookAtRun(Share& share, size_t run, reading::ItemFolder& folder, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        const size_t end = std::min(share.looks.size(), (run + 1) * kRun);
        for (size_t at = run * kRun; at < end; ++at) {
            if (!share.paths[at].isNull())
                share.looks[at] =
                    reading::lookAtItem(share.paths[at], m_accurateFolderSize, m_makesRows, folder);
        }
        lock.lock();
        if (--share.runsLeft == 0)
            m_shareDone.notify_all();
    }

    // With the lock held: the first share in flight with a run not taken yet.
    Share* nextShare() const
    {
        for (const std::unique_ptr<Share>& share : m_inFlight) {
            if (share->nextRun < share->runs)
                return share.get();
        }
        return nullptr;
    }

    void work()
    {
        reading::ItemFolder folder;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_workToDo.wait(lock, [&] { return m_stopping || !m_spent.empty() || nextShare() != nullptr; });
            if (m_stopping)
                return;
            if (!m_spent.empty()) {
                std::unique_ptr<Share> spent = std::move(m_spent.front());
                m_spent.pop_front();
                lock.unlock();
                spent->paths.clear();
                for (ItemLook& look : spent->looks)
                    look = ItemLook();
                lock.lock();
                m_free.push_back(std::move(spent));
                continue;
            }
            // Taken with the lock held: the share stays until its last run is done.
            if (Share* share = nextShare())
                lookAtRun(*share, share->nextRun++, folder, lock);
        }
    }

    const size_t m_count;
    const PathOf m_pathOf;
    const bool m_accurateFolderSize;
    const bool m_makesRows;
    // The reading thread's: items in shares handed out, and whether the first share in flight is done.
    size_t m_handedOut = 0;
    bool m_frontDone = false;
    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_shareDone;
    std::deque<std::unique_ptr<Share>> m_inFlight;
    std::deque<std::unique_ptr<Share>> m_spent; // done with, for a helper to empty
    std::vector<std::unique_ptr<Share>> m_free; // emptied, for the next shares
    ItemLook m_none;                            // the look past the last item
    bool m_stopping = false;
    std::vector<std::thread> m_helpers;
};

} // namespace corvantis
