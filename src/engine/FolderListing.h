#pragma once

// The listing of folders: a look at each entry, one folder listed in byte order of its names, and the
// folders listed on helper threads ahead of the reading.

#include "engine/ReadItemsDetail.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvantis {

namespace reading {

EntryLook lookAtEntry(int dirfd, const char* name, bool accurateFolderSize);
void lookAtEntries(int dirfd, std::vector<Entry>& entries, size_t first, size_t end, bool accurateFolderSize);
std::optional<Listing> listFolder(const QByteArray& path, const QString& folderPath, bool followLink,
                                  FileIdentity& expected, bool accurateFolderSize,
                                  AddFileSortingDataStage::Needs needs, int& error);

} // namespace reading

// Lists the folders the walk comes to next on a few helper threads, so that the reading thread mostly
// finds a folder listed when it gets there. Folders wait in walk order; the helpers list only the
// first few waiting and stop while many entries are held, so that little is held ahead. A listing is
// handed over only for the very path and identity it was made for, and only while the path still
// names that folder; otherwise the reading thread lists the folder itself, with the same checks and
// messages as ever.
class FolderListingAhead {
public:
    struct Folder {
        QByteArray path;
        FileIdentity expected;
        QString textPath;
    };

    FolderListingAhead(bool accurateFolderSize, AddFileSortingDataStage::Needs needs, unsigned helpers)
        : m_accurateFolderSize(accurateFolderSize)
        , m_needs(needs)
    {
        for (unsigned i = 0; i < helpers; ++i)
            m_helpers.emplace_back([this] { work(); });
    }
    ~FolderListingAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workToDo.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }
    FolderListingAhead(const FolderListingAhead&) = delete;
    FolderListingAhead& operator=(const FolderListingAhead&) = delete;

    // The subfolders of the folder just listed, in their order: the walk enters them before anything
    // that was waiting.
    void comesNext(const std::vector<Folder>& folders)
    {
        if (folders.empty())
            return;
        std::vector<std::shared_ptr<Slot>> slots;
        slots.reserve(folders.size());
        for (const Folder& folder : folders) {
            auto slot = std::make_shared<Slot>();
            slot->folder = folder;
            slots.push_back(std::move(slot));
        }
        {
            std::lock_guard lock(m_mutex);
            m_waiting.insert(m_waiting.begin(), slots.begin(), slots.end());
        }
        m_workToDo.notify_all();
    }

    // A walk of an added folder starts: nothing waiting is needed any more.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        dropUpTo(m_waiting.size());
    }

    // The entries of the folder at `path` that was `expected`, when they were listed ahead and the
    // path still names that folder; `expected` is then the identity of the folder listed. Folders
    // waiting before it were passed over by the walk and are dropped.
    std::optional<reading::Listing> take(const QByteArray& path, FileIdentity& expected)
    {
        std::unique_lock lock(m_mutex);
        const auto found =
            std::find_if(m_waiting.cbegin(), m_waiting.cend(), [&](const std::shared_ptr<Slot>& slot) {
                return slot->folder.expected == expected && slot->folder.path == path;
            });
        if (found == m_waiting.cend())
            return std::nullopt;
        const std::shared_ptr<Slot> slot = *found;
        dropUpTo(size_t(found - m_waiting.cbegin()) + 1);
        m_workToDo.notify_all();
        if (slot->state == State::Waiting)
            return std::nullopt;
        m_listed.wait(lock, [&] { return slot->state != State::Listing; });
        lock.unlock();
        if (slot->state != State::Listed)
            return std::nullopt; // listed again here, for the error
        // Replaced since it was listed: opening it again tells how.
        struct ::stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            FileIdentity::of(status) != slot->identity)
            return std::nullopt;
        expected = slot->identity;
        return std::move(slot->listing);
    }

private:
    // Folders listed ahead of the walk at most, and entries held at most (a few megabytes).
    static constexpr size_t kFoldersAhead = 64;
    static constexpr size_t kEntriesAhead = 32768;

    enum class State { Waiting, Listing, Listed, Failed };
    struct Slot {
        Folder folder;
        State state = State::Waiting;
        bool dropped = false;
        reading::Listing listing;
        FileIdentity identity;
    };

    // With the lock held.
    void dropUpTo(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            Slot& slot = *m_waiting[i];
            if (slot.state == State::Listed)
                m_heldEntries -= slot.listing.entries.size();
            slot.dropped = true;
        }
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(count));
    }

    // With the lock held: the first folder near the front of the walk not listed yet.
    std::shared_ptr<Slot> nextToList() const
    {
        if (m_heldEntries >= kEntriesAhead)
            return nullptr;
        const size_t window = std::min(m_waiting.size(), kFoldersAhead);
        for (size_t i = 0; i < window; ++i) {
            if (m_waiting[i]->state == State::Waiting)
                return m_waiting[i];
        }
        return nullptr;
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            std::shared_ptr<Slot> slot;
            m_workToDo.wait(lock, [&] { return m_stopping || (slot = nextToList()) != nullptr; });
            if (m_stopping)
                return;
            slot->state = State::Listing;
            lock.unlock();
            int error = 0;
            FileIdentity identity = slot->folder.expected;
            std::optional<reading::Listing> listing =
                reading::listFolder(slot->folder.path, slot->folder.textPath, false, identity,
                                    m_accurateFolderSize, m_needs, error);
            lock.lock();
            if (listing) {
                slot->listing = std::move(*listing);
                slot->identity = identity;
                slot->state = State::Listed;
                if (!slot->dropped)
                    m_heldEntries += slot->listing.entries.size();
            } else {
                slot->state = State::Failed;
            }
            m_listed.notify_all();
        }
    }

    const bool m_accurateFolderSize;
    const AddFileSortingDataStage::Needs m_needs;
    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_listed;
    std::deque<std::shared_ptr<Slot>> m_waiting;
    size_t m_heldEntries = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_helpers;
};

} // namespace corvantis
