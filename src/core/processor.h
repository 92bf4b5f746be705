// What the processor says about itself. Nothing is remembered: every call asks again.
#pragma once

#include <array>

#include "core/types.h"

namespace vyx {

// EAX, EBX, ECX and EDX, of sub-leaf 0.
using CpuidLeaf = std::array<u32, 4>;
CpuidLeaf Cpuid(u32 leaf);

constexpr bool HasCpuid() { return true; }
bool HasTsc();
bool HasMmx();
bool HasSse();
bool HasSse2();
bool HasSse3();
bool HasSsse3();
bool HasSse41();
bool HasSse42();
bool HasMovbe();
bool HasHyperThreading();
bool HasLongMode();
int GetCoresPerPackage();

// Whether the operating system saves these registers too.
bool HasAvxEnabled();
bool HasAvx512StateEnabled();

struct ProcessorInfo {
  u32 family, stepping, model, processorType;
  u32 featureFlags;
  u32 cacheDescriptorsA, cacheDescriptorsD;
  u32 hasMmx;
  u32 reserved;  // the caller's: never written
  u32 hasSse, hasSse2, hasHyperThreading, hasSse3, hasLongMode, hasSsse3;
  u32 coresPerPackage;
  u32 hasSse41, hasSse42;
  u32 extendedFamily, extendedModel;
  u32 hasMovbe;
  u32 hasAvx;  // the feature alone, enabled or not
  u32 hasOsxsave;
};
static_assert(sizeof(ProcessorInfo) == 92 && offsetof(ProcessorInfo, reserved) == 32);

void GetProcessorInfo(ProcessorInfo* info);

// The time-stamp counter. Serialising keeps earlier work from finishing after the reading, or later work from starting
// before it.
u64 ReadTsc();
u64 ReadTscAfterSerialise();
u64 ReadTscThenSerialise();
u64 ReadTscpAfterSerialise();
u64 ReadTscpThenSerialise();

// Sets every bit of the vector registers that no calling convention preserves, which shows up code that relies on them.
void FillVolatileVectorRegisters();

}  // namespace vyx
