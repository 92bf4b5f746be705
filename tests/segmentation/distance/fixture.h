// What the tests of the distance transforms share.
#pragma once

#include "support/support.h"

namespace vyx::test {

// About one pixel in `rarity` is zero; the others are anything else.
inline Image<u8> SparseZeros(ImageSize size, int rarity) {
  return MakeImage<u8>(size, 1,
                       [=](int, int, int) { return RandomBetween(1, rarity) == 1 ? 0 : RandomBetween(1, 255); });
}

// The arguments of a transform to floats. `extra` is its metrics or its buffer.
struct DistanceCall {
  Status (*transform)(const DistanceCall&);
  const u8* src;
  float* dst;
  void* extra;
  int srcStep = 3, dstStep = 12;
  ImageSize size = {3, 2};
  float number = 1;  // a metric or the radius

  Status operator()() const { return transform(*this); }
};

// The faults that all the transforms know, and then their own.
inline void ExpectDistanceStatuses(Status (*transform)(const DistanceCall&),
                                   const std::vector<Fault<DistanceCall>>& own = {}) {
  const Array<u8> src(6);
  const Array<float> dst(6), extra(1024);
  std::vector<Fault<DistanceCall>> faults = {
      {"no source", [](auto& c) { c.src = nullptr; }, StatusNullPointer},
      {"no destination", [](auto& c) { c.dst = nullptr; }, StatusNullPointer},
      {"no metrics or buffer", [](auto& c) { c.extra = nullptr; }, StatusNullPointer},
      {"no rows", [](auto& c) { c.size.height = 0; }, StatusBadSize},
      {"short source step", [](auto& c) { c.srcStep = 2; }, StatusBadStep},
      {"short destination step", [](auto& c) { c.dstStep = 11; }, StatusBadStep},
      {"odd step", [](auto& c) { c.dstStep = 14; }, StatusMisalignedStep}};
  for (const auto& fault : own) faults.push_back(fault);
  ExpectStatusesInOrder(DistanceCall{transform, src.data(), dst.data(), extra.data()}, faults);
  EXPECT_TRUE(dst.IsUntouched());
}

inline void ExpectBufferSize(Status (*query)(ImageSize, int*), ImageSize size, int expected) {
  int bytes = 0;
  EXPECT_EQ(query(size, &bytes), StatusOk);
  EXPECT_EQ(query({0, 1}, nullptr), StatusNullPointer);
  EXPECT_EQ(query({0, 1}, &bytes), StatusBadSize);
  EXPECT_EQ(query({kHighest<int>, kHighest<int>}, &bytes), StatusSizeOverflow);
  EXPECT_EQ(bytes, expected);
}

template <typename... Radius>
Image<float> WithBuffer(const Image<u8>& src, Status (*query)(ImageSize, int*), auto transform, Radius... radius) {
  int bytes = 0;
  EXPECT_EQ(query(src.size(), &bytes), StatusOk);
  Image<float> dst(src.size());
  On(src, dst)(transform, radius..., Buffer(bytes).data());
  return dst;
}

}  // namespace vyx::test
