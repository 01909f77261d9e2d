#pragma once

namespace corvantis {

// Tunes the C library's heap for the window program; called once at its start, before the window is
// built and before any worker thread runs.
void applyWindowHeapSettings();

} // namespace corvantis
