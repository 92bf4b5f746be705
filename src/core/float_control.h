// Lasting changes to the calling thread's floating-point state. For the length of a scope, use FloatStateGuard.
#pragma once

#include <bit>

#include "core/float_state.h"

namespace vyx {

// ---- The vector unit

inline u32 GetMxcsr() { return _mm_getcsr(); }
inline void SetMxcsr(u32 value) { _mm_setcsr(value); }

// These three return the register as it was.
u32 SetMxcsrMasked(u32 value, u32 mask);
u32 ResetMxcsr();

// Clears the rounding field and sets all of `bits`, so a register that it returned can be handed back whole.
u32 SetRoundMode(u32 bits);

// Whether the processor accepts mxcsr::kDenormalsAreZero.
bool HasDenormalsAreZero();

// ---- The x87 unit, by its own words

u16 GetX87StatusWord();
u16 GetClearX87StatusWord();
void SetX87Control(u16 value);

// Clears `mask` and sets all of `value`; returns the word as it was.
u16 SetX87ControlMasked(u16 value, u16 mask);

// ---- The x87 unit, by one layout for both words. An exception's flag means masked in the one and raised in the other.

using FloatControlFlags = u32;

namespace float_control {
inline constexpr FloatControlFlags kInexact = 0x01;
inline constexpr FloatControlFlags kUnderflow = 0x02;
inline constexpr FloatControlFlags kOverflow = 0x04;
inline constexpr FloatControlFlags kZeroDivide = 0x08;
inline constexpr FloatControlFlags kInvalid = 0x10;
inline constexpr FloatControlFlags kDenormal = 0x80000;
inline constexpr FloatControlFlags kRounding = 0x300;       // nearest, down, up, toward zero
inline constexpr FloatControlFlags kPrecision53 = 0x10000;  // with neither, 64 bits
inline constexpr FloatControlFlags kPrecision24 = 0x20000;
inline constexpr FloatControlFlags kInfinityControl = 0x40000;
}  // namespace float_control

// Gives the fields in `mask` the values in `flags`; returns the new state.
FloatControlFlags SetX87ControlCommon(FloatControlFlags flags, FloatControlFlags mask);
FloatControlFlags GetX87StatusCommon();
FloatControlFlags ClearX87StatusCommon();

// ---- Classification by the bits, which raises no flag

constexpr bool IsNan_64f(double value) { return std::bit_cast<u64>(value) << 1 > u64{0x7FF} << 53; }
constexpr bool IsFinite_64f(double value) { return std::bit_cast<u64>(value) << 1 < u64{0x7FF} << 53; }

}  // namespace vyx
