/*
 * Turns the fuzzer's bytes into arguments and guarded memory, and runs the target once for each
 * input. The entry point draws the cache size, calls Run, then compares the floating-point
 * controls with those from before. Draws consume the bytes from the front, so adding or moving one
 * changes what later draws get.
 */
#include "support/fuzz.h"

#include <sanitizer/asan_interface.h>
#include <sanitizer/msan_interface.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/float_state.h"
#include "vyxcore.h"

namespace vyx::fuzz {
namespace {

constexpr bool kMemorySanitizer = __has_feature(memory_sanitizer);
constexpr u8 kGarbage = 0xA5;

int cacheSize;  // negative for a query that fails

// Reads bytes that MemorySanitizer holds to be uninitialised.
__attribute__((no_sanitize("memory"), noinline)) bool IsGarbage(const u8* begin, const u8* end) {
  u8 differences = 0;
  for (; begin < end; ++begin) differences |= *begin ^ kGarbage;
  return differences == 0;
}

}  // namespace

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "requirement failed: %s\n", what);
  std::abort();
}

u64 Input::Bits(int bytes) {
  u64 bits = 0;
  // The first byte ends up highest: 0x12 0x34 gives 0x1234, but 0x12 alone at the end of the input
  // gives 0x12.
  for (; bytes > 0 && !bytes_.empty(); --bytes, bytes_ = bytes_.subspan(1)) bits = bits << 8 | bytes_.front();
  return bits;
}

int Input::Between(int low, int high) {
  // Counted in 64 bits because high - low can overflow an int. Between(-2, 2) has 5 values, so
  // byte 8 gives -2 + 8 % 5 = 1. With low just above high the count would be 0, and the modulo
  // would divide by it.
  const u64 count = static_cast<u64>(i64{high} - low) + 1;
  return static_cast<int>(low + static_cast<i64>(Bits(count <= 256 ? 1 : count <= 65536 ? 2 : 4) % count));
}

i64 Input::HostileInt64() {
  if (Bool()) return static_cast<i64>(Bits(8));
  const u64 power = u64{1} << Between(0, 63);
  const u64 nearPower = power + static_cast<u64>(Between(-2, 2));
  return static_cast<i64>(Bool() ? -nearPower : nearPower);
}

int Input::HostileInt() { return static_cast<int>(HostileInt64()); }

float Input::HostileFloat() {
  if (Bool()) return std::bit_cast<float>(static_cast<u32>(Bits(4)));
  return Pick<float>(
      {0.0f, -0.0f, -1, NAN, INFINITY, -INFINITY, kHighest<float>, kLowest<float>, 1e-20f, 1e-42f, 0x1p31f});
}

float Input::MostlyBetween(float low, float high) {
  return Rarely() ? HostileFloat() : low + (high - low) * static_cast<float>(Bits(2)) / 65535;
}

ImageSize Input::Size(int maxWidth, int maxHeight) {
  ImageSize size = {Between(1, maxWidth), Between(1, maxHeight)};
  if (Rarely()) {
    int& side = Bool() ? size.width : size.height;
    side = Pick({0, -1, kLowest<int>});
  }
  return size;
}

BorderType Input::Border(std::initializer_list<BorderType> kinds) {
  if (Rarely()) return static_cast<BorderType>(Bool() ? Between(0, 0xFFF) : HostileInt());
  const BorderType kind = Pick(kinds), sides = Bool() ? Between(0, 15) << 4 : 0;
  return sides == BorderInMemory && Bool() ? sides : kind | sides;
}

Buffer::Buffer(Input& in, i64 size, int alignment) : size_(size) {
  Require(size >= 0, "a negative size was reported");
  // Rounds down to the alignment: a draw of 13 with alignment 4 gives 12. The block ends with the
  // last requested byte, so AddressSanitizer sees an overrun at once.
  const i64 offset = in.Between(0, 63) / alignment * alignment;
  void* block = nullptr;
  Require(posix_memalign(&block, 64, std::max<i64>(offset + size, 1)) == 0, "out of memory");
  block_ = {static_cast<u8*>(block), Release{offset}};
  data_ = block_.get() + offset;
  // The fill must come before both poisonings: it would mark the bytes initialised again, and
  // would itself touch the forbidden prefix.
  std::memset(block, kGarbage, offset + size);
  if constexpr (kMemorySanitizer) __msan_poison(block, offset + size);
  // AddressSanitizer works in units of 8 bytes, so with offset 12 bytes 8 to 11 can stay
  // accessible. Release compares the whole prefix with the garbage to catch writes there.
  ASAN_POISON_MEMORY_REGION(block, offset);
}

void Buffer::Release::operator()(u8* block) const {
  // IsGarbage is exempt from MemorySanitizer only, so the prefix must be made accessible before it
  // is read.
  ASAN_UNPOISON_MEMORY_REGION(block, offset);
  Require(IsGarbage(block, block + offset), "bytes before an allocation were written");
  std::free(block);
}

bool Buffer::IsUntouched(i64 begin, i64 end) const { return IsGarbage(data_ + begin, data_ + end); }

void Buffer::RequireInitialised(i64 begin, i64 end) const {
  if constexpr (kMemorySanitizer) __msan_check_mem_is_initialized(data_ + begin, end - begin);
}

}  // namespace vyx::fuzz

using namespace vyx;

Status vyxGetMaxCacheSizeB(int* pSize) {
  if (fuzz::cacheSize < 0) return StatusBadSize;
  *pSize = fuzz::cacheSize;
  return StatusOk;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* bytes, std::size_t size) {
  fuzz::Input in({bytes, size});
  fuzz::cacheSize = in.Pick({32 << 20, 1024, -1});
  const u32 controls = _mm_getcsr() & ~mxcsr::kFlags;
  fuzz::Run(in);
  fuzz::Require((_mm_getcsr() & ~mxcsr::kFlags) == controls, "the floating-point controls changed");
  return 0;
}
