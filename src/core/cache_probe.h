// The caches as the processor itself describes them, in the one-byte descriptors of identification leaf 2.
#pragma once

#include <optional>

#include "core/processor.h"

namespace vyx {

// Whether the vendor is the one named by the build setting VYXKQ_KNOWN_VENDOR. With none named, whether leaf 2 is in
// use.
bool IsKnownVendor();

// A table of these ends with a code of 0. Only the low byte of a code is compared.
struct CacheDescriptor {
  u32 code;
  i32 value;
};

// The value of the first entry that is among the descriptors, or -1.
i32 LookupCacheDescriptor(const CacheDescriptor* table, const CpuidLeaf& leaf2 = Cpuid(2));

// The largest cache among the descriptors. None that can be told is smaller than kSmallestProbedCache.
std::optional<i64> DescribedCacheBytes(const CpuidLeaf& leaf2);
inline constexpr i64 kSmallestProbedCache = 512 << 10;

// The same for this processor, if its vendor is known. It takes microseconds in a virtual machine.
std::optional<i64> ProbeCacheBytes();

}  // namespace vyx
