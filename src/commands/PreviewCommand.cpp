#include "commands/PreviewCommand.h"

#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/CompositeActionBackend.h"
#include "actions/modern/ModernActions.h"
#include "actions/modern/ModernTextActions.h"
#include "core/DebugLog.h"
#include "core/CaseFolding.h"
#include "core/VolumeCaseSensitivity.h"
#include "core/VolumeNameRules.h"
#include "dates/DateActions.h"
#include "engine/EngineSnapshot.h"
#include "engine/FilterManager.h"
#include "engine/GlobalSettings.h"
#include "engine/HeadlessEngineHost.h"
#include "store/MetadataCacheFileSource.h"
#include "engine/ProgressInfo.h"
#include "engine/ReadOrder.h"
#include "engine/RenameRefusals.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "store/ObjectStore.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "store/StoreTables.h"
#include "platform/DisplayName.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "processing/ProcessingActions.h"
#include "toolkit/commons/StringHelpers.h"
#include "platform/WorkerThreads.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis::app {

namespace {

constexpr qsizetype kOutputBufferSize = 1 << 16;
// The threads that check the new names on disk while the lines are printed.
constexpr int kCheckingThreads = 4;
// How many parts of the checks each thread takes on average.
constexpr size_t kPartsPerThread = 8;

std::optional<QString> strictlyDecoded(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The settings the options change, by option name: the key in the global settings and the value
// the option stores.
struct SettingOption {
    const char* option;
    const char* key;
    qint64 value;
};
constexpr SettingOption kSettingOptions[] = {
    {"--subfolders", "processSubfolders", 1},
    {"--no-subfolders", "processSubfolders", 0},
    {"--metadata", "retrieveEXIFInformation", 1},
    {"--no-metadata", "retrieveEXIFInformation", 0},
    {"--accurate-folder-size", "accurateFolderSize", 1},
    {"--no-accurate-folder-size", "accurateFolderSize", 0},
};

// What an active step found wrong when it took its parameters, as the engine's step will find it.
QString parameterProblemOf(const FlatParameterListStep& step, const ActionList& registry)
{
    FlatParameterListReport report;
    const std::unique_ptr<Action> action =
        makeStepForFlatListEntry(step, registry.newActionBackendForName(step.actionName), registry, report);
    return action && action->isActive() ? action->parameterProblem() : QString();
}

// Whether the text is all ASCII; one pass without branches.
bool isAscii(QStringView text)
{
    const char16_t* unit = text.utf16();
    char16_t all = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        all |= unit[i];
    return all < 0x80;
}

// A folder of the items being checked, listed once for all its items: most items need no look of their
// own, only their names in the listing. The names sit in one block with an open-addressed index, so
// a listing costs a few allocations however many entries the folder holds.
class FolderListing {
public:
    explicit FolderListing(QString folder, VolumeCaseSensitivity& volumes)
        : m_folder(std::move(folder))
    {
        m_fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_view.rules = &m_rules;
        m_view.lookUp = [this](const QString& fileSystemName) { return lookUp(fileSystemName); };
        if (m_fd < 0)
            return;
        m_rules = VolumeNameRules::forOpenFolder(m_fd);
        RenameRefusals::examineFolder(m_fd, m_view);
        m_view.caseInsensitive = volumes.isCaseInsensitive(m_folder, m_fd);
        // Another case of a listed name, or a name in another case, is the same name there.
        m_listed = readEntries() && !m_view.caseInsensitive;
    }
    ~FolderListing()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    [[nodiscard]] const QString& folder() const { return m_folder; }
    // The folder's descriptor; AT_FDCWD when it could not be opened, names then being full paths.
    [[nodiscard]] int fd() const { return m_fd >= 0 ? m_fd : AT_FDCWD; }
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // Whether the listing tells for certain which names exist.
    [[nodiscard]] bool isListed() const { return m_listed; }
    // The folder as the rename's check sees it.
    [[nodiscard]] const RenameRefusals::FolderView& view() const { return m_view; }
    // The entry's type as the listing gives it (DT_UNKNOWN where it does not tell); none when absent.
    [[nodiscard]] std::optional<unsigned char> typeOf(std::string_view name) const
    {
        if (m_slots.empty())
            return std::nullopt;
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = std::hash<std::string_view>()(name) & mask;; slot = (slot + 1) & mask) {
            const int index = m_slots[slot];
            if (index < 0)
                return std::nullopt;
            const Entry& entry = m_entries[size_t(index)];
            if (nameOf(entry) == name)
                return entry.type;
        }
    }

private:
    struct Entry {
        quint32 offset;
        quint32 length;
        unsigned char type;
    };

    [[nodiscard]] RenameRefusals::EntryKind lookUp(const QString& fileSystemName) const
    {
        using Kind = RenameRefusals::EntryKind;
        // Nearly every name is short ASCII: its bytes are its units, and need no block of their own.
        char ascii[256];
        QByteArray encoded;
        const char* name = ascii;
        size_t length = size_t(fileSystemName.size());
        if (isOpen() && length < sizeof ascii && isAscii(fileSystemName)) {
            for (size_t i = 0; i < length; ++i)
                ascii[i] = char(fileSystemName.utf16()[i]);
            ascii[length] = '\0';
        } else {
            encoded = QFile::encodeName(isOpen() ? fileSystemName : m_folder + u'/' + fileSystemName);
            name = encoded.constData();
            length = size_t(encoded.size());
        }
        if (m_listed) {
            const std::optional<unsigned char> type = typeOf(std::string_view(name, length));
            if (!type)
                return Kind::Absent;
            if (*type != DT_UNKNOWN)
                return *type == DT_LNK ? Kind::SymbolicLink : Kind::Other;
        }
        struct ::stat status {};
        if (::fstatat(fd(), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Absent;
        return S_ISLNK(status.st_mode) ? Kind::SymbolicLink : Kind::Other;
    }

    [[nodiscard]] std::string_view nameOf(const Entry& entry) const
    {
        return std::string_view(m_names).substr(entry.offset, entry.length);
    }

    // Reads the whole listing from the folder's descriptor; false when the system refused it.
    bool readEntries()
    {
        // A folder's size on disk tells roughly how much its names take: a large one gets the room
        // at once rather than growing it over and over.
        struct ::stat status {};
        if (::fstat(m_fd, &status) == 0 && status.st_size >= 65536) {
            m_names.reserve(size_t(std::min<qint64>(status.st_size, qint64(1) << 28)));
            m_entries.reserve(size_t(std::min<qint64>(status.st_size / 16, qint64(1) << 24)));
        }
        alignas(struct ::dirent64) char block[32768];
        for (;;) {
            const ssize_t read = ::getdents64(m_fd, block, sizeof block);
            if (read < 0)
                return false;
            if (read == 0)
                break;
            for (ssize_t at = 0; at < read;) {
                const auto* entry = reinterpret_cast<const struct ::dirent64*>(block + at);
                const size_t length = std::strlen(entry->d_name);
                m_entries.push_back(Entry{quint32(m_names.size()), quint32(length), entry->d_type});
                m_names.append(entry->d_name, length);
                at += entry->d_reclen;
            }
        }
        size_t slots = 16;
        while (slots < m_entries.size() * 2)
            slots *= 2;
        m_slots.assign(slots, -1);
        const size_t mask = slots - 1;
        for (size_t index = 0; index < m_entries.size(); ++index) {
            size_t slot = std::hash<std::string_view>()(nameOf(m_entries[index])) & mask;
            while (m_slots[slot] >= 0)
                slot = (slot + 1) & mask;
            m_slots[slot] = int(index);
        }
        return true;
    }

    QString m_folder;
    int m_fd = -1;
    bool m_listed = false;
    VolumeNameRules m_rules;
    RenameRefusals::FolderView m_view;
    std::string m_names;
    std::vector<Entry> m_entries;
    std::vector<int> m_slots; // entry indexes; -1 for a free slot
};

// The listings the checking threads hold, one for each folder however many threads check its items:
// a folder of many items is checked by every thread at once. A listing lasts while a thread holds it.
class SharedFolderListings {
public:
    explicit SharedFolderListings(VolumeCaseSensitivity& volumes)
        : m_volumes(volumes)
    {
    }

    // The folder's listing, made by the first thread that asks while the others wait for it.
    std::shared_ptr<const FolderListing> of(QStringView folder)
    {
        std::shared_ptr<Made> made;
        bool maker = false;
        {
            std::lock_guard lock(m_mutex);
            std::weak_ptr<Made>& held = m_held[folder.toString()];
            made = held.lock();
            if (!made) {
                made = std::make_shared<Made>();
                held = made;
                maker = true;
                if (m_held.size() > 64)
                    forgetUnheld();
            }
        }
        if (maker) {
            auto listing = std::make_shared<const FolderListing>(folder.toString(), m_volumes);
            {
                std::lock_guard lock(made->mutex);
                made->listing = std::move(listing);
            }
            made->ready.notify_all();
        } else {
            std::unique_lock lock(made->mutex);
            made->ready.wait(lock, [&] { return made->listing != nullptr; });
        }
        // The listing keeps its record in the map alive while it is held.
        return std::shared_ptr<const FolderListing>(made, made->listing.get());
    }

private:
    struct Made {
        std::mutex mutex;
        std::condition_variable ready;
        std::shared_ptr<const FolderListing> listing;
    };

    // With the lock held.
    void forgetUnheld()
    {
        for (auto it = m_held.begin(); it != m_held.end();)
            it = it.value().expired() ? m_held.erase(it) : std::next(it);
    }

    VolumeCaseSensitivity& m_volumes;
    std::mutex m_mutex;
    QHash<QString, std::weak_ptr<Made>> m_held;
};

// The listings of the last few folders: items come folder by folder, with the folders themselves
// between the contents of their siblings.
class FolderListings {
public:
    explicit FolderListings(SharedFolderListings& shared)
        : m_shared(shared)
    {
    }

    const FolderListing& of(QStringView folder)
    {
        for (size_t i = 0; i < m_recent.size() && m_recent[i]; ++i) {
            if (m_recent[i]->folder() == folder) {
                std::rotate(m_recent.begin(), m_recent.begin() + qsizetype(i), m_recent.begin() + qsizetype(i) + 1);
                return *m_recent.front();
            }
        }
        // The oldest listing makes way.
        std::rotate(m_recent.begin(), m_recent.end() - 1, m_recent.end());
        m_recent.front().reset();
        m_recent.front() = m_shared.of(folder);
        return *m_recent.front();
    }

private:
    std::array<std::shared_ptr<const FolderListing>, 4> m_recent;
    SharedFolderListings& m_shared;
};

// What stands in the way of an item's new name before the batch moves anything: a refusal with its
// reason, or another item that holds the name (`taken`, with its path), which is refused unless the
// batch renames that item too. An empty reason and no taken path: the rename will try.
struct Refusal {
    QString reason;
    QString taken;
    bool caseInsensitive = false; // how the folder compares the path of what holds the name
};

// Bytes as they go out or to the file system, in one block that grows as needed.
class OutputBuffer {
public:
    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] std::string_view view(size_t from, size_t to) const
    {
        return std::string_view(m_bytes.get() + from, to - from);
    }
    void truncate(size_t size) { m_size = size; }
    void append(char c)
    {
        reserve(m_size + 1);
        m_bytes[m_size++] = c;
    }
    void append(const QByteArray& bytes)
    {
        reserve(m_size + size_t(bytes.size()));
        std::memcpy(m_bytes.get() + m_size, bytes.constData(), size_t(bytes.size()));
        m_size += size_t(bytes.size());
    }

    // Appends the text as UTF-8, `/` written as `:` when `OnDisk` (a new name as the file system holds
    // it). False, with nothing appended, for a text with anything to escape or a broken character.
    template <bool OnDisk> bool appendPlain(QStringView text)
    {
        reserve(m_size + size_t(text.size()) * 3);
        char* out = m_bytes.get() + m_size;
        const char16_t* unit = text.utf16();
        const char16_t* const end = unit + text.size();
        // Nearly every name is printable ASCII: copied in one pass without branches, which the
        // compiler turns into vector code, and looked at unit by unit only when that fails.
        {
            const size_t length = size_t(text.size());
            char16_t outside = 0;
            for (size_t i = 0; i < length; ++i) {
                const char16_t c = unit[i];
                outside |= char16_t(char16_t(c - 0x20u) >= 0x5Fu) | char16_t(c == u'\\');
                out[i] = OnDisk && c == u'/' ? ':' : char(c);
            }
            if (!outside) {
                m_size += length;
                return true;
            }
        }
        while (unit < end) {
            const char16_t c = *unit++;
            if (c - 0x20u < 0x5Fu) { // printable ASCII
                if (c == u'\\')
                    return false;
                *out++ = OnDisk && c == u'/' ? ':' : char(c);
            } else if (c < 0xA0) { // control characters
                return false;
            } else if (mayBeEscapedWhenPrinted(c)) { // bidi marks, separators, format characters, fillers
                return false;
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (!QChar::isSurrogate(c)) {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && unit < end && QChar::isLowSurrogate(*unit)) {
                const char32_t point = QChar::surrogateToUcs4(c, *unit++);
                if (mayBeEscapedWhenPrinted(point))
                    return false;
                *out++ = char(0xF0 | (point >> 18));
                *out++ = char(0x80 | ((point >> 12) & 0x3F));
                *out++ = char(0x80 | ((point >> 6) & 0x3F));
                *out++ = char(0x80 | (point & 0x3F));
            } else {
                return false;
            }
        }
        m_size = size_t(out - m_bytes.get());
        return true;
    }

    void writeTo(std::FILE* stream)
    {
        std::fwrite(m_bytes.get(), 1, m_size, stream);
        m_size = 0;
    }

private:
    void reserve(size_t size)
    {
        if (size <= m_capacity)
            return;
        const size_t capacity = std::max(size, m_capacity * 2);
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size > 0)
            std::memcpy(bytes.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_bytes;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// The items whose new names the rename refuses, or that take a name another item holds, with their
// paths: whether the batch renames that one too is known once all are read.
using Refusals = std::vector<std::pair<QString, Refusal>>;

// Appends the item's line: its path, a tab and its new name as the file system holds it, escaped.
void appendLine(OutputBuffer& out, const QString& path, const QString& newName)
{
    // Most names go out as they stand.
    const size_t lineStart = out.size();
    if (!out.appendPlain<false>(path) || (out.append('\t'), !out.appendPlain<true>(newName))) {
        out.truncate(lineStart);
        out.append(PreviewCommand::escaped(path).toUtf8());
        out.append('\t');
        out.append(PreviewCommand::escaped(fileSystemNameFromDisplayName(newName)).toUtf8());
    }
    out.append('\n');
}

// Checks the new names of a share of the items on disk, as the rename will find them.
class NameChecker {
public:
    explicit NameChecker(SharedFolderListings& listings)
        : m_folders(listings)
    {
    }

    void check(const QString& path, const QString& newName, const QString& name)
    {
        // ASCII names are their own composed forms.
        if (newName == name || (!(isAscii(newName) && isAscii(name)) && composedForm(newName) == composedForm(name)))
            return;
        const qsizetype slash = path.lastIndexOf(u'/');
        const FolderListing& folder = m_folders.of(QStringView(path).left(slash));
        const RenameRefusals::ItemCheck check = RenameRefusals::checkItem(name, newName, folder.view());
        if (!check.reason.isEmpty() || check.nameHeld)
            m_refusals.emplace_back(path, Refusal{check.reason,
                                                  check.nameHeld ? path.left(slash) + u'/' +
                                                                       fileSystemNameFromDisplayName(newName)
                                                                 : QString(),
                                                  folder.view().caseInsensitive});
    }

    // Hands over what was found, in the order checked.
    void moveRefusalsTo(Refusals& refusals)
    {
        std::move(m_refusals.begin(), m_refusals.end(), std::back_inserter(refusals));
        m_refusals.clear();
    }

private:
    FolderListings m_folders;
    Refusals m_refusals;
};

// Prints every file `selection` takes beside its new name, in the order they were read, and answers
// those whose new names the rename would refuse. The store's texts are read in place, without an
// object per record, and the lines go out a block at a time, so memory stays flat however long the
// list is. Checking the names on disk takes most of the time (listing their folders): a few threads
// check a share of the list each while the lines are printed.
Result<void> printNewNames(StoreContext& context, const Predicate& selection, std::FILE* stream,
                           Refusals& refusals)
{
    VolumeCaseSensitivity volumes;
    SharedFolderListings listings(volumes);
    OutputBuffer out;
    const auto writeWhenFull = [&] {
        if (out.size() >= size_t(kOutputBufferSize))
            out.writeTo(stream);
    };
    // Unsaved changes are only seen by the context's own reading.
    if (context.hasChanges()) {
        NameChecker checker(listings);
        auto read = context.fetchTexts(
            FetchRequest(Entity::File, selection, {SortDescriptor::by(u"manualOrder"_s)}),
            {u"fullPath"_s, u"finalName"_s, u"name"_s}, [&](const QStringList& values) {
                appendLine(out, values[0], values[1]);
                writeWhenFull();
                checker.check(values[0], values[1], values[2]);
            });
        out.writeTo(stream);
        checker.moveRefusalsTo(refusals);
        return read;
    }
    const auto rows = rowsInReadOrder(context, selection);
    if (!rows)
        return rows.error();
    const EntityDescription& entity = EntityDescription::of(Entity::File);
    const std::array<int, 3> indexes{entity.attributeIndex(u"fullPath"_s), entity.attributeIndex(u"finalName"_s),
                                     entity.attributeIndex(u"name"_s)};
    const TableData& data = context.store().table(entity.table());
    // Reads the texts of the records in place. The engine is idle: nothing changes the records while
    // they are read.
    // The texts sit apart in memory and the records are far more than the caches hold: the texts of a
    // record a few places ahead are fetched while this one is handled.
    constexpr size_t kAhead = 8;
    const auto forEachRecord = [&](size_t begin, size_t end, size_t fields, const auto& onRecord) {
        static const QString none;
        // A file's path is worked out from its folder's: the reference holds it.
        const auto textOf = [](const FieldRef& field) -> const QString& {
            return field.kind == FieldRef::Kind::Text ? *field.text : none;
        };
        std::shared_lock lock(context.store().lock());
        for (size_t i = begin; i < end; ++i) {
            if (i + kAhead < end) {
                const int row = rows.value()[i + kAhead];
                for (size_t field = 0; field < fields; ++field) {
                    if (indexes[field] != NodeAttr::fullPath || !data.hasDerivedPath(row))
                        __builtin_prefetch(textOf(data.field(row, indexes[field])).constData());
                }
            }
            const int row = rows.value()[i];
            const FieldRef path = data.field(row, indexes[0]);
            const FieldRef newName = data.field(row, indexes[1]);
            const FieldRef name = fields > 2 ? data.field(row, indexes[2]) : FieldRef();
            onRecord(textOf(path), textOf(newName), textOf(name));
        }
    };
    const size_t count = rows.value().size();
    // The checks go in parts to whichever thread is free, the printing thread too once the lines
    // are out: a thread the system holds back then delays no one. What each part finds is kept
    // apart and handed over in the order of the parts.
    const size_t helpers = QThread::idealThreadCount() > 1 ? workerThreadCount(kCheckingThreads, 1) : 0;
    const size_t parts = std::min(count, (helpers + 1) * kPartsPerThread);
    std::vector<Refusals> found(parts);
    std::atomic<size_t> nextPart{0};
    const auto checkParts = [&](NameChecker& checker) {
        for (size_t part = nextPart++; part < parts; part = nextPart++) {
            forEachRecord(count * part / parts, count * (part + 1) / parts, 3,
                          [&](const QString& path, const QString& newName, const QString& name) {
                              checker.check(path, newName, name);
                          });
            checker.moveRefusalsTo(found[part]);
        }
    };
    std::vector<std::jthread> checking;
    for (size_t helper = 0; helper < helpers; ++helper) {
        checking.emplace_back([&] {
            NameChecker checker(listings);
            checkParts(checker);
        });
    }
    forEachRecord(0, count, 2, [&](const QString& path, const QString& newName, const QString&) {
        appendLine(out, path, newName);
        writeWhenFull();
    });
    out.writeTo(stream);
    NameChecker checker(listings);
    checkParts(checker);
    checking.clear(); // joins them
    for (Refusals& part : found)
        std::move(part.begin(), part.end(), std::back_inserter(refusals));
    return {};
}

} // namespace

PreviewCommand::PreviewCommand(QList<QByteArray> arguments, std::FILE* out, std::FILE* err)
    : m_out(out)
    , m_err(err)
    , m_arguments(std::move(arguments))
{
}

PreviewCommand::~PreviewCommand() = default;

PreviewCommand::OptionAnswer
PreviewCommand::parseCommandOption(const QString& argument, bool hasValue,
                                   const std::function<std::optional<QString>()>& takeValue)
{
    (void)argument;
    (void)hasValue;
    (void)takeValue;
    return OptionAnswer::Unknown;
}

std::unique_ptr<HeadlessEngineHost> PreviewCommand::makeHost(StoreStack* stack,
                                                             const EngineSnapshot& snapshot)
{
    return std::make_unique<HeadlessEngineHost>(stack, snapshot);
}

QString PreviewCommand::helpText()
{
    const QString description = QStringLiteral(
        "Usage: corvantis preview [options] --actions FILE PATH...\n"
        "\n"
        "Reads the files and folders at PATH, applies the action list in FILE (a property list holding\n"
        "a flat parameter list) and prints one line per selected item: its path, a tab, and its new name\n"
        "as it will be on disk. Control characters, bidirectional marks, line separators, invisible\n"
        "format characters, fillers and backslashes are written escaped (\\t, \\n, \\r, \\\\, \\xHH,\n"
        "\\uHHHH and \\UHHHHHHHH).\n"
        "Counts and problems go to standard error. Nothing is renamed.\n"
        "\n");
    const QString exitStatus = QStringLiteral(
        "\n"
        "Exit status: 0 when all went well, 1 when the run found a problem, 2 for bad usage or an\n"
        "action list that cannot be used.\n");
    return description + settingsOptionsHelpText() + exitStatus;
}

QString PreviewCommand::settingsOptionsHelpText()
{
    return QStringLiteral(
        "The program's settings apply; these options change them for this run only:\n"
        "  --actions FILE                 the action list, or a preset file holding one (required)\n"
        "  --subfolders, --no-subfolders  read the contents of added folders, or not\n"
        "  --process files|folders|both   which items get new names\n"
        "  --metadata, --no-metadata      read metadata for the sort orders, or not\n"
        "  --accurate-folder-size, --no-accurate-folder-size\n"
        "                                 sort folders by the size of their contents, or not\n"
        "  --debug                        write the debug log to standard error\n"
        "  -h, --help                     show this help\n");
}

QString PreviewCommand::escaped(const QString& text)
{
    return escapedControlCharacters(text);
}

void PreviewCommand::write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void PreviewCommand::error(const QString& message)
{
    // Messages quote paths and names: they are escaped like the printed names.
    write(m_err, u"corvantis: "_s + escaped(message) + u'\n');
}

int PreviewCommand::parse(Options& options)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < m_arguments.size(); ++i) {
        const QByteArray& raw = m_arguments[i];
        if (optionsEnded || !raw.startsWith('-') || raw == "-") {
            if (auto path = strictlyDecoded(raw)) {
                options.paths.append(*path);
            } else {
                error(u"the path \""_s + QString::fromUtf8(raw) + u"\" is not valid UTF-8; it is left out"_s);
                ++options.undecodablePaths;
            }
            continue;
        }
        QString argument = QString::fromUtf8(raw);
        QString value;
        bool hasValue = false;
        if (const qsizetype equals = argument.indexOf(u'='); argument.startsWith(u"--") && equals > 0) {
            value = argument.mid(equals + 1);
            argument = argument.left(equals);
            hasValue = true;
        }
        const auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= m_arguments.size())
                return false;
            value = QString::fromUtf8(m_arguments[++i]);
            return true;
        };

        if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"-h" || argument == u"--help") {
            options.help = true;
        } else if (argument == u"--debug") {
            options.debug = true;
        } else if (argument == u"--actions") {
            if (!takeValue() || value.isEmpty()) {
                error(u"--actions needs a file"_s);
                return kBadUsage;
            }
            options.actionsFile = value;
        } else if (argument == u"--process") {
            if (!takeValue()) {
                error(u"--process needs files, folders or both"_s);
                return kBadUsage;
            }
            if (value != u"files" && value != u"folders" && value != u"both") {
                error(u"--process takes files, folders or both, not \""_s + value + u'"');
                return kBadUsage;
            }
            options.settings.insert(u"processFiles"_s, qint64(value != u"folders"));
            options.settings.insert(u"processFolders"_s, qint64(value != u"files"));
        } else {
            const SettingOption* setting = nullptr;
            for (const SettingOption& candidate : kSettingOptions) {
                if (argument == QLatin1StringView(candidate.option))
                    setting = &candidate;
            }
            if (!setting) {
                const auto commandValue = [&]() -> std::optional<QString> {
                    return takeValue() ? std::optional<QString>(value) : std::nullopt;
                };
                const OptionAnswer answer = parseCommandOption(argument, hasValue, commandValue);
                if (answer == OptionAnswer::BadUsage)
                    return kBadUsage;
                if (answer == OptionAnswer::Taken)
                    continue;
            }
            if (!setting || hasValue) {
                error(u"unknown option: "_s + QString::fromUtf8(raw));
                return kBadUsage;
            }
            options.settings.insert(QString::fromLatin1(setting->key), setting->value);
        }
    }
    if (options.help)
        return kSuccess;
    if (options.actionsFile.isEmpty() && takesActionsFile()) {
        error(u"the action list is missing: give it with --actions FILE"_s);
        return kBadUsage;
    }
    if (options.paths.isEmpty() && options.undecodablePaths == 0) {
        error(u"no files or folders given"_s);
        return kBadUsage;
    }
    return checkCommandOptions();
}

int PreviewCommand::run()
{
    Options options;
    const int parsed = parse(options);
    if (parsed != kSuccess) {
        write(m_err, u"Try 'corvantis "_s + commandName() + u" --help'.\n"_s);
        return parsed;
    }
    if (options.help) {
        write(m_out, commandHelpText());
        return kSuccess;
    }
    const int status = runWith(options);
    std::fflush(m_out);
    std::fflush(m_err);
    return status;
}

int PreviewCommand::runWith(const Options& options)
{
    bool problems = options.undecodablePaths > 0;

    // The action list is checked before any work: the run never falls back to a placeholder step.
    const std::optional<QVariant> flatList = readActionList(options);
    if (!flatList)
        return kBadUsage;

    if (DebugManager* debugManager = DebugManager::sharedDebugManager())
        debugManager->setLoggerIsOn(options.debug);
    else
        debuglog::g_loggingEnabled = options.debug;

    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerProcessingActions(registry);
    registerModernActions(registry);
    registerModernTextActions(registry);
    installEnglishLinguisticProcessingHelper();
    registerDateActions(registry);
    // The problems of the steps are counted apart, for a command that refuses a damaged list.
    const bool problemsBeforeSteps = std::exchange(problems, false);
    int malformed = 0;
    const auto steps = FlatParameterList::steps(*flatList, &malformed);
    for (qsizetype index = 0; index < qsizetype(steps.size()); ++index) {
        const QString& name = steps[size_t(index)].actionName;
        const QString step = u"step "_s + QString::number(index + 1) + u" (\""_s + name + u"\")"_s;
        if (!registry.isKnownActionName(name)) {
            error(u"warning: "_s + step + u" is not an action of this program; it is skipped"_s);
            problems = true;
        } else if (!registry.canCreateActionForName(name)) {
            error(u"warning: "_s + step + u" is not available in this version; it is skipped"_s);
            problems = true;
        } else if (const QString problem = parameterProblemOf(steps[size_t(index)], registry);
                   !problem.isEmpty()) {
            // A list file that did not load, say: the step leaves every name as it is.
            error(u"warning: "_s + step + u": "_s + problem);
            problems = true;
        }
    }
    for (const QString& problem : advancedOptionsPlacementProblems(*flatList)) {
        error(u"warning: "_s + problem);
        problems = true;
    }
    if (malformed > 0) {
        error(u"warning: "_s + QString::number(malformed) +
              u" entries of the action list are not steps; they are skipped"_s);
        problems = true;
    }
    if (problems && refusesDamagedSteps()) {
        error(u"the action list cannot run as it stands; nothing was renamed"_s);
        return kBadUsage;
    }
    problems = problems || problemsBeforeSteps;

    GlobalSettings settings = baseSettings();
    for (auto it = options.settings.cbegin(); it != options.settings.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // From here on file records read real metadata, as far as the settings let them.
    startMetadataServices([retrieve = settings.shouldRetrieveEXIFInformation()] { return retrieve; });

    auto opened = StoreStack::open();
    if (!opened) {
        error(u"cannot set up the store: "_s + opened.error().describe());
        return kProblem;
    }
    std::unique_ptr<StoreStack> stack = std::move(opened).value();
    StoreContext& mainContext = stack->managedObjectContext();

    int added = 0;
    for (const QString& given : options.paths) {
        const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
        struct ::stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            error(u"no such file or folder: "_s + given);
            problems = true;
        } else if (SourceItemManager::isRootFolder(path)) {
            error(u"left out, because the root folder \"/\" has no name to change: "_s + given);
            problems = true;
        } else if (!SourceItemManager::checkPathValidity(path) || !SourceItemManager::addSourceItem(path)) {
            error(u"left out, because it is given twice or lies inside (or holds) another path given: "_s +
                  given);
            problems = true;
        } else {
            ++added;
        }
    }
    if (added == 0) {
        error(u"nothing to preview"_s);
        return kProblem;
    }

    EngineSnapshot snapshot;
    snapshot.globalSettings = settings;
    snapshot.flatParameterList = flatList->toMap();
    // Nothing here shows the names' change scripts.
    snapshot.keepsChangeScripts = false;
    // The process ends with the command: a rename leaves the list as it was.
    snapshot.listOutlivesRename = false;
    std::unique_ptr<HeadlessEngineHost> host = makeHost(stack.get(), snapshot);
    RenameEngine engine(*host);
    RenameEngine::setSharedInstance(&engine);
    ProgressInfo progress;
    engine.processPreviewPipeline(&progress);
    engine.waitUntilIdle();

    if (!afterPreview(engine, *host, progress, mainContext, settings))
        problems = true;
    mainContext.reset();

    engine.shutdown();
    RenameEngine::setSharedInstance(nullptr);
    if (host->reportedFailure() || host->reportedProblems())
        problems = true;
    // The process ends with this command: freeing every record first would only cost time.
    stack->persistentStoreCoordinator()->leaveRecordsAtExit();
    return problems ? kProblem : kSuccess;
}

std::optional<QVariant> PreviewCommand::readActionList(const Options& options)
{
    auto flatList = plist::readFile(options.actionsFile);
    if (!flatList) {
        error(u"cannot read the action list: "_s + flatList.error().describe());
        return std::nullopt;
    }
    if (flatList.value().typeId() != QMetaType::QVariantMap) {
        error(u"the action list is not a dictionary: "_s + options.actionsFile);
        return std::nullopt;
    }
    // A preset file holds its action list under "compositeAction".
    if (const QVariant preset = flatList.value().toMap().value(u"compositeAction"_s);
        preset.typeId() == QMetaType::QVariantMap && !FlatParameterList::hasSteps(flatList.value())) {
        flatList = Result<QVariant>(preset);
    }
    if (!FlatParameterList::hasSteps(flatList.value())) {
        error(u"the action list has no steps (\""_s + FlatParameterList::kCompositeActionsArrayKey +
              u"\" is missing or empty): "_s + options.actionsFile);
        return std::nullopt;
    }
    return flatList.value();
}

GlobalSettings PreviewCommand::baseSettings() const
{
    return GlobalSettings::fromUserDefaults(UserDefaults::standard());
}

bool PreviewCommand::afterPreview(RenameEngine& engine, HeadlessEngineHost& host, ProgressInfo& progress,
                                  StoreContext& mainContext, const GlobalSettings& settings)
{
    (void)engine;
    (void)progress;
    bool problems = false;
    // Every item the settings select, in the order they were read.
    mainContext.reset();
#if defined(__GLIBC__)
    // What the preview let go is given back while the lines are printed: a long list's run would
    // otherwise reach its highest memory here. The lines take what is not given back yet first.
    std::jthread trimming([] { ::malloc_trim(0); });
#endif
    const Predicate selection = FilterManager::currentFilterPredicate(settings);
    Refusals refusals;
    const auto printed = printNewNames(mainContext, selection, m_out, refusals);
    if (!printed) {
        error(u"cannot read the new names: "_s + printed.error().describe());
        problems = true;
    }

    // The preview promises only what the rename will do: it judges with the rename's own check.
    std::vector<RenameRefusals::Item> items(refusals.size());
    const auto keyOf = [](const QString& path, bool caseInsensitive) {
        return caseInsensitive ? caseFolded(path) : path;
    };
    // Items of one folder are told apart by their paths through the folder's one node: an item given
    // through another path to the folder (a link to it) takes and frees names there as well.
    QHash<QString, QString> throughFolder;
    QHash<QString, QString> givenPath;
    if (std::any_of(refusals.cbegin(), refusals.cend(),
                    [](const auto& refusal) { return !refusal.second.taken.isNull(); })) {
        throughFolder = SourceItemManager::pathsThroughFolderNodes(mainContext);
        for (auto it = throughFolder.cbegin(); it != throughFolder.cend(); ++it)
            givenPath.insert(it.value(), it.key());
    }
    QHash<QString, int> indexOfPath;
    for (size_t i = 0; i < refusals.size(); ++i)
        indexOfPath.insert(keyOf(throughFolder.value(refusals[i].first, refusals[i].first),
                                 refusals[i].second.caseInsensitive),
                           int(i));
    for (size_t i = 0; i < refusals.size(); ++i) {
        const Refusal& refusal = refusals[i].second;
        RenameRefusals::Item& item = items[i];
        item.reason = refusal.reason;
        if (!item.reason.isEmpty() || refusal.taken.isNull())
            continue;
        const QString heldName = refusal.taken.mid(refusal.taken.lastIndexOf(u'/') + 1);
        item.holderName = displayNameFromFileSystemName(heldName);
        QString taken = refusal.taken;
        if (const auto through = throughFolder.constFind(refusals[i].first); through != throughFolder.cend())
            taken = through->left(through->lastIndexOf(u'/') + 1) + heldName;
        if (const auto holder = indexOfPath.constFind(keyOf(taken, refusal.caseInsensitive));
            holder != indexOfPath.cend() && holder.value() != int(i)) {
            item.holder = holder.value();
            continue;
        }
        // A holder with nothing in its way frees the name when the batch renames it.
        bool freed = false;
        taken = givenPath.value(taken, taken);
        const Predicate holderPath = refusal.caseInsensitive
                                         ? Predicate::equalIgnoringCase(u"fullPath"_s, taken)
                                         : Predicate::equal(u"fullPath"_s, taken);
        (void)mainContext.fetchTexts(FetchRequest(Entity::File, selection && holderPath),
                                     {u"finalName"_s, u"name"_s, u"fullPath"_s},
                                     [&](const QStringList& names) {
                                         freed = freed || (names[2] != refusals[i].first &&
                                                           composedForm(names[0]) != composedForm(names[1]));
                                     });
        item.heldByOther = !freed;
    }
    RenameRefusals::resolve(items);
    int refused = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].reason.isEmpty())
            continue;
        error(u"will not be renamed: "_s + items[i].reason + u" ("_s + refusals[i].first + u')');
        ++refused;
    }
    if (refused > 0) {
        error(refused == 1 ? u"1 item of those to be renamed keeps its name"_s
                           : QString::number(refused) + u" items of those to be renamed keep their names"_s);
        problems = true;
    }

    // The counts were written when the preview ended; the problems it recorded follow.
    if (host.writeProcessingErrors() > 0)
        problems = true;
    return !problems;
}

} // namespace corvantis::app
