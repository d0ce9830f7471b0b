// The bytes the process holds on its heap, by the allocator's own count: what a test compares
// before and during work whose memory must stay bounded.
#pragma once

#include <cstddef>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator, which takes the place of the C library's, counts its own.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline size_t HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}
