/*
 * Runs a Perl extraction script as a long-lived child process and turns its replies into metadata
 * stored in `MetadataStorage`. The protocol is line-based: each request is one UTF-8 path ending
 * in a newline on the child's stdin, and each reply is a run of key lines and value lines on
 * stdout that ends with `kExtractionEndMarker`. `ExifToolProcess` owns one child, its pid and its
 * two pipes, and answers either one path or a pipelined batch under a reply deadline; it kills the
 * child when a reply is late or the replies stop lining up with the paths. `ModernExifExtraction`
 * keeps one shared child guarded by `m_requestLock`, replaces it when it is not ready, and spreads
 * large batches over helper threads that each own a child. It parses every reply into key/value
 * pairs, stored as text under a source chosen from the key's group.
 */
#include "metadata/ModernExifExtraction.h"

#include "core/DebugLog.h"
#include "metadata/MetadataStorage.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The current process environment, which `childEnvironment` copies into the child's environment.
extern char** environ;

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Used when neither the launch options nor the user setting give a usable reply time limit.
constexpr std::chrono::milliseconds kDefaultReplyTimeLimit{30000};
// The interpreter is launched directly, and the script path is passed to it as an argument.
constexpr char kPerlPath[] = "/usr/bin/perl";
// Compared with the shared child's keep-alive counter; once the counter reaches it, the child is
// replaced before the next request.
constexpr qint64 kKeepAliveLimit = 100;

// A child that dies between two requests must not take the program down with it when we write.
void ignoreBrokenPipeSignal()
{
    // `call_once` makes concurrent launches from several threads inspect and change the
    // disposition only once.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // Only the default disposition is replaced; a handler or an ignore set elsewhere in the
        // program is left as it is.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
}

// Reads seconds from user defaults, with a default of 30. NaN, infinity, zero, negative values and
// anything over one day fall back to 30000 ms. For example, 2.5 gives 2500 ms.
std::chrono::milliseconds userReplyTimeLimit()
{
    const double seconds =
        UserDefaults::standard().doubleValue(QString::fromLatin1(kExtractionReplyTimeLimitKey), 30.0);
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 24 * 3600)
        return kDefaultReplyTimeLimit;
    return std::chrono::milliseconds(static_cast<qint64>(seconds * 1000));
}

// Copies the parent's entries except those that already set one of the five `EXIFTOOL_*` names,
// then appends ours, so ours always take effect. The white lists are joined with commas:
// {"Make","Model"} gives `EXIFTOOL_INCLUDE_TAGS=Make,Model`, and an empty list gives an empty
// value.
std::vector<std::string> childEnvironment(const QStringList& whiteList, const QStringList& rawWhiteList,
                                          bool geolocation)
{
    const std::vector<std::pair<std::string, std::string>> ours = {
        {"EXIFTOOL_CHARSET", "utf8"},
        {"EXIFTOOL_CHARSET_FILENAME", "utf8"},
        {"EXIFTOOL_INCLUDE_TAGS", whiteList.join(u',').toStdString()},
        {"EXIFTOOL_INCLUDE_RAW_TAGS", rawWhiteList.join(u',').toStdString()},
        {"EXIFTOOL_ENABLE_GEOLOCATION", geolocation ? "1" : "0"},
    };
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : ours) {
            // The name must be followed by '='. So `EXIFTOOL_CHARSET_FILENAME=...` is not mistaken
            // for `EXIFTOOL_CHARSET`, because the character after that prefix is '_'.
            if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
                replaced = true;
                break;
            }
        }
        if (!replaced)
            environment.emplace_back(text);
    }
    for (const auto& [name, value] : ours)
        environment.push_back(name + '=' + value);
    return environment;
}

bool endsWithMarker(const QByteArray& buffer)
{
    return buffer.endsWith(QByteArrayView(kExtractionEndMarker));
}

std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds limit)
{
    return std::chrono::steady_clock::now() + limit;
}

// Clamps the remaining time to between 0 and 2^30 ms so that it fits poll's int timeout. A past
// deadline gives 0, and poll then returns at once.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return 0;
    return static_cast<int>(std::min<qint64>(left.count(), 1 << 30));
}

// Waits until `fd` reports one of `events` or the deadline passes; false on time-out.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    // After an EINTR the loop polls again with the time left until the same deadline, so an
    // interruption never lengthens the wait.
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return true; // let the following read or write report the error
    }
}

// LF, VT, FF, CR, NEL and the Unicode line and paragraph separators. Both reply parsing and
// trimming use this set.
bool isNewlineCharacter(char16_t c)
{
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Tabs, the line breaks above and every Unicode space separator, including no-break space.
bool isTrimmedCharacter(QChar c)
{
    return c == u'\t' || isNewlineCharacter(c.unicode()) || c.category() == QChar::Separator_Space;
}

// Trims both ends independently; a line made only of trimmed characters becomes empty.
QStringView trimmedValueLine(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isTrimmedCharacter(line[start]))
        ++start;
    while (end > start && isTrimmedCharacter(line[end - 1]))
        --end;
    return line.sliced(start, end - start);
}

// An optional sign and decimal digits, nothing else, within the signed 64-bit range.
std::optional<qint64> integerText(QStringView text)
{
    qsizetype digitsStart = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        digitsStart = 1;
    // Rejects empty text and a lone sign. "+7" gives 7, "12a" and " 5" are rejected, and an
    // overflowing run of digits fails in `toLongLong` and is rejected too.
    if (digitsStart == text.size())
        return std::nullopt;
    for (qsizetype i = digitsStart; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

ExifToolProcess::ExifToolProcess(QStringList whiteList, QStringList rawWhiteList, bool geolocation,
                                 ExtractionLaunchOptions options)
    : m_whiteList(std::move(whiteList))
    , m_rawWhiteList(std::move(rawWhiteList))
    , m_geolocation(geolocation)
{
    // A script path in the options wins over the bundled resource; a missing script is fatal
    // because no extraction can run without it.
    m_launchPath = options.scriptPath.isEmpty() ? resourcePath(u"extract.pl"_s) : options.scriptPath;
    if (m_launchPath.isEmpty())
        qFatal("The extraction script extract.pl is missing from the program's resources");
    if (!QFileInfo::exists(m_launchPath))
        qFatal("Could not find %s", qUtf8Printable(m_launchPath));
    // A positive limit in the options overrides the user setting.
    launch(options.replyTimeLimit.count() > 0 ? options.replyTimeLimit : userReplyTimeLimit());
}

ExifToolProcess::~ExifToolProcess()
{
    terminate();
}

// Spawns `perl -I <script folder>/lib <script>` with its stdin and stdout on two pipes and its
// working directory set to the script folder. On any failure it logs and returns before the pid
// and descriptors are set.
void ExifToolProcess::launch(std::chrono::milliseconds replyTimeLimit)
{
    m_replyTimeLimit = replyTimeLimit;
    ignoreBrokenPipeSignal();

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other children the process spawns. The child
    // still gets its stdin and stdout, because dup2 clears the flag on the duplicates.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        logLine("Could not create the pipes of the metadata extraction process: %@",
                QString::fromLocal8Bit(std::strerror(errno)));
        // After a partial failure only the descriptors that were actually opened are closed; -1
        // entries are skipped.
        for (int fd : {input[0], input[1], output[0], output[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
        return;
    }

    const QString scriptFolder = QFileInfo(m_launchPath).absolutePath();
    const std::string folder = scriptFolder.toStdString();
    const std::string libraryFolder = folder + "/lib";
    const std::string script = m_launchPath.toStdString();
    // posix_spawn takes non-const pointers; the pointed-to strings are locals that live until the
    // spawn returns.
    std::vector<char*> arguments = {const_cast<char*>(kPerlPath), const_cast<char*>("-I"),
                                    const_cast<char*>(libraryFolder.c_str()),
                                    const_cast<char*>(script.c_str()), nullptr};
    std::vector<std::string> environment = childEnvironment(m_whiteList, m_rawWhiteList, m_geolocation);
    std::vector<char*> environmentPointers;
    environmentPointers.reserve(environment.size() + 1);
    // These pointers point into `environment`, which must not change or go out of scope before
    // posix_spawn.
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with an empty signal mask and with SIGPIPE back at its default, so the
    // ignore set in this process is not inherited through exec.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, kPerlPath, &actions, &attributes, arguments.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) {
        logLine("Could not start the metadata extraction process: %@",
                QString::fromLocal8Bit(std::strerror(spawned)));
        ::close(input[1]);
        ::close(output[0]);
        return;
    }
    m_pid = pid;
    m_readFd = output[0];
    m_writeFd = input[1];
    ::fcntl(m_writeFd, F_SETFL, ::fcntl(m_writeFd, F_GETFL) | O_NONBLOCK);
    DebugLog("Started the metadata extraction process %@", static_cast<qint64>(pid));
}

// Reaps a child that has exited without blocking. A readable or hung-up read end marks the child
// as ended but keeps its pid, so a later `kill` still reaps it.
bool ExifToolProcess::isReady()
{
    if (m_pid <= 0 || m_ended)
        return false;
    int status = 0;
    const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
    if (reaped == m_pid) {
        m_pid = -1;
        m_ended = true;
        closePipes();
        return false;
    }
    // Between two requests the child writes nothing: readable bytes are left over from a broken reply,
    // and a hang-up means the child is going away.
    pollfd entry{m_readFd, POLLIN, 0};
    if (::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        m_ended = true;
        return false;
    }
    return true;
}

void ExifToolProcess::closePipes()
{
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    m_readFd = -1;
    m_writeFd = -1;
}

// Closes the pipes first, then sends SIGKILL and waits, retrying on EINTR, so the child is reaped
// and leaves no zombie.
void ExifToolProcess::kill()
{
    closePipes();
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = -1;
    m_ended = true;
}

void ExifToolProcess::terminate()
{
    kill();
}

// Decodes strict UTF-8. If the bytes are not valid, Latin-1 is used instead, which maps each byte
// to one character, so nothing is dropped.
QString ExifToolProcess::decodeReply(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// Only non-empty paths without CR or LF, and without unpaired surrogates, are sent. Unpaired
// surrogates could not be turned into UTF-8 faithfully.
bool ExifToolProcess::isSendablePath(const QString& fullPath)
{
    // A line break would split the request in two and shift every later reply onto the wrong file.
    return !fullPath.isEmpty() && !fullPath.contains(u'\n') && !fullPath.contains(u'\r') &&
           QStringView(fullPath).isValidUtf16();
}

// Sends one path and waits for its reply. Unsendable paths give Refused, a missing child gives
// NotSent, a late reply gives TimedOut, and end of output with nothing read gives Ended.
ExifToolProcess::Answer ExifToolProcess::requestWithPath(const QString& fullPath)
{
    if (!isSendablePath(fullPath))
        return {Outcome::Refused, {}};
    if (m_pid <= 0 || m_ended)
        return {Outcome::NotSent, {}};

    const QByteArray request = fullPath.toUtf8() + '\n';
    // One deadline covers both writing the request and reading the whole reply.
    const auto deadline = deadlineAfter(m_replyTimeLimit);

    qsizetype written = 0;
    while (written < request.size()) {
        const ssize_t n =
            ::write(m_writeFd, request.constData() + written, static_cast<size_t>(request.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The child is killed on a time-out because a late reply would otherwise be read as
            // the answer to the next path.
            if (!waitFor(m_writeFd, POLLOUT, deadline)) {
                kill();
                return {Outcome::TimedOut, {}};
            }
            continue;
        }
        // EPIPE: the child is gone and never saw this request.
        m_ended = true;
        return {Outcome::NotSent, {}};
    }

    // Reads until the buffer as a whole ends with the marker, so a marker split across two reads
    // is still recognised.
    QByteArray buffer;
    char chunk[65536];
    for (;;) {
        if (!waitFor(m_readFd, POLLIN, deadline)) {
            kill();
            return {Outcome::TimedOut, {}};
        }
        const ssize_t n = ::read(m_readFd, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, n);
            // The marker is plain ASCII, so looking at the last bytes equals looking at the decoded text.
            if (endsWithMarker(buffer))
                break;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // End of output: the reply is whatever arrived.
        m_ended = true;
        if (buffer.isEmpty())
            return {Outcome::Ended, {}};
        break;
    }
    return {Outcome::Replied, decodeReply(buffer)};
}

// Pipelines the whole batch: a single poll both writes the remaining paths and reads replies, so
// neither side stalls on a full pipe. `onReply` gets each reply in order with its index. The
// answer carries how many replies were delivered, the outcome, and a third field set when the last
// delivered reply was cut off by end of output.
ExifToolProcess::BatchAnswer
ExifToolProcess::requestWithPaths(const QStringList& fullPaths,
                                  const std::function<void(qsizetype, const QString&)>& onReply)
{
    const qsizetype count = fullPaths.size();
    if (count == 0)
        return {};
    if (m_pid <= 0 || m_ended)
        return {0, Outcome::NotSent};

    QByteArray request;
    for (const QString& fullPath : fullPaths)
        request += fullPath.toUtf8() + '\n';
    const QByteArrayView marker(kExtractionEndMarker);
    const QByteArrayView keyPrefix(kExtractedKeyPrefix);
    // A reply opens with a key line, or is the bare marker; `bytes` may hold only the start of either.
    auto opensReply = [&](QByteArrayView bytes) {
        // Empty bytes always pass, because an empty prefix matches both openings.
        return keyPrefix.startsWith(bytes.first(std::min(bytes.size(), keyPrefix.size()))) ||
               marker.startsWith(bytes.first(std::min(bytes.size(), marker.size())));
    };

    qsizetype written = 0;
    bool writable = true;
    QByteArray buffer; // the reply being read, and whatever follows it
    qsizetype searchFrom = 0;
    qsizetype index = 0;
    // The deadline is reset after each complete reply, so the limit applies to each reply rather
    // than to the whole batch.
    auto deadline = deadlineAfter(m_replyTimeLimit);
    char chunk[65536];
    while (index < count) {
        pollfd entries[2] = {{m_readFd, POLLIN, 0}, {m_writeFd, POLLOUT, 0}};
        const bool writing = writable && written < request.size();
        // The write end is polled only while bytes remain to be written and writing has not
        // failed.
        const int ready = ::poll(entries, writing ? 2 : 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            kill();
            return {index, Outcome::TimedOut};
        }
        if (writing && entries[1].revents != 0) {
            const ssize_t n = ::write(m_writeFd, request.constData() + written,
                                      static_cast<size_t>(request.size() - written));
            if (n > 0)
                written += n;
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                writable = false; // EPIPE: the child is gone; read what it wrote before it went
        }
        // Without readable data the loop goes back to polling, so more of the request can be
        // written.
        if (entries[0].revents == 0)
            continue;
        const ssize_t n = ::read(m_readFd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            // End of output: what arrived of the current reply is its reply.
            m_ended = true;
            if (buffer.isEmpty())
                return {index, written == 0 ? Outcome::NotSent : Outcome::Ended};
            onReply(index, decodeReply(buffer));
            return {index + 1, Outcome::Ended, true};
        }
        buffer.append(chunk, n);
        for (;;) {
            // Anything else at the start of a reply means the replies no longer line up with the
            // paths, and the child is given up.
            if (!opensReply(buffer)) {
                kill();
                return {index, Outcome::Ended};
            }
            // Searching resumes where it left off. After a miss it restarts marker.size()-1 bytes
            // before the end, so a marker split across reads is found: with a 5-byte marker and
            // 100 buffered bytes, the search restarts at 96.
            const qsizetype at = buffer.indexOf(marker, searchFrom);
            if (at < 0) {
                searchFrom = std::max<qsizetype>(0, buffer.size() - marker.size() + 1);
                break;
            }
            const qsizetype end = at + marker.size();
            const QByteArrayView rest = QByteArrayView(buffer).sliced(end);
            if (!opensReply(rest)) {
                searchFrom = at + 1; // the marker's text inside a value
                continue;
            }
            // The bytes after the marker are a possible start of a reply but are shorter than
            // either opening. Judging them needs more bytes, so the same marker is checked again
            // after the next read.
            if (!rest.isEmpty() && rest.size() < std::min(keyPrefix.size(), marker.size())) {
                searchFrom = at; // too little of the next reply yet to tell
                break;
            }
            // A complete reply is handed over, removed from the buffer and counted; bytes that
            // follow it stay as the start of the next reply.
            onReply(index, decodeReply(buffer.first(end)));
            buffer.remove(0, end);
            searchFrom = 0;
            deadline = deadlineAfter(m_replyTimeLimit);
            if (++index == count)
                break;
        }
    }
    return {count, Outcome::Replied};
}

// ---------------------------------------------------------------------------------------------------

ModernExifExtraction::ModernExifExtraction(MetadataStorage& storage, ExtractionLaunchOptions options)
    : m_storage(storage)
    , m_options(std::move(options))
{
}

ModernExifExtraction::~ModernExifExtraction() = default;

// A function-local static bound to the shared storage and to default launch options.
ModernExifExtraction& ModernExifExtraction::shared()
{
    static ModernExifExtraction instance(MetadataStorage::shared());
    return instance;
}

// The lists are copied under `m_listLock`. A child reads them only when it is launched, so a
// change reaches only children started afterwards.
QStringList ModernExifExtraction::whiteList() const
{
    QMutexLocker locker(&m_listLock);
    return m_whiteList;
}

void ModernExifExtraction::setWhiteList(const QStringList& list)
{
    QMutexLocker locker(&m_listLock);
    m_whiteList = list;
}

QStringList ModernExifExtraction::rawWhiteList() const
{
    QMutexLocker locker(&m_listLock);
    return m_rawWhiteList;
}

void ModernExifExtraction::setRawWhiteList(const QStringList& list)
{
    QMutexLocker locker(&m_listLock);
    m_rawWhiteList = list;
}

// Returns 0 when there is no running child.
pid_t ModernExifExtraction::processId() const
{
    QMutexLocker locker(&m_requestLock);
    return m_exifToolProcess && m_exifToolProcess->isRunning() ? m_exifToolProcess->pid() : 0;
}

// Holding `m_requestLock` for the whole request serialises every use of the shared child.
void ModernExifExtraction::storeTagsForPath(const QString& fullPath, bool geolocation)
{
    QMutexLocker locker(&m_requestLock);
    extractAndStoreTagsForPath(fullPath, geolocation);
}

// Drops paths that cannot be sent, then splits the rest into shares. Helper threads each take
// shares with a child of their own, and the calling thread takes shares with the shared child
// under the lock.
void ModernExifExtraction::storeTagsForPaths(const QStringList& fullPaths, bool geolocation)
{
    QStringList sendable;
    sendable.reserve(fullPaths.size());
    for (const QString& fullPath : fullPaths) {
        if (ExifToolProcess::isSendablePath(fullPath))
            sendable.append(fullPath);
        else
            DebugLog("Not sending a path the extraction protocol cannot carry: %@", fullPath);
    }
    const qsizetype count = sendable.size();
    if (count == 0)
        return;
    // For example, with 1000 paths above the threshold and 4 children there are 32 shares of
    // ceil(1000/32) = 32 paths each, before the clamp to `kLargestRequest`.
    const int children = count > kPoolThreshold ? kPoolSize : 1;
    // Several shares per child, so that a child that started late or met slow files takes fewer.
    const qsizetype shares = children == 1 ? 1 : qsizetype(children) * 8;
    const qsizetype share = std::clamp<qsizetype>((count + shares - 1) / shares, 1, kLargestRequest);
    std::atomic<qsizetype> next{0};
    auto takeShares = [&](std::unique_ptr<ExifToolProcess>& process) {
        // `fetch_add` hands each starting index to exactly one taker; a start at or past `count`
        // ends that taker's loop.
        for (qsizetype start = next.fetch_add(share); start < count; start = next.fetch_add(share))
            extractManyWith(process, sendable.mid(start, share), geolocation);
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < children; ++i) {
        try {
            // The helper's child is local to the thread and is destroyed when the thread finishes.
            threads.emplace_back([&] {
                std::unique_ptr<ExifToolProcess> helper;
                takeShares(helper);
            });
        } catch (const std::system_error&) {
            // If a thread cannot be created, fewer threads run and the ones already started take
            // the remaining shares.
            break; // the children that did start share the rest
        }
    }
    {
        QMutexLocker locker(&m_requestLock);
        // A child that died or broke off since the last request is replaced before this one is sent.
        if (!(m_exifToolProcess && m_exifToolProcess->isReady() &&
              m_exifToolProcessKeepAliveCounter < kKeepAliveLimit)) {
            m_exifToolProcessKeepAliveCounter = 0;
            m_exifToolProcess.reset();
        }
        takeShares(m_exifToolProcess);
    }
    // The threads are joined before returning because their lambdas refer to `sendable`, `next`
    // and `share` on this stack.
    for (std::thread& thread : threads)
        thread.join();
}

// Resends what is left after each failed batch with a fresh child. Take paths A, B, C where the
// child dies while reading B after answering A: A is stored, `failures` becomes 1, and B and C are
// sent again. If B fails again with nothing answered, `failures` reaches 2 and B is skipped.
void ModernExifExtraction::extractManyWith(std::unique_ptr<ExifToolProcess>& process, const QStringList& fullPaths,
                                           bool geolocation)
{
    qsizetype first = 0;
    int failures = 0; // of the path at `first`
    while (first < fullPaths.size()) {
        if (!process || !process->isReady()) {
            process.reset();
            process = std::make_unique<ExifToolProcess>(whiteList(), rawWhiteList(), geolocation, m_options);
        }
        // `rest` outlives the request, so the callback's index always refers to a path in it.
        const QStringList rest = first == 0 ? fullPaths : fullPaths.mid(first);
        const ExifToolProcess::BatchAnswer answer =
            process->requestWithPaths(rest, [&](qsizetype index, const QString& reply) {
                storeReply(reply, rest[index]);
            });
        if (answer.outcome == ExifToolProcess::Outcome::Replied)
            return;
        if (answer.answered > 0)
            failures = 0;
        first += answer.answered;
        if (first == fullPaths.size())
            return;
        const QString& failed = fullPaths[first];
        switch (answer.outcome) {
        case ExifToolProcess::Outcome::TimedOut:
            logLine("Metadata extraction took too long and was stopped for %@", failed);
            process.reset();
            // A path that timed out is skipped without a retry, and the next path starts with a
            // fresh count.
            ++first;
            failures = 0;
            break;
        case ExifToolProcess::Outcome::NotSent:
        case ExifToolProcess::Outcome::Ended:
            process.reset();
            // The file the child was reading when it went gets one more try with a fresh child, no
            // more; the files after it were never read and are simply sent again.
            if (!answer.cutShort && ++failures == 2) {
                logLine("The metadata extraction process ended without a reply; no metadata for %@", failed);
                ++first;
                failures = 0;
            }
            break;
        case ExifToolProcess::Outcome::Replied:
        case ExifToolProcess::Outcome::Refused:
            return;
        }
    }
}

// Expects the caller to hold `m_requestLock`, since it uses and may replace the shared child.
void ModernExifExtraction::extractAndStoreTagsForPath(const QString& fullPath, bool geolocation)
{
    // A child that died or broke off since the last request is replaced before this one is sent.
    const bool fresh = !(m_exifToolProcess && m_exifToolProcess->isReady() &&
                         m_exifToolProcessKeepAliveCounter < kKeepAliveLimit);
    if (fresh)
        m_exifToolProcessKeepAliveCounter = 0;
    extractWith(m_exifToolProcess, fullPath, geolocation, fresh);
}

void ModernExifExtraction::extractWith(std::unique_ptr<ExifToolProcess>& process, const QString& fullPath,
                                       bool geolocation, bool fresh)
{
    if (!ExifToolProcess::isSendablePath(fullPath)) {
        DebugLog("Not sending a path the extraction protocol cannot carry: %@", fullPath);
        return;
    }
    auto start = [&] {
        process.reset();
        process = std::make_unique<ExifToolProcess>(whiteList(), rawWhiteList(), geolocation, m_options);
    };
    // A fresh child is started when asked for, or when there is no child or the current one is not
    // ready.
    if (fresh || !process || !process->isReady())
        start();
    ExifToolProcess::Answer answer = process->requestWithPath(fullPath);
    if (answer.outcome == ExifToolProcess::Outcome::NotSent ||
        answer.outcome == ExifToolProcess::Outcome::Ended) {
        // The child was gone, or went without a word (it may have been on its way out before this
        // request): one more try with a fresh child, no more.
        start();
        answer = process->requestWithPath(fullPath);
    }
    switch (answer.outcome) {
    case ExifToolProcess::Outcome::Replied:
        storeReply(answer.reply, fullPath);
        return;
    case ExifToolProcess::Outcome::TimedOut:
        logLine("Metadata extraction took too long and was stopped for %@", fullPath);
        process.reset();
        return;
    case ExifToolProcess::Outcome::NotSent:
    case ExifToolProcess::Outcome::Ended:
        logLine("The metadata extraction process ended without a reply; no metadata for %@", fullPath);
        process.reset();
        return;
    case ExifToolProcess::Outcome::Refused:
        return;
    }
}

// Splits the reply on every newline character. A line starting with the key prefix opens a new
// key; other lines are trimmed and joined with '\n' into the current value. A pair is stored only
// when a later key line follows it, and only if its value is not empty.
void ModernExifExtraction::storeReply(const QString& reply, const QString& fullPath)
{
    static const QString prefix = QString::fromLatin1(kExtractedKeyPrefix);
    QString currentKey;
    QString currentValue;
    bool valueLineSeen = false;
    const QStringView text(reply);
    qsizetype start = 0;
    const qsizetype length = text.size();
    // `<=` also processes a final line that has no line break after it.
    while (start <= length) {
        qsizetype end = start;
        while (end < length && !isNewlineCharacter(text[end].unicode()))
            ++end;
        const QStringView line = text.sliced(start, end - start);
        if (line.startsWith(prefix)) {
            if (valueLineSeen && !currentValue.isEmpty())
                storePair(currentKey, currentValue, fullPath);
            currentKey = line.sliced(prefix.size()).toString();
            currentValue.clear();
        } else {
            const QStringView trimmed = trimmedValueLine(line);
            if (currentValue.isEmpty())
                currentValue = trimmed.toString();
            else
                currentValue += u'\n' + trimmed;
            valueLineSeen = true;
        }
        start = end + 1;
    }
}

// "EXIF:Make" gives group "EXIF" and tag "Make"; a bare "Make" keeps the group exifToolGeneric.
// Empty parts are dropped, so "::Make" also counts as one part.
void ModernExifExtraction::storePair(const QString& key, const QString& value, const QString& fullPath)
{
    const QStringList parts = key.split(u':', Qt::SkipEmptyParts);
    QString group = u"exifToolGeneric"_s;
    QString tag;
    if (parts.size() == 1) {
        tag = parts[0];
    } else if (parts.size() == 2) {
        group = parts[0];
        tag = parts[1];
    }
    // Track and disk values are split into two numeric keys instead of being stored as text.
    if (tag == u"TrackNumber" || tag == u"Track") {
        storeNumberPairFromValue(value, u"track"_s, u"numTrack"_s, group, fullPath);
        return;
    }
    if (tag == u"DiskNumber" || tag == u"PartOfSet") {
        storeNumberPairFromValue(value, u"cd"_s, u"numCds"_s, group, fullPath);
        return;
    }
    m_storage.storeWithFullPathString(fullPath, metadataSourceForGroup(group), tag, value);
}

// "3 of 12" stores 3 under `firstKey` and 12 under `secondKey`, and "3/12" does the same. "7"
// matches no separator, so only the final whole-value parse stores it. Numbers are stored in their
// `QString::number` form, so "+05" becomes "5".
void ModernExifExtraction::storeNumberPairFromValue(const QString& value, const QString& firstKey,
                                                    const QString& secondKey, const QString& group,
                                                    const QString& fullPath)
{
    const MetadataSource source = metadataSourceForGroup(group);
    auto storeIfInteger = [&](QStringView text, const QString& key) {
        if (const auto number = integerText(text))
            m_storage.storeWithFullPathString(fullPath, source, key, QString::number(*number));
    };
    auto storeAroundSeparator = [&](QStringView separator) {
        const qsizetype at = value.indexOf(separator);
        if (at < 0)
            return;
        storeIfInteger(QStringView(value).first(at), firstKey);
        storeIfInteger(QStringView(value).sliced(at + separator.size()), secondKey);
    };
    storeAroundSeparator(u" of ");
    storeAroundSeparator(u"/");
    storeIfInteger(value, firstKey);
}

// Matches the group case-insensitively by lowering it first, so "QuickTime" maps to quickTime;
// unknown groups map to other.
MetadataSource ModernExifExtraction::metadataSourceForGroup(const QString& group)
{
    using S = MetadataSource;
    static const QHash<QString, MetadataSource> sources = {
        {u"exiftoolgeneric"_s, S::exifToolGeneric},
        {u"exif"_s, S::exif},
        {u"iptc"_s, S::iptc},
        {u"jfif"_s, S::jfif},
        {u"jpeg"_s, S::jpeg},
        {u"jpeg2000"_s, S::jpeg2000},
        {u"png"_s, S::png},
        {u"raf"_s, S::raf},
        {u"panasonicraw"_s, S::panasonicRaw},
        {u"dng"_s, S::dng},
        {u"riff"_s, S::riff},
        {u"quicktime"_s, S::quickTime},
        {u"h264"_s, S::h264},
        {u"mpeg"_s, S::mpeg},
        {u"matroska"_s, S::matroska},
        {u"makernotes"_s, S::makerNotes},
        {u"pdf"_s, S::pdf},
        {u"id3"_s, S::id3},
        {u"aiff"_s, S::aiff},
        {u"vorbis"_s, S::vorbis},
        {u"flac"_s, S::flac},
        {u"ogg"_s, S::ogg},
        {u"gif"_s, S::gif},
        {u"photoshop"_s, S::photoshop},
        {u"composite"_s, S::composite},
        {u"xmp"_s, S::xmp},
    };
    return sources.value(group.toLower(), S::other);
}

} // namespace corvantis
