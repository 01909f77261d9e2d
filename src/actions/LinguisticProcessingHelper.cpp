/*
 * Owns the one shared helper through a unique_ptr and publishes its raw pointer through an atomic,
 * so sharedInstance is a single acquire load.
 */
#include "actions/LinguisticProcessingHelper.h"

#include <atomic>

namespace corvantis {

namespace {

std::unique_ptr<LinguisticProcessingHelper> g_helper;
std::atomic<LinguisticProcessingHelper*> g_shared{nullptr};

} // namespace

LinguisticProcessingHelper::~LinguisticProcessingHelper() = default;

LinguisticProcessingHelper* LinguisticProcessingHelper::sharedInstance()
{
    return g_shared.load(std::memory_order_acquire);
}

void LinguisticProcessingHelper::installSharedInstance(std::unique_ptr<LinguisticProcessingHelper> helper)
{
    // Assigning g_helper destroys the helper that was installed before.
    g_shared.store(helper.get(), std::memory_order_release);
    g_helper = std::move(helper);
}

} // namespace corvantis
