#pragma once

#include <memory>
#include <mutex>

namespace corvantis {

// A process-wide, replaceable service: the one installed at start-up, else a `Fallback` made on
// first use. Safe from any thread; callers keep the returned pointer for the call they make.
template <class Interface, class Fallback> class ServiceSlot {
public:
    [[nodiscard]] std::shared_ptr<Interface> get()
    {
        std::lock_guard lock(m_mutex);
        if (!m_service)
            m_service = std::make_shared<Fallback>();
        return m_service;
    }

    // None goes back to a fresh fallback.
    void set(std::shared_ptr<Interface> service)
    {
        std::lock_guard lock(m_mutex);
        m_service = std::move(service);
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<Interface> m_service;
};

// The one slot of a service kind in the process.
template <class Interface, class Fallback> ServiceSlot<Interface, Fallback>& serviceSlot()
{
    static ServiceSlot<Interface, Fallback> slot;
    return slot;
}

} // namespace corvantis
