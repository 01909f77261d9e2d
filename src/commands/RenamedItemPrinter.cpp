#include "commands/RenamedItemPrinter.h"

#include "commands/PreviewCommand.h"
#include "platform/DisplayName.h"
#include "platform/WorkerThreads.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

namespace corvantis::app {

namespace {

// Whether the escaped form of a name is its bytes as they are: printable ASCII without a backslash.
bool printsAsItIs(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

void appendEscapedName(QByteArray& lines, QByteArrayView name)
{
    if (printsAsItIs(name))
        lines.append(name);
    else
        lines += PreviewCommand::escaped(fileSystemNameFromBytes(name)).toUtf8();
}

// The sizes that say where an item's names are: its old name, then the part of the new name between
// what it keeps of the old name's start and of its end. Short names (nearly all) take four bytes,
// one per size; a name of 255 bytes or more takes the long form, its sizes whole after a marker.
struct Sizes {
    quint32 oldName = 0;
    quint32 start = 0;  // the old name's first bytes the new name begins with
    quint32 end = 0;    // the old name's last bytes the new name ends with
    quint32 middle = 0; // the new name's own bytes between them

    static constexpr unsigned char kLong = 0xFF;
    static constexpr size_t kShortSize = 4;
    static constexpr size_t kLongSize = 4 + 4 * sizeof(quint32);

    [[nodiscard]] bool isShort() const { return oldName < kLong && start < kLong && end < kLong && middle < kLong; }
    [[nodiscard]] size_t headerSize() const { return isShort() ? kShortSize : kLongSize; }

    static Sizes of(QByteArrayView oldName, QByteArrayView newName)
    {
        Sizes sizes;
        sizes.oldName = quint32(oldName.size());
        const size_t common = size_t(std::min(oldName.size(), newName.size()));
        sizes.start = quint32(std::mismatch(oldName.begin(), oldName.begin() + common, newName.begin()).first -
                              oldName.begin());
        while (sizes.start + sizes.end < common &&
               oldName[oldName.size() - 1 - sizes.end] == newName[newName.size() - 1 - sizes.end])
            ++sizes.end;
        sizes.middle = quint32(size_t(newName.size()) - sizes.start - sizes.end);
        return sizes;
    }

    void writeTo(char* out) const
    {
        if (isShort()) {
            const unsigned char bytes[kShortSize] = {uchar(oldName), uchar(start), uchar(end), uchar(middle)};
            std::memcpy(out, bytes, kShortSize);
            return;
        }
        std::memset(out, 0, 4);
        out[0] = char(kLong);
        const quint32 values[4] = {oldName, start, end, middle};
        std::memcpy(out + 4, values, sizeof values);
    }

    static Sizes readFrom(const char* in)
    {
        Sizes sizes;
        if (uchar(in[0]) != kLong) {
            sizes.oldName = uchar(in[0]);
            sizes.start = uchar(in[1]);
            sizes.end = uchar(in[2]);
            sizes.middle = uchar(in[3]);
            return sizes;
        }
        quint32 values[4];
        std::memcpy(values, in + 4, sizeof values);
        sizes.oldName = values[0];
        sizes.start = values[1];
        sizes.end = values[2];
        sizes.middle = values[3];
        return sizes;
    }
};

} // namespace

struct RenamedItemPrinter::Chunk {
    size_t firstUnit = 0;
    size_t units = 0;
    size_t used = 0;
    size_t waiting = 0; // items whose names are here and not yet written
    std::unique_ptr<char[]> bytes;
};

RenamedItemPrinter::RenamedItemPrinter(std::FILE* out)
    : m_out(out)
{
}

RenamedItemPrinter::~RenamedItemPrinter() = default;

quint32 RenamedItemPrinter::take(size_t bytes)
{
    constexpr size_t kChunkUnits = (size_t(1) << 20) / kUnit;
    const size_t units = (bytes + kUnit - 1) / kUnit;
    // Places are told in 32 bits: a run that would need more (some tens of millions of items) writes
    // what it holds first, in order, and goes on from there.
    if (m_usedUnits + units > 0xFFFFFFFFu)
        printAll();
    if (m_chunks.empty() || m_chunks.back()->used + units > m_chunks.back()->units) {
        auto chunk = std::make_unique<Chunk>();
        chunk->firstUnit = m_usedUnits;
        chunk->units = std::max(kChunkUnits, units);
        chunk->bytes = std::make_unique_for_overwrite<char[]>(chunk->units * kUnit);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk& chunk = *m_chunks.back();
    const auto unit = quint32(chunk.firstUnit + chunk.used);
    chunk.used += units;
    ++chunk.waiting;
    m_usedUnits = chunk.firstUnit + chunk.used;
    return unit;
}

const char* RenamedItemPrinter::bytesAt(quint32 unit) const
{
    const auto chunk = std::upper_bound(m_chunks.begin(), m_chunks.end(), size_t(unit),
                                        [](size_t at, const std::unique_ptr<Chunk>& c) { return at < c->firstUnit; });
    const Chunk& found = **(chunk - 1);
    return found.bytes.get() + (unit - found.firstUnit) * kUnit;
}

quint32 RenamedItemPrinter::folderAt(quint32 unit) const
{
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), unit,
                                      [](quint32 at, const FolderRun& r) { return at < r.firstUnit; });
    return (run - 1)->folder;
}

void RenamedItemPrinter::add(const QList<RenamedItem>& items)
{
    for (const RenamedItem& item : items) {
        const Sizes sizes = Sizes::of(item.oldName, item.newName);
        const quint32 unit = take(sizes.headerSize() + sizes.oldName + sizes.middle);
        char* out = m_chunks.back()->bytes.get() + (unit - m_chunks.back()->firstUnit) * kUnit;
        sizes.writeTo(out);
        out += sizes.headerSize();
        std::memcpy(out, item.oldName.constData(), sizes.oldName);
        std::memcpy(out + sizes.oldName, item.newName.constData() + sizes.start, sizes.middle);
        if (m_runs.empty() || m_folders[m_runs.back().folder].path != item.folder) {
            m_folders.push_back(Folder{item.folder, {}});
            m_runs.push_back(FolderRun{unit, quint32(m_folders.size() - 1)});
        }
        const quint64 place = std::min<quint64>(item.manualOrder, kLastPlace);
        m_highestPlace = std::max(m_highestPlace, place);
        m_lowestPlace = std::min(m_lowestPlace, place);
        m_waiting.push_back(place << 32 | unit);
    }
}

void RenamedItemPrinter::printBelow(quint64 place)
{
    // When all of them are, they are sorted where they are.
    if (m_highestPlace < place) {
        printAll();
        return;
    }
    // Often an item read early (the folder given) is renamed last and holds back every line.
    if (m_lowestPlace >= place)
        return;
    // The items that came since the last call join the heap, which keeps the first on top.
    const auto later = std::greater<quint64>();
    for (; m_heapSize < m_waiting.size(); ++m_heapSize)
        std::push_heap(m_waiting.begin(), m_waiting.begin() + qsizetype(m_heapSize) + 1, later);
    std::vector<quint64> ready;
    while (!m_waiting.empty() && (m_waiting.front() >> 32) < place) {
        std::pop_heap(m_waiting.begin(), m_waiting.end(), later);
        ready.push_back(m_waiting.back());
        m_waiting.pop_back();
    }
    m_heapSize = m_waiting.size();
    m_lowestPlace = m_waiting.empty() ? kLastPlace : m_waiting.front() >> 32;
    write(ready);
}

void RenamedItemPrinter::printAll()
{
    // In place: at the end of a long run the plan is still held.
    std::sort(m_waiting.begin(), m_waiting.end());
    write(m_waiting);
    std::vector<quint64>().swap(m_waiting);
    m_chunks.clear();
    m_usedUnits = 0;
    m_runs.clear();
    m_folders.clear();
    m_highestPlace = 0;
    m_lowestPlace = kLastPlace;
    m_heapSize = 0;
}

void RenamedItemPrinter::write(const std::vector<quint64>& ready)
{
    if (ready.empty())
        return;
    for (Folder& folder : m_folders) {
        if (folder.escaped.isEmpty()) {
            QString path = folder.path;
            if (!path.endsWith(u'/'))
                path += u'/';
            folder.escaped = PreviewCommand::escaped(path).toUtf8();
        }
    }
    // The lines are made in slices, a few slices at a time on as many threads, and written in
    // order: a long list is written at the pace of the threads, holding no more than those slices.
    constexpr size_t kSlice = 8192;
    // A slice's buffer is given its room at once, from the sizes of its names, and keeps it from slice
    // to slice: growing it line by line costs more than making the lines.
    const auto makeSlice = [&](size_t first, QByteArray& lines) {
        const size_t end = std::min(ready.size(), first + kSlice);
        qsizetype room = 0;
        for (size_t i = first; i < end; ++i) {
            const auto unit = quint32(ready[i]);
            const Sizes sizes = Sizes::readFrom(bytesAt(unit));
            room += m_folders[folderAt(unit)].escaped.size() + 2 * qsizetype(sizes.oldName) +
                    qsizetype(sizes.middle) + 2;
        }
        lines.resize(0);
        lines.reserve(room);
        QByteArray newName;
        for (size_t i = first; i < end; ++i) {
            const auto unit = quint32(ready[i]);
            const char* bytes = bytesAt(unit);
            const Sizes sizes = Sizes::readFrom(bytes);
            const QByteArrayView oldName(bytes + sizes.headerSize(), qsizetype(sizes.oldName));
            newName.resize(0);
            newName.append(oldName.first(sizes.start));
            newName.append(oldName.data() + oldName.size(), qsizetype(sizes.middle));
            newName.append(oldName.last(sizes.end));
            lines += m_folders[folderAt(unit)].escaped;
            appendEscapedName(lines, oldName);
            lines += '\t';
            appendEscapedName(lines, newName);
            lines += '\n';
        }
    };
    const size_t threads = ready.size() > kSlice ? workerThreadCount(4) : 1;
    std::vector<QByteArray> slices(threads);
    for (size_t first = 0; first < ready.size(); first += threads * kSlice) {
        {
            std::vector<std::jthread> helpers;
            for (size_t t = 1; t < threads; ++t)
                helpers.emplace_back(makeSlice, first + t * kSlice, std::ref(slices[t]));
            makeSlice(first, slices[0]);
        }
        for (const QByteArray& slice : slices)
            std::fwrite(slice.constData(), 1, size_t(slice.size()), m_out);
    }
    m_printed += ready.size();
    // A chunk whose items were all written is let go, unless names still go into it.
    for (const quint64 key : ready) {
        const auto unit = size_t(quint32(key));
        const auto chunk = std::upper_bound(m_chunks.begin(), m_chunks.end(), unit,
                                            [](size_t at, const std::unique_ptr<Chunk>& c) { return at < c->firstUnit; });
        Chunk& found = **(chunk - 1);
        if (--found.waiting == 0 && &found != m_chunks.back().get())
            found.bytes.reset();
    }
}

} // namespace corvantis::app
