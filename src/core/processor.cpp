/*
 * Questions the processor through CPUID and reads its time-stamp counter. Cpuid fetches a leaf, a
 * Field cuts bits out of one of its words, and the feature queries and GetProcessorInfo are built
 * from the two. HasAvxEnabled also reads XCR0, since a feature bit does not tell whether the
 * operating system saves the registers. Some counter readings run CPUID before or after the read,
 * to order it against other work.
 */
#include "core/processor.h"

#include <cpuid.h>

namespace vyx {
namespace {

enum Register { kEax, kEbx, kEcx, kEdx };

// Bits of an identification leaf.
struct Field {
  Register word;
  int first;
  int bits = 1;

  // The width must stay below 32, or the shift of 1u is undefined. With {kEbx, 16, 8}, a word of
  // 0x00100800 shifts down to 0x10, and the mask 0xFF leaves 16.
  u32 Of(const CpuidLeaf& leaf) const { return leaf[word] >> first & ((1u << bits) - 1); }
};

// All of leaf 1.
constexpr Field kTsc = {kEdx, 4};
constexpr Field kMmx = {kEdx, 23};
constexpr Field kSse = {kEdx, 25};
constexpr Field kSse2 = {kEdx, 26};
constexpr Field kSse3 = {kEcx, 0};
constexpr Field kSsse3 = {kEcx, 9};
constexpr Field kSse41 = {kEcx, 19};
constexpr Field kSse42 = {kEcx, 20};
constexpr Field kMovbe = {kEcx, 22};
constexpr Field kOsxsave = {kEcx, 27};
constexpr Field kAvx = {kEcx, 28};
constexpr Field kThreads = {kEdx, 28};
constexpr Field kLogicalProcessors = {kEbx, 16, 8};

// Whether the operating system saves all these parts of the register state.
bool IsStateEnabled(const CpuidLeaf& leaf1, u32 parts) {
  // XGETBV is an invalid opcode unless this bit is set, so the test has to come first.
  if (kOsxsave.Of(leaf1) == 0) return false;
  u32 low, high;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // All requested parts must be on: for 0x06, a low word of 0x03 leaves 0x02 and fails.
  return (low & parts) == parts;
}

void Serialise() {
  u32 leaf = 0;
  // Nothing uses the output, so without volatile the compiler could drop the instruction.
  asm volatile("cpuid" : "+a"(leaf) : : "rbx", "rcx", "rdx", "memory");
}

u64 ReadTscp() {
  unsigned processor;
  return __builtin_ia32_rdtscp(&processor);
}

// The argument is evaluated before the body runs, so the counter is read ahead of Serialise.
u64 ThenSerialise(u64 reading) {
  Serialise();
  return reading;
}

}  // namespace

CpuidLeaf Cpuid(u32 leaf) {
  CpuidLeaf words;
  __cpuid_count(leaf, 0, words[kEax], words[kEbx], words[kEcx], words[kEdx]);
  return words;
}

bool HasTsc() { return kTsc.Of(Cpuid(1)); }
bool HasMmx() { return kMmx.Of(Cpuid(1)); }
bool HasSse() { return kSse.Of(Cpuid(1)); }
bool HasSse2() { return kSse2.Of(Cpuid(1)); }
bool HasSse3() { return kSse3.Of(Cpuid(1)); }
bool HasSsse3() { return kSsse3.Of(Cpuid(1)); }
bool HasSse41() { return kSse41.Of(Cpuid(1)); }
bool HasSse42() { return kSse42.Of(Cpuid(1)); }
bool HasMovbe() { return kMovbe.Of(Cpuid(1)); }

bool HasHyperThreading() {
  const CpuidLeaf leaf1 = Cpuid(1);
  return kThreads.Of(leaf1) && kLogicalProcessors.Of(leaf1) > 1;
}

// The first call gives the highest extended leaf, which must reach 0x80000001 before that leaf
// means anything.
bool HasLongMode() { return Cpuid(0x80000000)[kEax] >= 0x80000001 && Field{kEdx, 29}.Of(Cpuid(0x80000001)); }

int GetCoresPerPackage() {
  if (static_cast<i32>(Cpuid(0)[kEax]) < 4) return 1;
  // The field holds the count less one: 7 gives 8.
  return static_cast<int>(Field{kEax, 26, 6}.Of(Cpuid(4))) + 1;
}

bool HasAvxEnabled() {
  const CpuidLeaf leaf1 = Cpuid(1);
  // Bits 1 and 2 of XCR0 are the XMM and YMM state.
  return kAvx.Of(leaf1) && IsStateEnabled(leaf1, 0x06);
}

// Bits 5 to 7 of XCR0 are the mask registers and the ZMM state. The AVX-512 feature bits are not
// consulted.
bool HasAvx512StateEnabled() { return IsStateEnabled(Cpuid(1), 0xE0); }

void GetProcessorInfo(ProcessorInfo* info) {
  const CpuidLeaf leaf1 = Cpuid(1), leaf2 = Cpuid(2);
  info->stepping = Field{kEax, 0, 4}.Of(leaf1);
  info->model = Field{kEax, 4, 4}.Of(leaf1);
  info->family = Field{kEax, 8, 4}.Of(leaf1);
  info->processorType = Field{kEax, 12, 2}.Of(leaf1);
  info->extendedModel = Field{kEax, 16, 4}.Of(leaf1);
  info->extendedFamily = Field{kEax, 20, 8}.Of(leaf1);
  info->featureFlags = leaf1[kEdx];
  info->cacheDescriptorsA = leaf2[kEax];
  info->cacheDescriptorsD = leaf2[kEdx];
  info->hasMmx = kMmx.Of(leaf1);
  info->hasSse = kSse.Of(leaf1);
  info->hasSse2 = kSse2.Of(leaf1);
  info->hasSse3 = kSse3.Of(leaf1);
  info->hasSsse3 = kSsse3.Of(leaf1);
  info->hasSse41 = kSse41.Of(leaf1);
  info->hasSse42 = kSse42.Of(leaf1);
  info->hasMovbe = kMovbe.Of(leaf1);
  info->hasOsxsave = kOsxsave.Of(leaf1);
  info->hasAvx = kAvx.Of(leaf1);
  info->hasHyperThreading = HasHyperThreading();
  info->hasLongMode = HasLongMode();
  info->coresPerPackage = GetCoresPerPackage();
}

u64 ReadTsc() { return __builtin_ia32_rdtsc(); }

u64 ReadTscAfterSerialise() {
  Serialise();
  return ReadTsc();
}

u64 ReadTscpAfterSerialise() {
  Serialise();
  return ReadTscp();
}

u64 ReadTscThenSerialise() { return ThenSerialise(ReadTsc()); }
u64 ReadTscpThenSerialise() { return ThenSerialise(ReadTscp()); }

// The library needs AVX, so there is no narrower case. The compiler does not use registers 16 to 31 and is not told of
// them.
void FillVolatileVectorRegisters() {
  if (HasAvx512StateEnabled()) {
    // The truth table 0xFF gives ones whatever the registers held.
    asm volatile(
        ".irp i,0,1,2,3,4,5,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n"
        "vpternlogd $0xFF, %%zmm\\i, %%zmm\\i, %%zmm\\i\n"
        ".endr" ::
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5");
  } else {
    asm volatile(
        ".irp i,0,1,2,3,4,5\n"
        "vpcmpeqd %%xmm\\i, %%xmm\\i, %%xmm\\i\n"
        ".endr\n"
        "vzeroupper" ::
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5");
  }
}

}  // namespace vyx
