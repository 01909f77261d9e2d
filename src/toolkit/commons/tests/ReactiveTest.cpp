/*
 * Checks the reactive pieces: a Producer that pushes values to subscribers and keeps the latest
 * one, the Mapper built by Producer::map, and a Debouncer that runs only the last of a quick
 * series of actions. recorder returns a subscriber that appends each value to a vector held by
 * reference, so that vector must outlive every delivery.
 */
#include "toolkit/commons/Reactive.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace corvantis {

namespace {

template <typename T> SubscriberPtr<T> recorder(std::vector<T>& received)
{
    return std::make_shared<Subscriber<T>>([&received](const T& value) { received.push_back(value); });
}

} // namespace

TEST(Producer, NewSubscribersWaitForTheNextValueOrAskForTheLatest)
{
    const auto producer = std::make_shared<Producer<int>>();
    std::vector<int> early;
    std::vector<int> late;
    const auto lateSubscriber = recorder(late);
    // Nothing has been sent yet, so there is no latest value to deliver.
    producer->sendLatestValue(lateSubscriber);
    EXPECT_TRUE(late.empty());

    producer->subscribe(recorder(early));
    producer->send(1);
    producer->send(2);
    // Subscribing does not replay the latest value. Only the explicit sendLatestValue below
    // delivers 2.
    producer->subscribe(lateSubscriber);
    EXPECT_TRUE(late.empty());
    producer->sendLatestValue(lateSubscriber);
    producer->send(3);
    EXPECT_EQ(early, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(late, (std::vector<int>{2, 3}));
}

TEST(Mapper, ASubscriptionResendsTheSourcesLatestValueMappedToEverySubscriber)
{
    const auto producer = std::make_shared<Producer<int>>();
    producer->send(5);
    std::vector<int> first;
    std::vector<int> second;
    {
        const auto doubled = producer->map([](const int& value) { return value * 2; });
        // Each subscription resends the source's latest 5, doubled, to every subscriber the mapper
        // already has. That is why first receives 10 twice and second once.
        doubled->subscribe(recorder(first));
        doubled->subscribe(recorder(second));
        // The mapper passes values through without keeping them as its own latest.
        EXPECT_FALSE(doubled->latestValue().has_value());
    }
    // The mapper lives on through its source's subscription.
    producer->send(6);
    EXPECT_EQ(first, (std::vector<int>{10, 10, 12}));
    EXPECT_EQ(second, (std::vector<int>{10, 12}));
}

TEST(Debouncer, RunsOnlyTheLastActionOfAQuickSeriesOnTheMainThread)
{
    // The delay is in seconds. All three calls arrive within it, so only the third action runs.
    Debouncer debouncer(0.01);
    std::vector<int> ran;
    QEventLoop loop;
    for (int i = 1; i <= 3; ++i) {
        debouncer.debounce([&, i] {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ran.push_back(i);
            loop.quit();
        });
    }
    loop.exec();
    EXPECT_EQ(ran, std::vector<int>{3});

    // After an action ran, the next call schedules normally.
    debouncer.debounce([&] {
        ran.push_back(4);
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(ran, (std::vector<int>{3, 4}));
}

} // namespace corvantis
