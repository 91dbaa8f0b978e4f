#include "app/base/heap_policy.h"

#include <malloc.h>

void KeepFreedMemory() {
  // 32 MB is the most the library takes as the threshold of its own blocks.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
}
