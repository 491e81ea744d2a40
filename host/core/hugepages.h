// Transparent huge-page advice for large buffers of the host library. On 4 KiB pages, the
// first touch of fresh memory costs a page fault per page, several microseconds each on a
// virtual machine; a 2 MiB page costs one fault and the zeroing. Large file texts and the
// repository's instance blocks are filled once, front to back, right after they are taken,
// so they are advised before their first touch.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace NQORHVX20 {

// Buffers at least this large are advised.
constexpr std::size_t kHugePageAdviceMin = std::size_t{8} << 20;
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Advises the whole 2 MiB pages inside [data, data + size) for huge pages, before they are
// first touched. Only an optimisation: failure is ignored.
inline void AdviseHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  if (size < kHugePageAdviceMin) return;
  char* const bytes = static_cast<char*>(data);
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t end = begin + size;
  const std::uintptr_t alignedBegin = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
  const std::uintptr_t alignedEnd = end & ~(kHugePageSize - 1);
  if (alignedEnd > alignedBegin) {
    ::madvise(bytes + (alignedBegin - begin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace NQORHVX20
