#pragma once

// The nine persistent counters live with the processing options; the stages reach them through
// `AutoIncrementCounterManager::sharedInstance()`.
#include "options/AutoIncrementCounterManager.h"
