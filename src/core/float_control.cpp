/*
 * Reads and rewrites the calling thread's SSE and x87 control state in place, so a change lasts
 * until something sets it again. Most setters read the register, merge in the new bits and write
 * it back. The Common functions translate x87 words into the shared flag layout, and
 * SetX87ControlCommon translates back before loading.
 */
#include "core/float_control.h"

#include "core/memory.h"

namespace vyx {
namespace {

using namespace float_control;

// The flag for each of the six low bits of either x87 word.
constexpr FloatControlFlags kExceptions[] = {kInvalid, kDenormal, kZeroDivide, kOverflow, kUnderflow, kInexact};

// Fields of the control word. Its rounding field lies two bits above kRounding.
constexpr u32 kX87Precision = 0x0300, kX87Precision53 = 0x0200, kX87Infinity = 0x1000;

u16 GetX87Control() {
  u16 word = 0;
  asm volatile("fnstcw %0" : "+m"(word));
  return word;
}

// Works for either word; a status of 0x0021 gives kInvalid | kInexact, 0x11.
FloatControlFlags ExceptionsOf(u32 word) {
  FloatControlFlags flags = 0;
  for (int bit = 0; bit < 6; ++bit) flags |= word >> bit & 1 ? kExceptions[bit] : 0;
  return flags;
}

FloatControlFlags FromControlWord(u32 word) {
  FloatControlFlags flags = ExceptionsOf(word) | (word >> 2 & kRounding);
  if ((word & kX87Precision) == kX87Precision53) flags |= kPrecision53;
  if ((word & kX87Precision) == 0) flags |= kPrecision24;
  if (word & kX87Infinity) flags |= kInfinityControl;
  return flags;
}

// With both precision flags set, kPrecision24 wins.
u16 ToControlWord(FloatControlFlags flags) {
  u32 word = (flags & kRounding) << 2;
  for (int bit = 0; bit < 6; ++bit) word |= flags & kExceptions[bit] ? 1 << bit : 0;
  word |= flags & kPrecision24 ? 0 : flags & kPrecision53 ? kX87Precision53 : kX87Precision;
  if (flags & kInfinityControl) word |= kX87Infinity;
  return static_cast<u16>(word);
}

}  // namespace

u32 SetMxcsrMasked(u32 value, u32 mask) {
  const u32 previous = GetMxcsr();
  SetMxcsr((previous & ~mask) | (value & mask));
  return previous;
}

// Leaves all exceptions masked, rounding to nearest, and the flags and both subnormal modes
// cleared.
u32 ResetMxcsr() { return SetMxcsrMasked(mxcsr::kExceptionMasks, ~0u); }

u32 SetRoundMode(u32 bits) {
  const u32 previous = GetMxcsr();
  if ((previous & mxcsr::kRounding) != bits) SetMxcsr((previous & ~mxcsr::kRounding) | bits);
  return previous;
}

// FXSAVE needs 512 bytes aligned to 16. A processor that stores a zero mask lacks this mode, so
// the test still holds.
bool HasDenormalsAreZero() {
  constexpr int kOffsetOfWritableBits = 28;
  alignas(16) u8 state[512] = {};
  asm volatile("fxsave %0" : "+m"(state));
  return ReadUnaligned<u32>(state + kOffsetOfWritableBits) & mxcsr::kDenormalsAreZero;
}

u16 GetX87StatusWord() {
  u16 word;
  asm volatile("fnstsw %0" : "=a"(word));
  return word;
}

// The read must come first, since fnclex wipes the flags.
u16 GetClearX87StatusWord() {
  const u16 word = GetX87StatusWord();
  asm volatile("fnclex");
  return word;
}

void SetX87Control(u16 value) { asm volatile("fldcw %0" : : "m"(value)); }

u16 SetX87ControlMasked(u16 value, u16 mask) {
  const u16 previous = GetX87Control();
  if ((previous & mask) != value) SetX87Control((previous & ~mask) | value);
  return previous;
}

// To go from 24 to 53 bits, `mask` must name both precision flags, or the old kPrecision24 stays
// and wins.
FloatControlFlags SetX87ControlCommon(FloatControlFlags flags, FloatControlFlags mask) {
  const FloatControlFlags state = (flags & mask) | (FromControlWord(GetX87Control()) & ~mask);
  SetX87Control(ToControlWord(state));
  return state;
}

FloatControlFlags GetX87StatusCommon() { return ExceptionsOf(GetX87StatusWord()); }
FloatControlFlags ClearX87StatusCommon() { return ExceptionsOf(GetClearX87StatusWord()); }

}  // namespace vyx
