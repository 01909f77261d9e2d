#pragma once

#include "engine/EngineHost.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace corvantis::app {

// The lines of the items renamed, each its old path, a tab and its new name, written in the order the
// items were read as soon as nothing renamed later can come before them. The folder given is often
// read first and renamed last, so a long run usually holds every line until its end: an item waiting
// is kept in a few bytes, its place and where its names are in one store of bytes, the new name only
// as far as it differs from the old one (most new names keep the old one's start and end), and its
// folder once for the items of a folder that come together.
class RenamedItemPrinter {
public:
    explicit RenamedItemPrinter(std::FILE* out);
    ~RenamedItemPrinter();
    RenamedItemPrinter(const RenamedItemPrinter&) = delete;
    RenamedItemPrinter& operator=(const RenamedItemPrinter&) = delete;

    [[nodiscard]] size_t printed() const { return m_printed; }
    // Room for the items the run is expected to rename.
    void expect(size_t items) { m_waiting.reserve(items); }

    void add(const QList<RenamedItem>& items);
    // Writes every item kept whose place lies below `place`, in order.
    void printBelow(quint64 place);
    void printAll();

private:
    struct Chunk;
    struct FolderRun {
        quint32 firstUnit; // where the names of its first item begin
        quint32 folder;
    };
    struct Folder {
        QString path;
        QByteArray escaped; // made when first printed: the path and a slash, escaped
    };

    // Each waiting item is its place (high half) and where its names begin, in units of
    // `kUnit` bytes (low half): items of the same place keep the order they came in.
    static constexpr size_t kUnit = 4;
    static constexpr quint64 kLastPlace = 0xFFFFFFFF;

    // Room for `bytes` bytes that stay in one chunk; the unit where they begin.
    quint32 take(size_t bytes);
    [[nodiscard]] const char* bytesAt(quint32 unit) const;
    [[nodiscard]] quint32 folderAt(quint32 unit) const;
    void write(const std::vector<quint64>& ready);

    std::FILE* m_out;
    std::vector<quint64> m_waiting;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    size_t m_usedUnits = 0; // of all chunks, those let go included
    std::vector<Folder> m_folders;
    std::vector<FolderRun> m_runs;
    quint64 m_highestPlace = 0; // of the items kept
    quint64 m_lowestPlace = kLastPlace;
    size_t m_heapSize = 0; // the items at the front of `m_waiting` that form a heap
    size_t m_printed = 0;
};

} // namespace corvantis::app
