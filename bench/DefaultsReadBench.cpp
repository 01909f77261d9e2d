// A million reads of a registered default from a worker thread while the main thread is blocked: the
// reads must never wait for the main thread. Prints the time and its ratio to a bare hash lookup loop
// measured in the same run.
#include "platform/Folders.h"
#include "platform/UserDefaults.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <latch>
#include <thread>

namespace {

constexpr int kReads = 1'000'000;

template <typename F>
double secondsFor(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const corvantis::bench::LoadReport load;
    QCoreApplication app(argc, argv);
    QTemporaryDir folders;
    corvantis::setFolderOverrideRoot(folders.path());
    corvantis::UserDefaults defaults(folders.path() + QStringLiteral("/bench.plist"));
    const QString key = QStringLiteral("previewConflictResolution");
    defaults.registerDefault(key, true);
    for (int i = 0; i < 200; ++i)
        defaults.registerDefault(QStringLiteral("filler.%1").arg(i), i);

    QHash<QString, QVariant> bare;
    bare.insert(key, true);
    const double baseline = secondsFor([&] {
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(bare.value(key).toBool());
    });

    double measured = 0;
    std::latch started(1);
    std::latch finished(1);
    std::thread worker([&] {
        started.wait();
        measured = secondsFor([&] {
            for (int i = 0; i < kReads; ++i)
                benchmark::DoNotOptimize(defaults.boolValue(key));
        });
        finished.count_down();
    });
    // The main thread blocks here until the worker is done; no event loop runs meanwhile.
    started.count_down();
    finished.wait();
    worker.join();

    std::printf("defaults: %d reads of a registered default from a worker: %.3f s (target 0.200 s: %s)\n", kReads,
                measured, measured <= 0.2 ? "met" : "missed");
    std::printf("defaults: ratio to a bare hash lookup loop (%.3f s): %.1fx\n", baseline,
                baseline > 0 ? measured / baseline : 0.0);
    return 0;
}
