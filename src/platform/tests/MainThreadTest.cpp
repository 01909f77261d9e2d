/*
 * Checks performOnMainThreadAndWait both on the main thread, where it runs in place, and from a
 * worker, where it runs on the application's thread and returns the result.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace corvantis {

TEST(MainThread, PerformAndWaitRunsDirectlyOnTheMainThread)
{
    ASSERT_TRUE(isMainThread());
    int value = performOnMainThreadAndWait([] { return 41 + 1; });
    EXPECT_EQ(value, 42);
}

TEST(MainThread, PerformAndWaitFromAWorkerRunsOnTheMainThreadAndReturnsItsResult)
{
    QThread* ranOn = nullptr;
    int result = 0;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        EXPECT_FALSE(isMainThread());
        result = performOnMainThreadAndWait([&] {
            ranOn = QThread::currentThread();
            return 7;
        });
        done = true;
        postToMainThread([&] { loop.quit(); });
    });
    // The main loop must spin to serve the worker's request; the worker posts the quit when done,
    // and the timer ends the loop after five seconds otherwise.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(result, 7);
}

} // namespace corvantis
