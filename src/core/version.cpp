/*
 * Hands out a pointer to one constant version record with static storage, so it stays valid for
 * the whole run, and pins the record's binary layout at compile time.
 */
#include "vyxkq/version.h"

#include <cstddef>

static_assert(sizeof(VersionRecord) == 48 && offsetof(VersionRecord, targetCode) == 16);
static_assert(offsetof(VersionRecord, name) == 24 && offsetof(VersionRecord, buildDate) == 40);

const VersionRecord* vyxkqGetLibVersion() {
  static constexpr VersionRecord kVersion = {
      .major = 2022,
      .minor = 1,
      .update = 0,
      .revision = 0xC8D62893,
      .targetCode = "q3",
      .name = "vyxKQ AVX (q3)",
      .version = "2022.1.0 (r0xc8d62893)",
      .buildDate = "Jan 30 2025",
  };
  return &kVersion;
}
