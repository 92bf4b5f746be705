/*
 * Checks the library's version record and cache size query, and supplies the main function that
 * runs the tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "vyxcore.h"
#include "vyxkq.h"

TEST(Version, IsOneConstantRecord) {
  const VersionRecord* record = vyxkqGetLibVersion();
  EXPECT_EQ(record, vyxkqGetLibVersion());

  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%d.%d.%d (r0x%x)", record->major, record->minor, record->update,
                record->revision);
  EXPECT_STREQ(numbers, "2022.1.0 (r0xc8d62893)");
  EXPECT_STREQ(record->version, numbers);
  // Four bytes take in the literal's own terminator, so both zeros after the code are compared.
  EXPECT_EQ(std::memcmp(record->targetCode, "q3\0", 4), 0);
  EXPECT_STREQ(record->name, "vyxKQ AVX (q3)");
  EXPECT_STREQ(record->buildDate, "Jan 30 2025");
}

TEST(CacheSize, IsPlausibleAndStable) {
  int first = 0, second = 0;
  ASSERT_EQ(vyxGetMaxCacheSizeB(&first), StatusOk);
  ASSERT_EQ(vyxGetMaxCacheSizeB(&second), StatusOk);
  EXPECT_GE(first, 256 << 10);
  EXPECT_EQ(first, second);
  EXPECT_EQ(vyxGetMaxCacheSizeB(nullptr), StatusNullPointer);
}

int main(int argc, char** argv) {
  // This has to run first, as it takes the test framework's own flags out of argv.
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
