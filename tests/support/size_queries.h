// Calls of size queries: query(arguments..., &size).
#pragma once

#include <gtest/gtest.h>

#include "support/fenced_memory.h"

namespace vyx::test {

// The size, or the status where the query refuses its arguments: EXPECT_EQ(SizeOrStatus(query, roi), 992).
template <typename Size = int>
Size SizeOrStatus(auto query, auto... arguments) {
  Size size = 0;
  const Status status = query(arguments..., &size);
  return status == StatusOk ? size : status;
}

// The size, which the test expects the query to report.
int Reported(auto query, auto... arguments) {
  int size = 0;
  EXPECT_EQ(query(arguments..., &size), StatusOk);
  return size;
}

// A buffer of that size.
Buffer Sized(auto query, auto... arguments) { return Buffer(Reported(query, arguments...)); }

}  // namespace vyx::test
