#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps the heap itself, out of the C library's sight: its own count is asked.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the program holds on its heap: small blocks, and large ones mapped on their own.
inline size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
