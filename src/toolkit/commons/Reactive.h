#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QTimer;

namespace corvantis {

// Push-style streams beside the variables: producers hand each value to their subscribers and keep
// the latest, mappers turn one producer's values into another's. Main thread only.

template <typename T> class Subscriber {
public:
    explicit Subscriber(std::function<void(const T&)> nextAction) : m_nextAction(std::move(nextAction)) {}
    virtual ~Subscriber() = default;

    virtual void next(const T& value) { m_nextAction(value); }

private:
    std::function<void(const T&)> m_nextAction;
};

template <typename T> using SubscriberPtr = std::shared_ptr<Subscriber<T>>;

template <typename T> class StreamType {
public:
    virtual ~StreamType() = default;
    virtual void subscribe(SubscriberPtr<T> subscriber) = 0;
    virtual void sendLatestValue(const SubscriberPtr<T>& subscriber) = 0;
};

namespace reactive {
[[noreturn]] void abstractStreamCalled();
} // namespace reactive

// An abstract stream: using one itself is a programming error that stops the program.
template <typename T> class BaseStream : public StreamType<T> {
public:
    void subscribe(SubscriberPtr<T>) override { reactive::abstractStreamCalled(); }
    void sendLatestValue(const SubscriberPtr<T>&) override { reactive::abstractStreamCalled(); }
};

template <typename T, typename U> class Mapper;

// Make producers with std::make_shared: a mapper refers back to its source.
template <typename T> class Producer : public StreamType<T>, public std::enable_shared_from_this<Producer<T>> {
public:
    Producer() = default;
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    // Stores the value as the latest, then hands it to every subscriber in the order of subscribing.
    virtual void send(const T& value)
    {
        m_latestValue = value;
        const std::vector<SubscriberPtr<T>> subscribers = m_subscribers;
        for (const SubscriberPtr<T>& subscriber : subscribers)
            subscriber->next(value);
    }

    // Nothing is sent to the new subscriber until the next value.
    void subscribe(SubscriberPtr<T> subscriber) override { m_subscribers.push_back(std::move(subscriber)); }

    void sendLatestValue(const SubscriberPtr<T>& subscriber) override
    {
        if (m_latestValue)
            subscriber->next(*m_latestValue);
    }

    template <typename F> auto map(F transform);

    [[nodiscard]] const std::optional<T>& latestValue() const { return m_latestValue; }

protected:
    [[nodiscard]] const std::vector<SubscriberPtr<T>>& subscribers() const { return m_subscribers; }

private:
    std::vector<SubscriberPtr<T>> m_subscribers;
    std::optional<T> m_latestValue;
};

// The values of a source producer, transformed. The source's subscription holds the mapper, so a
// mapper lives as long as its source; the mapper refers to its source weakly, so neither keeps the
// other in a cycle. A mapper keeps no latest value of its own.
template <typename T, typename U> class Mapper : public Producer<U> {
public:
    [[nodiscard]] static std::shared_ptr<Mapper> create(const std::shared_ptr<Producer<T>>& source,
                                                       std::function<U(const T&)> transform)
    {
        std::shared_ptr<Mapper> mapper(new Mapper(source));
        auto sourceSubscriber = std::make_shared<Subscriber<T>>(
            [mapper, transform = std::move(transform)](const T& value) { mapper->forward(transform(value)); });
        mapper->m_sourceSubscriber = sourceSubscriber;
        source->subscribe(std::move(sourceSubscriber));
        return mapper;
    }

    // After adding the subscriber, asks the source for its latest value: every subscriber of the
    // mapper, the earlier ones too, then receives it mapped.
    void subscribe(SubscriberPtr<U> subscriber) override
    {
        Producer<U>::subscribe(std::move(subscriber));
        const std::shared_ptr<Producer<T>> source = m_source.lock();
        const std::shared_ptr<Subscriber<T>> sourceSubscriber = m_sourceSubscriber.lock();
        if (source && sourceSubscriber)
            source->sendLatestValue(sourceSubscriber);
    }

private:
    explicit Mapper(const std::shared_ptr<Producer<T>>& source) : m_source(source) {}

    void forward(const U& value)
    {
        const std::vector<SubscriberPtr<U>> subscribers = this->subscribers();
        for (const SubscriberPtr<U>& subscriber : subscribers)
            subscriber->next(value);
    }

    std::weak_ptr<Producer<T>> m_source;
    std::weak_ptr<Subscriber<T>> m_sourceSubscriber;
};

template <typename T> template <typename F> auto Producer<T>::map(F transform)
{
    using U = std::invoke_result_t<F, const T&>;
    return Mapper<T, U>::create(this->shared_from_this(), std::function<U(const T&)>(std::move(transform)));
}

// Runs only the last action of a quick series: each call replaces the pending action and starts the
// delay again. Main thread (it needs the event loop).
class Debouncer {
public:
    explicit Debouncer(double delaySeconds);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void debounce(std::function<void()> action);

    [[nodiscard]] double delay() const { return m_delay; }

private:
    double m_delay;
    std::function<void()> m_pending;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace corvantis
