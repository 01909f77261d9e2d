#pragma once

// One run of the built program as a child process, its folders in a home of its own and its output
// thrown away: the end-to-end measures of the benchmarks.
//
// The child's peak memory is read by /usr/bin/time, which starts it: a process made from the
// benchmark's own inherits its peak (the kernel keeps the larger of the two across exec), so the
// figure the benchmark's own wait would give is at least the benchmark's size.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvantis::bench {

struct ChildRun {
    double seconds = -1;
    // Processor time (user and system) of the child and the helpers it waited for.
    double processorSeconds = -1;
    // The child's own peak, or with no /usr/bin/time the larger of it and the benchmark's.
    long peakKilobytes = 0;
    int status = -1;
};

inline const char* const kTimeProgram = "/usr/bin/time";

// The program measured: `built` (this build's) unless the environment variable CORVANTIS_BINARY names
// another, to compare two builds on one machine.
inline QByteArray programUnderTest(const char* built)
{
    const QByteArray other = qgetenv("CORVANTIS_BINARY");
    return other.isEmpty() ? QByteArray(built) : other;
}

// With `output`, the child's standard output goes to that file instead.
inline ChildRun runProgram(const QByteArray& program, const QString& home, const QStringList& arguments,
                           const QString& output = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // /usr/bin/time writes the peak to a file of its own, the child's output left as it was.
    const bool timed = ::access(kTimeProgram, X_OK) == 0;
    const QByteArray peakFile = QFile::encodeName(home + QStringLiteral("/peak-kilobytes"));
    std::vector<QByteArray> argumentBytes;
    if (timed)
        argumentBytes = {kTimeProgram, "-f", "%M", "-o", peakFile};
    argumentBytes.push_back(program);
    for (const QString& argument : arguments)
        argumentBytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray outputPath = output.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(output);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        struct rusage usage {};
        if (::wait4(child, &status, 0, &usage) == child) {
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.peakKilobytes = usage.ru_maxrss;
            run.processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (timed) {
        QFile peak(QFile::decodeName(peakFile));
        // A child ended by a signal makes time write a line before the figure.
        const QList<QByteArray> lines =
            peak.open(QIODevice::ReadOnly) ? peak.readAll().trimmed().split('\n') : QList<QByteArray>();
        bool read = false;
        const long kilobytes = lines.isEmpty() ? 0 : lines.back().trimmed().toLong(&read);
        run.peakKilobytes = read ? kilobytes : -1;
    }
    return run;
}

} // namespace corvantis::bench
