#pragma once

#include "metadata/MetadataSource.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>

namespace corvantis {

class MetadataStorage;

// The marker that ends every reply of the extraction child.
inline constexpr char kExtractionEndMarker[] = "-<-do-not_use_thisInMetaData-Finished-->";
// The prefix of a key line in a reply.
inline constexpr char kExtractedKeyPrefix[] = "{extracted-key}:";
// User default: seconds the extraction child may take for one reply (30 when unset or not positive).
inline constexpr char kExtractionReplyTimeLimitKey[] = "metadataExtractionTimeLimit";

// How an extraction child is started. An empty script path means the bundled "extract.pl"; a time
// limit of zero means the user default.
struct ExtractionLaunchOptions {
    QString scriptPath;
    std::chrono::milliseconds replyTimeLimit{0};
};

// One running extraction child (perl running the extraction script) with its two pipes. Answers its
// requests in the order they were written; callers serialise.
class ExifToolProcess {
public:
    enum class Outcome {
        Replied,  // the reply (complete, or cut short by the child's end of output)
        NotSent,  // the child was gone before the request reached it
        Ended,    // the child ended without writing a byte of the reply
        TimedOut, // no complete reply within the time limit; the child has been killed
        Refused,  // the path cannot be sent (line break, or not encodable)
    };
    struct Answer {
        Outcome outcome = Outcome::NotSent;
        QString reply;
    };

    ExifToolProcess(QStringList whiteList, QStringList rawWhiteList, bool geolocation,
                    ExtractionLaunchOptions options = {});
    ~ExifToolProcess();
    ExifToolProcess(const ExifToolProcess&) = delete;
    ExifToolProcess& operator=(const ExifToolProcess&) = delete;

    // False when no child runs: it could not be started, or it has been ended.
    [[nodiscard]] bool isRunning() const { return m_pid > 0; }
    // True while the child is running, idle and not at end of output: safe to send a request to.
    [[nodiscard]] bool isReady();
    // Ends the child and reaps it.
    void terminate();
    [[nodiscard]] Answer requestWithPath(const QString& fullPath);

    // What became of a run of requests written at once.
    struct BatchAnswer {
        // How many paths, from the first, had their reply handed on.
        qsizetype answered = 0;
        // Replied when every path was answered; otherwise what happened to the path after the answered
        // ones (TimedOut, or Ended or NotSent when the child went or lost its place).
        Outcome outcome = Outcome::Replied;
        // The last reply handed on was cut short by the child's end: the child went while reading that
        // file, not the next one.
        bool cutShort = false;
    };
    // Writes a request for every path at once (each must be sendable) and hands each reply, in the
    // order of the paths, to `onReply` with the path's index. Every reply has the time limit to itself,
    // counted from the end of the one before; a reply ends at a marker that ends what has arrived or
    // that the start of the next reply (a key line or a bare marker) follows. Stops at the first path
    // without a reply.
    [[nodiscard]] BatchAnswer requestWithPaths(const QStringList& fullPaths,
                                               const std::function<void(qsizetype, const QString&)>& onReply);

    [[nodiscard]] const QString& launchPath() const { return m_launchPath; }
    [[nodiscard]] const QStringList& whiteList() const { return m_whiteList; }
    [[nodiscard]] const QStringList& rawWhiteList() const { return m_rawWhiteList; }
    [[nodiscard]] bool geolocation() const { return m_geolocation; }
    [[nodiscard]] pid_t pid() const { return m_pid; }

    // False for a path the line protocol cannot carry: empty, with a line break, or not encodable.
    [[nodiscard]] static bool isSendablePath(const QString& fullPath);
    // UTF-8 when valid, ISO Latin-1 otherwise.
    [[nodiscard]] static QString decodeReply(const QByteArray& bytes);

private:
    void launch(std::chrono::milliseconds replyTimeLimit);
    void closePipes();
    void kill();

    QString m_launchPath;
    QStringList m_whiteList;
    QStringList m_rawWhiteList;
    bool m_geolocation = false;
    std::chrono::milliseconds m_replyTimeLimit{30000};
    pid_t m_pid = -1;
    int m_readFd = -1;
    int m_writeFd = -1;
    bool m_ended = false;
};

// Turns file paths into cached metadata: owns the long-running extraction child, sends it one file's
// request at a time (or a long list's in a few requests, with helpers), parses each reply and stores
// every value in `MetadataStorage`.
class ModernExifExtraction {
public:
    explicit ModernExifExtraction(MetadataStorage& storage, ExtractionLaunchOptions options = {});
    ~ModernExifExtraction();
    ModernExifExtraction(const ModernExifExtraction&) = delete;
    ModernExifExtraction& operator=(const ModernExifExtraction&) = delete;

    [[nodiscard]] static ModernExifExtraction& shared();

    // The lists a new child is started with.
    [[nodiscard]] QStringList whiteList() const;
    void setWhiteList(const QStringList& list);
    [[nodiscard]] QStringList rawWhiteList() const;
    void setRawWhiteList(const QStringList& list);

    // Extracts the file's metadata and stores it; returns when every value is in the cache. Requests
    // from several threads run one at a time.
    void storeTagsForPath(const QString& fullPath, bool geolocation);
    // The same for many files, sent in a few requests of many paths each rather than one round trip per
    // file. When more than `kPoolThreshold` wait, up to `kPoolSize` children share them (the
    // long-running one and helpers started for this call, ended at its end), each taking the next
    // share as it finishes one; returns when every value is in the cache.
    static constexpr qsizetype kPoolThreshold = 300;
    static constexpr int kPoolSize = 4;
    // The most paths one request carries.
    static constexpr qsizetype kLargestRequest = 256;
    void storeTagsForPaths(const QStringList& fullPaths, bool geolocation);

    // Parses one reply and stores its pairs for `fullPath`. The pair still open at the end (the one
    // holding the end marker) is dropped.
    void storeReply(const QString& reply, const QString& fullPath);

    [[nodiscard]] static MetadataSource metadataSourceForGroup(const QString& group);

    // The child currently running, for tests; 0 when none.
    [[nodiscard]] pid_t processId() const;

private:
    void extractAndStoreTagsForPath(const QString& fullPath, bool geolocation);
    // One request on `process`, started afresh when `fresh` or when it is gone, and once more when it
    // goes without a reply.
    void extractWith(std::unique_ptr<ExifToolProcess>& process, const QString& fullPath, bool geolocation,
                     bool fresh);
    // Many requests on `process` (started afresh when gone); the paths the child could not answer are
    // sent again to a fresh one, each file at most twice, as `extractWith` does for one.
    void extractManyWith(std::unique_ptr<ExifToolProcess>& process, const QStringList& fullPaths,
                         bool geolocation);
    void storePair(const QString& key, const QString& value, const QString& fullPath);
    void storeNumberPairFromValue(const QString& value, const QString& firstKey, const QString& secondKey,
                                  const QString& group, const QString& fullPath);

    MetadataStorage& m_storage;
    ExtractionLaunchOptions m_options;
    mutable QMutex m_listLock;
    QStringList m_whiteList;
    QStringList m_rawWhiteList;
    // Serialises requests: the child sees one at a time and the fields below are touched only under it.
    mutable QMutex m_requestLock;
    qint64 m_exifToolProcessKeepAliveCounter = 0;
    std::unique_ptr<ExifToolProcess> m_exifToolProcess;
};

} // namespace corvantis
