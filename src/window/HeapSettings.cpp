#include "window/HeapSettings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvantis {

void applyWindowHeapSettings()
{
    // Workers free the texts of a long list (a million dropped paths) into the main thread's heap. Kept
    // in fast bins, they are all merged at once by the next large allocation on the main thread: a stall
    // of a quarter second once a million rows are removed. Only blocks of up to 64 bytes stay fast
    // (a path of 24 characters or more is larger): the others merge as they are freed, on the thread
    // that frees them. No fast bins at all would slow the preview's workers by a tenth.
#if defined(__GLIBC__)
    ::mallopt(M_MXFAST, 64);
#endif
}

} // namespace corvantis
