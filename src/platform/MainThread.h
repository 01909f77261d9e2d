#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvantis {

// The thread of the Qt application object (the main run loop). Without an application object the
// calling thread counts as the main thread, so model code runs unchanged in plain unit tests.
[[nodiscard]] bool isMainThread();

// Runs `work` on the main thread later, in order with other posted work.
void postToMainThread(std::function<void()> work);

// Runs `work` on the main thread and returns when it has finished. On the main thread it runs at once.
// A worker must not hold anything the main thread may wait for while it calls this.
void performOnMainThreadAndWaitVoid(const std::function<void()>& work);

template <typename F>
auto performOnMainThreadAndWait(F&& work) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        performOnMainThreadAndWaitVoid(std::function<void()>(std::forward<F>(work)));
    } else {
        std::optional<R> result;
        performOnMainThreadAndWaitVoid([&] { result.emplace(work()); });
        return std::move(*result);
    }
}

} // namespace corvantis
