// Tables of cases.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

#include "core/types.h"

inline std::ostream& operator<<(std::ostream& out, ImageSize size) { return out << size.width << " x " << size.height; }

namespace vyx::test {

// Around the vector widths.
inline const std::vector<int> kAwkwardLengths = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 65, 130};
inline const std::vector<ImageSize> kAwkwardSizes = {{1, 1},  {1, 9},  {2, 2},  {3, 5},  {4, 1},  {7, 3},   {8, 8},
                                                     {9, 17}, {15, 2}, {16, 4}, {17, 7}, {31, 1}, {33, 12}, {65, 6}};

// Every combination of one value from each list: for (const auto& [size, k] : Combine(kAwkwardSizes, List(3, 5))).
inline std::vector<std::tuple<>> Combine() { return {{}}; }

template <typename T, typename... Rest>
std::vector<std::tuple<T, Rest...>> Combine(const std::vector<T>& first, const std::vector<Rest>&... rest) {
  const auto tails = Combine(rest...);
  std::vector<std::tuple<T, Rest...>> all;
  for (const T& head : first)
    for (const auto& tail : tails) all.push_back(std::tuple_cat(std::tuple<T>(head), tail));
  return all;
}

template <typename T>
std::vector<T> List(T first, auto... rest) {
  return {first, static_cast<T>(rest)...};
}

// One row of a family's table of statuses: what to spoil in a call that is otherwise valid, and the answer.
template <typename Call>
struct Fault {
  const char* what;
  void (*spoil)(Call&);
  Status status;
};

// Takes the faults in the order in which they are tested, and checks each one alone, then together with all later ones,
// which proves the order. `Call` holds the arguments, and calling it returns the status.
template <typename Call>
void ExpectStatusesInOrder(const Call& valid, const std::vector<Fault<Call>>& faults) {
  Call withLaterFaults = valid;
  for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
    Call alone = valid;
    fault->spoil(alone);
    fault->spoil(withLaterFaults);
    EXPECT_EQ(alone(), fault->status) << fault->what;
    EXPECT_EQ(withLaterFaults(), fault->status) << fault->what << ", with every later fault";
  }
}

}  // namespace vyx::test
