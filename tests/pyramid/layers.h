// The layers' exports, by pixel format.
#pragma once

#include "support/support.h"

namespace vyx::test {

// Kernel weights are float for float images and 16-bit integers for the integer formats.
template <typename T>
using Kernel = std::vector<std::conditional_t<kIs<T, float>, float, i16>>;

// Lets a test write one list of whole weights for every format. For integer formats the values
// must lie within -32768 to 32767, since the conversion to i16 does not report a loss.
template <typename T>
Kernel<T> KernelOf(const std::vector<int>& values) {
  return {values.begin(), values.end()};
}

// The result is dereferenced unchecked, so `i` must be a position for which BorderColumn yields a
// column under BorderMirror.
inline int Reflect(int i, int length) { return *BorderColumn(i, length, BorderMirror); }

// Carries the pixel type, channel count and three entry points of one layer format as compile-time
// members, so a typed test can be written once against its TypeParam. SizeType differs only for
// the _L exports.
template <typename Element, int Channels, auto GetSize, auto Init, auto Run, typename SizeType = ImageSize>
struct LayerForm {
  using T = Element;
  using Size = SizeType;
  using Int = decltype(Size::width);
  static constexpr int kChannels = Channels;
  static constexpr auto getSize = GetSize;
  static constexpr auto init = Init;
  static constexpr auto run = Run;

  // Braces forbid narrowing, so a Size with fields too small for int would not compile.
  static Size Of(ImageSize size) { return {size.width, size.height}; }
};

// The three exports named in a form must share its pixel type and channel count. A new form must
// also join DownForms, or tests typed over that list will not run it.
struct Down8uC1 : LayerForm<u8, 1, vyxiPyramidLayerDownGetSize_8u_C1R, vyxiPyramidLayerDownInit_8u_C1R,
                            vyxiPyramidLayerDown_8u_C1R> {};
struct Down8uC3 : LayerForm<u8, 3, vyxiPyramidLayerDownGetSize_8u_C3R, vyxiPyramidLayerDownInit_8u_C3R,
                            vyxiPyramidLayerDown_8u_C3R> {};
struct Down16uC1 : LayerForm<u16, 1, vyxiPyramidLayerDownGetSize_16u_C1R, vyxiPyramidLayerDownInit_16u_C1R,
                             vyxiPyramidLayerDown_16u_C1R> {};
struct Down16uC3 : LayerForm<u16, 3, vyxiPyramidLayerDownGetSize_16u_C3R, vyxiPyramidLayerDownInit_16u_C3R,
                             vyxiPyramidLayerDown_16u_C3R> {};
struct Down32fC1 : LayerForm<float, 1, vyxiPyramidLayerDownGetSize_32f_C1R, vyxiPyramidLayerDownInit_32f_C1R,
                             vyxiPyramidLayerDown_32f_C1R> {};
struct Down32fC3 : LayerForm<float, 3, vyxiPyramidLayerDownGetSize_32f_C3R, vyxiPyramidLayerDownInit_32f_C3R,
                             vyxiPyramidLayerDown_32f_C3R> {};
// Same pixels as Down32fC1, but sizes are passed as ImageSizeL.
struct Down32fC1L : LayerForm<float, 1, vyxiPyramidLayerDownGetSize_32f_C1R_L, vyxiPyramidLayerDownInit_32f_C1R_L,
                              vyxiPyramidLayerDown_32f_C1R_L, ImageSizeL> {};
using DownForms = testing::Types<Down8uC1, Down8uC3, Down16uC1, Down16uC3, Down32fC1, Down32fC3, Down32fC1L>;

// The upward forms mirror the downward ones and are collected in UpForms in the same way.
struct Up8uC1
    : LayerForm<u8, 1, vyxiPyramidLayerUpGetSize_8u_C1R, vyxiPyramidLayerUpInit_8u_C1R, vyxiPyramidLayerUp_8u_C1R> {};
struct Up8uC3
    : LayerForm<u8, 3, vyxiPyramidLayerUpGetSize_8u_C3R, vyxiPyramidLayerUpInit_8u_C3R, vyxiPyramidLayerUp_8u_C3R> {};
struct Up16uC1
    : LayerForm<u16, 1, vyxiPyramidLayerUpGetSize_16u_C1R, vyxiPyramidLayerUpInit_16u_C1R, vyxiPyramidLayerUp_16u_C1R> {
};
struct Up16uC3
    : LayerForm<u16, 3, vyxiPyramidLayerUpGetSize_16u_C3R, vyxiPyramidLayerUpInit_16u_C3R, vyxiPyramidLayerUp_16u_C3R> {
};
struct Up32fC1 : LayerForm<float, 1, vyxiPyramidLayerUpGetSize_32f_C1R, vyxiPyramidLayerUpInit_32f_C1R,
                           vyxiPyramidLayerUp_32f_C1R> {};
struct Up32fC3 : LayerForm<float, 3, vyxiPyramidLayerUpGetSize_32f_C3R, vyxiPyramidLayerUpInit_32f_C3R,
                           vyxiPyramidLayerUp_32f_C3R> {};
struct Up32fC1L : LayerForm<float, 1, vyxiPyramidLayerUpGetSize_32f_C1R_L, vyxiPyramidLayerUpInit_32f_C1R_L,
                            vyxiPyramidLayerUp_32f_C1R_L, ImageSizeL> {};
using UpForms = testing::Types<Up8uC1, Up8uC3, Up16uC1, Up16uC3, Up32fC1, Up32fC3, Up32fC1L>;

}  // namespace vyx::test
