// Floating-point settings that last for one scope.
#pragma once

#include <immintrin.h>

#include "core/types.h"

namespace vyx {

// Fields of the MXCSR register.
namespace mxcsr {
inline constexpr u32 kFlags = 0x003F;
inline constexpr u32 kInvalidFlag = 0x0001;
inline constexpr u32 kDivideByZeroFlag = 0x0004;
inline constexpr u32 kInexactFlag = 0x0020;
inline constexpr u32 kDenormalsAreZero = 0x0040;
inline constexpr u32 kExceptionMasks = 0x1F80;
inline constexpr u32 kRounding = 0x6000;
inline constexpr u32 kFlushToZero = 0x8000;

inline constexpr u32 kRoundToNearest = 0x0000;
inline constexpr u32 kRoundTowardZero = 0x6000;
}  // namespace mxcsr

// Gives the `fields` of MXCSR the `values`, and on leaving puts the caller's register back but for the exception flags
// named in `keptFlags`, which stay as the work left them.
//
// Compilers do not know that arithmetic depends on the register. Do the guarded work in a function that is not
// inlined, in a file built with -frounding-math, so that none of it is folded or moved out of the scope.
class FloatStateGuard {
 public:
  FloatStateGuard(u32 fields, u32 values, u32 keptFlags = mxcsr::kFlags) : saved_(_mm_getcsr()), keptFlags_(keptFlags) {
    Change(saved_, (saved_ & ~fields) | values);
  }

  ~FloatStateGuard() {
    const u32 current = _mm_getcsr();
    Change(current, (saved_ & ~keptFlags_) | (current & keptFlags_));
  }

  FloatStateGuard(const FloatStateGuard&) = delete;
  FloatStateGuard& operator=(const FloatStateGuard&) = delete;

 private:
  // Loading the register is slow, and mostly there is nothing to change.
  static void Change(u32 from, u32 to) {
    if (to != from) _mm_setcsr(to);
  }

  u32 saved_;
  u32 keptFlags_;
};

// Makes the compiler finish computing `value` here, before a guard that follows changes the rules.
template <typename T>
VYX_INLINE void Settle(T& value) {
  asm volatile("" : "+m"(value));
}

}  // namespace vyx
