/*
 * Places an allocation inside whole pages that lie between two inaccessible fences. The
 * constructor maps the pages, fills them with a repeating pattern, picks a start and poisons the
 * slack. The pointer's deleter keeps the mapping's bounds, so on release it can compare the slack
 * with the pattern and then unmap everything.
 */
#include "support/fenced_memory.h"

#include <gtest/gtest.h>

#include <array>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

#include "core/memory.h"
#include "support/random.h"

namespace vyx::test {
namespace {

constexpr i64 kPage = 4096;
constexpr i64 kFence = 16 * kPage;

// Writable pages with a fence on either side.
u8* MapPages(i64 bytes) {
#ifdef _WIN32
  u8* all = static_cast<u8*>(VirtualAlloc(nullptr, bytes + 2 * kFence, MEM_RESERVE, PAGE_NOACCESS));
  const bool mapped = all != nullptr && VirtualAlloc(all + kFence, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
#else
  u8* all = static_cast<u8*>(mmap(nullptr, bytes + 2 * kFence, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  const bool mapped = all != MAP_FAILED && mprotect(all + kFence, bytes, PROT_READ | PROT_WRITE) == 0;
#endif
  if (!mapped) throw std::bad_alloc();
  return all + kFence;
}

void UnmapPages(u8* pages, [[maybe_unused]] i64 bytes) {
#ifdef _WIN32
  // MEM_RELEASE demands a size of 0 and the address that was first reserved, hence the step back
  // over the fence.
  VirtualFree(pages - kFence, 0, MEM_RELEASE);
#else
  munmap(pages - kFence, bytes + 2 * kFence);
#endif
}

// Every page starts as a copy of this one, so a byte's garbage can be told from its address.
constexpr auto kGarbage = [] {
  std::array<u8, kPage> page{};
  u32 state = 1;
  for (u8& byte : page) byte = static_cast<u8>((state = state * 1664525 + 1013904223) >> 24);
  return page;
}();

// The pattern repeats with each page and mappings start on a page boundary, so the address modulo
// kPage gives the expected byte. Each comparison stops at a page end, where kGarbage ends too.
bool IsGarbage(const u8* begin, const u8* end) {
  while (begin < end) {
    const i64 inPage = static_cast<i64>(reinterpret_cast<std::uintptr_t>(begin) % kPage);
    const i64 bytes = std::min<i64>(end - begin, kPage - inPage);
    if (std::memcmp(begin, &kGarbage[inPage], bytes) != 0) return false;
    begin += bytes;
  }
  return true;
}

i64 ChooseStart(i64 room, i64 alignment, std::optional<int> offset) {
  // The last start that fits: with room 3996 and offset 8, 3988 / 64 * 64 + 8 = 3976.
  if (offset) return (room - *offset) / 64 * 64 + *offset;
  switch (RandomBits() % 4) {
    case 0: return 0;
    // An odd multiple of the alignment, wrapped below 64: 11 * 4 gives 44.
    case 1: return (2 * RandomBetween(0, 31) + 1) * alignment % 64;
    default: return room / alignment * alignment;
  }
}

}  // namespace

FencedMemory::FencedMemory(i64 size, i64 alignment, std::optional<int> offset) {
  // The extra 64 bytes leave room for any offset below 64, even when the size fills its pages.
  const i64 pageBytes = AlignUp(size + 64, kPage);
  u8* const pages = MapPages(pageBytes);
  for (i64 at = 0; at < pageBytes; at += kPage) std::memcpy(pages + at, kGarbage.data(), kPage);

  const i64 start = ChooseStart(pageBytes - size, alignment, offset);
  mapping_ = {pages + start, Release{pages, pageBytes, size}};
  ASAN_POISON_MEMORY_REGION(pages, start);
  ASAN_POISON_MEMORY_REGION(pages + start + size, pageBytes - start - size);
}

bool FencedMemory::IsUntouched(i64 begin, i64 end) const { return IsGarbage(data() + begin, data() + end); }

void FencedMemory::Release::operator()(u8* data) const {
  // Unpoisoning comes first because the checks below read the slack.
  ASAN_UNPOISON_MEMORY_REGION(pages, pageBytes);
  EXPECT_TRUE(IsGarbage(pages, data)) << "bytes before an allocation of " << size << " were written";
  EXPECT_TRUE(IsGarbage(data + size, pages + pageBytes)) << "bytes after an allocation of " << size << " were written";
  UnmapPages(pages, pageBytes);
}

}  // namespace vyx::test
