/*
 * Turns the one-byte descriptors of leaf 2 into a cache size in bytes. The probe checks the
 * vendor, reads the leaf, then tries each table code against the register bytes. The first hit
 * wins, so the table must stay in descending order of size.
 */
#include "core/cache_probe.h"

#include <string_view>

namespace vyx {
namespace {

constexpr std::string_view kKnownVendor = VYXKQ_KNOWN_VENDOR;

// Sizes in KiB, largest first.
constexpr CacheDescriptor kCacheDescriptorTable[] = {
    {0xEC, 24576}, {0xEB, 18432}, {0x4D, 16384}, {0xEA, 12288}, {0x4C, 12288}, {0xE4, 8192}, {0xDE, 8192}, {0x4B, 8192},
    {0x47, 8192},  {0x4E, 6144},  {0x4A, 6144},  {0xE3, 4096},  {0xDD, 4096},  {0xD8, 4096}, {0x49, 4096}, {0x29, 4096},
    {0x46, 4096},  {0x48, 3072},  {0xE2, 2048},  {0xDC, 2048},  {0xD7, 2048},  {0xD2, 2048}, {0x25, 2048}, {0x7D, 2048},
    {0x85, 2048},  {0x45, 2048},  {0xD6, 1024},  {0xD1, 1024},  {0x23, 1024},  {0x87, 1024}, {0x7C, 1024}, {0x78, 1024},
    {0x84, 1024},  {0x44, 1024},  {0xD0, 512},   {0x22, 512},   {0x7B, 512},   {0x80, 512},  {0x86, 512},  {0x3E, 512},
    {0x7F, 512},   {0x83, 512},   {0x43, 512},   {0, 0},
};

// The low byte says how often the leaf has to be read; no processor with descriptors asks for more than once.
bool HoldsDescriptors(const CpuidLeaf& leaf2) { return (leaf2[0] & 0xFF) == 1; }

bool Lists(const CpuidLeaf& leaf2, u8 code) {
  // Starts at 1 because byte 0 is the read count.
  for (int i = 1; i < 16; ++i) {
    const u32 word = leaf2[i / 4];
    // A register with its top bit set holds no descriptors.
    const bool valid = word != 0 && word >> 31 == 0;
    // For i = 6 this is word 1 shifted right by 16.
    if (valid && static_cast<u8>(word >> 8 * (i % 4)) == code) return true;
  }
  return false;
}

}  // namespace

bool IsKnownVendor() {
  if (kKnownVendor.empty()) return HoldsDescriptors(Cpuid(2));
  const CpuidLeaf leaf0 = Cpuid(0);
  // The vendor's twelve characters run through EBX, EDX, then ECX.
  const u32 name[] = {leaf0[1], leaf0[3], leaf0[2]};
  return kKnownVendor == std::string_view(reinterpret_cast<const char*>(name), sizeof name);
}

i32 LookupCacheDescriptor(const CacheDescriptor* table, const CpuidLeaf& leaf2) {
  if (!HoldsDescriptors(leaf2)) return -1;
  for (; table->code != 0; ++table)
    if (Lists(leaf2, static_cast<u8>(table->code))) return table->value;
  return -1;
}

std::optional<i64> DescribedCacheBytes(const CpuidLeaf& leaf2) {
  const i64 kibibytes = LookupCacheDescriptor(kCacheDescriptorTable, leaf2);
  // Catches the -1 before it is scaled; 512 would give 524288.
  if (kibibytes < 0) return std::nullopt;
  return kibibytes << 10;
}

std::optional<i64> ProbeCacheBytes() {
  // With no vendor named, the lookup makes the same low-byte test, so leaf 2 is read once.
  if (!kKnownVendor.empty() && !IsKnownVendor()) return std::nullopt;
  return DescribedCacheBytes(Cpuid(2));
}

}  // namespace vyx
