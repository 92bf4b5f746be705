/*
 * Exercises flat morphology, for byte, 16-bit, float and bit-packed images, and gray morphology
 * with weighted masks. A flat case builds a Form from a table entry, an operation and a width
 * flag, then asks it for sizes, initialises the spec, sets the mode and runs. The steps depend on
 * each other in that order, and a refused size or initialisation ends the case. Much of the work
 * lies in giving the source just the margin that the chosen border allows the operation to read.
 */
#include "../tests/morphology/flat/members.h"
#include "core/checks.h"
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

using namespace members;

void QueryAnything(Input& in) {
  const Member& member = kMembers[in.Between(k8uC1, k1u)];
  const ImageSize roi = {in.HostileInt(), in.HostileInt()}, mask = {in.HostileInt(), in.HostileInt()};
  const ImageSizeL roiL = {in.HostileInt64(), in.HostileInt64()}, maskL = {in.HostileInt64(), in.HostileInt64()};
  int spec = 1, buffer = 1;
  i64 size = 1;
  in.Pick({member.getSize, member.advGetSize})(roi, mask, in.MaybeNull(&spec), &buffer);
  // spec serves twice here: it supplies the mask value and receives the size.
  vyxiMorphGrayGetSize_8u_C1R(roi, &spec, mask, &spec);
  vyxiErodeGetSpecSize_L(roiL, maskL, in.MaybeNull(&size));
  in.Pick({vyxiErodeGetBufferSize_L, vyxiMorphGetBufferSize_L, vyxiMorphGetSpecSize_L})(
      roiL, maskL, in.Mostly(member.type), in.Mostly(member.channels), &size);
  Require(spec > 0 && buffer > 0 && size > 0, "a size wrapped");
}

template <typename T, MemberIndex Index>
void Flat(Input& in) {
  const Form form = {kMembers[Index], Operation(in.Between(kDilate, kGradient)), in.Bool()};
  const bool opensOrCloses = form.HasTwoStages() && form.operation != kGradient;
  const ImageSize roi = in.Bool() ? in.Size(200, 12) : in.Size(12, 100);
  const ImageSize maskSize = in.Rarely() ? in.Size(140, 3) : in.Size(12, 12);
  ImageSize largest = roi;
  // Wide two-stage operations may be set up for a region larger than the one processed. A roi of
  // 100 by 10 can have a state made for up to 112 by 22.
  if (form.wide && form.HasTwoStages() && !IsEmpty(roi))
    largest = {roi.width + in.Between(0, 12), roi.height + in.Between(0, 12)};

  i64 specSize = 0, bufferSize = 0;
  if (form.GetSizes(largest, maskSize, specSize, bufferSize)) return;
  const Buffer spec(in, specSize), buffer(in, bufferSize);
  const auto mask = Values<u8>(in, maskSize.width * maskSize.height);
  // Half of the masks are all ones, or all ones but for the last element, which keeps its drawn
  // value. A 3 by 3 mask then has 9 or 8 elements set here.
  if (in.Bool()) std::fill_n(mask.data(), maskSize.width * maskSize.height - in.Between(0, 1), 1);
  if (form.Initialise(largest, mask.data(), maskSize, spec.data(), buffer.data())) return;
  // The mode is stored in the spec, so it can only be set after the initialisation.
  if (form.HasTwoStages()) form.SetMode(in.Between(0, 6), spec.data());

  BorderType border = in.Border({BorderReplicate, BorderMirror, BorderNeutral, BorderConstant});
  // Adds up to four flags in bits 8 to 11 of the border.
  if (in.Bool()) border |= in.Between(0, 15) << 8;
  const int stages = form.wide && opensOrCloses ? 2 : 1, channels = form.member.channels;
  // The shift copies bits 8 to 11 down to bits 4 to 7, so 0x300 also sets 0x30 and MarginFor sees
  // the flags in both places. A wide open or close reads through two stages: a mask 7 high needs 3
  // rows for one stage and 6 for two.
  Margin margin = MarginFor(border | border >> 4, stages * (maskSize.height / 2));
  const Margin sideways = MarginFor(border | border >> 4, stages * (maskSize.width / 2));
  margin.left = sideways.left;
  margin.right = sideways.right;

  // Bit-packed rows are as many bytes as their pixels take, or one a pixel where the step test demands it.
  const int srcOffset = in.Between(0, 7), dstOffset = in.Between(0, 7);
  ImageSize srcSize = roi, dstSize = roi;
  if (Index == k1u) {
    const int least = stages == 2 ? roi.width : 0;
    // The right margin is counted into the row here and cleared below. An offset of 3, a width of
    // 10 and a right margin of 2 give (3 + 10 + 2 + 7) / 8 = 2 bytes.
    srcSize.width = std::max(least, (srcOffset + roi.width + margin.right + 7) / 8);
    dstSize.width = std::max(least, (dstOffset + roi.width + 7) / 8);
    // The bits skipped by the offset already serve as left margin. A margin of 6 with an offset of
    // 3 still needs one byte more; with an offset of 7 it needs none.
    margin.left = (margin.left - srcOffset + 7) / 8;
    margin.right = 0;
  }
  const auto src = Image<T>::Filled(in, srcSize, channels, margin), value = Values<T>(in, channels);
  const Image<T> dst(in, dstSize, channels);
  const Status status = form({in.MaybeNull(src.data()), src.HostileStep(in), in.Rarely() ? -1 : srcOffset, dst.data(),
                              dst.HostileStep(in), dstOffset, Widen(roi), border, in.MaybeNull(value.data()),
                              in.MaybeNull(spec.data()), in.MaybeNull(buffer.data())});
  // Packed rows can be longer than their pixels need, so a successful call doesn't have to write
  // each byte and only the padding is checked.
  if (Index == k1u && status == StatusOk) return dst.RequirePaddingUntouched();
  dst.RequireWrittenUnlessRefused(status);
}

template <typename T, typename Value, auto GetSize, auto Init, auto Dilate, auto Erode>
void Gray(Input& in) {
  const ImageSize roi = in.Size(300, 6), maskSize = in.Rarely() ? in.Size(140, 2) : in.Size(7, 7);
  // Clamping both extents to 1 leaves at least one value to point at when the mask is empty.
  const auto mask = Values<Value>(in, std::max(maskSize.width, 1) * std::max(maskSize.height, 1));
  int size = 0;
  if (GetSize(roi, mask.data(), maskSize, &size)) return;
  const Buffer state(in, size);
  // The upper limits are inclusive, so the anchor can lie one past the mask: a width of 7 allows
  // 7, though its columns are 0 to 6.
  const ImagePoint anchor = {in.Mostly(in.Between(0, maskSize.width)), in.Mostly(in.Between(0, maskSize.height))};
  // The width is drawn apart from the roi, so the state may be made for another width than the one
  // it is used with.
  if (Init(state.as<MorphGrayState>(), {in.Mostly(roi.width), roi.height}, mask.data(), maskSize, anchor)) return;

  const Image<T> src = Image<T>::Filled(in, roi), dst(in, roi);
  const auto operation = in.Pick({Dilate, Erode});
  dst.RequireWrittenUnlessRefused(operation(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(),
                                            dst.HostileStep(in), roi, in.Mostly(BorderReplicate),
                                            state.as<MorphGrayState>()));
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      QueryAnything,
      Flat<u8, k8uC1>,
      Flat<u8, k8uC3>,
      Flat<u8, k8uC4>,
      Flat<u16, k16u>,
      Flat<i16, k16s>,
      Flat<float, k32fC1>,
      Flat<float, k32fC3>,
      Flat<float, k32fC4>,
      Flat<u8, k1u>,
      Gray<u8, i32, vyxiMorphGrayGetSize_8u_C1R, vyxiMorphGrayInit_8u_C1R, vyxiGrayDilateBorder_8u_C1R,
           vyxiGrayErodeBorder_8u_C1R>,
      Gray<float, float, vyxiMorphGrayGetSize_32f_C1R, vyxiMorphGrayInit_32f_C1R, vyxiGrayDilateBorder_32f_C1R,
           vyxiGrayErodeBorder_32f_C1R>,
  })(in);
}

}  // namespace vyx::fuzz
