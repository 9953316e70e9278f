#include "net/page_memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrin {

void return_page_memory_when_freed() {
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
    // Setting the threshold at all also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace tavrin
