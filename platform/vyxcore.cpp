#include "vyxcore.h"

#include <cpuid.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

namespace {

// The largest of the caches that an identification leaf lists, one in each sub-leaf; 0 if the leaf is absent.
std::uint64_t LargestListedCache(unsigned leaf) {
  constexpr unsigned kMostCaches = 16;
  std::uint64_t largest = 0;
  unsigned a, b, c, d;
  for (unsigned i = 0; i < kMostCaches && __get_cpuid_count(leaf, i, &a, &b, &c, &d) && (a & 0x1F) != 0; ++i) {
    const std::uint64_t ways = (b >> 22) + 1, partitions = (b >> 12 & 0x3FF) + 1, lineBytes = (b & 0xFFF) + 1;
    largest = std::max(largest, ways * partitions * lineBytes * (std::uint64_t{c} + 1));
  }
  return largest;
}

// Older processors only summarise their second and third levels.
std::uint64_t LargestSummarisedCache() {
  unsigned a, b, c, d;
  if (!__get_cpuid(0x80000006, &a, &b, &c, &d)) return 0;
  return std::max(std::uint64_t{c >> 16} << 10, std::uint64_t{d >> 18} << 19);
}

int LargestCache() {
  std::uint64_t bytes = std::max(LargestListedCache(4), LargestListedCache(0x8000001D));
  if (bytes == 0) bytes = LargestSummarisedCache();
  return static_cast<int>(std::min<std::uint64_t>(bytes, INT_MAX));
}

// Identification traps to the hypervisor in a virtual machine, so it is done once. Racing threads store equal values.
constexpr int kNotAsked = -1;
std::atomic<int> remembered{kNotAsked};

}  // namespace

Status vyxGetMaxCacheSizeB(int* pSize) {
  if (pSize == nullptr) return StatusNullPointer;
  int bytes = remembered.load(std::memory_order_relaxed);
  if (bytes == kNotAsked) {
    bytes = LargestCache();
    remembered.store(bytes, std::memory_order_relaxed);
  }
  if (bytes == 0) return StatusBadSize;
  *pSize = bytes;
  return StatusOk;
}
