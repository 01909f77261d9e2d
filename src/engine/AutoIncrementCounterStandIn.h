#pragma once

// The persistent counters live with the processing options; the stages reach them through
// `AutoIncrementCounterManager::sharedInstance()`.
#include "options/AutoIncrementCounterManager.h"
